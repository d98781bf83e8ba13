/*
 * Turns a row's stored folder and file name into a real path below one document store's root, and
 * refuses any value that could lead outside it. The constructor turns savedir into a cleaned
 * absolute root with "/" separators. folderPath checks fpath with checkFolder, rebuilds it from
 * its "\" or "/" parts below the root, and checks that the cleaned result still lies under the
 * root. filePath adds a name that checkName has passed. The static helpers build year, numbered
 * and restore-folder names, and every refusal throws VzError.
 */
#include "platform/document_store.h"

#include "platform/file_ops.h"
#include "platform/vz_error.h"

#include <QDir>
#include <QStringList>

namespace {

[[noreturn]] void refuse(const QString& value, const QString& reason) {
    throw VzError(QStringLiteral("문서 저장 경로가 올바르지 않습니다 (%1): \"%2\"").arg(reason, value));
}

// C0 controls below 0x20, DEL and any other Unicode control character all count, so a tab or
// newline in a settings value or a row is refused.
bool hasControl(const QString& s) {
    for (const QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control) return true;
    return false;
}

// Only an ASCII letter followed by ":" counts, so "C:" and "c:x" are refused, while a non-Latin
// letter before a colon is not taken for a drive.
bool isDrive(const QString& part) {
    return part.size() >= 2 && part.at(1) == QLatin1Char(':') && part.at(0).isLetter() && part.at(0).unicode() < 0x80;
}

} // namespace

DocumentStore::DocumentStore(const QString& savedir) {
    QString dir = savedir;
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (dir.isEmpty() || !QDir::isAbsolutePath(dir) || hasControl(dir))
        throw VzError(QStringLiteral("문서 저장 폴더가 올바르지 않습니다: \"%1\"").arg(savedir));
    // cleanPath drops a trailing "/" and collapses "//" and "." parts; the root "/" alone keeps
    // its slash, which is why folderPath and filePath test for a trailing "/".
    root_ = QDir::cleanPath(dir);
}

void DocumentStore::checkName(const QString& name) {
    if (name.isEmpty()) refuse(name, QStringLiteral("빈 파일 이름"));
    if (hasControl(name)) refuse(name, QStringLiteral("제어 문자"));
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/'))) refuse(name, QStringLiteral("파일 이름에 폴더 구분자"));
    if (name == QLatin1String(".") || name == QLatin1String("..")) refuse(name, QStringLiteral("상위 폴더 \"..\""));
    if (isDrive(name)) refuse(name, QStringLiteral("드라이브 문자"));
}

void DocumentStore::checkFolder(const QString& fpath) {
    if (hasControl(fpath)) refuse(fpath, QStringLiteral("제어 문자"));
    // One leading separator ("\\2009\\", as older rows write a folder below the store) means the
    // same folder as without it; two (a network path) are refused.
    const QString lead = fpath.left(2);
    // A single leading separator is harmless because the split below drops the empty part before
    // it ("\2009\" gives "2009"), but "\\server\share" is refused.
    if (lead.size() == 2 && (lead[0] == QLatin1Char('\\') || lead[0] == QLatin1Char('/'))
        && (lead[1] == QLatin1Char('\\') || lead[1] == QLatin1Char('/')))
        refuse(fpath, QStringLiteral("절대 경로"));
    const QStringList parts = QString(fpath).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        // Any ".." is refused, even one that would end up inside the store, such as "a\..\b".
        if (part == QLatin1String("..")) refuse(fpath, QStringLiteral("상위 폴더 \"..\""));
        if (isDrive(part)) refuse(fpath, QStringLiteral("드라이브 문자"));
    }
}

QString DocumentStore::folderPath(const QString& fpath) const {
    checkFolder(fpath);
    QStringList parts = QString(fpath).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // Removing "." parts lets "." or ".\" name the root itself.
    parts.removeAll(QStringLiteral("."));
    const QString path = parts.isEmpty() ? root_ : QDir::cleanPath(root_ + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    const QString prefix = root_.endsWith(QLatin1Char('/')) ? root_ : QString(root_ + QLatin1Char('/'));
    // The prefix carries a trailing "/" so that "/data/docs2" is not taken as lying below a root
    // of "/data/doc"; this is a last guard after checkFolder.
    if (path != root_ && !path.startsWith(prefix)) refuse(fpath, QStringLiteral("저장 폴더 밖"));
    return path;
}

QString DocumentStore::filePath(const QString& fpath, const QString& fname) const {
    checkName(fname);
    const QString folder = folderPath(fpath);
    // The folder ends with "/" only when the root is "/" itself.
    return folder.endsWith(QLatin1Char('/')) ? QString(folder + fname) : QString(folder + QLatin1Char('/') + fname);
}

QString DocumentStore::yearFolder(int year) {
    // The year is padded to four digits, so 987 gives "0987\", in the "\" form that rows store.
    return QStringLiteral("%1\\").arg(year, 4, 10, QLatin1Char('0'));
}

QString DocumentStore::recoveryName(const QString& name, int attempt) {
    return QStringLiteral("re_") + numberedName(name, attempt);
}

QString DocumentStore::numberedName(const QString& name, int attempt) {
    if (attempt <= 0) return name;
    // dot > 0 means a name that starts with its only dot has no suffix: ".cfg" at attempt 2 gives
    // ".cfg_2", and "a.b.jpg" at attempt 1 gives "a.b_1.jpg".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString suffix = dot > 0 ? name.mid(dot) : QString();
    return QStringLiteral("%1_%2%3").arg(stem).arg(attempt).arg(suffix);
}

bool DocumentStore::restoreFolderExists(const QString& redir, FileOps& ops) {
    if (redir.trimmed().isEmpty()) return false;
    const QString path = QDir::cleanPath(QString(redir).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // The existence check goes through ops, so FaultyFileOps logs it as a step and can fail it.
    return QDir::isAbsolutePath(path) && ops.exists(path, true);
}

QString DocumentStore::noRestoreFolderMessage() { return QStringLiteral("복구할 디렉토리가 존재하지 않습니다! 환경설정을 확인하십시오."); }
