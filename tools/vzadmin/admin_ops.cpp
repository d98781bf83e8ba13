#include "admin_ops.h"
#include "bundles/ck_demo.h"

#include "platform/password_hash.h"
#include "platform/profile_file.h"
#include "platform/text_codec.h"
#include "platform/vz_error.h"
#include "shell/lookup_import.h"
#include "shell/schema.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtEndian>
#include <functional>

namespace VzAdmin {

namespace {

QString oneLine(QString s) {
    s.replace(QLatin1String("\r\n"), QLatin1String("; "));
    s.replace('\n', QLatin1String("; "));
    s.replace('\r', ' ');
    return s.trimmed();
}

[[noreturn]] void fail(const QString& message) { throw VzError(oneLine(message)); }

// The driver's text of a failed connection without the server's address, account, database or
// password, which are never printed.
QString withoutSecrets(QString text, const DbConfig& cfg) {
    if (cfg.driver == DbConfig::Driver::Sqlite) return text;
    for (const QString& s : {cfg.password, cfg.host, cfg.user, cfg.name})
        if (s.size() >= 2) text.replace(s, QStringLiteral("***"));
    text.replace(QRegularExpression(QStringLiteral("port \\d+")), QStringLiteral("port ***"));
    return text;
}

QString what(const DbConfig& cfg) {
    return cfg.driver == DbConfig::Driver::Sqlite ? cfg.sqlitePath : QStringLiteral("the PostgreSQL database");
}

qint64 count(const QSqlDatabase& db, const QString& table) {
    // Table names here come from the program's own list, never from outside.
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) || !q.next())
        fail(QStringLiteral("%1: %2").arg(table, q.lastError().text()));
    return q.value(0).toLongLong();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
}

void makeDir(const QString& path) {
    if (!QDir().mkpath(path)) fail(QStringLiteral("cannot create folder %1").arg(path));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Connection and schema

QSqlDatabase open(const DbConfig& cfg, bool requireSchema) {
    close();
    QSqlDatabase db;
    if (cfg.driver == DbConfig::Driver::Sqlite) {
        if (requireSchema && !QFileInfo(cfg.sqlitePath).isFile())
            fail(QStringLiteral("database file not found: %1").arg(cfg.sqlitePath));
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(kConnection));
        db.setDatabaseName(cfg.sqlitePath);
        db.setConnectOptions(cfg.connectOptions());
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QLatin1String(kConnection));
        db.setHostName(cfg.host);
        db.setPort(cfg.port);
        db.setDatabaseName(cfg.name);
        db.setUserName(cfg.user);
        if (!cfg.password.isEmpty()) db.setPassword(cfg.password);
        db.setConnectOptions(cfg.connectOptions());
    }
    if (!db.open()) {
        const QString err = db.lastError().text();
        db = QSqlDatabase();
        close();
        fail(QStringLiteral("cannot open %1: %2").arg(what(cfg), withoutSecrets(err, cfg)));
    }
    if (requireSchema) {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("SELECT COUNT(*) FROM c_member"))) {
            probe = QSqlQuery();
            db = QSqlDatabase();
            close();
            fail(QStringLiteral("%1 holds no schema of this system (create it with init-sqlite or init-postgres)")
                     .arg(what(cfg)));
        }
    }
    return db;
}

void close() {
    if (!QSqlDatabase::contains(QLatin1String(kConnection))) return;
    {
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(kConnection), false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(QLatin1String(kConnection));
}

void initSqlite(const QString& file) {
    const QFileInfo fi(file);
    if (fi.exists()) fail(QStringLiteral("%1 exists already; it is left as it is").arg(file));
    makeDir(fi.absolutePath());
    DbConfig cfg;
    cfg.sqlitePath = fi.absoluteFilePath();
    try {
        QSqlDatabase db = open(cfg, false);
        Schema::create(db);
        db = QSqlDatabase();
        close();
    } catch (...) {
        close();
        QFile::remove(cfg.sqlitePath);
        throw;
    }
}

void initPostgres(const DbConfig& cfg) {
    QSqlDatabase db = open(cfg, false);
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        || !q.next())
        fail(withoutSecrets(q.lastError().text(), cfg));
    if (q.value(0).toLongLong() > 0)
        fail(QStringLiteral("the database is not empty; the schema goes only into an empty database"));
    q = QSqlQuery();
    Schema::create(db);
}

// ---------------------------------------------------------------------------------------------
// Lookups and categories

