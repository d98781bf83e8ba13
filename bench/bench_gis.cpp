// A large GDB survey file in the GDB view window, measured the way a clerk meets it.
//
//   bench_gis [--rounds N] [--parcels N] [--hostile-only] [--text-and-copy-only] [--click-only]
//             [--viewer-only] [--painting-only]       (default 5 rounds, 100,000 parcels)
//
// Makes, through GDAL, a File Geodatabase of `parcels` parcel polygons of about 8 vertices each (a
// jittered grid of parcels that share their corners and edges, EPSG:5186, easting 190000-200000,
// northing 440000-460000, fields JIBUN and JIMOK) and as many boundary points (field PNO), written
// as a folder by the OpenFileGDB driver and copied file by file into a ZIP, as survey files come.
// The ZIP is registered as a GDB bundle on one parcel in a fresh home and database, the real
// "GDB파일 조회" window is shown at 1600 x 1000, the parcel searched, and round by round:
//
// - the double click on the found bundle until the drawing is painted in the viewer, against
//   reading every feature's geometry of the same ZIP with OGR alone, the two taking turns (which
//   goes first alternates); the longest time the window thread was kept from its event loop
//   meanwhile; the peak resident memory the open added, per vertex of the file;
// - a wheel step on the drawing until the next paint, and until the worker's new picture at the
//   new scale is painted;
// - drag steps on the drawing until the next paint.
//
// Beside them, to tell where the open's time goes: the double click's own handler, the worker's
// first picture, the viewer's reader alone on the same ZIP, the pages touched for the first time
// and what new memory of the model's size costs this machine. Before each open and each baseline
// the drawing is closed and freed memory given back to the system, so every round opens into new
// memory as the first open of a session does.
//
// Then, in the real "GDB파일 등록" window ("GDB선택" without its dialog), files made to hurt a reader
// (--hostile-only: these alone), and two more (--text-and-copy-only: these alone):
//
// - a GeoPackage of a few parcels whose one parcel has a text value of 15 MB: the click on that
//   parcel until its attributes are painted in the box, and one wheel step until its paint, the
//   longest time the window thread was kept from its event loop meanwhile;
// - a 1.5 GB file chosen (sparse: nothing big is written): the command until the panel has painted
//   that it is reading, the longest block of the window thread meanwhile, against copying the
//   file's first 256 MB here on this thread (what the window did before the copy left it); the
//   copy is given up right after, and no part of it may be left in the home's Lib folder.
//
// Then a county's GeoJSON parcels, one clicked the moment they are drawn, parcels past the values a
// drawing keeps, as they are and of Korean text in a ZIP, the last clicked (--click-only), and in the
// register window (--viewer-only: these alone): a parcel of 1,000,000 vertices clicked and the mouse
// moved over it and dragged, a parcel of 60 values of 300 characters clicked (plain, and heavily
// marked), and a county of 48,000 such parcels opened over the drawing before, each against the
// same of ordinary parcels or short values: the longest time the window thread was kept from its
// event loop.
//
// Then, in the register window (--painting-only: these alone), lines of long segments: a line
// through 2,000 points scattered over 1 km in record order, and a zigzag of 1,000,000 vertices 8 km
// wide and 600 m tall, each chosen until its drawing is painted and then zoomed 16 times until that
// view is painted (the slower of the two); the window closed and deleted while it paints the zigzag
// zoomed in (the window thread's longest block); four parcels chosen in the same window while it
// paints the zigzag zoomed in, until they are drawn.
//
// Every figure is the median of the rounds; a warm-up round before them is not counted. Nothing
// waits by spinning: the window thread runs its event loop, and a 1 ms timer on it tells how long
// it was kept from doing so. bench/README.md tells what each figure means and its goal.
#include "bench_usage.h"
#include "bench_window.h"

#include "address/address_entry.h"
#include "bundles/gdb_insertu.h"
#include "bundles/gdb_store.h"
#include "bundles/gdb_viewu.h"
#include "gis_hostile.h"
#include "gis_long.h"
#include "gis_made.h"
#include "platform/app_paths.h"
#include "platform/db.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"
#include "gis/gis_viewer.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "gis/work_copy.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <malloc.h>
#include <memory>
#include <sys/mman.h>
#include <sys/resource.h>

namespace {

using namespace benchwin;

void line(const QString& name, double value, const char* unit) {
    std::printf("%s: %.3f %s\n", qPrintable(name), value, unit);
    std::fflush(stdout);
}
void ratio(const QString& name, double value, const char* note = "") {
    std::printf("%s: %.2fx%s\n", qPrintable(name), value, note);
    std::fflush(stdout);
}

// Pages the process has touched for the first time so far (minor page faults).
long minorFaults() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

// ---- the survey file ------------------------------------------------------------------------------

constexpr double kWest = 190000, kEast = 200000, kSouth = 440000, kNorth = 460000;

// A well-mixed 32-bit hash of up to three numbers: the same file on every run.
quint32 mix(quint32 a, quint32 b, quint32 c = 0) {
    quint32 h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ (c + 0x165667B1u) * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    h ^= h >> 15;
    return h;
}
double unit(quint32 h) { return (h & 0xFFFFFF) / double(0x1000000); }   // 0 .. 1

// The parcels lie on a grid of nx x ny cells over the area; every corner of the grid is moved a
// little, and every edge between two corners gets 0, 1 or 2 bends of its own, which the two
// parcels beside it share: neighbours fit without gaps, as on a cadastral map, and a parcel has 4
// to 12 vertices, 8 on average (9 points with the ring's closing point).
struct ParcelGrid {
    int nx, ny;
    double cw, ch;
    explicit ParcelGrid(int parcels) {
        nx = std::max(1, int(std::lround(std::sqrt(parcels / 2.0))));
        ny = (parcels + nx - 1) / nx;
        cw = (kEast - kWest) / nx;
        ch = (kNorth - kSouth) / ny;
    }
    QPointF corner(int i, int j) const {
        const double dx = (unit(mix(i, j, 1)) - 0.5) * 0.4 * cw, dy = (unit(mix(i, j, 2)) - 0.5) * 0.4 * ch;
        return QPointF(kWest + i * cw + dx, kSouth + j * ch + dy);
    }
    // The bends of the edge from corner a to corner b (`kind` 0 along x, 1 along y), from a to b.
    void bends(int i, int j, int kind, const QPointF& a, const QPointF& b, QList<QPointF>& out) const {
        const quint32 h = mix(i, j, 10 + kind);
        const int n = int(h % 3);
        const QPointF d = b - a;
        const QPointF normal(-d.y(), d.x());
        for (int k = 1; k <= n; ++k) {
            const double t = double(k) / (n + 1) + (unit(mix(h, k, 3)) - 0.5) * 0.15;
            const double off = (unit(mix(h, k, 4)) - 0.5) * 0.12;
            out << a + d * t + normal * off;
        }
    }
    // The ring of cell (i, j), counter-clockwise, closed.
    QList<QPointF> ring(int i, int j) const {
        const QPointF p00 = corner(i, j), p10 = corner(i + 1, j), p11 = corner(i + 1, j + 1), p01 = corner(i, j + 1);
        QList<QPointF> r{p00};
        bends(i, j, 0, p00, p10, r);
        r << p10;
        bends(i + 1, j, 1, p10, p11, r);
        r << p11;
        QList<QPointF> top;
        bends(i, j + 1, 0, p01, p11, top);
        std::reverse(top.begin(), top.end());
        r << top << p01;
        QList<QPointF> left;
        bends(i, j, 1, p00, p01, left);
        std::reverse(left.begin(), left.end());
        r << left << p00;
        return r;
    }
    // That ring as a polygon for GDAL.
    OGRPolygon* polygon(int i, int j) const {
        const QList<QPointF> pts = ring(i, j);
        auto* r = new OGRLinearRing;
        r->setNumPoints(int(pts.size()));
        for (int k = 0; k < pts.size(); ++k) r->setPoint(k, pts[k].x(), pts[k].y());
        auto* poly = new OGRPolygon;
        poly->addRingDirectly(r);
        return poly;
    }
};

// A new dataset of GDAL's `driver` at `path`, and the survey files' reference system (EPSG:5186,
// x east): the program ends when either cannot be had.
GDALDataset* newDataset(const char* driver, const QString& path) {
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver);
    if (!drv) qFatal("GDAL has no %s driver", driver);
    GDALDataset* ds = drv->Create(QFile::encodeName(path).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) qFatal("cannot create %s: %s", qPrintable(path), CPLGetLastErrorMsg());
    return ds;
}
OGRSpatialReference surveySrs() {
    OGRSpatialReference srs;
    srs.importFromEPSG(5186);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    return srs;
}

const char* const kJimok[] = {"대", "전", "답", "임", "도", "구", "잡", "공", "과", "목", "천", "제"};

struct Survey {
    QString zip;
    qint64 parcels = 0, points = 0, vertices = 0;
};

