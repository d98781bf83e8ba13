/*
 * Builds the two-line script that places a survey map's scan in the CAD program and starts that
 * program with it. It also sends a double click on a GDB attachment to a PDF viewer or to an
 * import callback. SendToAutoCad runs the chain: the checks and the question, parsing the key,
 * readPlacement from c_ckfile, the checks in scriptLines, writeScript into the link folder, then
 * startProgram. Program starts go through a replaceable Starter held in a function-local static;
 * when one is set, it takes the place of both the plain and the watched Launcher start.
 */
#include "viewer/cad_link.h"

#include "platform/launcher.h"

#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "platform/office_export.h"
#include "platform/vz_error.h"
#include "shell/moduleu.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>
#include <QRegularExpression>
#include <QSaveFile>

namespace CadLink {

namespace {

Starter& starterHook()
{
    // Stays empty until setStarter is called; an empty std::function tests false, so Launcher is
    // used.
    static Starter s;
    return s;
}

bool isNumber(const QString& s)
{
    // An optional minus sign and digits, with an optional fraction: "12.5" and "-3" pass, while
    // "1e3", ".5", "+1" and "" fail.
    static const QRegularExpression re(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    return re.match(s).hasMatch();
}

} // namespace

QString question() { return QStringLiteral("선택한 측량결과도를 AutoCAD 로 연결하겠습니까?"); }

QString notConfiguredMessage()
{
    return QStringLiteral("AutoCAD 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오.");
}

QString scriptPath() { return AppPaths::linkDir() + QStringLiteral("cadlinkscrip.scr"); }

QString scaleFactor(int scaleCode)
{
    // The scale texts of the codes (the same table as the scale lists).
    static const char* const denominators[] = {nullptr, "500", "600", "1000", "1200",
                                               "2400", "3000", "6000", "12000", "50000"};
    // Codes 1 to 9 index the table, so code 4 gives "1200". Code 0, a negative code or one above 9
    // gives "1".
    if (scaleCode >= 1 && scaleCode <= 9)
        return QString::fromLatin1(denominators[scaleCode]);
    return QStringLiteral("1");
}

Placement readPlacement(qint64 xbun)
{
    SqlQuery q = Tmodule::query();
    q.add(QStringLiteral("select xscale, lbx, lby from c_ckfile "));
    q.add(QStringLiteral(" where xbun = :aa"));
    q.bind(QStringLiteral(":aa"), xbun);
    Placement p;
    // With no matching row all three fields stay empty, which scriptLines takes as the vanished
    // case.
    if (q.first()) {
        p.x = q.str(QStringLiteral("lbx")).trimmed();
        p.y = q.str(QStringLiteral("lby")).trimmed();
        p.factor = scaleFactor(int(q.integer(QStringLiteral("xscale"))));
    }
    return p;
}

QStringList scriptLines(const QString& imagePath, const Placement& p)
{
    // Only when all three are empty do the fields go unchecked into the script. A partly filled
    // placement is still checked, so an empty field fails isNumber and throws.
    const bool vanished = p.x.isEmpty() && p.y.isEmpty() && p.factor.isEmpty();
    if (!vanished && (!isNumber(p.x) || !isNumber(p.y) || !isNumber(p.factor)))
        throw VzError(QStringLiteral("측량결과도의 좌표나 축척이 숫자가 아닙니다! 확인하십시오."));
    // The path goes into a script line, so control characters, DEL and the double quote are
    // refused; a quote in the path would end the quoting below.
    for (QChar c : imagePath)
        if (c.unicode() < 0x20 || c == QLatin1Char('"') || c.unicode() == 0x7f)
            throw VzError(QStringLiteral("파일 경로에 쓸 수 없는 문자가 있습니다! 확인하십시오."));
    // Only a path with a blank is quoted: C:/maps/a b.tif is written as "C:/maps/a b.tif".
    const QString path = imagePath.contains(QLatin1Char(' ')) ? QLatin1Char('"') + imagePath + QLatin1Char('"')
                                                               : imagePath;
    // x "100.5", y "200" and factor "1200" give the line: image A C:/m.tif 100.5,200 1200 0.
    return {QStringLiteral("image A ") + path + QLatin1Char(' ') + p.x + QLatin1Char(',') + p.y
                + QLatin1Char(' ') + p.factor + QStringLiteral(" 0"),
            QStringLiteral("zoom E")};
}

QString writeScript(const QStringList& lines)
{
    const QString path = scriptPath();
    // QSaveFile writes to a temporary file and replaces the script only on commit, so a failed
    // write leaves any earlier script as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw VzError(QStringLiteral("Unable to write to %1").arg(path));
    for (const QString& line : lines)
        f.write(line.toUtf8() + "\r\n");
    if (!f.commit())
        throw VzError(QStringLiteral("Unable to write to %1").arg(path));
    return path;
}

void setStarter(Starter starter) { starterHook() = std::move(starter); }

bool startProgram(const QString& program, const QStringList& arguments)
{
    if (starterHook())
        return starterHook()(program, arguments);
    return Launcher::startProgram(program, arguments);
}

namespace {
// The same, watched: `failed` runs when the program ends in failure (Launcher::startWatched).
bool startWatched(const QString& program, const QStringList& arguments, const std::function<void()>& failed)
{
    // A Starter that is set gets no failure callback, so `failed` never runs while it is in place.
    if (starterHook())
        return starterHook()(program, arguments);
    return Launcher::startWatched(program, arguments, failed);
}
} // namespace

void SendToAutoCad(QWidget* window, bool pictureShown, const QString& yearCell, const QString& keyCell,
                   const QString& imagePath, const QString& cadurl)
{
    // Without a year cell or a shown picture the command returns before asking anything.
    if (yearCell.trimmed().isEmpty() || !pictureShown)
        return;
    if (!Msg::ask(window, question()))
        return;
    if (cadurl.trimmed().isEmpty()) {
        Msg::info(window, notConfiguredMessage());
        return;
    }
    bool ok = false;
    // The key is parsed only after the question; a cell that is not an integer throws VzError to
    // the caller.
    const qint64 key = keyCell.trimmed().toLongLong(&ok);
    if (!ok)
        throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(keyCell));
    const QStringList lines = scriptLines(imagePath, readPlacement(key));
    const QString script = writeScript(lines);
    // "/b" and the script path go to the program as separate arguments, not as one command line.
    if (!startProgram(cadurl.trimmed(), {QStringLiteral("/b"), script}))
        Msg::info(window, QStringLiteral("AutoCAD 실행 파일을 실행할 수 없습니다! 환경설정을 확인하십시오.\n%1").arg(cadurl.trimmed()));
}

} // namespace CadLink