int importLookups(const QSqlDatabase& db, const QString& dir) {
    if (!QFileInfo(dir).isDir()) fail(QStringLiteral("no such folder: %1").arg(dir));
    int files = 0;
    for (const QString& t : LookupImport::lookupTables()) {
        if (!QFile::exists(dir + '/' + t + QStringLiteral(".csv"))) continue;
        ++files;
        if (count(db, t) > 0) fail(QStringLiteral("%1 already holds rows; nothing was imported").arg(t));
    }
    if (files == 0) fail(QStringLiteral("no lookup file (<table>.csv) in %1").arg(dir));
    return LookupImport::importAll(db, dir);
}

int seedCategories(const QSqlDatabase& db, const QString& csvPath) {
    QFile f(csvPath);
    if (!f.open(QIODevice::ReadOnly)) fail(QStringLiteral("cannot read %1").arg(csvPath));
    const QList<QStringList> rows = LookupImport::parseCsv(TextCodec::decodeExternal(f.readAll()));
    const QStringList header{QStringLiteral("code3"), QStringLiteral("name1"), QStringLiteral("name2"), QStringLiteral("name3")};
    if (rows.isEmpty() || rows.first() != header)
        fail(QStringLiteral("%1: the first line must be %2").arg(csvPath, header.join(',')));
    for (const char* t : {"c_gubun1", "c_gubun2", "c_gubun3"})
        if (count(db, QLatin1String(t)) > 0)
            fail(QStringLiteral("%1 already holds rows; categories are seeded only into empty tables").arg(QLatin1String(t)));

    DbTransaction tx(db);
    QHash<QString, qint64> code1;   // name1 -> code1
    QHash<QString, qint64> code2;   // code1 + '\t' + name2 -> code2
    int n = 0;
    for (int r = 1; r < rows.size(); ++r) {
        const QStringList& row = rows[r];
        const QString where = QStringLiteral("%1 line %2").arg(csvPath).arg(r + 1);
        if (row.size() != 4) fail(where + QStringLiteral(": four values expected"));
        bool ok = false;
        const qint64 wanted = row[0].trimmed().toLongLong(&ok);
        const QString n1 = row[1].trimmed(), n2 = row[2].trimmed(), n3 = row[3].trimmed();
        if (!ok || n1.isEmpty() || n2.isEmpty() || n3.isEmpty())
            fail(where + QStringLiteral(": a code and three names expected"));
        if (!code1.contains(n1)) {
            SqlQuery q(db);
            q.add(QStringLiteral("insert into c_gubun1 (name1) values (:aa) returning code1")).bind(QStringLiteral(":aa"), n1);
            if (!q.first()) fail(where + QStringLiteral(": no level-1 code drawn"));
            code1.insert(n1, q.integer(QStringLiteral("code1")));
        }
        const qint64 c1 = code1.value(n1);
        const QString k2 = QString::number(c1) + '\t' + n2;
        if (!code2.contains(k2)) {
            SqlQuery q(db);
            q.add(QStringLiteral("insert into c_gubun2 (code1, name2) values (:aa, :bb) returning code2"))
                .bind(QStringLiteral(":aa"), c1)
                .bind(QStringLiteral(":bb"), n2);
            if (!q.first()) fail(where + QStringLiteral(": no level-2 code drawn"));
            code2.insert(k2, q.integer(QStringLiteral("code2")));
        }
        SqlQuery q(db);
        q.add(QStringLiteral("insert into c_gubun3 (code2, name3) values (:aa, :bb) returning code3"))
            .bind(QStringLiteral(":aa"), code2.value(k2))
            .bind(QStringLiteral(":bb"), n3);
        if (!q.first()) fail(where + QStringLiteral(": no level-3 code drawn"));
        const qint64 got = q.integer(QStringLiteral("code3"));
        if (got != wanted)
            fail(where + QStringLiteral(": '%1' would get level-3 code %2, not %3; codes must be listed 1, 2, 3, ... "
                                        "into fresh tables").arg(n3).arg(got).arg(wanted));
        ++n;
    }
    if (n == 0) fail(QStringLiteral("%1 lists no category").arg(csvPath));
    tx.commit();
    return n;
}

// ---------------------------------------------------------------------------------------------
// Users

QString randomPassword(int length) {
    static const QString alphabet = QStringLiteral("ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789");
    QString pw;
    for (int i = 0; i < length; ++i) pw += alphabet.at(QRandomGenerator::system()->bounded(alphabet.size()));
    return pw;
}

