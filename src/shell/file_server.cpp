#include "shell/file_server.h"

#include "platform/share_mount.h"
#include "shell/ini.h"

#include <QFileInfo>
#include <QHash>

namespace {
int& checks() {
    static int n = 0;
    return n;
}
} // namespace

namespace FileServer {

const QList<FolderKind>& folderKinds() {
    static const QList<FolderKind> kinds = {
        {QStringLiteral("card"), QStringLiteral("흑백토지대장"), &LoginState::cardok},
        {QStringLiteral("card2"), QStringLiteral("컬러토지대장"), &LoginState::card2ok},
        {QStringLiteral("idn"), QStringLiteral("이동결의서"), &LoginState::idnok},
        {QStringLiteral("mz"), QStringLiteral("면적측정부"), &LoginState::mzok},
        {QStringLiteral("bb"), QStringLiteral("종중등록대장"), &LoginState::bbok},
        {QStringLiteral("kp"), QStringLiteral("기준점표석대장"), &LoginState::kpok},
        {QStringLiteral("ck"), QStringLiteral("측량결과도"), &LoginState::ckok},
        {QStringLiteral("zi"), QStringLiteral("지적(임야)도"), &LoginState::ziok},
        {QStringLiteral("wd"), QStringLiteral("세부측량원도"), &LoginState::wdok},
        {QStringLiteral("pd"), QStringLiteral("지적폐도"), &LoginState::pdok},
        {QStringLiteral("gdb"), QStringLiteral("GDB파일"), &LoginState::gdbok},
    };
    return kinds;
}

bool folderReachable(const QString& dir) {
    if (dir.trimmed().isEmpty()) return false;
    return QFileInfo(dir).isDir();
}

int shareChecks() { return checks(); }

void connect(LoginState& s) {
    // 1. Everything from the settings file first, so a broken zoom key changes nothing.
    const ProfileFile ini = Ini();
    const QString pub = QStringLiteral("public");
    const QString localcode = ini.readString(pub, QStringLiteral("local_code"), QStringLiteral("99930"));
    const QString netdrive = ini.readString(pub, QStringLiteral("net_drive"), QString());
    QHash<QString, QString> savedirs;
    for (const FolderKind& k : folderKinds())
        savedirs.insert(k.section, ini.readString(k.section, QStringLiteral("savedir"), QString()));
    const QString viewer = QStringLiteral("viewer");
    const int cardscale = ini.readInteger(viewer, QStringLiteral("cardscale"), 4);
    const int idnscale = ini.readInteger(viewer, QStringLiteral("idnscale"), 4);
    const int ckscale = ini.readInteger(viewer, QStringLiteral("ckscale"), 4);

    s.localcode = localcode;
    s.netdrive = netdrive;
    s.cardscale = cardscale;
    s.idnscale = idnscale;
    s.ckscale = ckscale;

    // 2-3. The share: looked at only while it is not known to be there. Once connected, later
    // runs leave it alone until the settings window changes the mount point.
    if (!s.netok) {
        ++checks();
        s.netok = ShareMount::probe(netdrive) == ShareMount::State::Mounted;
    }

    // 4. One flag per kind, whether or not the share is there.
    for (const FolderKind& k : folderKinds()) s.*(k.flag) = folderReachable(savedirs.value(k.section));
}

} // namespace FileServer
