/*
 * Two groups of plain functions serve the sheet viewers. SheetLink builds the file names in the
 * link folder, the key-in text and the user messages, and SendToMicroStation checks its
 * preconditions, writes the link files in a fixed order and starts the outside program. MapCopy
 * sizes an A4 cut from the picture's resolution, cuts it round a pressed point, fills the
 * certified-copy fields from the given values and time, and puts the cut on the page. Failures in
 * file operations raise VzError, while unmet settings show a message and return false.
 */
#include "sheets/sheet_link.h"

#include "platform/app_paths.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/login_state.h"
#include "viewer/page_output.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace SheetLink {

QString keyinFile() { return AppPaths::linkDir() + QStringLiteral("LumoLink01.txt"); }
QString projectFile() { return AppPaths::linkDir() + QStringLiteral("LumoLink01.mvba"); }
QString imageFile() { return AppPaths::linkDir() + QStringLiteral("LumoLink01.jpg"); }
QString worldFile() { return AppPaths::linkDir() + QStringLiteral("LumoLink01.jgw"); }
QString projectSource() { return AppPaths::libDir() + QStringLiteral("LumoLink01.mvba"); }

// The project path is written with native separators, so the key-in line carries the platform's
// own path form.
QStringList keyinLines() {
    return {QStringLiteral("VBA LOAD ") + QDir::toNativeSeparators(projectFile()),
            QStringLiteral("VBA RUN LumoLink01_Module.Main")};
}

// Each file that exists is removed; missing ones are skipped, so calling this again does no harm.
void removeLinkFiles() {
    for (const QString& f : {imageFile(), worldFile(), keyinFile(), projectFile()})
        if (QFile::exists(f)) QFile::remove(f);
}

QString question(const SheetKindInfo& info) {
    return QStringLiteral("선택한 %1를 MicroStation으로 연결하겠습니까?").arg(info.viewDocument);
}

QString missingMessage(const SheetKindInfo& info) {
    return QStringLiteral("%1를 찾을 수 없습니다! 담당자에게 문의하십시오.").arg(info.viewDocument);
}

QString noProgramMessage() {
    return QStringLiteral("MicroStation 실행파일이 설정되지 않았습니다! 환경설정을 확인하십시오.");
}

QString noProjectMessage() {
    return QStringLiteral("MicroStation 연결 파일(Lib/LumoLink01.mvba)을 찾을 수 없습니다! 담당자에게 문의하십시오.");
}

QString startFailedMessage(const QString& why) {
    return QStringLiteral("MicroStation 실행파일을 실행할 수 없습니다! 환경설정을 확인하십시오.\n%1").arg(why);
}

namespace {

// QFile::copy does not overwrite an existing file, so the target is removed first; a failed remove
// or copy throws VzError naming the target.
void replaceCopy(const QString& source, const QString& target) {
    if (QFile::exists(target) && !QFile::remove(target))
        throw VzError(QStringLiteral("파일을 바꿀 수 없습니다: %1").arg(target));
    if (!QFile::copy(source, target)) throw VzError(QStringLiteral("파일을 복사할 수 없습니다: %1").arg(target));
}

} // namespace