QString addAdmin(const QSqlDatabase& db, const QString& id, const QString& name, const QString& password) {
    static const QRegularExpression idRule(QStringLiteral("^[A-Za-z0-9_.-]{1,10}$"));
    if (!idRule.match(id).hasMatch())
        fail(QStringLiteral("the id must be 1 to 10 letters, digits, '_', '.' or '-'"));
    if (name.size() > 20) fail(QStringLiteral("the name may have at most 20 characters"));
    {
        SqlQuery q(db);
        q.add(QStringLiteral("select xid from c_member ")).add(QStringLiteral(" where xid = :aa")).bind(QStringLiteral(":aa"), id);
        if (q.first()) fail(QStringLiteral("the id '%1' is taken").arg(id));
    }
    {
        SqlQuery q(db);
        q.add(QStringLiteral("select xid from c_member ")).add(QStringLiteral(" where xpower = :aa")).bind(QStringLiteral(":aa"), 0);
        if (q.first())
            fail(QStringLiteral("a system manager (level 0) exists already: '%1'; there is only one").arg(q.str(QStringLiteral("xid"))));
    }
    const QString pw = password.isEmpty() ? randomPassword() : password;
    SqlQuery q(db);
    q.add(QStringLiteral("INSERT INTO c_member(xname, xid, xpass, xpart, xtel, xpower) VALUES "))
        .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
        .bind(QStringLiteral(":aa"), name)
        .bind(QStringLiteral(":bb"), id)
        .bind(QStringLiteral(":cc"), PasswordHash::hash(pw))
        .bind(QStringLiteral(":dd"), QStringLiteral(""))
        .bind(QStringLiteral(":ee"), QStringLiteral(""))
        .bind(QStringLiteral(":ff"), 0)
        .exec();
    return pw;
}

// ---------------------------------------------------------------------------------------------
// Pictures of the demo home

namespace {

constexpr int kDpi = 300;
constexpr int kDotsPerMeter = 11811;   // 300 dpi

QFont font(int pixelSize, bool bold = false, bool serif = false) {
    QFont f(serif ? QStringLiteral("Noto Serif CJK KR") : QStringLiteral("Noto Sans CJK KR"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

int mm(double v) { return int(v * kDpi / 25.4 + 0.5); }

// An EXIF block with XResolution, YResolution (300/1) and ResolutionUnit (inch), so that readers
// of EXIF find the resolution the JFIF header also carries.
QByteArray exifResolution() {
    QByteArray tiff;
    auto u16 = [&](quint16 v) { char b[2]; qToLittleEndian(v, b); tiff.append(b, 2); };
    auto u32 = [&](quint32 v) { char b[4]; qToLittleEndian(v, b); tiff.append(b, 4); };
    tiff.append("II", 2);
    u16(42);
    u32(8);          // first IFD
    u16(3);          // entries
    const quint32 data = 8 + 2 + 3 * 12 + 4;
    u16(0x011A); u16(5); u32(1); u32(data);       // XResolution, RATIONAL
    u16(0x011B); u16(5); u32(1); u32(data + 8);   // YResolution, RATIONAL
    u16(0x0128); u16(3); u32(1); u16(2); u16(0);  // ResolutionUnit = inch
    u32(0);          // no next IFD
    u32(kDpi); u32(1);
    u32(kDpi); u32(1);
    QByteArray seg("Exif\0\0", 6);
    seg += tiff;
    QByteArray out;
    out.append(char(0xFF)).append(char(0xE1));
    const quint16 len = quint16(seg.size() + 2);
    out.append(char(len >> 8)).append(char(len & 0xFF));
    return out + seg;
}

void saveJpeg(QImage img, const QString& path) {
    img.setDotsPerMeterX(kDotsPerMeter);
    img.setDotsPerMeterY(kDotsPerMeter);
    QByteArray bytes;
    {
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, "JPEG", 85)) fail(QStringLiteral("cannot encode %1").arg(path));
    }
    // Put the EXIF block after the JFIF header (or right after SOI when there is none).
    int at = 2;
    if (bytes.size() > 6 && uchar(bytes[2]) == 0xFF && uchar(bytes[3]) == 0xE0)
        at = 4 + ((uchar(bytes[4]) << 8) | uchar(bytes[5]));
    bytes.insert(at, exifResolution());
    writeFile(path, bytes);
}

QImage page(int wmm, int hmm, QColor paper) {
    QImage img(mm(wmm), mm(hmm), QImage::Format_RGB32);
    img.fill(paper);
    return img;
}

void title(QPainter& p, const QRect& r, const QString& text, int px) {
    p.setFont(font(px, true, true));
    p.drawText(r, Qt::AlignCenter, text);
}

// A land register card: ruled table of owners and area changes.
QImage cardPage(bool front) {
    QImage img = page(148, 210, QColor(252, 248, 236));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(150, 60, 40), mm(0.5)));
    const QRect frame(mm(8), mm(8), img.width() - mm(16), img.height() - mm(16));
    p.drawRect(frame);
    p.setPen(QColor(120, 40, 30));
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(18)), front ? QStringLiteral("토 지 대 장") : QStringLiteral("토지대장 (뒷면)"), mm(8));
    p.setFont(font(mm(3.2)));
    p.drawText(QRect(frame.left() + mm(3), frame.top() + mm(20), frame.width(), mm(6)), Qt::AlignLeft,
               QStringLiteral("소재: 벨모르읍 중앙리   지번: 123   축척: 1/1200"));
    p.setPen(QPen(QColor(150, 60, 40), mm(0.25)));
    const int top = frame.top() + mm(30);
    const int rowH = mm(9);
    const int rows = (frame.bottom() - top) / rowH;
    for (int i = 0; i <= rows; ++i) p.drawLine(frame.left(), top + i * rowH, frame.right(), top + i * rowH);
    const int cols[] = {22, 48, 70, 100};
    for (int c : cols) p.drawLine(frame.left() + mm(c), top, frame.left() + mm(c), top + rows * rowH);
    p.setPen(QColor(120, 40, 30));
    p.setFont(font(mm(3), true));
    const QStringList head{QStringLiteral("연월일"), QStringLiteral("사유"), QStringLiteral("면적"), QStringLiteral("소유자"), QStringLiteral("비고")};
    const int x0[] = {0, 22, 48, 70, 100};
    for (int i = 0; i < 5; ++i)
        p.drawText(QRect(frame.left() + mm(x0[i]), top, (i < 4 ? mm(x0[i + 1] - x0[i]) : frame.right() - frame.left() - mm(100)), rowH),
                   Qt::AlignCenter, head[i]);
    p.setPen(QColor(40, 40, 110));
    p.setFont(font(mm(3), false, true));
    const QStringList dates{QStringLiteral("1975.03.02"), QStringLiteral("1988.11.20"), QStringLiteral("2003.06.14")};
    const QStringList names{QStringLiteral("김 하늘"), QStringLiteral("이 바람"), QStringLiteral("박 구름")};
    for (int i = 0; i < 3; ++i) {
        const int y = top + (i + 1) * rowH;
        p.drawText(QRect(frame.left() + mm(1), y, mm(21), rowH), Qt::AlignCenter, dates[i]);
        p.drawText(QRect(frame.left() + mm(22), y, mm(26), rowH), Qt::AlignCenter, front ? QStringLiteral("대") : QStringLiteral("소유권이전"));
        p.drawText(QRect(frame.left() + mm(48), y, mm(22), rowH), Qt::AlignCenter, QString::number(330 + 12 * i) + QStringLiteral("㎡"));
        p.drawText(QRect(frame.left() + mm(70), y, mm(30), rowH), Qt::AlignCenter, names[i]);
    }
    return img;
}