namespace GdbAttachment {

QString pdfKind() { return QStringLiteral("지상경계점등록부(pdf)"); }
QString gdbKind() { return QStringLiteral("GDB파일(gdb)"); }
QString pdfViewerMessage() { return QStringLiteral("환경설정에서 PDF 뷰어 경로를 지정하십시오!."); }
QString workFile() { return AppPaths::gdbWorkFile(); }

QString pdfViewerStartMessage(const QString& viewer)
{
    return QStringLiteral("PDF 뷰어를 실행할 수 없습니다! 환경설정을 확인하십시오.\n%1").arg(viewer);
}

QString pdfNotOpenedMessage(const QString& file)
{
    return OfficeExport::notOpenedMessage(QStringLiteral("PDF 파일을 여는 프로그램이 없거나 파일을 열지 못했습니다!"), file);
}

void open(QWidget* window, const QString& kindText, const QString& file, const QString& pdfurl,
          const std::function<void(const QString& gdbFile)>& importGdb)
{
    if (kindText.isEmpty())
        return;
    if (kindText == pdfKind()) {
        const QString viewer = pdfurl.trimmed();
        if (viewer.isEmpty() || !QFileInfo(viewer).isFile()) {
            Msg::info(window, pdfViewerMessage());
            return;
        }
        // Where the viewer does not start, or ends in failure (the desktop's opener with no program
        // for PDF files), the clerk is told where the register is, for another program.
        const QPointer<QWidget> shown(window);
        const auto failed = [shown, file] { Msg::warning(shown, pdfNotOpenedMessage(file)); };
        // There are two failure paths: a start that fails returns false here and warns at once,
        // while a viewer that starts and then fails warns later through `failed`.
        if (!CadLink::startWatched(viewer, {file}, failed))
            Msg::warning(window, OfficeExport::notOpenedMessage(pdfViewerStartMessage(viewer), file));
    } else if (kindText == gdbKind()) {
        // A GDB file with no callback given, and any other kind text, does nothing.
        if (importGdb)
            importGdb(file);
    }
}

} // namespace GdbAttachment