bool SendToMicroStation(QWidget* window, const SheetKindInfo& info, const QString& dohoCell, bool imageShown,
                        const QString& storedFile, const QString& msurl) {
    // Returns false quietly, without asking, when the row's cell is blank or no picture is shown.
    if (dohoCell.trimmed().isEmpty() || !imageShown) return false;
    if (!Msg::ask(window, question(info))) return false;
    // The right is checked only after the user agrees, and a missing right throws instead of
    // returning false.
    if (!Login().canManage()) throw VzError(SheetStore::rightsMessage());
    const QString program = msurl.trimmed();
    // An empty setting or the literal value "no" both count as unset.
    if (program.isEmpty() || program == QLatin1String("no")) {
        Msg::info(window, noProgramMessage());
        return false;
    }
    if (!QFileInfo(projectSource()).isFile()) {
        Msg::info(window, noProjectMessage());
        return false;
    }
    if (!AppPaths::ensureDir(AppPaths::linkDir(), true))
        throw VzError(QStringLiteral("연결 폴더를 만들 수 없습니다: %1").arg(AppPaths::linkDir()));
    // The old world, key-in and project files are removed; the image is replaced later by
    // replaceCopy.
    for (const QString& f : {worldFile(), keyinFile(), projectFile()})
        if (QFile::exists(f)) QFile::remove(f);
    replaceCopy(projectSource(), projectFile());
    // QSaveFile writes to a temporary file and replaces the key-in file only on commit, so a
    // failed write leaves no partial file behind.
    QSaveFile keyin(keyinFile());
    if (!keyin.open(QIODevice::WriteOnly)) throw VzError(keyin.errorString());
    const QStringList lines = keyinLines();
    // CR LF stands between the two lines and nothing follows the last one.
    keyin.write(lines.at(0).toUtf8() + "\r\n" + lines.at(1).toUtf8());
    if (!keyin.commit()) throw VzError(keyin.errorString());

    // This check comes after the key-in and project files are written, so those files are already
    // in the link folder when the message is shown.
    if (storedFile.isEmpty() || !QFileInfo(storedFile).isFile()) {
        Msg::info(window, missingMessage(info));
        return false;
    }
    replaceCopy(storedFile, imageFile());
    QString why;
    // "-s" and the native key-in path form a single argument; the reason for a failed start is
    // passed into the message.
    if (!Launcher::startProgram(program, {QStringLiteral("-s") + QDir::toNativeSeparators(keyinFile())}, &why)) {
        Msg::info(window, startFailedMessage(why));
        return false;
    }
    return true;
}

} // namespace SheetLink

namespace MapCopy {

QString noResolutionMessage() {
    return QStringLiteral("이미지의 해상도(dpi) 추출이 실패하였습니다!. 다시 실행하십시오.");
}

// Zero or a negative resolution throws. Example: 150 dpi gives a divisor of 2 and 1150 x 1286; 200
// dpi gives 1.5 and 1533 x 1714 after truncation.
QSize cutSize(int dpi) {
    if (dpi <= 0) throw VzError(noResolutionMessage());
    return QSize(int(2300.0 / (300.0 / dpi)), int(2572.0 / (300.0 / dpi)));
}

QImage cut(const QImage& picture, const QPoint& press, int dpi) {
    const QSize size = cutSize(dpi);
    // A4CutRect places a rectangle of that size round the press, and cutPicture copies it out at
    // that size.
    return ToScale::cutPicture(picture, ToScale::A4CutRect(press, size), size);
}

CertifiedMapFields fields(const QString& issueNumber, const QString& parcelNumber, const QString& district,
                          const QString& village, const QString& scale, const QString& officerName,
                          const QDateTime& now) {
    CertifiedMapFields f;
    f.issueNumber = issueNumber;
    // The time and date strings both come from the same moment, so they cannot disagree across a
    // second boundary.
    f.time = now.toString(QStringLiteral("hh시 mm분 ss초"));
    f.officerName = officerName;
    f.location = Tprint_ldh::locationText(district, village);
    f.parcelNumber = parcelNumber;
    f.scale = scale;
    f.date = now.toString(QStringLiteral("yyyy년 MM월 dd일"));
    return f;
}

void fillPage(Tprint_ldh& page, const QImage& cutPicture, const CertifiedMapFields& f) {
    // The work file is saved as BMP only when the tools folder exists or can be made; the page is
    // filled either way.
    if (AppPaths::ensureDir(AppPaths::toolsDir())) cutPicture.save(PageOutput::workFile(), "BMP");
    page.fill(f);
    // QRImage1 returns a reference, so the picture and its stretch and centre flags land on the
    // page's own item.
    ReportItem& box = page.QRImage1();
    box.picture = cutPicture;
    box.stretch = true;
    box.center = true;
}

} // namespace MapCopy