// A survey result map: parcels with lot numbers, a north arrow and a scale bar.
QImage surveyMap() {
    QImage img = page(297, 210, QColor(250, 250, 245));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, mm(0.5)));
    const QRect frame(mm(10), mm(10), img.width() - mm(20), img.height() - mm(20));
    p.drawRect(frame);
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(16)), QStringLiteral("측 량 결 과 도"), mm(7));
    // Parcels: a street grid with lots.
    p.setPen(QPen(QColor(200, 0, 0), mm(0.35)));
    p.setFont(font(mm(4), true));
    const QPoint o(frame.left() + mm(30), frame.top() + mm(30));
    int lot = 120;
    for (int gy = 0; gy < 3; ++gy)
        for (int gx = 0; gx < 5; ++gx) {
            const QRect r(o.x() + gx * mm(42), o.y() + gy * mm(42), mm(40), mm(40));
            QPolygon poly;
            poly << r.topLeft() << QPoint(r.right(), r.top() + mm(3 * (gx % 2))) << r.bottomRight()
                 << QPoint(r.left() + mm(2 * (gy % 2)), r.bottom());
            p.drawPolygon(poly);
            p.drawText(r, Qt::AlignCenter, QString::number(lot++) + (gx == 2 && gy == 1 ? QStringLiteral("-1") : QString()));
        }
    // North arrow and scale bar.
    p.setPen(QPen(Qt::black, mm(0.4)));
    const QPoint n(frame.right() - mm(20), frame.top() + mm(30));
    p.drawLine(n, n + QPoint(0, mm(20)));
    p.drawLine(n, n + QPoint(-mm(3), mm(6)));
    p.drawLine(n, n + QPoint(mm(3), mm(6)));
    p.setFont(font(mm(4), true));
    p.drawText(QRect(n.x() - mm(5), n.y() - mm(8), mm(10), mm(7)), Qt::AlignCenter, QStringLiteral("N"));
    const int sx = frame.right() - mm(70), sy = frame.bottom() - mm(15);
    for (int i = 0; i < 5; ++i) p.fillRect(QRect(sx + i * mm(10), sy, mm(10), mm(2)), i % 2 ? Qt::white : Qt::black);
    p.drawRect(QRect(sx, sy, mm(50), mm(2)));
    p.setFont(font(mm(3)));
    p.drawText(QRect(sx, sy + mm(3), mm(60), mm(6)), Qt::AlignLeft, QStringLiteral("축척 1/1200   0 - 60m"));
    p.drawText(QRect(frame.left() + mm(4), frame.bottom() - mm(12), mm(150), mm(8)), Qt::AlignLeft,
               QStringLiteral("벨모르읍 중앙리 120 ~ 134   측량자: 김 측량   검사자: 이 검사"));
    return img;
}

