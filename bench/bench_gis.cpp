// A large GDB survey file in the GDB view window, measured the way a clerk meets it.
//
//   bench_gis [--rounds N] [--parcels N]      (default 5 rounds, 100,000 parcels)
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
#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/gis_read_process.h"
#include "platform/gis_reader.h"
#include "platform/gis_viewer.h"
#include "platform/message_box.h"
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
#include <cmath>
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
};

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
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("OpenFileGDB");
    if (!drv) qFatal("GDAL has no OpenFileGDB driver");
    GDALDataset* ds = drv->Create(QFile::encodeName(folder).constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (!ds) qFatal("cannot create %s: %s", qPrintable(folder), CPLGetLastErrorMsg());
    OGRSpatialReference srs;
    srs.importFromEPSG(5186);
    srs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);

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
                auto* ring = new OGRLinearRing;
                const QList<QPointF> pts = grid.ring(i, j);
                ring->setNumPoints(int(pts.size()));
                for (int k = 0; k < pts.size(); ++k) ring->setPoint(k, pts[k].x(), pts[k].y());
                auto* poly = new OGRPolygon;
                poly->addRingDirectly(ring);
                f.SetFID(OGRNullFID);
                f.SetGeometryDirectly(poly);
                // lot numbers run along each row of blocks: main number, and a sub-number for most
                const int main = 1 + (n / 4) % 9999, sub = int(mix(i, j, 5) % 4);
                f.SetField(0, (sub == 0 ? QString::number(main) : QStringLiteral("%1-%2").arg(main).arg(sub)).toUtf8().constData());
                f.SetField(1, kJimok[mix(i, j, 6) % std::size(kJimok)]);
                if (lots->CreateFeature(&f) != OGRERR_NONE) qFatal("cannot write a parcel: %s", CPLGetLastErrorMsg());
                s.vertices += pts.size();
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

constexpr const char* kUsage =
    "usage: bench_gis [--rounds N] [--parcels N] [--hostile-only]\n"
    "  Makes a zipped File Geodatabase of N parcel polygons (default 100000) and as many\n"
    "  boundary points, registers it as a GDB bundle, opens it in the GDB view window and\n"
    "  prints the medians of N rounds (default 5) of: opening to the painted drawing against\n"
    "  an OGR read of the same file, the window thread's longest block, zoom and pan\n"
    "  repaints, and the memory the open adds per vertex; then files made to hurt a reader\n"
    "  (views that never end, ZIP bombs) opened in the register window and the window closed\n"
    "  during their read (--hostile-only: these alone). See bench/README.md.\n";

} // namespace

int main(int argc, char** argv) {
    if (benchusage::askedForHelp(argc, argv, kUsage)) return 0;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5, parcels = 100000;
    bool hostileOnly = false;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        bool ok = false;
        if (args[i] == QLatin1String("--hostile-only")) {
            hostileOnly = true;
            continue;
        }
        if (args[i] == QLatin1String("--rounds") && i + 1 < args.size()) rounds = args[++i].toInt(&ok);
        else if (args[i] == QLatin1String("--parcels") && i + 1 < args.size()) parcels = args[++i].toInt(&ok);
        if (!ok || rounds < 1 || parcels < 1) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (hostileOnly) parcels = 100;   // (a small registered file: the window's home and database)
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
    if (hostileOnly) {
        hostileFigures(ticker);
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
    return 0;
}