// Writes the File Geodatabase as a folder (OpenFileGDB), then copies its files into `zip` under
// "survey.gdb/" through GDAL's ZIP writer (a geodatabase cannot be written into a ZIP directly).
Survey makeSurvey(const QString& dir, int parcels) {
    Survey s;
    const QString folder = dir + QStringLiteral("/survey.gdb");
    QDir(folder).removeRecursively();
    GDALDataset* ds = newDataset("OpenFileGDB", folder);
    OGRSpatialReference srs = surveySrs();

    OGRLayer* lots = ds->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
    OGRLayer* marks = ds->CreateLayer("boundary_points", &srs, wkbPoint, nullptr);
    if (!lots || !marks) qFatal("cannot create the layers: %s", CPLGetLastErrorMsg());
    OGRFieldDefn jibun("JIBUN", OFTString), jimok("JIMOK", OFTString), pno("PNO", OFTString);
    jibun.SetWidth(20);
    jimok.SetWidth(10);
    pno.SetWidth(20);
    lots->CreateField(&jibun);
    lots->CreateField(&jimok);
    marks->CreateField(&pno);

    const ParcelGrid grid(parcels);
    {
        OGRFeature f(lots->GetLayerDefn());
        int n = 0;
        for (int j = 0; j < grid.ny && n < parcels; ++j)
            for (int i = 0; i < grid.nx && n < parcels; ++i, ++n) {
                OGRPolygon* poly = grid.polygon(i, j);
                f.SetFID(OGRNullFID);
                f.SetGeometryDirectly(poly);
                // lot numbers run along each row of blocks: main number, and a sub-number for most
                const int main = 1 + (n / 4) % 9999, sub = int(mix(i, j, 5) % 4);
                f.SetField(0, (sub == 0 ? QString::number(main) : QStringLiteral("%1-%2").arg(main).arg(sub)).toUtf8().constData());
                f.SetField(1, kJimok[mix(i, j, 6) % std::size(kJimok)]);
                if (lots->CreateFeature(&f) != OGRERR_NONE) qFatal("cannot write a parcel: %s", CPLGetLastErrorMsg());
                s.vertices += poly->getExteriorRing()->getNumPoints();
                ++s.parcels;
            }
    }
    {
        OGRFeature f(marks->GetLayerDefn());
        int n = 0;
        for (int j = 0; j <= grid.ny && n < parcels; ++j)
            for (int i = 0; i <= grid.nx && n < parcels; ++i, ++n) {
                const QPointF c = grid.corner(i, j);
                f.SetFID(OGRNullFID);
                f.SetGeometryDirectly(new OGRPoint(c.x(), c.y()));
                f.SetField(0, QByteArray::number(n + 1).constData());
                if (marks->CreateFeature(&f) != OGRERR_NONE) qFatal("cannot write a point: %s", CPLGetLastErrorMsg());
                ++s.vertices;
                ++s.points;
            }
    }
    GDALClose(ds);

    const QString zip = dir + QStringLiteral("/survey.zip");
    QFile::remove(zip);
    for (const QString& name : QDir(folder).entryList(QDir::Files, QDir::Name)) {
        QFile in(folder + QLatin1Char('/') + name);
        if (!in.open(QIODevice::ReadOnly)) qFatal("cannot read %s", qPrintable(in.fileName()));
        const QByteArray bytes = in.readAll();
        const QByteArray to = (QStringLiteral("/vsizip/{") + zip + QStringLiteral("}/survey.gdb/") + name).toUtf8();
        VSILFILE* out = VSIFOpenL(to.constData(), "wb");
        if (!out || VSIFWriteL(bytes.constData(), 1, size_t(bytes.size()), out) != size_t(bytes.size()))
            qFatal("cannot write %s: %s", to.constData(), CPLGetLastErrorMsg());
        VSIFCloseL(out);
    }
    QDir(folder).removeRecursively();
    // a clerk registers it under its own name
    s.zip = dir + QStringLiteral("/survey_%1.gdb").arg(parcels);
    QFile::remove(s.zip);
    if (!QFile::rename(zip, s.zip)) qFatal("cannot rename %s", qPrintable(zip));
    return s;
}

// ---- the baseline ---------------------------------------------------------------------------------

double touch(const OGRGeometry* g, qint64* points) {
    if (!g) return 0;
    double sum = 0;
    switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint:
        ++*points;
        return g->toPoint()->getX() + g->toPoint()->getY();
    case wkbLineString:
    case wkbLinearRing: {
        const OGRSimpleCurve* c = g->toSimpleCurve();
        const int n = c->getNumPoints();
        *points += n;
        for (int i = 0; i < n; ++i) sum += c->getX(i) + c->getY(i);
        return sum;
    }
    case wkbPolygon:
        for (const OGRLinearRing* r : *g->toPolygon()) sum += touch(r, points);
        return sum;
    case wkbMultiPoint:
    case wkbMultiLineString:
    case wkbMultiPolygon:
    case wkbGeometryCollection:
        for (const OGRGeometry* sub : *g->toGeometryCollection()) sum += touch(sub, points);
        return sum;
    default:
        return 0;
    }
}

// Every feature's geometry of the ZIP read by OGR alone, as the viewer's reader opens it (the
// geodatabase folder inside the ZIP, the OpenFileGDB driver), every point's coordinates summed.
// Attribute fields are not read (the viewer reads one, the lot or point number). Milliseconds.
double ogrRead(const QString& zip, qint64* points, double* checksum) {
    QElapsedTimer t;
    t.start();
    const QByteArray path = (QStringLiteral("/vsizip/{") + zip + QStringLiteral("}/survey.gdb")).toUtf8();
    const char* const drivers[] = {"OpenFileGDB", nullptr};
    auto* ds = static_cast<GDALDataset*>(GDALOpenEx(path.constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, drivers, nullptr, nullptr));
    if (!ds) qFatal("OGR cannot open %s", path.constData());
    *points = 0;
    double sum = 0;
    for (int li = 0; li < ds->GetLayerCount(); ++li) {
        OGRLayer* l = ds->GetLayer(li);
        const OGRFeatureDefn* defn = l->GetLayerDefn();
        CPLStringList ignored;
        for (int i = 0; i < defn->GetFieldCount(); ++i) ignored.AddString(defn->GetFieldDefn(i)->GetNameRef());
        ignored.AddString("OGR_STYLE");
        l->SetIgnoredFields(const_cast<const char**>(ignored.List()));
        l->ResetReading();
        while (OGRFeature* f = l->GetNextFeature()) {
            sum += touch(f->GetGeometryRef(), points);
            OGRFeature::DestroyFeature(f);
        }
    }
    GDALClose(ds);
    *checksum = sum;
    return t.nsecsElapsed() / 1e6;
}

// The viewer's reader alone on the same ZIP, on this thread: the read without the work copy, the
// worker thread and the drawing. Milliseconds.
double readerAlone(const QString& zip) {
    QElapsedTimer t;
    t.start();
    GisReader reader;
    if (!reader.read(zip)) qFatal("the reader failed: %s", qPrintable(reader.error()));
    return t.nsecsElapsed() / 1e6;
}

// What new memory of `bytes` costs this machine: mapped, written once, given back. The model of
// a file is new memory too, and on a virtual machine the first write of a page the system has not
// used before can cost far more than the write itself. Milliseconds.
double freshMemory(qint64 bytes) {
    QElapsedTimer t;
    t.start();
    void* p = mmap(nullptr, size_t(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return -1;
    std::memset(p, 0x55, size_t(bytes));
    const double ms = t.nsecsElapsed() / 1e6;
    munmap(p, size_t(bytes));
    return ms;
}

// ---- watching the window thread -------------------------------------------------------------------

// The first paint of a widget that `want` accepts when it begins: when it began, and when the
// window thread was back in its event loop after it (a zero timer posted as it begins runs once
// the paint and the flush of the window are done).
class PaintWatch : public QObject {
public:
    PaintWatch(QWidget* w, Ticker* clock) : w_(w), clock_(clock) { w_->installEventFilter(this); }
    void arm(std::function<bool()> want) {
        want_ = std::move(want);
        begun = ended = -1;
    }
    void disarm() { want_ = nullptr; }
    double begun = -1, ended = -1;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == w_ && e->type() == QEvent::Paint && want_ && begun < 0 && want_()) {
            begun = clock_->now();
            QTimer::singleShot(0, this, [this] { ended = clock_->now(); });
        }
        return false;
    }

private:
    QWidget* w_;
    Ticker* clock_;
    std::function<bool()> want_;
};

// ---- the window ------------------------------------------------------------------------------------

// A fresh home and database with the survey file registered as a GDB bundle on 벨모르읍 중앙리 12-3,
// and the GDB view window shown with that parcel searched.
struct GdbWindow {
    QTemporaryDir home;
    std::unique_ptr<Tgdb_view> win;
    QString stored;   // the registered file in the store
    explicit GdbWindow(const QString& surveyFile) {
        AppPaths::setHome(home.path());
        const QString dbPath = home.filePath(QStringLiteral("VMDB.sqlite"));
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(dbPath);
            raw.open();
            Schema::create(raw);
            LookupImport::importAll(raw, QStringLiteral(VZ_DATA_DIR "/sample"));
            raw.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        DbConfig cfg;
        cfg.sqlitePath = dbPath;
        QString err;
        if (!Db::connect(cfg, &err)) qFatal("%s", qPrintable(err));
        LoginState& login = Login();
        login.dbok = true;
        login.userpower = 1;
        login.usercode = 7;
        login.userid = QStringLiteral("bench");
        const QString store = home.filePath(QStringLiteral("store")), redir = home.filePath(QStringLiteral("restore"));
        QDir().mkpath(store);
        QDir().mkpath(redir);
        Ini().writeString(QStringLiteral("gdb"), QStringLiteral("savedir"), store);
        Ini().writeString(QStringLiteral("gdb"), QStringLiteral("redir"), redir);
        {
            // registration moves the file into the store: hand it a copy
            const QString own = home.filePath(QFileInfo(surveyFile).fileName());
            if (!QFile::copy(surveyFile, own)) qFatal("cannot copy %s", qPrintable(surveyFile));
            GdbStore s(store, redir);
            GdbRegistration r;
            r.gdbPath = own;
            r.surveyDate = QStringLiteral("2023-05-02");
            r.xkind = 1;
            r.remark = QStringLiteral("지적확정측량");
            r.parcels << GdbParcel{QStringLiteral("25021"), 0, 12, 3, QStringLiteral("08")};
            const GdbRegistered done = s.registerBundle(r);
            stored = s.filePath(done.fpath, done.fname);
        }
        win = std::make_unique<Tgdb_view>();
        win->setAttribute(Qt::WA_DeleteOnClose, false);
        win->resize(1600, 1000);
        win->show();
        AddressEntry* e = win->address();
        e->districtBox()->setCurrentText(QStringLiteral("벨모르읍"));
        e->xjuso1Select();
        e->setVillageText(QStringLiteral("중앙리"));
        e->setSan(0);
        e->setNumbers(QStringLiteral("12"), QStringLiteral("3"));
        win->suiButton1Click();
        if (win->xgrid()->dataRowCount() != 1) qFatal("the search found %d bundles, not 1", win->xgrid()->dataRowCount());
    }
    ~GdbWindow() {
        win.reset();
        ProfileFile::waitForWrites();   // (a register window's close may still be writing into the home's settings)
        Db::disconnect();
    }
    GisViewer* viewer() const { return win->viewer(); }
};