// An area measurement sheet: a ruled table of parcels and areas.
QImage areaSheet() {
    QImage img = page(210, 297, Qt::white);
    QPainter p(&img);
    p.setPen(QPen(Qt::black, mm(0.4)));
    const QRect frame(mm(15), mm(15), img.width() - mm(30), img.height() - mm(30));
    p.drawRect(frame);
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(20)), QStringLiteral("면 적 측 정 부"), mm(8));
    const int top = frame.top() + mm(25), rowH = mm(10);
    p.setPen(QPen(Qt::black, mm(0.2)));
    for (int i = 0; i <= 20; ++i) p.drawLine(frame.left(), top + i * rowH, frame.right(), top + i * rowH);
    for (int c : {30, 70, 110, 150}) p.drawLine(frame.left() + mm(c), top, frame.left() + mm(c), top + 20 * rowH);
    p.setFont(font(mm(3.5)));
    const QStringList head{QStringLiteral("지번"), QStringLiteral("지목"), QStringLiteral("측정1(㎡)"), QStringLiteral("측정2(㎡)"), QStringLiteral("결정(㎡)")};
    const int x0[] = {0, 30, 70, 110, 150};
    for (int i = 0; i < 5; ++i) p.drawText(QRect(frame.left() + mm(x0[i]), top, mm(35), rowH), Qt::AlignCenter, head[i]);
    for (int r = 1; r < 8; ++r) {
        const int y = top + r * rowH;
        const double a = 250.0 + r * 37.5;
        p.drawText(QRect(frame.left(), y, mm(30), rowH), Qt::AlignCenter, QString::number(200 + r));
        p.drawText(QRect(frame.left() + mm(30), y, mm(40), rowH), Qt::AlignCenter, r % 3 ? QStringLiteral("대") : QStringLiteral("전"));
        p.drawText(QRect(frame.left() + mm(70), y, mm(40), rowH), Qt::AlignCenter, QString::number(a, 'f', 1));
        p.drawText(QRect(frame.left() + mm(110), y, mm(40), rowH), Qt::AlignCenter, QString::number(a + 0.4, 'f', 1));
        p.drawText(QRect(frame.left() + mm(150), y, mm(30), rowH), Qt::AlignCenter, QString::number(qRound(a)));
    }
    return img;
}

// A map sheet: a cadastral map with irregular parcels and a sheet number.
QImage mapSheet() {
    QImage img = page(297, 210, QColor(245, 245, 235));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, mm(0.5)));
    const QRect frame(mm(10), mm(10), img.width() - mm(20), img.height() - mm(20));
    p.drawRect(frame);
    p.setFont(font(mm(5), true, true));
    p.drawText(QRect(frame.left() + mm(5), frame.top() + mm(3), mm(150), mm(10)), Qt::AlignLeft,
               QStringLiteral("지적도   하늘면 구름리   도호 7   축척 1/1200"));
    QRandomGenerator rng(7);   // the same sheet every time
    p.setPen(QPen(QColor(20, 20, 20), mm(0.3)));
    p.setFont(font(mm(3)));
    int lot = 1;
    for (int gy = 0; gy < 4; ++gy)
        for (int gx = 0; gx < 7; ++gx) {
            const int x = frame.left() + mm(12) + gx * mm(38), y = frame.top() + mm(20) + gy * mm(40);
            auto j = [&] { return mm(rng.bounded(0, 5)); };
            QPolygon poly;
            poly << QPoint(x + j(), y + j()) << QPoint(x + mm(36) - j(), y + j()) << QPoint(x + mm(36) - j(), y + mm(38) - j())
                 << QPoint(x + j(), y + mm(38) - j());
            p.drawPolygon(poly);
            p.drawText(poly.boundingRect(), Qt::AlignCenter, QString::number(lot++) + (gx % 3 ? QStringLiteral("대") : QStringLiteral("전")));
        }
    return img;
}

