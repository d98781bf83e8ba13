/*
 * Registers one sample document of each kind named in seed into the stores of a demo home. seed
 * makes the home an absolute path ending in '/', reads each kind's savedir and redir from
 * limbrix.ini through Stores, and runs the six registration steps inside DemoSession::run. Each
 * step draws its scans through Work into Tools/demo_docs/, fills a registration record with the
 * demo parcel's constants and hands it to that kind's store. Whatever is left in the work folder
 * is removed when Work goes out of scope.
 */
#include "demo_documents.h"

#include "demo_pictures.h"
#include "demo_survey.h"

#include "books/idn_store.h"
#include "bundles/ck_demo.h"
#include "books/pending_book.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_store.h"
#include "platform/profile_file.h"
#include "platform/vz_error.h"
#include "sheets/sheet_store.h"
#include "shell/demo_session.h"

#include <QDir>
#include <QFile>

namespace DemoDocuments {

namespace {

// The scans are drawn into a work folder of the home; registering moves them into the stores.
class Work {
public:
    // dir_ is root joined without a separator, so root must end in '/'; mkpath also succeeds when
    // the folder already exists.
    explicit Work(const QString& root) : dir_(root + QStringLiteral("Tools/demo_docs/")) {
        if (!QDir().mkpath(dir_)) throw VzError(QStringLiteral("폴더를 만들 수 없습니다: %1").arg(dir_));
    }
    // Runs on normal exit and also during unwinding after a throw, so a failed seed leaves no
    // drawn scans in the work folder.
    ~Work() { QDir(dir_).removeRecursively(); }
    // Each helper writes dir_ + name, overwriting any file of that name, and returns the full path
    // for the registration record; saveJpeg throws VzError when the picture cannot be written.
    QString scan(const QString& name, const QImage& picture) const {
        DemoPictures::saveJpeg(picture, dir_ + name);
        return dir_ + name;
    }
    // The GDB survey file, written by the survey writer.
    QString survey(const QString& name) const {
        DemoSurvey::writeGdbFile(dir_ + name);
        return dir_ + name;
    }
    QString file(const QString& name, const QByteArray& bytes) const {
        // A failed open and a short write are treated alike: both throw with the full path.
        QFile f(dir_ + name);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw VzError(QStringLiteral("견본 파일을 쓸 수 없습니다: %1").arg(dir_ + name));
        return dir_ + name;
    }

private:
    QString dir_;
};

// Each kind code ("mz", "gdb", …) names a section of the settings file; a missing key yields an
// empty string, which is passed on to the store as it is.
struct Stores {
    ProfileFile ini;
    QString savedir(const char* kind) const { return ini.readString(QLatin1String(kind), QStringLiteral("savedir"), QString()); }
    QString redir(const char* kind) const { return ini.readString(QLatin1String(kind), QStringLiteral("redir"), QString()); }
};

// The sheet of 12-3, 12-4 and 12-5: each row's land category, on the picture and in the parcel
// list, is the lot's on the demo ground (the survey file's JIMOK).
void areaSheet(const Stores& s, const Work& work) {
    MzRegistration r;
    QList<DemoPictures::AreaRow> rows;
    // Keeps the lots 12-3, 12-4 and 12-5 in the order lots() lists them; rows and parcels are
    // appended together, so row i of the picture and parcel i describe the same lot.
    for (const DemoSurveyGround::Lot& lot : DemoSurveyGround::lots())
        if (lot.juso1 == kMainLot && (lot.juso2 == kSubLot || lot.juso2 == 4 || lot.juso2 == 5)) {
            rows << DemoPictures::AreaRow{lot.lotText(), lot.jimokName};
            r.parcels << MzParcel{kVillageCode, 0, lot.juso1, lot.juso2, lot.zimok};
        }
    r.scanPath = work.scan(QStringLiteral("mz.jpg"), DemoPictures::areaSheet(rows));
    r.year = QStringLiteral("2012");
    r.xkind = 1;   // 분할측량
    r.xscale = 4;  // 1/1200
    r.doho = kSheetNumber;
    r.remark = QStringLiteral("면적측정부 견본");
    MzStore(s.savedir("mz"), s.redir("mz")).registerSheet(r);
}

void gdbBundle(const Stores& s, const Work& work) {
    GdbRegistration r;
    // The file names are built from the village code and lot; the PDF and DAT attachments are
    // written beside the GDB file under matching names and registered with indexes 0 and 1.
    r.gdbPath = work.survey(QStringLiteral("survey_25021_12-3.gdb"));
    r.surveyDate = QStringLiteral("2015-06-10");
    r.inspectionDate = QStringLiteral("2015-06-12");
    r.ename = QStringLiteral("김측량");
    r.sname = QStringLiteral("이검사");
    r.xkind = 1;
    r.remark = QStringLiteral("GDB파일 견본");
    r.parcels << GdbParcel{kVillageCode, 0, kMainLot, kSubLot, QStringLiteral("08")};
    r.attachments << GdbAttachmentSource{0, work.file(QStringLiteral("survey_25021_12-3.pdf"), DemoSurvey::registerPdf())}
                  << GdbAttachmentSource{1, work.file(QStringLiteral("survey_25021_12-3.dat"), DemoSurvey::datText())};
    GdbStore(s.savedir("gdb"), s.redir("gdb")).registerBundle(r);
}

// A book of three pages: the cover, the application of the split of 12-3 (12-3 before the
// movement; 12-3 and 12-5 after it) and the resolution.
void movementBook(const Stores& s, const Work& work) {
    IdnStore store(s.savedir("idn"));
    IdnRegistration r;
    r.sdate = QStringLiteral("2012");
    r.kname = QStringLiteral("2012-1");
    r.bname = QStringLiteral("토지이동결의서 (견본)");
    for (int n = 1; n <= 3; ++n)
        r.pages << work.scan(QStringLiteral("idn_%1.jpg").arg(n), DemoPictures::bookPage(n, kPlace + QLatin1Char(' ') + kLot));
    // Registration yields the book's code; pages() is then indexed 0 to 2, so it must list the
    // three pages just registered in page order, each entered by its number 1 to 3 with its stored
    // file name.
    const qint64 book = store.registerBook(r).xcode;
    const QList<IdnPage> pages = store.pages(book);
    IdnPageEntry cover;
    cover.xkind = 2;   // 표지
    store.enterPage(book, 1, pages[0].fname, cover);
    IdnPageEntry application;
    application.xkind = 5;   // 신청서
    application.gkind = 1;   // 분할
    application.application = true;
    application.applicant = IdnApplicant{QStringLiteral("김하늘"), QStringLiteral("650101")};
    // The last field is false for the parcel before the split and true for the two parcels after
    // it.
    application.parcels = {IdnParcel{kVillageCode, 0, kMainLot, kSubLot, false},
                           IdnParcel{kVillageCode, 0, kMainLot, kSubLot, true},
                           IdnParcel{kVillageCode, 0, kMainLot, 5, true}};
    store.enterPage(book, 2, pages[1].fname, application);
    IdnPageEntry resolution;
    resolution.xkind = 4;   // 결의서
    store.enterPage(book, 3, pages[2].fname, resolution);
}

QList<BookPageSource> registerPages(const Work& work, const QString& prefix, const QString& heading,
                                    const QList<QStringList>& lines) {
    QList<BookPageSource> pages;
    for (int i = 0; i < lines.size(); ++i)
        pages << BookPageSource{i + 1, work.scan(QStringLiteral("%1_%2.jpg").arg(prefix).arg(i + 1),
                                                 DemoPictures::registerPage(heading, lines[i], i + 1))};
    return pages;
}

void controlPointBook(const Stores& s, const Work& work) {
    PendingBookStore store(BookKind::Kp, s.savedir("kp"), s.redir("kp"));
    const QList<BookPageSource> pages = registerPages(work, QStringLiteral("kp"), QStringLiteral("기준점표석대장"),
        {{QStringLiteral("벨모르읍 기준점 제1권")},
         {QStringLiteral("점의 조서"), QStringLiteral("소재: %1 %2").arg(kPlace, kLot), QStringLiteral("표석: 화강석 12cm")}});
    const BookRegistered b = store.registerBook(QStringLiteral("2015-1"), QStringLiteral("기준점표석대장 (견본)"), pages);
    // names is indexed in page order here: names[0] for page 1 and names[1] for page 2.
    store.classifyKpPage(b.xcode, 1, b.names[0], 1, QStringLiteral("00000"), 0, 0, 0);   // 표지, no parcel
    store.classifyKpPage(b.xcode, 2, b.names[1], 2, kVillageCode, 0, kMainLot, kSubLot);   // 점의조서
}

void clanBook(const Stores& s, const Work& work) {
    PendingBookStore store(BookKind::Bb, s.savedir("bb"), s.redir("bb"));
    const QList<BookPageSource> pages = registerPages(work, QStringLiteral("bb"), QStringLiteral("종중등록대장"),
        {{QStringLiteral("벨모르군 종중등록대장 제3권")},
         {QStringLiteral("등록명칭: %1").arg(kClanName), QStringLiteral("등록번호: %1").arg(kClanNumber),
          QStringLiteral("소재: %1 %2").arg(kPlace, kLot)}});
    const BookRegistered b = store.registerBook(QStringLiteral("2010-3"), QStringLiteral("종중등록대장 (견본)"), pages);
    store.classifyBbPage(b.xcode, 1, b.names[0], 5, QString(), QString());   // 표지
    store.classifyBbPage(b.xcode, 2, b.names[1], 6, kClanName, kClanNumber);   // 등록대장
}

void mapSheets(const Stores& s, const Work& work) {
    // code is both the settings section and the scan's file stem; all three sheets carry the same
    // village, sheet number and scale, so one search by village and sheet number finds all of
    // them.
    const struct {
        SheetKind kind;
        const char* code;
        QString title;
    } sheets[] = {{SheetKind::Zi, "zi", QStringLiteral("지적도")},
                  {SheetKind::Wd, "wd", QStringLiteral("세부측량원도")},
                  {SheetKind::Pd, "pd", QStringLiteral("지적폐도")}};
    for (const auto& sheet : sheets) {
        SheetRegistration r;
        r.scanPath = work.scan(QStringLiteral("%1.jpg").arg(QLatin1String(sheet.code)),
                               DemoPictures::mapSheet(QStringLiteral("%1   %2   도호 %3   축척 1/1200")
                                                          .arg(sheet.title, kPlace, kSheetNumber)));
        r.xcode = kVillageCode;
        r.san = 0;
        r.doho = kSheetNumber;
        r.xscale = 4;   // 1/1200
        r.remark = QStringLiteral("%1 견본").arg(sheet.title);
        SheetStore(sheet.kind, s.savedir(sheet.code), s.redir(sheet.code)).registerSheet(r);
    }
}

} // namespace

void seed(const QString& home) {
    // absolutePath returns no trailing separator, so one '/' is added for the plain string joins
    // in Work and for the settings path.
    const QString root = QDir(home).absolutePath() + QLatin1Char('/');
    DemoSession::run(root, [&] {
        const Stores stores{ProfileFile(root + QStringLiteral("limbrix.ini"))};
        // Declared inside the lambda after stores, so the work folder is removed as soon as the
        // six steps end or one throws; the steps run in this order and the first failure stops the
        // rest.
        const Work work(root);
        areaSheet(stores, work);
        gdbBundle(stores, work);
        movementBook(stores, work);
        controlPointBook(stores, work);
        clanBook(stores, work);
        mapSheets(stores, work);
    });
}

} // namespace DemoDocuments