void send(QWidget* w, QEvent::Type type, const QPointF& at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// The first click of a double click on the grid's first row (it selects the row).
void firstClick(Grid* grid, QPoint* at) {
    *at = grid->visualItemRect(grid->item(0, 1)).center();
    send(grid->viewport(), QEvent::MouseButtonPress, *at, Qt::LeftButton, Qt::LeftButton);
    send(grid->viewport(), QEvent::MouseButtonRelease, *at, Qt::LeftButton, Qt::NoButton);
}
// Its second press: the double click that opens the bundle.
void secondClick(Grid* grid, const QPoint& at) {
    send(grid->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    send(grid->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

struct OpenFigures {
    double ms = -1, readyMs = -1, handlerMs = -1, blockMs = -1, blockCpuMs = -1, renderMs = -1, peakBytes = 0, faults = 0;
    double readerPeakBytes = 0;   // the reader process's peak resident memory
};

// Opens the found bundle by double click; until the drawing is painted.
OpenFigures openByDoubleClick(GdbWindow& gw, Ticker& ticker, PaintWatch& watch) {
    GisViewer* v = gw.viewer();
    // what the previous open left: the drawing closed, freed memory given back to the system
    v->closeGdbFile();
    ticker.idle(100);
    malloc_trim(0);
    ticker.idle(100);
    QPoint at;
    firstClick(gw.win->xgrid(), &at);
    ticker.idle(50);

    OpenFigures o;
    double readyAt = -1;
    const QMetaObject::Connection c = QObject::connect(v, &GisViewer::drawingReady, [&] { readyAt = ticker.now(); });
    watch.arm([&] { return readyAt >= 0; });
    resetPeakMemory();
    const qint64 baseKb = statusKb("VmRSS:");
    const long faults0 = minorFaults();
    ticker.restart();
    const double t0 = ticker.now();
    secondClick(gw.win->xgrid(), at);
    o.handlerMs = ticker.now() - t0;
    qint64 readerPeakKb = 0;
    double sampled = 0;
    ticker.runUntil(
        [&] {   // (the reader's peak looked at every 10 ms)
            const qint64 pid = v->readProcess()->processId();
            if (pid > 0 && ticker.now() - sampled >= 10) {
                readerPeakKb = std::max(readerPeakKb, statusKb("VmHWM:", pid));
                sampled = ticker.now();
            }
            return watch.ended >= 0;
        },
        300000);
    o.readerPeakBytes = double(readerPeakKb) * 1024.0;
    const qint64 peakKb = statusKb("VmHWM:");
    o.faults = double(minorFaults() - faults0);
    QObject::disconnect(c);
    watch.disarm();
    if (watch.ended < 0) qFatal("the drawing was not painted; viewer: %s %s", qPrintable(v->statusText()), qPrintable(v->detail()));
    o.ms = watch.ended - t0;
    o.readyMs = readyAt - t0;
    o.blockMs = std::max(ticker.longest, o.handlerMs);
    o.blockCpuMs = ticker.longestCpu;
    o.renderMs = double(v->lastRenderMs());
    o.peakBytes = double(peakKb - baseKb) * 1024.0;
    return o;
}

// Waits until the viewer has painted its worker's picture of the present view.
void settle(GisViewer* v, Ticker& ticker) {
    ticker.runUntil([&] { return !v->isBusy(); }, 120000);
    ticker.idle(150);
}

void noteLoad() {
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("note: load average %s on %d cores\n", load.readAll().simplified().constData(), QThread::idealThreadCount());
    std::fflush(stdout);
}

// ---- files made to hurt a reader ------------------------------------------------------------------

// Each hostile file chosen in the real "GDB파일 등록" window ("GDB선택" as the clerk does it, the
// dialog left out): its read runs until it ends or for `readMs`, the reader process's peak
// resident memory followed meanwhile; then the window is closed during the read, the longest
// block of the window thread measured from the close until 300 ms after it.
struct Hostile {
    QString kind, outcome;
    double closeBlockMs = -1, peakMb = -1;
};

Hostile hostileRun(const QString& kind, const QString& file, Ticker& ticker, double readMs) {
    Hostile h;
    h.kind = kind;
    auto w = std::make_unique<Tgdb_insert>();
    w->resize(1600, 1000);
    w->show();
    ticker.idle(200);
    malloc_trim(0);
    resetPeakMemory();
    const qint64 baseKb = statusKb("VmRSS:");
    GisViewer* v = w->viewer();
    w->chooseGdb(file);
    qint64 childPeakKb = 0, pid = 0;
    const auto sample = [&] {
        const qint64 p = v->readProcess()->processId();
        if (p > 0) pid = p;
        if (pid > 0) childPeakKb = std::max(childPeakKb, statusKb("VmHWM:", pid));
        return !v->isBusy();
    };
    ticker.runUntil(sample, readMs);
    sample();
    h.outcome = v->isBusy() ? QStringLiteral("still reading after %1 ms").arg(readMs)
                : v->model()  ? QStringLiteral("drawn, %1 features left out").arg(v->model()->featuresBroken + v->model()->featuresOutOfRange)
                              : QStringLiteral("refused: %1").arg(v->detail().left(120));
    const qint64 parentPeakKb = statusKb("VmHWM:") - baseKb;
    ticker.restart();
    const double t0 = ticker.now();
    w->close();
    const double closeMs = ticker.now() - t0;
    w.reset();
    ticker.idle(300);
    h.closeBlockMs = std::max(ticker.longest, closeMs);
    h.peakMb = double(childPeakKb + std::max<qint64>(parentPeakKb, 0)) / 1024.0;
    return h;
}

void hostileFigures(Ticker& ticker) {
    QTemporaryDir dir;
    const QString d = dir.path();
    const QList<QPair<QString, QString>> files{
        {QStringLiteral("recursive_view"), GisHostile::hostileRecursiveViewGpkg(d)},
        {QStringLiteral("counting_view"), GisHostile::hostileCountingViewGpkg(d)},
        {QStringLiteral("blob_view"), GisHostile::hostileBlobViewGpkg(d)},
        {QStringLiteral("shx_claim"), GisHostile::hostileShxClaimZip(d)},
        {QStringLiteral("blank_geojson"), GisHostile::hostileBlankGeoJsonZip(d)},
    };
    double worstBlock = 0, worstPeak = 0;
    for (const auto& [kind, file] : files) {
        if (file.isEmpty()) qFatal("cannot make the %s file", qPrintable(kind));
        const Hostile h = hostileRun(kind, file, ticker, 3000);
        std::printf("# hostile %s: %s\n", qPrintable(kind), qPrintable(h.outcome));
        line(QStringLiteral("gis_hostile_%1_close_block_ms").arg(kind), h.closeBlockMs, "ms");
        line(QStringLiteral("gis_hostile_%1_peak_memory_mb").arg(kind), h.peakMb, "MB");
        worstBlock = std::max(worstBlock, h.closeBlockMs);
        worstPeak = std::max(worstPeak, h.peakMb);
    }
    line(QStringLiteral("gis_hostile_close_block_ms"), worstBlock, "ms (goal < 100 ms)");
    line(QStringLiteral("gis_hostile_peak_memory_mb"), worstPeak, "MB (goal <= 1500 MB)");
}

// ---- a 15 MB text, and a 1.5 GB file ---------------------------------------------------------------

// The register window as the clerk has it open, its viewer, and a file chosen in it ("GDB선택"
// without its dialog) until it is drawn and the drawing painted.
struct RegisterWindow {
    std::unique_ptr<Tgdb_insert> win = std::make_unique<Tgdb_insert>();
    RegisterWindow(Ticker& ticker) {
        win->resize(1600, 1000);
        win->show();
        ticker.idle(200);
    }
    ~RegisterWindow() {
        win->close();
        win.reset();
    }
    GisViewer* viewer() const { return win->viewer(); }
    void showDrawn(const QString& file, Ticker& ticker) {
        GisViewer* v = viewer();
        v->closeGdbFile();
        ticker.idle(100);
        if (!win->chooseGdb(file)) qFatal("the register window refused %s", qPrintable(file));
        ticker.runUntil([v] { return !v->isBusy() && v->model(); }, 60000);
        if (!v->model()) qFatal("%s was not drawn: %s %s", qPrintable(file), qPrintable(v->statusText()), qPrintable(v->detail()));
        ticker.idle(150);
    }
};

// The field of the long text, the parcel that has it (a cell of the grid) and its length.
constexpr const char* kLongField = "BIGO";
constexpr int kLongCellI = 1, kLongCellJ = 2;
constexpr qsizetype kLongSyllables = 5'000'000;   // '가' three bytes each in UTF-8: 15 MB

// A GeoPackage (as other programs write survey files) of a few parcels in EPSG:5186, fields JIBUN
// and BIGO; the parcel of cell (kLongCellI, kLongCellJ) has a BIGO of 15 MB (5,000,000 times '가'),
// the others a short one. `*clickAt` is a world point inside that parcel.
QString makeLongTextGpkg(const QString& dir, QPointF* clickAt) {
    const QString path = dir + QStringLiteral("/long_text.gpkg");
    QFile::remove(path);
    GDALDataset* ds = newDataset("GPKG", path);
    OGRSpatialReference srs = surveySrs();
    OGRLayer* lots = ds->CreateLayer("parcels", &srs, wkbPolygon, nullptr);
    if (!lots) qFatal("cannot create the layer: %s", CPLGetLastErrorMsg());
    OGRFieldDefn jibun("JIBUN", OFTString), bigo(kLongField, OFTString);
    jibun.SetWidth(20);
    lots->CreateField(&jibun);
    lots->CreateField(&bigo);
    const QByteArray longValue = QStringLiteral("가").repeated(kLongSyllables).toUtf8();
    const ParcelGrid grid(8);   // 2 x 4 parcels over the area
    OGRFeature f(lots->GetLayerDefn());
    for (int j = 0; j < grid.ny; ++j)
        for (int i = 0; i < grid.nx; ++i) {
            f.SetFID(OGRNullFID);
            f.SetGeometryDirectly(grid.polygon(i, j));
            f.SetField(0, QStringLiteral("%1-%2").arg(100 + j).arg(1 + i).toUtf8().constData());
            const bool isLong = i == kLongCellI && j == kLongCellJ;
            f.SetField(1, isLong ? longValue.constData() : "경계 확정");
            if (lots->CreateFeature(&f) != OGRERR_NONE) qFatal("cannot write a parcel: %s", CPLGetLastErrorMsg());
        }
    GDALClose(ds);
    // the middle of the cell: its corners move by at most a fifth of it, so it lies inside
    *clickAt = QPointF(kWest + (kLongCellI + 0.5) * grid.cw, kSouth + (kLongCellJ + 0.5) * grid.ch);
    return path;
}

struct LongText {
    double blockMs = -1, answerMs = -1, zoomMs = -1;
    qsizetype boxChars = -1;
};

// The file drawn in the register window; the click (press and release) on the long parcel until
// its attributes are painted in the box, then a wheel step there until the viewer's next paint.
// The longest block of the window thread from the click to that paint (or a handler, when longer).
// A click at the widget point `at` of the viewer, until its attribute box has painted a text that
// holds `shown` (the ticker restarted at the click): milliseconds from the click, and the click's
// own handlers in `*clickMs`.
double clickUntilShown(GisViewer* v, const QPointF& at, const QString& shown, Ticker& ticker, double* clickMs) {
    PaintWatch box(v->attributePanel(), &ticker);
    box.arm([v, shown] { return v->attributeText().contains(shown); });
    ticker.restart();
    const double t0 = ticker.now();
    send(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    send(v, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    *clickMs = ticker.now() - t0;
    ticker.runUntil([&] { return box.ended >= 0; }, 30000);
    if (box.ended < 0) qFatal("the attributes did not come: %s", qPrintable(v->attributeText().left(200)));
    box.disarm();
    return box.ended - t0;
}

LongText longTextRun(RegisterWindow& rw, const QString& file, const QPointF& world, Ticker& ticker) {
    GisViewer* v = rw.viewer();
    rw.showDrawn(file, ticker);
    const QPointF at = v->widgetAt(world);
    if (!v->rect().contains(at.toPoint())) qFatal("the long parcel is not in view");
    if (QWidget* over = v->childAt(at.toPoint())) qFatal("a %s covers the long parcel", over->metaObject()->className());
    LongText r;
    double clickMs = 0;
    r.answerMs = clickUntilShown(v, at, QString::fromLatin1(kLongField) + QStringLiteral(" : "), ticker, &clickMs);
    r.boxChars = v->attributePanel()->text().size();
    if (!v->attributeText().contains(QStringLiteral("가가가가가"))) qFatal("the box does not show the long value: %s", qPrintable(v->attributeText().left(200)));

    PaintWatch zoom(v, &ticker);
    zoom.arm([] { return true; });
    QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    const double z0 = ticker.now();
    QApplication::sendEvent(v, &wheel);
    const double wheelMs = ticker.now() - z0;
    ticker.runUntil([&] { return zoom.ended >= 0; }, 30000);
    zoom.disarm();
    r.zoomMs = zoom.ended - z0;
    r.blockMs = std::max({ticker.longest, clickMs, wheelMs});
    settle(v, ticker);
    return r;
}

// A county's parcels as an export writes them into a GeoJSON (300,000 parcels of 30 fields, about
// 180 MB): chosen in the register window, and one parcel clicked the moment the drawing shows,
// until its attributes are painted in the box; beside it, what a reader of the file had to do for
// that click (OGR's look-up of the feature by its id, on a handle that has read the file: it reads
// the whole file again to find it).
struct FirstClick {
    double answerMs = -1, blockMs = -1, drawMs = -1;
    std::size_t restartPoints = 0;   // kept of a ZIP's member, and the bytes of their windows
    qsizetype restartBytes = 0;
};
// With `killed`, both readers (the one that read the file and the one waiting for the next) are
// killed once it is drawn, as a slow answer or a crash ends one: a new reader answers the click.
FirstClick largeGeoJsonClick(RegisterWindow& rw, const QString& file, int parcel, Ticker& ticker, bool killed = false) {
    GisViewer* v = rw.viewer();
    v->closeGdbFile();
    ticker.idle(100);
    FirstClick r;
    ticker.restart();
    const double start = ticker.now();
    if (!rw.win->chooseGdb(file)) qFatal("the register window refused %s", qPrintable(file));
    ticker.runUntil([v] { return !v->isBusy() && v->model(); }, 120000);
    if (!v->model()) qFatal("%s was not drawn: %s %s", qPrintable(file), qPrintable(v->statusText()), qPrintable(v->detail()));
    r.drawMs = ticker.now() - start;
    r.restartPoints = v->model()->layers.at(0).restarts.size();
    r.restartBytes = v->model()->layers.at(0).restarts.windows.size();
    if (killed) {
        for (const qint64 pid : {v->readProcess()->processId(), v->readProcess()->spareProcessId()})
            if (pid > 0) ::kill(pid_t(pid), SIGKILL);
        ticker.runUntil([v] { return v->readProcess()->processId() == 0; }, 10000);
        if (v->readProcess()->processId() != 0) qFatal("the reader was not seen to end");
        ticker.idle(100);
    }
    const QPointF at = v->widgetAt(GisMade::parcelMiddle(parcel));
    if (!v->rect().contains(at.toPoint()) || v->childAt(at.toPoint())) qFatal("the parcel clicked is not in view");
    double clickMs = 0;
    r.answerMs = clickUntilShown(v, at, QStringLiteral("JIBUN : ") + GisMade::parcelValue(parcel, 0) + QLatin1Char('\n'), ticker, &clickMs);
    r.blockMs = std::max(ticker.longest, clickMs);
    v->closeGdbFile();
    ticker.idle(100);
    return r;
}

// OGR's look-up of feature `fid` of `file` by its id, on a handle that has read every feature (as
// the reader's had when the drawing showed). Milliseconds of the look-up alone.
double ogrLookUp(const QString& file, qint64 fid) {
    GDALDataset* ds = GDALDataset::Open(file.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY);
    if (!ds) qFatal("OGR cannot open %s", qPrintable(file));
    OGRLayer* l = ds->GetLayer(0);
    for (auto& f : *l) (void)f;
    QElapsedTimer t;
    t.start();
    OGRFeatureUniquePtr f(l->GetFeature(fid));
    const double ms = t.nsecsElapsed() / 1e6;
    if (!f) qFatal("OGR finds no feature %lld", static_cast<long long>(fid));
    GDALClose(ds);
    return ms;
}

void largeGeoJsonFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    RegisterWindow rw(ticker);
    constexpr int kParcels = 300000, kFields = 30, kClicked = 150250;
    QElapsedTimer t;
    t.start();
    const QString file = GisMade::parcelsGeoJson(dir.filePath(QStringLiteral("county_parcels.geojson")), kParcels, kFields);
    if (file.isEmpty()) qFatal("cannot write the county's parcels");
    std::printf("# large GeoJSON: %d parcels x %d fields, %.1f MB, made in %lld ms\n", kParcels, kFields, QFileInfo(file).size() / 1048576.0,
                static_cast<long long>(t.elapsed()));
    largeGeoJsonClick(rw, file, kClicked, ticker);   // warm-up, not counted
    QList<double> answer, block, draw, lookUp;
    for (int round = 0; round < rounds; ++round) {
        const FirstClick r = largeGeoJsonClick(rw, file, kClicked, ticker);
        const double ogr = ogrLookUp(file, kClicked);
        answer << r.answerMs;
        block << r.blockMs;
        draw << r.drawMs;
        lookUp << ogr;
        std::printf("# round %d: large GeoJSON drawn in %.0f ms, first click to answer %.1f ms (block %.1f ms); OGR's look-up by id %.0f ms\n",
                    round + 1, r.drawMs, r.answerMs, r.blockMs, ogr);
        std::fflush(stdout);
    }
    line(QStringLiteral("gis_large_geojson_first_click_ms"), median(answer), "ms (goal < 1000 ms)");
    line(QStringLiteral("gis_large_geojson_first_click_block_ms"), median(block), "ms (goal < 50 ms)");
    line(QStringLiteral("gis_large_geojson_ogr_look_up_ms"), median(lookUp), "ms (what a reader's look-up by id took)");
    line(QStringLiteral("gis_large_geojson_draw_ms"), median(draw), "ms (goal < 30000 ms, the read's bound)");
}

// Parcels whose values pass what a drawing keeps of them (16,000 parcels of 61 fields, each value
// but the lot 300 characters long, 290 MB: the model keeps the values of the first 14,800 or so):
// chosen in the register window, and the last parcel clicked the moment the drawing shows, until
// its attributes are painted in the box (the reader that read the file reads the parcel from its
// bytes). Beside it, OGR's look-up of the same feature by its id, on a handle that has read the file.
void pastKeptFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    RegisterWindow rw(ticker);
    constexpr int kParcels = 16000, kFields = 61, kChars = Gis::kMaxValueChars, kClicked = kParcels - 1;
    QElapsedTimer t;
    t.start();
    const QString file = GisMade::parcelsGeoJson(dir.filePath(QStringLiteral("long_remarks.geojson")), kParcels, kFields, -1, false, kChars);
    if (file.isEmpty()) qFatal("cannot write the parcels of long remarks");
    std::printf("# GeoJSON past the kept values: %d parcels x %d fields of %d characters, %.1f MB, made in %lld ms\n", kParcels, kFields, kChars,
                QFileInfo(file).size() / 1048576.0, static_cast<long long>(t.elapsed()));
    largeGeoJsonClick(rw, file, kClicked, ticker);   // warm-up, not counted
    QList<double> answer, block, lookUp;
    for (int round = 0; round < rounds; ++round) {
        const FirstClick r = largeGeoJsonClick(rw, file, kClicked, ticker);
        const double ogr = ogrLookUp(file, kClicked);
        answer << r.answerMs;
        block << r.blockMs;
        lookUp << ogr;
        std::printf("# round %d: drawn in %.0f ms, the last parcel's click to answer %.1f ms (block %.1f ms); OGR's look-up by id %.0f ms\n", round + 1,
                    r.drawMs, r.answerMs, r.blockMs, ogr);
        std::fflush(stdout);
    }
    line(QStringLiteral("gis_past_kept_click_ms"), median(answer), "ms (goal < 1000 ms)");
    line(QStringLiteral("gis_past_kept_click_block_ms"), median(block), "ms");
    line(QStringLiteral("gis_past_kept_ogr_look_up_ms"), median(lookUp), "ms (what a reader's look-up by id took)");
}

// Parcels of ordinary Korean text past what a drawing keeps of their values (8,000 parcels of 60
// values, each but the lot up to 300 characters, about 330 MB), in a ZIP (deflated about 2.5 to 1,
// a few megabytes at a time on the processors, as parallel writers do) and as they are: chosen in
// the register window, both readers killed the moment the drawing shows, and the last parcel
// clicked until its attributes are painted in the box (a new reader reads the parcel from its
// bytes: in the ZIP, inflated from the restart point before them).
void pastKeptZipFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    RegisterWindow rw(ticker);
    constexpr int kParcels = 8000, kFields = 60, kClicked = kParcels - 1;
    QElapsedTimer t;
    t.start();
    const QString plain = GisMade::koreanParcelsGeoJson(dir.filePath(QStringLiteral("korean_remarks.geojson")), kParcels, kFields, Gis::kMaxValueChars);
    const QString zip = plain.isEmpty() ? QString() : GisMade::zlibZipOf(dir.filePath(QStringLiteral("korean_remarks.zip")), "korean_remarks.geojson", plain, 6);
    if (zip.isEmpty()) qFatal("cannot write the parcels of Korean remarks");
    std::printf("# GeoJSON of Korean text past the kept values: %d parcels x %d fields, %.1f MB, zipped %.1f MB (%.2f to 1), made in %lld ms\n",
                kParcels, kFields, QFileInfo(plain).size() / 1048576.0, QFileInfo(zip).size() / 1048576.0,
                double(QFileInfo(plain).size()) / double(QFileInfo(zip).size()), static_cast<long long>(t.elapsed()));
    const FirstClick warm = largeGeoJsonClick(rw, zip, kClicked, ticker, true);   // warm-up, not counted
    std::printf("# the member's restart points: %zu, their windows %.2f MB\n", warm.restartPoints, warm.restartBytes / 1048576.0);
    QList<double> zipped, unzipped, zipDraw, plainDraw;
    for (int round = 0; round < rounds; ++round) {
        const FirstClick z = largeGeoJsonClick(rw, zip, kClicked, ticker, true);
        const FirstClick p = largeGeoJsonClick(rw, plain, kClicked, ticker, true);
        zipped << z.answerMs;
        unzipped << p.answerMs;
        zipDraw << z.drawMs;
        plainDraw << p.drawMs;
        std::printf("# round %d: the last parcel's click, its readers killed, to answer: in the ZIP %.1f ms (drawn in %.0f ms), unzipped %.1f ms "
                    "(drawn in %.0f ms)\n",
                    round + 1, z.answerMs, z.drawMs, p.answerMs, p.drawMs);
        std::fflush(stdout);
    }
    line(QStringLiteral("gis_past_kept_zip_click_ms"), median(zipped), "ms (goal < 1000 ms)");
    line(QStringLiteral("gis_past_kept_unzipped_click_ms"), median(unzipped), "ms (the same file unzipped)");
    line(QStringLiteral("gis_past_kept_zip_draw_ms"), median(zipDraw), "ms");
    line(QStringLiteral("gis_past_kept_unzipped_draw_ms"), median(plainDraw), "ms");
}

// ---- a long feature, long values, and the open of a large file ----------------------------------

// The window thread over a click on a feature of the file drawn in the register window and mouse
// moves after it: the click (press and release at the widget point of `world`) until the feature's
// attributes are painted in the box and its outline over the drawing, then `moves` moves of the
// mouse over the feature (no button), each until the viewer's next paint (the foot's coordinates)
// has ended; then a drag of ten steps and its release until the view is drawn again. The longest
// block of the window thread over the click and the moves (or a handler, when longer), and over the
// drag.
struct ClickAndMoves {
    double clickBlockMs = -1, answerMs = -1, outlineMs = -1, dragBlockMs = -1;
};
ClickAndMoves clickAndMoves(RegisterWindow& rw, const QString& file, const QPointF& world, const QString& shown, int moves, Ticker& ticker) {
    GisViewer* v = rw.viewer();
    rw.showDrawn(file, ticker);
    const QPointF at = v->widgetAt(world);
    if (!v->rect().contains(at.toPoint()) || v->childAt(at.toPoint())) qFatal("the feature clicked is not in view");
    ClickAndMoves r;
    double clickMs = 0;
    const double t0 = ticker.now();
    r.answerMs = clickUntilShown(v, at, shown, ticker, &clickMs);   // (restarts the ticker at the click)
    PaintWatch outline(v, &ticker);
    outline.arm([v] { return !v->isBusy(); });
    v->update();
    ticker.runUntil([&] { return outline.ended >= 0; }, 60000);
    outline.disarm();
    if (outline.ended < 0) qFatal("the outline was not painted");
    r.outlineMs = outline.ended - t0;
    double handlers = clickMs;
    QPointF p = at;
    for (int k = 0; k < moves; ++k) {
        p += QPointF(k % 2 ? 7 : -5, k % 3 ? 4 : -6);
        PaintWatch foot(v, &ticker);
        foot.arm([] { return true; });
        const double m0 = ticker.now();
        send(v, QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
        handlers = std::max(handlers, ticker.now() - m0);
        ticker.runUntil([&] { return foot.ended >= 0; }, 10000);
    }
    r.clickBlockMs = std::max(ticker.longest, handlers);

    ticker.restart();
    handlers = 0;
    auto timed = [&](QEvent::Type type, const QPointF& where, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const double e0 = ticker.now();
        send(v, type, where, button, buttons);
        handlers = std::max(handlers, ticker.now() - e0);
    };
    timed(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    for (int step = 0; step < 10; ++step) {
        p += QPointF(step % 2 ? 14 : 11, step % 3 ? 6 : -5);
        PaintWatch drag(v, &ticker);
        drag.arm([] { return true; });
        timed(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton);
        ticker.runUntil([&] { return drag.ended >= 0; }, 10000);
    }
    timed(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
    settle(v, ticker);
    r.dragBlockMs = std::max(ticker.longest, handlers);
    return r;
}

// A file of parcels of 60 values, drawn in the register window, one parcel clicked until the box
// has painted its last value: `shown(parcel)`.
struct ValuesFile {
    QString path;
    std::function<QString(int)> shown;
    QString what;   // as the rounds name it
    QString name;   // of its figures
};

// The longest block of the window thread from the click until 100 ms after the box has painted
// the answer (what follows the paint: the box scrolled, placed again), and when it was painted.
std::pair<double, double> valuesClick(RegisterWindow& rw, const ValuesFile& file, Ticker& ticker) {
    constexpr int kClicked = 42;
    GisViewer* v = rw.viewer();
    rw.showDrawn(file.path, ticker);
    const QPointF at = v->widgetAt(GisMade::parcelMiddle(kClicked));
    if (!v->rect().contains(at.toPoint()) || v->childAt(at.toPoint())) qFatal("the parcel clicked is not in view");
    double clickMs = 0;
    const double answerMs = clickUntilShown(v, at, QStringLiteral("F60 : ") + file.shown(kClicked), ticker, &clickMs);
    ticker.idle(100);
    return {std::max(ticker.longest, clickMs), answerMs};
}

// The click on `file` and on its baseline, taking turns round by round (which goes first
// alternates) after a warm-up of each; the medians printed.
void valuesClickFigures(RegisterWindow& rw, Ticker& ticker, int rounds, const ValuesFile& file, const ValuesFile& base, const char* baseNote) {
    valuesClick(rw, file, ticker);   // warm-up, not counted
    valuesClick(rw, base, ticker);
    QList<double> block, answer, baseBlock;
    for (int round = 0; round < rounds; ++round) {
        double b = -1;
        if (round % 2) b = valuesClick(rw, base, ticker).first;
        const auto [blockMs, answerMs] = valuesClick(rw, file, ticker);
        if (round % 2 == 0) b = valuesClick(rw, base, ticker).first;
        block << blockMs;
        answer << answerMs;
        baseBlock << b;
        std::printf("# round %d: %s click block %.1f ms (answer painted %.1f ms after the click); %s: %.1f ms\n", round + 1, qPrintable(file.what),
                    blockMs, answerMs, qPrintable(base.what), b);
        std::fflush(stdout);
    }
    rw.viewer()->closeGdbFile();
    ticker.idle(100);
    line(file.name + QStringLiteral("_click_block_ms"), median(block), "ms (goal < 50 ms)");
    line(file.name + QStringLiteral("_click_to_answer_ms"), median(answer), "ms");
    line(base.name + QStringLiteral("_click_block_ms"), median(baseBlock), baseNote);
}

void viewerFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    RegisterWindow rw(ticker);

    // A parcel of 1,000,000 vertices beside two of 4, clicked inside and the mouse moved over it;
    // the baseline the same on a parcel of 8 vertices in place of the long one.
    {
        constexpr qint64 kLong = 1'000'000, kShort = 8;
        QElapsedTimer t;
        t.start();
        const QString longFile = GisLong::longParcelGpkg(dir.filePath(QStringLiteral("long_parcel.gpkg")), kLong);
        const QString shortFile = GisLong::longParcelGpkg(dir.filePath(QStringLiteral("short_parcel.gpkg")), kShort);
        if (longFile.isEmpty() || shortFile.isEmpty()) qFatal("cannot write the long parcel");
        std::printf("# long feature: a parcel of %lld vertices, %.1f MB, made in %lld ms\n", static_cast<long long>(kLong),
                    QFileInfo(longFile).size() / 1048576.0, static_cast<long long>(t.elapsed()));
        const QPointF inside = GisLong::kMiddle + QPointF(GisLong::kRadius / 3, GisLong::kRadius / 4);
        const QString shown = QStringLiteral("JIBUN : 1-1");
        clickAndMoves(rw, longFile, inside, shown, 20, ticker);   // warm-up, not counted
        clickAndMoves(rw, shortFile, inside, shown, 20, ticker);
        QList<double> block, answer, outline, drag, baseBlock, baseDrag;
        for (int round = 0; round < rounds; ++round) {
            ClickAndMoves base;
            if (round % 2) base = clickAndMoves(rw, shortFile, inside, shown, 20, ticker);
            const ClickAndMoves r = clickAndMoves(rw, longFile, inside, shown, 20, ticker);
            if (round % 2 == 0) base = clickAndMoves(rw, shortFile, inside, shown, 20, ticker);
            block << r.clickBlockMs;
            answer << r.answerMs;
            outline << r.outlineMs;
            drag << r.dragBlockMs;
            baseBlock << base.clickBlockMs;
            baseDrag << base.dragBlockMs;
            std::printf("# round %d: long feature click and moves block %.1f ms (answer %.1f ms, outline %.1f ms after the click), drag block %.1f ms; "
                        "a parcel of %lld vertices: %.1f ms, drag %.1f ms\n",
                        round + 1, r.clickBlockMs, r.answerMs, r.outlineMs, r.dragBlockMs, static_cast<long long>(kShort), base.clickBlockMs,
                        base.dragBlockMs);
            std::fflush(stdout);
        }
        rw.viewer()->closeGdbFile();
        ticker.idle(100);
        line(QStringLiteral("gis_long_feature_click_block_ms"), median(block), "ms (goal < 50 ms)");
        line(QStringLiteral("gis_long_feature_click_to_answer_ms"), median(answer), "ms");
        line(QStringLiteral("gis_long_feature_click_to_outline_ms"), median(outline), "ms");
        line(QStringLiteral("gis_long_feature_drag_block_ms"), median(drag), "ms (goal < 50 ms)");
        line(QStringLiteral("gis_short_feature_click_block_ms"), median(baseBlock), "ms (the same on a parcel of 8 vertices)");
        line(QStringLiteral("gis_short_feature_drag_block_ms"), median(baseDrag), "ms");
    }

    // A parcel of 60 values of 300 characters clicked; the baseline a parcel of 60 values of 8.
    // Then the same of 60 values of 300 heavily marked characters (each a base under up to 7
    // combining marks: up to 2,400 UTF-16 units a value), the baseline 60 values of 300 plain ones.
    {
        constexpr int kParcels = 100, kFields = 60, kChars = 300, kShortChars = 8;
        const QString longFile = GisLong::longValuesGeoJson(dir.filePath(QStringLiteral("long_values.geojson")), kParcels, kFields, kChars, true);
        const QString shortFile = GisLong::longValuesGeoJson(dir.filePath(QStringLiteral("short_values.geojson")), kParcels, kFields, kShortChars, true);
        const QString markedFile = GisLong::markedValuesGeoJson(dir.filePath(QStringLiteral("marked_values.geojson")), kParcels, kFields, kChars);
        if (longFile.isEmpty() || shortFile.isEmpty() || markedFile.isEmpty()) qFatal("cannot write the parcels of long values");
        auto plain = [&](int chars) { return [chars](int parcel) { return GisLong::longValue(parcel, kFields - 1, chars, true); }; };
        valuesClickFigures(rw, ticker, rounds, {longFile, plain(kChars), QStringLiteral("long values"), QStringLiteral("gis_long_values")},
                           {shortFile, plain(kShortChars), QStringLiteral("values of 8 characters"), QStringLiteral("gis_short_values")},
                           "ms (the same of 60 values of 8 characters)");
        valuesClickFigures(rw, ticker, rounds,
                           {markedFile, [](int parcel) { return GisLong::markedValue(parcel, kFields - 1, kChars); }, QStringLiteral("marked values"),
                            QStringLiteral("gis_marked_values")},
                           {longFile, plain(kChars), QStringLiteral("plain values"), QStringLiteral("gis_plain_values")},
                           "ms (the same of 60 values of 300 plain characters)");
    }

    // A county's parcels of 60 values of 300 characters each (48,000 parcels, about 850 MB: past the
    // values a model keeps), chosen in the register window until the drawing is painted; each round
    // chosen again over the drawing of the round before, which is let go of. The baseline: the same
    // of a file of the same parcels with one short value each.
    {
        constexpr int kParcels = 48000, kFields = 60, kChars = 300;
        QElapsedTimer t;
        t.start();
        const QString big = GisLong::longValuesGeoJson(dir.filePath(QStringLiteral("county_long_values.geojson")), kParcels, kFields, kChars, false);
        const QString small = GisLong::longValuesGeoJson(dir.filePath(QStringLiteral("county_short_values.geojson")), kParcels, 1, 8, false);
        if (big.isEmpty() || small.isEmpty()) qFatal("cannot write the county of long values");
        std::printf("# open: %d parcels x %d values of %d characters, %.0f MB, made in %lld ms\n", kParcels, kFields, kChars,
                    QFileInfo(big).size() / 1048576.0, static_cast<long long>(t.elapsed()));
        GisViewer* v = rw.viewer();
        auto open = [&](const QString& file) {
            PaintWatch drawn(v, &ticker);
            double readyAt = -1;
            const QMetaObject::Connection c = QObject::connect(v, &GisViewer::drawingReady, [&] { readyAt = ticker.now(); });
            drawn.arm([&] { return readyAt >= 0; });
            ticker.restart();
            const double t0 = ticker.now();
            if (!rw.win->chooseGdb(file)) qFatal("the register window refused %s", qPrintable(file));
            const double chooseMs = ticker.now() - t0;
            ticker.runUntil([&] { return drawn.ended >= 0; }, 120000);
            QObject::disconnect(c);
            if (drawn.ended < 0) qFatal("%s was not drawn: %s %s", qPrintable(file), qPrintable(v->statusText()), qPrintable(v->detail()));
            const std::pair<double, double> r{std::max(ticker.longest, chooseMs), drawn.ended - t0};
            ticker.idle(300);   // (the drawing let go of meanwhile, on another thread)
            return r;
        };
        v->closeGdbFile();
        open(big);   // warm-up, not counted: the file in the system's cache
        QList<double> block, openMs, baseBlock;
        for (int round = 0; round < rounds; ++round) {
            double base = -1;
            if (round % 2) base = open(small).first;
            const auto [b, ms] = open(big);
            if (round % 2 == 0) base = open(small).first;
            block << b;
            openMs << ms;
            baseBlock << base;
            std::printf("# round %d: open of the long values' county block %.1f ms (drawn in %.0f ms); of short values %.1f ms\n", round + 1, b, ms, base);
            std::fflush(stdout);
        }
        v->closeGdbFile();
        ticker.idle(300);
        line(QStringLiteral("gis_long_values_open_block_ms"), median(block), "ms (goal < 50 ms)");
        line(QStringLiteral("gis_long_values_open_ms"), median(openMs), "ms");
        line(QStringLiteral("gis_short_values_open_block_ms"), median(baseBlock), "ms (the same parcels of one short value)");
    }
}

// ---- lines of long segments, and paintings nobody waits for ----------------------------------------

// The wheel turned once over the middle of the drawing by so much that the view is zoomed `factor`
// times (a fast wheel: 16 times is 12.4 steps).
void wheelZoom(GisViewer* v, double factor) {
    const QPointF at(v->width() / 2.0, v->height() / 2.0);
    const int delta = int(std::lround(120 * std::log(factor) / std::log(1.25)));
    QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &wheel);
}

// `file` chosen in the register window ("GDB선택" without its dialog) until the drawing is painted,
// then zoomed 16 times until the worker's picture at that scale is painted: the two times, and
// the longest block of the window thread over both.
struct LineDraw {
    double chosenMs = -1, zoomedMs = -1, blockMs = -1;
};
LineDraw drawAndZoom(RegisterWindow& rw, const QString& file, Ticker& ticker) {
    GisViewer* v = rw.viewer();
    v->closeGdbFile();
    ticker.idle(100);
    LineDraw r;
    PaintWatch drawn(v, &ticker);
    double readyAt = -1;
    const QMetaObject::Connection c = QObject::connect(v, &GisViewer::drawingReady, [&] { readyAt = ticker.now(); });
    drawn.arm([&] { return readyAt >= 0; });
    ticker.restart();
    double t0 = ticker.now();
    if (!rw.win->chooseGdb(file)) qFatal("the register window refused %s", qPrintable(file));
    double handlers = ticker.now() - t0;
    ticker.runUntil([&] { return drawn.ended >= 0; }, 120000);
    QObject::disconnect(c);
    if (drawn.ended < 0) qFatal("%s was not drawn: %s %s", qPrintable(file), qPrintable(v->statusText()), qPrintable(v->detail()));
    r.chosenMs = drawn.ended - t0;
    ticker.idle(100);
    PaintWatch zoomed(v, &ticker);
    zoomed.arm([v] { return !v->isBusy(); });
    t0 = ticker.now();
    wheelZoom(v, 16);
    handlers = std::max(handlers, ticker.now() - t0);
    ticker.runUntil([&] { return zoomed.ended >= 0; }, 600000);
    if (zoomed.ended < 0) qFatal("%s was not drawn zoomed in", qPrintable(file));
    r.zoomedMs = zoomed.ended - t0;
    r.blockMs = std::max(ticker.longest, handlers);
    return r;
}

// The register window of its own, deleted on close as the program's are, with `file` drawn and
// zoomed 16 times, the painting of that view begun.
Tgdb_insert* paintingZoomedIn(const QString& file, Ticker& ticker) {
    auto* w = new Tgdb_insert;
    w->setAttribute(Qt::WA_DeleteOnClose, true);
    w->resize(1600, 1000);
    w->show();
    ticker.idle(200);
    GisViewer* v = w->viewer();
    if (!w->chooseGdb(file)) qFatal("the register window refused %s", qPrintable(file));
    ticker.runUntil([v] { return !v->isBusy() && v->model(); }, 60000);
    if (!v->model()) qFatal("%s was not drawn", qPrintable(file));
    ticker.idle(100);
    wheelZoom(v, 16);
    QCoreApplication::processEvents();   // (the painting of the new view starts)
    if (!v->isBusy()) qFatal("the zoomed view is not being painted");
    return w;
}

void paintingFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    QElapsedTimer t;
    t.start();
    const QString crossing = GisLong::pathGpkg(dir.filePath(QStringLiteral("crossing.gpkg")), GisLong::scatteredPoints(2000, 1000));
    const QString zigzag = GisLong::pathGpkg(dir.filePath(QStringLiteral("zigzag.gpkg")), GisLong::zigzagPoints(1'000'000, 8000, 600));
    GisMade::LayerSpec lots;
    lots.name = QStringLiteral("parcels");
    lots.fields = {QStringLiteral("JIBUN")};
    lots.rows = {{"1-1"}, {"1-2"}, {"1-3"}, {"1-4"}};
    const QString parcels = GisMade::gpkg(dir.filePath(QStringLiteral("four_parcels.gpkg")), {lots});
    if (crossing.isEmpty() || zigzag.isEmpty() || parcels.isEmpty()) qFatal("cannot write the lines");
    std::printf("# lines: 2,000 scattered points and a zigzag of 1,000,000 vertices (%.1f MB), made in %lld ms\n", QFileInfo(zigzag).size() / 1048576.0,
                static_cast<long long>(t.elapsed()));
    {
        RegisterWindow rw(ticker);
        drawAndZoom(rw, crossing, ticker);   // warm-up, not counted
        drawAndZoom(rw, zigzag, ticker);
        QList<double> cross, zig, crossBlock, zigBlock;
        for (int round = 0; round < rounds; ++round) {
            const LineDraw a = drawAndZoom(rw, crossing, ticker), b = drawAndZoom(rw, zigzag, ticker);
            cross << std::max(a.chosenMs, a.zoomedMs);
            zig << std::max(b.chosenMs, b.zoomedMs);
            crossBlock << a.blockMs;
            zigBlock << b.blockMs;
            std::printf("# round %d: 2,000 scattered points drawn %.1f ms after the choice, %.1f ms after the zoom (block %.1f ms); "
                        "the zigzag %.1f ms, %.1f ms (block %.1f ms)\n",
                        round + 1, a.chosenMs, a.zoomedMs, a.blockMs, b.chosenMs, b.zoomedMs, b.blockMs);
            std::fflush(stdout);
        }
        rw.viewer()->closeGdbFile();
        ticker.idle(100);
        line(QStringLiteral("gis_crisscross_draw_ms"), median(cross), "ms (goal < 150 ms)");
        line(QStringLiteral("gis_crisscross_block_ms"), median(crossBlock), "ms");
        line(QStringLiteral("gis_zigzag_draw_ms"), median(zig), "ms (goal < 500 ms)");
        line(QStringLiteral("gis_zigzag_block_ms"), median(zigBlock), "ms");
    }

    // The window closed and deleted while it paints the zigzag zoomed in: the window thread from the
    // close until the window is gone and 300 ms more.
    QList<double> closeBlock, next;
    for (int round = 0; round <= rounds; ++round) {   // (the first a warm-up, not counted)
        QPointer<Tgdb_insert> w = paintingZoomedIn(zigzag, ticker);
        ticker.restart();
        double closeMs = 0;
        // (closed from the window thread's loop, as the clerk's click closes it: a window closed
        // outside any loop is deleted only when one is entered from the top)
        QTimer::singleShot(0, w.data(), [&] {
            const double c0 = ticker.now();
            w->close();
            closeMs = ticker.now() - c0;
        });
        ticker.runUntil([&] { return w.isNull(); }, 600000);
        ticker.idle(300);
        if (round > 0) closeBlock << std::max(ticker.longest, closeMs);
    }
    // Four parcels chosen in the same window while it paints the zigzag zoomed in, until drawn.
    for (int round = 0; round <= rounds; ++round) {
        std::unique_ptr<Tgdb_insert> w(paintingZoomedIn(zigzag, ticker));
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        GisViewer* v = w->viewer();
        PaintWatch drawn(v, &ticker);
        double readyAt = -1;
        const QMetaObject::Connection c = QObject::connect(v, &GisViewer::drawingReady, [&] { readyAt = ticker.now(); });
        drawn.arm([&] { return readyAt >= 0; });
        const double n0 = ticker.now();
        if (!w->chooseGdb(parcels)) qFatal("the register window refused the parcels");
        ticker.runUntil([&] { return drawn.ended >= 0; }, 600000);
        QObject::disconnect(c);
        if (drawn.ended < 0 || v->model()->layers.at(0).features() != 4) qFatal("the parcels were not drawn");
        if (round > 0) next << drawn.ended - n0;
        w->close();
        w.reset();
        ticker.idle(300);
    }
    for (int round = 0; round < rounds; ++round)
        std::printf("# round %d: closed while painting, block %.1f ms; four parcels drawn %.1f ms after their choice\n", round + 1, closeBlock[round],
                    next[round]);
    line(QStringLiteral("gis_close_while_painting_block_ms"), median(closeBlock), "ms (goal < 50 ms)");
    line(QStringLiteral("gis_next_file_while_painting_ms"), median(next), "ms (goal < 1000 ms)");
}

// The copying thread of the work copy, seen from outside: each piece it is about to copy is
// counted, and whether it came to one after the copy was given up (it then stops at once, before
// the piece, and removes its part file). Nothing in the copy waits for this.
std::atomic<int> copyPieces{0};
std::atomic<bool> copyGivenUp{false}, copyPieceAfterGivingUp{false};

struct WorkCopyFigures {
    double blockMs = -1, paintMs = -1, syncMs = -1;
    int piecesBeforeGivingUp = 0, partsLeft = 0;
    double endMs = -1;   // the copy given up until its thread had stopped and its part was gone
};

QStringList workCopyParts() {
    const QFileInfo work(AppPaths::gdbWorkFile());
    return QDir(work.absolutePath()).entryList({work.fileName() + QStringLiteral(".part-*")}, QDir::Files | QDir::Hidden | QDir::System);
}

// "GDB선택" of `big` in the register window: the command until the viewer's next paint, which says
// that it is reading (isBusy(), no failure shown); then the copy given up at once and followed until
// its thread has stopped and no part of it is left (up to 20 s).
WorkCopyFigures workCopyRun(RegisterWindow& rw, const QString& big, Ticker& ticker) {
    GisViewer* v = rw.viewer();
    v->closeGdbFile();
    ticker.idle(100);
    PaintWatch watch(v, &ticker);
    watch.arm([v] { return v->isBusy() && v->statusText().isEmpty(); });
    copyPieces = 0;
    copyGivenUp = copyPieceAfterGivingUp = false;

    WorkCopyFigures r;
    ticker.restart();
    const double t0 = ticker.now();
    if (!rw.win->chooseGdb(big)) qFatal("the register window refused the 1.5 GB file: %s", qPrintable(v->detail()));
    const double commandMs = ticker.now() - t0;
    ticker.runUntil([&] { return watch.ended >= 0; }, 10000);
    watch.disarm();
    if (watch.ended < 0) qFatal("the viewer did not paint that it is reading: %s %s", qPrintable(v->statusText()), qPrintable(v->detail()));
    r.paintMs = watch.ended - t0;
    r.blockMs = std::max(ticker.longest, commandMs);

    const double g0 = ticker.now();
    v->closeGdbFile();
    copyGivenUp = true;
    r.piecesBeforeGivingUp = copyPieces.load();
    ticker.runUntil([] { return copyPieceAfterGivingUp.load() && workCopyParts().isEmpty(); }, 20000);
    r.endMs = ticker.now() - g0;
    const QStringList left = workCopyParts();
    r.partsLeft = int(left.size());
    if (!copyPieceAfterGivingUp.load()) std::printf("note: the copy's thread did not come to another piece within 20 s of giving it up\n");
    for (const QString& part : left) {   // (reported; not left to fill the disk)
        std::printf("note: %s was left in the Lib folder\n", qPrintable(part));
        QFile::remove(QFileInfo(AppPaths::gdbWorkFile()).absolutePath() + QLatin1Char('/') + part);
    }
    return r;
}

// The baseline: the first `bytes` of `file` copied on this thread through QFile into a new file
// in the same folder (then removed), as the window copied before the copy left it. Milliseconds.
double syncCopy(const QString& file, qint64 bytes) {
    const QString to = file + QStringLiteral(".sync-copy");
    QFile::remove(to);
    QElapsedTimer t;
    t.start();
    {
        QFile in(file), out(to);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) qFatal("cannot copy %s", qPrintable(file));
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (qint64 done = 0; done < bytes;) {
            const qint64 n = in.read(buffer.data(), std::min<qint64>(buffer.size(), bytes - done));
            if (n <= 0 || out.write(buffer.constData(), n) != n) qFatal("cannot copy %s", qPrintable(file));
            done += n;
        }
    }
    const double ms = t.nsecsElapsed() / 1e6;
    QFile::remove(to);
    return ms;
}

void textAndCopyFigures(Ticker& ticker, int rounds) {
    QTemporaryDir dir;
    RegisterWindow rw(ticker);

    // A text value of 15 MB: the click on its parcel, the answer in the box, one wheel step.
    {
        QPointF world;
        QElapsedTimer t;
        t.start();
        const QString file = makeLongTextGpkg(dir.path(), &world);
        std::printf("# long text: %s, %.1f MB, made in %lld ms\n", qPrintable(QFileInfo(file).fileName()),
                    QFileInfo(file).size() / 1048576.0, static_cast<long long>(t.elapsed()));
        longTextRun(rw, file, world, ticker);   // warm-up, not counted
        QList<double> block, answer, zoom, chars;
        for (int round = 0; round < rounds; ++round) {
            const LongText r = longTextRun(rw, file, world, ticker);
            block << r.blockMs;
            answer << r.answerMs;
            zoom << r.zoomMs;
            chars << double(r.boxChars);
            std::printf("# round %d: long text block %.1f ms, click to answer %.1f ms, wheel to paint %.1f ms, box %lld characters\n", round + 1,
                        r.blockMs, r.answerMs, r.zoomMs, static_cast<long long>(r.boxChars));
            std::fflush(stdout);
        }
        rw.viewer()->closeGdbFile();
        ticker.idle(100);
        line(QStringLiteral("gis_long_text_block_ms"), median(block), "ms (goal < 50 ms)");
        line(QStringLiteral("gis_long_text_click_to_answer_ms"), median(answer), "ms");
        std::printf("gis_long_text_box_chars: %.0f characters (of a value of %lld)\n", median(chars), static_cast<long long>(kLongSyllables));
        std::fflush(stdout);
    }

    // "GDB선택" of a 1.5 GB file: the command until the panel says it is reading; the copy given up.
    {
        constexpr qint64 kBigBytes = qint64(1500) << 20, kSyncBytes = qint64(256) << 20;
        const QString big = dir.filePath(QStringLiteral("big_survey.gdb"));
        {
            QFile f(big);
            if (!f.open(QIODevice::WriteOnly) || !f.resize(kBigBytes)) qFatal("cannot make the 1.5 GB file");
        }
        WorkCopy::setPieceHook([] {
            ++copyPieces;
            if (copyGivenUp.load()) copyPieceAfterGivingUp = true;
        });
        workCopyRun(rw, big, ticker);   // warm-up, not counted (the window and the baseline)
        syncCopy(big, kSyncBytes);
        QList<double> block, paint, sync, ends;
        int partsLeft = 0;
        for (int round = 0; round < rounds; ++round) {
            double syncMs = -1;
            if (round % 2) syncMs = syncCopy(big, kSyncBytes);
            const WorkCopyFigures r = workCopyRun(rw, big, ticker);
            if (round % 2 == 0) syncMs = syncCopy(big, kSyncBytes);
            block << r.blockMs;
            paint << r.paintMs;
            sync << syncMs;
            ends << r.endMs;
            partsLeft += r.partsLeft;
            std::printf("# round %d: work copy block %.1f ms, command to reading paint %.1f ms, %d pieces of 8 MB begun before giving up, "
                        "stopped and its part gone %.1f ms after; synchronous copy of 256 MB %.1f ms\n",
                        round + 1, r.blockMs, r.paintMs, r.piecesBeforeGivingUp, r.endMs, syncMs);
            std::fflush(stdout);
        }
        WorkCopy::setPieceHook({});
        line(QStringLiteral("gis_work_copy_block_ms"), median(block), "ms (goal < 50 ms)");
        line(QStringLiteral("gis_work_copy_command_to_reading_paint_ms"), median(paint), "ms");
        line(QStringLiteral("gis_work_copy_give_up_to_part_gone_ms"), median(ends), "ms");
        std::printf("gis_work_copy_parts_left: %d files\n", partsLeft);
        line(QStringLiteral("gis_work_copy_sync_copy_ms"), median(sync), "ms (256 MB)");
        line(QStringLiteral("gis_work_copy_sync_copy_1500mb_est_ms"), median(sync) * double(kBigBytes) / double(kSyncBytes), "ms (estimate)");
    }
}

constexpr const char* kUsage =
    "usage: bench_gis [--rounds N] [--parcels N] [--hostile-only] [--text-and-copy-only] [--click-only]\n"
    "                 [--viewer-only] [--painting-only]\n"
    "  Makes a zipped File Geodatabase of N parcel polygons (default 100000) and as many\n"
    "  boundary points, registers it as a GDB bundle, opens it in the GDB view window and\n"
    "  prints the medians of N rounds (default 5) of: opening to the painted drawing against\n"
    "  an OGR read of the same file, the window thread's longest block, zoom and pan\n"
    "  repaints, and the memory the open adds per vertex; then files made to hurt a reader\n"
    "  (views that never end, ZIP bombs) opened in the register window and the window closed\n"
    "  during their read (--hostile-only: these alone); then, in the register window, the\n"
    "  click on a parcel whose text value is 15 MB until its attributes are in the box and a\n"
    "  wheel step, and the choice of a 1.5 GB file until the panel says it is reading, with\n"
    "  the window thread's longest block of each, against copying the file's first 256 MB on\n"
    "  the window thread (--text-and-copy-only: these alone); then a GeoJSON of 300,000 parcels\n"
    "  of 30 fields chosen in the register window and a parcel clicked the moment it is drawn,\n"
    "  until its attributes are painted, against OGR's look-up of that feature by its id;\n"
    "  then a GeoJSON whose values pass what a drawing keeps (16,000 parcels of 61 values of\n"
    "  300 characters) and its last parcel clicked the same way; then such a GeoJSON of ordinary\n"
    "  Korean text in a ZIP, its readers killed once drawn and its last parcel clicked, against\n"
    "  the same file unzipped (--click-only: these three alone); then, in the register window,\n"
    "  the window thread's longest block over a click on\n"
    "  a parcel of 1,000,000 vertices and the mouse moved over it, over a click on a parcel of\n"
    "  60 values of 300 characters, and over the open of a county of such parcels, each against\n"
    "  the same of short ones (--viewer-only: these alone); then a line through 2,000 scattered\n"
    "  points and a zigzag of 1,000,000 vertices chosen and zoomed in until drawn, the window\n"
    "  closed while it paints the zigzag, and four parcels chosen while it does\n"
    "  (--painting-only: these alone). See bench/README.md.\n";

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv, kUsage)) return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5, parcels = 100000;
    bool hostileOnly = false, textAndCopyOnly = false, clickOnly = false, viewerOnly = false, paintingOnly = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--hostile-only")) {
            hostileOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--text-and-copy-only")) {
            textAndCopyOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--click-only")) {
            clickOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--viewer-only")) {
            viewerOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--painting-only")) {
            paintingOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--parcels") && i + 1 < args.size()) parcels = args[++i].toInt(&ok);
        if (!ok || rounds < 1 || parcels < 1) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (hostileOnly || textAndCopyOnly || clickOnly || viewerOnly || paintingOnly) parcels = 100;   // (a small registered file: the window's home and database)
    const QString tag = parcels % 1000 == 0 ? QStringLiteral("gis_%1k").arg(parcels / 1000) : QStringLiteral("gis_%1").arg(parcels);
    MessageRecorder messages(true);   // a message box would wait for a click: it is recorded instead

    GDALAllRegister();
    QTemporaryDir work;
    QElapsedTimer t;
    t.start();
    const Survey survey = makeSurvey(work.path(), parcels);
    line(tag + QStringLiteral("_make_file"), t.elapsed(), "ms");
    const double fileMb = QFileInfo(survey.zip).size() / 1048576.0;

    GdbWindow gw(survey.zip);
    GisViewer* v = gw.viewer();
    Ticker ticker;
    PaintWatch watch(v, &ticker);
    ticker.restart();
    ticker.idle(300);
    std::printf("note: window %d x %d, viewer %d x %d\n", gw.win->width(), gw.win->height(), v->width(), v->height());
    if (hostileOnly || textAndCopyOnly || clickOnly || viewerOnly || paintingOnly) {
        noteLoad();
        if (hostileOnly) hostileFigures(ticker);
        if (textAndCopyOnly) textAndCopyFigures(ticker, rounds);
        if (clickOnly) largeGeoJsonFigures(ticker, rounds);
        if (clickOnly) pastKeptFigures(ticker, rounds);
        if (clickOnly) pastKeptZipFigures(ticker, rounds);
        if (viewerOnly) viewerFigures(ticker, rounds);
        if (paintingOnly) paintingFigures(ticker, rounds);
        return 0;
    }

    // Warm-up, not counted: GDAL's drivers, Qt's fonts, the thread pool, the file in the cache.
    qint64 ogrPoints = 0;
    double checksum = 0;
    openByDoubleClick(gw, ticker, watch);
    settle(v, ticker);
    ogrRead(gw.stored, &ogrPoints, &checksum);
    noteLoad();

    QList<double> open, ready, handler, block, blockCpu, render, faults, ogr, openRatio, alone, aloneRatio, fresh, peak, readerPeak;
    QList<double> zoomFirst, zoomFull, pan;
    std::shared_ptr<const Gis::Model> model;
    for (int round = 0; round < rounds; ++round) {
        // The window and the baselines take turns; which goes first alternates. Each starts as the
        // open does: the drawing closed, freed memory given back to the system.
        double base = -1, readerMs = -1, freshMs = -1;
        auto baselines = [&] {
            auto clean = [&] {
                v->closeGdbFile();
                ticker.idle(100);
                malloc_trim(0);
                ticker.idle(50);
            };
            clean();
            base = ogrRead(gw.stored, &ogrPoints, &checksum);
            clean();
            readerMs = readerAlone(gw.stored);
            clean();
            if (model) freshMs = freshMemory(model->bytes());
        };
        if (round % 2) baselines();
        const OpenFigures o = openByDoubleClick(gw, ticker, watch);
        model = v->model();
        const double vertices = model ? double(model->vertices) : 0;
        settle(v, ticker);

        // A wheel step in, another in, then out twice, at a point of the drawing (near the middle
        // of the file's extent): until the next paint, and until the new picture is painted.
        for (const int delta : {120, 120, -120, -120}) {
            const QPointF at = v->widgetAt(model->extent.center()) + QPointF(37, -23);
            watch.arm([] { return true; });
            PaintWatch full(v, &ticker);
            full.arm([v] { return !v->isBusy(); });
            QWheelEvent wheel(at, v->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            const double z0 = ticker.now();
            QApplication::sendEvent(v, &wheel);
            ticker.runUntil([&] { return watch.ended >= 0 && full.ended >= 0; }, 120000);
            zoomFirst << watch.ended - z0;
            zoomFull << full.ended - z0;
            watch.disarm();
            settle(v, ticker);
        }

        // A drag: the press, a first move within the click's slop, then ten steps of a hand
        // dragging the drawing, each until its paint has ended; then the release.
        {
            QPointF at = v->widgetAt(model->extent.center());
            send(v, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
            at += QPointF(1, 1);
            send(v, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
            ticker.idle(50);
            for (int step = 0; step < 10; ++step) {
                at += QPointF(step % 2 ? 14 : 11, step % 3 ? 6 : -5);
                watch.arm([] { return true; });
                const double p0 = ticker.now();
                send(v, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
                ticker.runUntil([&] { return watch.ended >= 0; }, 10000);
                pan << watch.ended - p0;
                watch.disarm();
            }
            send(v, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
            settle(v, ticker);
        }
        if (round % 2 == 0) baselines();

        open << o.ms;
        ready << o.readyMs;
        handler << o.handlerMs;
        block << o.blockMs;
        blockCpu << o.blockCpuMs;
        render << o.renderMs;
        faults << o.faults;
        ogr << base;
        openRatio << o.ms / base;
        alone << readerMs;
        aloneRatio << readerMs / base;
        fresh << freshMs;
        peak << o.peakBytes / vertices;
        readerPeak << o.readerPeakBytes / 1048576.0;
        std::printf("# round %d: open %.1f ms (drawing ready %.1f, double-click handler %.1f, first render %.0f), OGR read %.1f ms, "
                    "reader alone %.1f ms, longest block %.1f ms, peak %.1f MB\n",
                    round + 1, o.ms, o.readyMs, o.handlerMs, o.renderMs, base, readerMs, o.blockMs, o.peakBytes / 1048576.0);
        std::fflush(stdout);
    }
    if (!model) qFatal("no drawing");
    if (ogrPoints != model->vertices)
        std::printf("note: OGR read %lld points, the viewer's model holds %lld vertices\n", static_cast<long long>(ogrPoints),
                    static_cast<long long>(model->vertices));
    if (!messages.texts.isEmpty()) std::printf("note: the window showed a message: %s\n", qPrintable(messages.texts.join(QStringLiteral(" / "))));

    std::int64_t features = 0;
    for (const Gis::Layer& l : model->layers) features += l.featureCount;
    line(tag + QStringLiteral("_file_megabytes"), fileMb, "MB");
    std::printf("%s_features: %lld features\n", qPrintable(tag), static_cast<long long>(features));
    std::printf("%s_vertices: %lld vertices\n", qPrintable(tag), static_cast<long long>(model->vertices));
    line(tag + QStringLiteral("_open_to_first_drawing_ms"), median(open), "ms");
    line(tag + QStringLiteral("_ogr_read_ms"), median(ogr), "ms");
    ratio(tag + QStringLiteral("_open_to_first_drawing_vs_ogr_read_interleaved"), median(openRatio), " (goal <= 1.5x)");
    line(tag + QStringLiteral("_open_double_click_handler_ms"), median(handler), "ms");
    line(tag + QStringLiteral("_open_to_drawing_ready_ms"), median(ready), "ms");
    line(tag + QStringLiteral("_open_first_render_on_worker_ms"), median(render), "ms");
    line(tag + QStringLiteral("_reader_alone_ms"), median(alone), "ms");
    ratio(tag + QStringLiteral("_reader_alone_vs_ogr_read_interleaved"), median(aloneRatio));
    line(tag + QStringLiteral("_open_minor_page_faults"), median(faults), "faults");
    line(tag + QStringLiteral("_fresh_memory_of_model_size_ms"), median(fresh), "ms");
    line(tag + QStringLiteral("_window_thread_longest_block_ms"), median(block), "ms (goal < 50 ms)");
    line(tag + QStringLiteral("_window_thread_longest_block_working_ms"), median(blockCpu), "ms");
    line(tag + QStringLiteral("_zoom_to_first_paint_ms"), median(zoomFirst), "ms (goal < 100 ms)");
    line(tag + QStringLiteral("_zoom_to_full_redraw_ms"), median(zoomFull), "ms");
    line(tag + QStringLiteral("_pan_repaint_ms"), median(pan), "ms (goal < 16 ms)");
    line(tag + QStringLiteral("_peak_memory_bytes_per_vertex"), median(peak), "bytes (goal <= 64)");
    line(tag + QStringLiteral("_model_bytes_per_vertex"), double(model->bytes()) / double(model->vertices), "bytes");
    line(tag + QStringLiteral("_reader_process_peak_memory_mb"), median(readerPeak), "MB");
    hostileFigures(ticker);
    noteLoad();
    textAndCopyFigures(ticker, rounds);
    noteLoad();
    largeGeoJsonFigures(ticker, rounds);
    noteLoad();
    pastKeptFigures(ticker, rounds);
    noteLoad();
    pastKeptZipFigures(ticker, rounds);
    noteLoad();
    viewerFigures(ticker, rounds);
    noteLoad();
    paintingFigures(ticker, rounds);
    return 0;
}