// A page of a bound book of resolutions.
QImage bookPage(int n) {
    QImage img = page(210, 297, QColor(250, 250, 250));
    QPainter p(&img);
    p.setPen(Qt::black);
    const QRect frame(mm(20), mm(20), img.width() - mm(40), img.height() - mm(40));
    if (n == 1) {
        title(p, frame, QStringLiteral("토지이동결의서\n\n2012년  제1권"), mm(10));
        return img;
    }
    title(p, QRect(frame.left(), frame.top(), frame.width(), mm(20)), QStringLiteral("토 지 이 동 결 의 서"), mm(7));
    p.setFont(font(mm(4)));
    p.drawText(QRect(frame.left(), frame.top() + mm(30), frame.width(), mm(10)), Qt::AlignLeft,
               QStringLiteral("이동종목: 분할     소재: 벨모르읍 중앙리 %1").arg(100 + n));
    p.setPen(QPen(Qt::black, mm(0.25)));
    for (int i = 0; i < 12; ++i) p.drawLine(frame.left(), frame.top() + mm(50 + i * 12), frame.right(), frame.top() + mm(50 + i * 12));
    p.drawText(QRect(frame.left(), frame.bottom() - mm(20), frame.width(), mm(10)), Qt::AlignRight, QStringLiteral("- %1 -").arg(n));
    return img;
}

QImage banner(const QString& text, QColor back) {
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(back);
    QPainter p(&img);
    p.setPen(Qt::darkGray);
    p.setFont(font(36, true));
    p.drawText(img.rect(), Qt::AlignCenter | Qt::TextWordWrap, text);
    return img;
}

QImage marker(QColor colour, const QString& text) {
    // Stamps are opaque bitmaps: a white ground under the mark.
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 6));
    p.drawEllipse(QPointF(80, 80), 60, 60);
    p.drawLine(80, 8, 80, 152);
    p.drawLine(8, 80, 152, 80);
    p.setFont(font(28, true));
    p.drawText(QRect(0, 96, 160, 40), Qt::AlignCenter, text);
    return img;
}

// A one-page PDF with a line of text (the boundary-point register of the demo GDB bundle).
QByteArray samplePdf() {
    const QByteArray stream = "BT /F1 18 Tf 72 720 Td (Boundary point register - demo) Tj ET";
    QList<QByteArray> objects{
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << int(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int o : offsets) pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
         + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QStringList writeSampleScans(const QString& dir) {
    makeDir(dir);
    makeDir(dir + QStringLiteral("/book_2012_1"));
    makeDir(dir + QStringLiteral("/gdb"));
    const QList<QPair<QString, std::function<QImage()>>> scans{
        {QStringLiteral("card_25021_0123_front.jpg"), [] { return cardPage(true); }},
        {QStringLiteral("card_25021_0123_back.jpg"), [] { return cardPage(false); }},
        {QStringLiteral("survey_map_25021.jpg"), [] { return surveyMap(); }},
        {QStringLiteral("area_sheet_25022.jpg"), [] { return areaSheet(); }},
        {QStringLiteral("map_sheet_25031_7.jpg"), [] { return mapSheet(); }},
        {QStringLiteral("book_2012_1/page_001.jpg"), [] { return bookPage(1); }},
        {QStringLiteral("book_2012_1/page_002.jpg"), [] { return bookPage(2); }},
        {QStringLiteral("book_2012_1/page_003.jpg"), [] { return bookPage(3); }},
    };
    // Registering moves a scan into the store: only what is missing is drawn again, so the
    // samples are there for the next try (scripts/demo.sh runs this at every start).
    QStringList names;
    for (const auto& [name, draw] : scans) {
        if (!QFileInfo::exists(dir + '/' + name)) saveJpeg(draw(), dir + '/' + name);
        names << name;
    }
    // A GDB survey file with its attachments: the boundary-point register (PDF) and the
    // coordinate list (DAT).
    const QList<QPair<QString, QByteArray>> gdb{
        {QStringLiteral("gdb/survey_25021_12-3.gdb"), QByteArray("GDB demo survey file: 25021 12-3\n").repeated(64)},
        {QStringLiteral("gdb/survey_25021_12-3.pdf"), samplePdf()},
        {QStringLiteral("gdb/survey_25021_12-3.dat"), QByteArray("1, 453210.12, 198765.34\n2, 453230.50, 198770.02\n"
                                                                 "3, 453228.77, 198790.66\n4, 453208.40, 198786.10\n")},
    };
    for (const auto& [name, bytes] : gdb) {
        if (!QFileInfo::exists(dir + '/' + name)) writeFile(dir + '/' + name, bytes);
        names << name;
    }
    return names;
}

// Black-and-white cards come from an earlier scanning project and are only viewed: the demo puts
// a card (front and back, 1-bit) in their store. Colour cards get one card too, so both viewers
// find something at 벨모르읍 중앙리 12-3.
void seedDemoCards(const QString& home) {
    const ProfileFile ini(home + QStringLiteral("limbrix.ini"));
    DbConfig cfg;
    cfg.sqlitePath = home + QStringLiteral("VMDB.sqlite");
    QSqlDatabase db = open(cfg, true);
    struct Card {
        const char* kind;
        const char* table;
        bool mono;
    };
    for (const Card& c : {Card{"card", "c_cardfile", true}, Card{"card2", "c_cardfile2", false}}) {
        QString store = ini.readString(QLatin1String(c.kind), QStringLiteral("savedir"), QString());
        const QString folder = store + QStringLiteral("25021/0012/");
        makeDir(folder);
        for (int side = 0; side < 2; ++side) {
            QImage img = cardPage(side == 0);
            QString name = QStringLiteral("25021_0012_0003_%1").arg(side ? QStringLiteral("b") : QStringLiteral("f"));
            if (c.mono) {
                img = img.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
                img.setDotsPerMeterX(kDotsPerMeter);
                img.setDotsPerMeterY(kDotsPerMeter);
                name += QStringLiteral(".tif");
                if (!img.save(folder + name, "TIFF")) fail(QStringLiteral("cannot write %1").arg(folder + name));
            } else {
                name += QStringLiteral(".jpg");
                saveJpeg(img, folder + name);
            }
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into %1 (xcode, gubun, juso1, juso2, juso3, frck, fpath, fname) "
                                     "values (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh)").arg(QLatin1String(c.table)));
            q.bindValue(QStringLiteral(":aa"), QStringLiteral("25021"));
            q.bindValue(QStringLiteral(":bb"), 1);
            q.bindValue(QStringLiteral(":cc"), 12);
            q.bindValue(QStringLiteral(":dd"), 3);
            q.bindValue(QStringLiteral(":ee"), QString());
            q.bindValue(QStringLiteral(":ff"), side);
            q.bindValue(QStringLiteral(":gg"), QStringLiteral("25021\\0012\\"));
            q.bindValue(QStringLiteral(":hh"), name);
            if (!q.exec()) fail(QStringLiteral("cannot register the demo card: %1").arg(q.lastError().text()));
        }
    }
    db = QSqlDatabase();
    close();
}

