/*
 * Holds the store, restore folder, file operations and replaceable clock and random source shared
 * by the bundle stores.
 */
#include "bundles/bundle_store_base.h"

BundleStoreBase::BundleStoreBase(const QString& savedir, const QString& redir, FileOps& ops, Random draw)
    : store_(savedir), redir_(redir), ops_(ops), draw_(std::move(draw)) {
    // Empty functions install the defaults. This runs in the body, after draw_ is set, so
    // setRandom can fall back to it.
    setClock({});
    setRandom({});
}

void BundleStoreBase::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void BundleStoreBase::setRandom(Random random) { random_ = random ? std::move(random) : draw_; }

bool BundleStoreBase::restoreFolderExists() const { return DocumentStore::restoreFolderExists(redir_, ops_); }

std::optional<int> BundleStoreBase::kindFilter(bool ticked, const QString& kindText, int kindCode) {
    // Unticked, or ticked with "전체", gives none; ticked with any other kind gives kindCode.
    if (!ticked || kindText == QStringLiteral("전체")) return std::nullopt;
    return kindCode;
}