// The fixed picture that the GDB view lays over its viewer ("오버랩"): a coordinate grid.
QImage overlayPicture() {
    QImage img(1200, 900, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setPen(QPen(QColor(0, 120, 200), 2));
    for (int x = 0; x <= img.width(); x += 100) p.drawLine(x, 0, x, img.height());
    for (int y = 0; y <= img.height(); y += 100) p.drawLine(0, y, img.width(), y);
    p.setFont(font(28, true));
    p.drawText(img.rect().adjusted(0, 0, 0, -20), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("도곽 63-56"));
    return img;
}

void seedDemoDocuments(const QString& home) {
    seedDemoSurveyMaps(home);
}

// ---------------------------------------------------------------------------------------------
// Demo home

QStringList storeKinds() {
    return {QStringLiteral("card"), QStringLiteral("card2"), QStringLiteral("idn"), QStringLiteral("ck"),
            QStringLiteral("gdb"),  QStringLiteral("mz"),    QStringLiteral("zi"),  QStringLiteral("wd"),
            QStringLiteral("pd"),   QStringLiteral("bb"),    QStringLiteral("kp")};
}

QString demoIniText(const QString& homeDir) {
    QString home = QDir(homeDir).absolutePath();
    if (!home.endsWith('/')) home += '/';
    QStringList l;
    l << QStringLiteral("[public]")
      << QStringLiteral("db_driver=sqlite")
      << QStringLiteral("db_dir=0.0.0.0")
      << QStringLiteral("db_name=VMDB")
      << QStringLiteral("db_user=vmuser")
      << QStringLiteral("db_password=Kw580917")
      << QStringLiteral("systemid=admin")
      << QStringLiteral("local_code=25020")
      << QStringLiteral("server_dir=localhost/store")
      << QStringLiteral("net_drive=") + home + QStringLiteral("store/")
      << QStringLiteral("local_store=1")
      << QStringLiteral("stdck=0")
      << QStringLiteral("memock=1")
      << QString()
      << QStringLiteral("[viewer]")
      << QStringLiteral("cardscale=4")
      << QStringLiteral("idnscale=4")
      << QStringLiteral("ckscale=4")
      << QString()
      << QStringLiteral("[print]")
      << QStringLiteral("color=1")
      << QStringLiteral("prnqrt=300")
      << QStringLiteral("prtlabel=벨모르군수");
    for (const QString& k : storeKinds()) {
        l << QString() << QStringLiteral("[%1]").arg(k)
          << QStringLiteral("savedir=%1store/%2/").arg(home, k)
          << QStringLiteral("redir=%1store/restore/%2/").arg(home, k)
          << QStringLiteral("opendir=%1scans/").arg(home);
    }
    return l.join('\n') + '\n';
}

QString makeDemo(const QString& homeDir, const QString& adminPassword) {
    const QString home = QDir(homeDir).absolutePath() + '/';
    makeDir(home);
    const QString dbPath = home + QStringLiteral("VMDB.sqlite");
    if (QFileInfo::exists(dbPath)) fail(QStringLiteral("%1 exists already; the demo home is left as it is").arg(dbPath));

    initSqlite(dbPath);
    QString pw;
    try {
        DbConfig cfg;
        cfg.sqlitePath = dbPath;
        QSqlDatabase db = open(cfg, true);
        importLookups(db, QLatin1String(kSampleDir));
        seedCategories(db, QLatin1String(kSampleDir) + QStringLiteral("/categories.csv"));
        pw = addAdmin(db, QStringLiteral("admin"), QStringLiteral("시스템 담당자"), adminPassword);
        db = QSqlDatabase();
        close();
    } catch (...) {
        close();
        QFile::remove(dbPath);
        throw;
    }

    const QString ini = home + QStringLiteral("limbrix.ini");
    if (QFileInfo::exists(ini)) {
        QFile::remove(ini + QStringLiteral(".bak"));
        if (!QFile::copy(ini, ini + QStringLiteral(".bak"))) fail(QStringLiteral("cannot keep a copy of %1").arg(ini));
    }
    writeFile(ini, demoIniText(home).toUtf8());

    for (const QString& k : storeKinds()) {
        makeDir(home + QStringLiteral("store/") + k);
        makeDir(home + QStringLiteral("store/restore/") + k);
    }
    for (const char* d : {"Tools", "Lib", "Help", "scans"}) makeDir(home + QLatin1String(d));

    writeFile(home + QStringLiteral("notice.txt"),
              QStringLiteral("데모용 자료로 꾸민 시험 환경입니다. 실제 업무 자료를 등록하지 마십시오.\n"
                             "문서 저장소는 파일 서버가 아니라 이 컴퓨터의 store 폴더입니다.\n"
                             "scans 폴더의 견본 이미지(GDB파일과 첨부 파일은 scans/gdb)로 등록을 연습할 수 있습니다. "
                             "등록한 견본은 프로그램을 다시 시작하면 채워집니다.\n"
                             "벨모르읍 중앙리 12-3에 흑백·컬러 토지대장과 측량결과도가 등록되어 있습니다.\n").toUtf8());
    writeFile(home + QStringLiteral("Help/index.html"),
              QStringLiteral("<!DOCTYPE html>\n<html lang=\"ko\"><head><meta charset=\"utf-8\"><title>vezizeder 도움말</title></head>\n"
                             "<body>\n<h1>vezizeder 도움말</h1>\n"
                             "<p>지적 서류 전산 파일을 등록하고 조회하는 프로그램입니다.</p>\n<ul>\n"
                             "<li>등록: 등록 탭에서 서류 종류를 고르고 <code>scans</code> 폴더의 이미지를 선택합니다.</li>\n"
                             "<li>조회: 구·읍·면, 동·리와 지번을 입력하고 검색합니다.</li>\n"
                             "<li>출력: 조회 창의 출력 단추로 인쇄하거나 PDF로 저장합니다.</li>\n"
                             "<li>각 창에서 F12를 누르면 이 도움말이 열립니다.</li>\n</ul>\n</body></html>\n").toUtf8());

    saveJpeg(banner(QStringLiteral("이미지를 불러오는 중입니다..."), QColor(235, 240, 250)), home + QStringLiteral("Lib/msg01.jpg"));
    saveJpeg(banner(QStringLiteral("등록할 서류가 있는 폴더를 선택하십시오."), QColor(240, 250, 235)), home + QStringLiteral("Lib/msg02.jpg"));
    saveJpeg(banner(QStringLiteral("미리보기를 할 수 없는 파일입니다."), QColor(250, 240, 235)), home + QStringLiteral("Lib/msg03.jpg"));
    const QList<QPair<QString, QImage>> stamps{
        {QStringLiteral("Tools/NameMarker01.bmp"), marker(QColor(220, 0, 0), QStringLiteral("확인"))},
        {QStringLiteral("Tools/NameMarker06.bmp"), marker(QColor(0, 90, 200), QStringLiteral("확인"))},
        {QStringLiteral("Tools/NameMarker07.bmp"), marker(QColor(0, 140, 60), QStringLiteral("확인"))},
    };
    for (const auto& [name, img] : stamps)
        if (!img.save(home + name, "BMP")) fail(QStringLiteral("cannot write %1").arg(home + name));

    saveJpeg(overlayPicture(), home + QStringLiteral("Lib/63_56.jpg"));

    writeSampleScans(home + QStringLiteral("scans"));
    seedDemoCards(home);
    seedDemoDocuments(home);
    return pw;
}

} // namespace VzAdmin
