#include "bundles/gdb_store.h"

#include "platform/db.h"
#include "platform/document_store.h"
#include "platform/store_txn.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/login_state.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

// A text value as a text: Qt binds a null QString as NULL.
QVariant textValue(const QString& s) {
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

GdbFound readFound(const SqlQuery& q) {
    GdbFound f;
    f.xbun = q.integer(QStringLiteral("xbun"));
    f.edate = q.str(QStringLiteral("edate"));
    f.ename = q.str(QStringLiteral("ename"));
    f.sdate = q.str(QStringLiteral("sdate"));
    f.sname = q.str(QStringLiteral("sname"));
    f.xkind = int(q.integer(QStringLiteral("xkind")));
    f.fpath = q.str(QStringLiteral("fpath"));
    f.fname = q.str(QStringLiteral("fname"));
    return f;
}

void checkKind(int kind) {
    if (GdbStore::gridKindText(kind).isEmpty())
        throw VzError(QStringLiteral("첨부 서류의 종류가 올바르지 않습니다: %1").arg(kind));
}

const QString kNoDate = QStringLiteral("0000-00-00");

} // namespace

GdbStore::GdbStore(const QString& savedir, const QString& redir, FileOps& ops)
    : store_(savedir), redir_(redir), ops_(ops) {
    setClock({});
    setRandom({});
}

void GdbStore::setClock(Clock clock) {
    clock_ = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void GdbStore::setRandom(Random random) {
    random_ = random ? std::move(random)
                     : Random([](int n) { return int(QRandomGenerator::global()->bounded(1, n)); });
}

// ---- messages -----------------------------------------------------------------------------------

QString GdbStore::rightsMessage() { return QStringLiteral("사용 권한이 없는 기능입니다! 확인하십시오."); }
QString GdbStore::goneMessage() {
    return QStringLiteral("열려 있는 GDB파일이 다른 곳에서 변경되었거나 삭제되었습니다! 다시 검색하십시오.");
}
QString GdbStore::noRestoreMessage() { return DocumentStore::noRestoreFolderMessage(); }
QString GdbStore::lastParcelMessage() {
    return QStringLiteral("한개 이상의 지번은 존재해야 합니다! 묶음삭제를 선택하여 재등록하십시오.");
}
QString GdbStore::duplicateParcelMessage() { return QStringLiteral("이미 추가된 지번입니다! 확인하십시오."); }

void GdbStore::checkRights() const {
    if (!Login().canManage()) throw VzError(rightsMessage());
}

bool GdbStore::restoreFolderExists() const {
    return DocumentStore::restoreFolderExists(redir_, ops_);
}

void GdbStore::checkRestoreFolder() const {
    if (!restoreFolderExists()) throw VzError(noRestoreMessage());
}

GdbBundle GdbStore::current(const GdbOpenBundle& open) const {
    if (!open.isOpen()) throw VzError(QStringLiteral("수정할 GDB파일을 먼저 선택하십시오!"));
    const std::optional<GdbBundle> b = bundle(open.xbun);
    if (!b || b->fpath != open.fpath || b->fname != open.fname) throw VzError(goneMessage());
    return *b;
}

// ---- codes and texts ----------------------------------------------------------------------------

const QStringList& GdbStore::kindListTexts() {
    static const QStringList t = {QStringLiteral("지상경계점등록부(pdf)"), QStringLiteral("DAT파일(dat)"),
                                  QStringLiteral("CIF파일(cif)"), QStringLiteral("CAD 파일(dwg, dxf)"),
                                  QStringLiteral("GDB 파일(gdb)")};
    return t;
}

const QStringList& GdbStore::gridKindTexts() {
    static const QStringList t = {QStringLiteral("지상경계점등록부(pdf)"), QStringLiteral("DAT파일(dat)"),
                                  QStringLiteral("CIF파일(cif)"), QStringLiteral("CAD파일(dwg, dxf)"),
                                  QStringLiteral("GDB파일(gdb)")};
    return t;
}

QString GdbStore::gridKindText(int kind) {
    return kind >= 0 && kind < gridKindTexts().size() ? gridKindTexts().at(kind) : QString();
}

int GdbStore::gridKindCode(const QString& text) { return int(gridKindTexts().indexOf(text)); }

QString GdbStore::gdbDialogFilter() { return QStringLiteral("All (*.gdb);;GDB File (*.gdb)"); }

QString GdbStore::attachmentDialogFilter() {
    return QStringLiteral("All (*.pdf *.dat *.cif *.dwg *.dxf *.gdb);;지상경계점등록부 (*.pdf);;DAT File (*.dat);;"
                          "CIF File (*.cif);;CAD File (*.dwg *.dxf);;GDB File (*.gdb)");
}

// ---- store names --------------------------------------------------------------------------------

QString GdbStore::storeName(const QString& name, int r, bool mainFile) {
    const QString stem = name.size() > 4 ? name.left(name.size() - 4) : QString();
    const QString ext = name.right(4);
    return stem + QLatin1Char('_') + QString::number(r) + (mainFile ? QStringLiteral("_") : QString()) + ext;
}

QString GdbStore::drawName(const QString& name, int attempt, bool mainFile) const {
    return attempt == 0 ? name : storeName(name, random_(1000), mainFile);
}

QString GdbStore::yearFolder(const QString& surveyDate) const {
    const QString year = surveyDate.left(4);
    if (year == QLatin1String("0000") || year.size() < 4) return DocumentStore::yearFolder(clock_().date().year());
    bool ok = false;
    const int y = year.toInt(&ok);
    if (!ok) throw VzError(QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    return DocumentStore::yearFolder(y);
}

QString GdbStore::dashDateToYmd(const QString& dashed) { return C8_Lib::DashDateToYmd(dashed); }

bool GdbStore::badDate(const QString& dashed) const {
    // The typed mask always has its dashes; anything else in their place is no date.
    if (dashed.size() != 10 || dashed.at(4) != QLatin1Char('-') || dashed.at(7) != QLatin1Char('-')) return true;
    return C8_Lib::BadDate(dashed, clock_().date());
}

// ---- registration -------------------------------------------------------------------------------

GdbCheck GdbStore::checkRegistration(const GdbRegistration& reg) const {
    if (reg.gdbPath.trimmed().isEmpty()) return {GdbCheck::File, QStringLiteral("GDB파일을 선택하십시오!")};
    if (reg.surveyDate != kNoDate && badDate(reg.surveyDate))
        return {GdbCheck::SurveyDate, QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.inspectionDate != kNoDate && badDate(reg.inspectionDate))
        return {GdbCheck::InspectionDate, QStringLiteral("검사일자 형식이 잘못 입력되었습니다! 확인하십시오.")};
    if (reg.parcels.isEmpty())
        return {GdbCheck::MainLot, QStringLiteral("하나 이상의 지번을 추가해야 합니다! 확인하십시오.")};
    return {};
}

GdbRegistered GdbStore::registerBundle(const GdbRegistration& reg) {
    checkRights();
    const GdbCheck check = checkRegistration(reg);
    if (!check.ok()) throw VzError(check.message);
    for (const GdbAttachmentSource& a : reg.attachments) checkKind(a.kind);

    const int member = Login().usercode;
    const QString fpath = yearFolder(reg.surveyDate);
    const QDateTime stamp = clock_();

    StoreTxn txn(ops_, Db::database());
    auto names = [this](const QString& path, bool mainFile) {
        const QString name = QFileInfo(path).fileName();
        return [this, name, mainFile](int attempt) { return drawName(name, attempt, mainFile); };
    };
    const int main = txn.addMove(reg.gdbPath, store_, fpath, names(reg.gdbPath, true));
    QList<int> attached;
    for (const GdbAttachmentSource& a : reg.attachments)
        attached << txn.addMove(a.path, store_, fpath, names(a.path, false));

    qint64 key = 0;
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_gdbfile"));
        SqlQuery ins(db);
        ins.add(QStringLiteral("INSERT INTO c_gdbfile(edate, ename, sdate, sname, xkind, remark, fpath, fname, iuser, idate, itime) VALUES "))
            .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff, :gg, :hh, :ii, :jj, :kk)"))
            .add(QStringLiteral(" RETURNING xbun"))
            .bind(QStringLiteral("aa"), dashDateToYmd(reg.surveyDate)).bind(QStringLiteral("bb"), textValue(reg.ename))
            .bind(QStringLiteral("cc"), dashDateToYmd(reg.inspectionDate)).bind(QStringLiteral("dd"), textValue(reg.sname))
            .bind(QStringLiteral("ee"), reg.xkind).bind(QStringLiteral("ff"), textValue(reg.remark))
            .bind(QStringLiteral("gg"), fpath).bind(QStringLiteral("hh"), stored[main])
            .bind(QStringLiteral("ii"), member)
            .bind(QStringLiteral("jj"), stamp.toString(QStringLiteral("yyyyMMdd")))
            .bind(QStringLiteral("kk"), stamp.toString(QStringLiteral("HHmm")))
            .exec();
        if (!ins.next() || ins.integer(QStringLiteral("xbun")) <= 0)
            throw VzError(QStringLiteral("데이터 베이스 오류입니다! 당담자와 상의하십시오."));
        key = ins.integer(QStringLiteral("xbun"));
        for (int i = 0; i < reg.parcels.size(); ++i) {
            const GdbParcel& p = reg.parcels[i];
            probe(QStringLiteral("c_gdbjuso %1").arg(i + 1));
            SqlQuery(db)
                .add(QStringLiteral("INSERT INTO c_gdbjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES "))
                .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
                .bind(QStringLiteral("aa"), key).bind(QStringLiteral("bb"), textValue(p.xcode))
                .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
                .bind(QStringLiteral("ee"), p.juso2).bind(QStringLiteral("ff"), textValue(p.zimok))
                .exec();
        }
        for (int i = 0; i < reg.attachments.size(); ++i) {
            probe(QStringLiteral("c_gdbextfile %1").arg(i + 1));
            SqlQuery(db)
                .add(QStringLiteral("INSERT INTO c_gdbextfile(xbun, kind, fname) VALUES "))
                .add(QStringLiteral(" (:aa, :bb, :cc)"))
                .bind(QStringLiteral("aa"), key).bind(QStringLiteral("bb"), reg.attachments[i].kind)
                .bind(QStringLiteral("cc"), stored[attached[i]])
                .exec();
        }
        probe(QStringLiteral("commit"));
    });

    GdbRegistered out;
    out.xbun = key;
    out.fpath = fpath;
    out.fname = done.names.value(main);
    for (int i : attached) out.attachmentNames << done.names.value(i);
    out.leftoverMessage = done.leftoverMessage();
    return out;
}

// ---- reading ------------------------------------------------------------------------------------

std::optional<int> GdbStore::kindFilter(bool ticked, const QString& kindText, int kindCode) {
    if (!ticked || kindText == QStringLiteral("전체")) return std::nullopt;
    return kindCode;
}

QString GdbStore::searchStatement(const GdbSearch& s, Order order) {
    QString sql = QStringLiteral(
        "select c_gdbfile.xbun, c_gdbfile.edate, c_gdbfile.ename, c_gdbfile.sdate, c_gdbfile.sname, "
        "c_gdbfile.xkind, c_gdbfile.fpath, c_gdbfile.fname "
        " from c_gdbfile, c_gdbjuso "
        " where c_gdbjuso.xcode = :aa and c_gdbjuso.san = :bb "
        " and c_gdbjuso.juso1 = :cc and c_gdbjuso.juso2 = :dd ");
    if (s.kind) sql += QStringLiteral(" and c_gdbfile.xkind = :ee ");
    if (s.years) sql += QStringLiteral(" and CAST(SUBSTR(c_gdbfile.edate, 1, 4) AS INTEGER) between :ff and :gg ");
    sql += QStringLiteral(
        " and c_gdbfile.xbun = c_gdbjuso.xbun "
        " group by c_gdbfile.xbun, c_gdbfile.edate, c_gdbfile.ename, c_gdbfile.sdate, c_gdbfile.sname, "
        "c_gdbfile.xkind, c_gdbfile.fpath, c_gdbfile.fname ");
    sql += order == Order::ByYear ? QStringLiteral(" order by SUBSTR(c_gdbfile.edate, 1, 4), c_gdbfile.xbun")
                                  : QStringLiteral(" order by c_gdbfile.edate, c_gdbfile.xbun");
    return sql;
}

QList<GdbFound> GdbStore::search(const GdbSearch& s, Order order) const {
    SqlQuery q;
    q.add(searchStatement(s, order))
        .bind(QStringLiteral("aa"), textValue(s.xcode))
        .bind(QStringLiteral("bb"), s.san ? 1 : 0)
        .bind(QStringLiteral("cc"), s.juso1)
        .bind(QStringLiteral("dd"), s.juso2);
    if (s.kind) q.bind(QStringLiteral("ee"), *s.kind);
    if (s.years) q.bind(QStringLiteral("ff"), s.years->first).bind(QStringLiteral("gg"), s.years->second);
    q.exec();
    QList<GdbFound> out;
    while (q.next()) out << readFound(q);
    return out;
}

QList<GdbFound> GdbStore::searchSerial(qint64 from, std::optional<qint64> to) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbfile "));
    if (to)
        q.add(QStringLiteral(" where xbun >= :aa and xbun <= :bb "))
            .bind(QStringLiteral("aa"), from).bind(QStringLiteral("bb"), *to);
    else
        q.add(QStringLiteral(" where xbun = :aa ")).bind(QStringLiteral("aa"), from);
    q.add(QStringLiteral(" order by xbun")).exec();
    QList<GdbFound> out;
    while (q.next()) out << readFound(q);
    return out;
}

std::optional<GdbBundle> GdbStore::bundle(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbfile ")).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    if (!q.first()) return std::nullopt;
    GdbBundle b;
    b.xbun = q.integer(QStringLiteral("xbun"));
    b.edate = q.str(QStringLiteral("edate"));
    b.ename = q.str(QStringLiteral("ename"));
    b.sdate = q.str(QStringLiteral("sdate"));
    b.sname = q.str(QStringLiteral("sname"));
    b.xkind = int(q.integer(QStringLiteral("xkind")));
    b.remark = q.str(QStringLiteral("remark"));
    b.fpath = q.str(QStringLiteral("fpath"));
    b.fname = q.str(QStringLiteral("fname"));
    b.iuser = int(q.integer(QStringLiteral("iuser")));
    b.idate = q.str(QStringLiteral("idate"));
    b.itime = q.str(QStringLiteral("itime"));
    return b;
}

QList<GdbParcel> GdbStore::parcels(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbjuso "))
        .add(QStringLiteral(" where xbun = :aa order by xcode, san, juso1, juso2, zimok"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<GdbParcel> out;
    while (q.next()) {
        GdbParcel p;
        p.xcode = q.str(QStringLiteral("xcode"));
        p.san = int(q.integer(QStringLiteral("san")));
        p.juso1 = int(q.integer(QStringLiteral("juso1")));
        p.juso2 = int(q.integer(QStringLiteral("juso2")));
        p.zimok = q.str(QStringLiteral("zimok"));
        out << p;
    }
    return out;
}

QList<GdbStoredAttachment> GdbStore::attachments(qint64 xbun) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbextfile ")).add(QStringLiteral(" where xbun = :aa order by kind"))
        .bind(QStringLiteral("aa"), xbun).exec();
    QList<GdbStoredAttachment> out;
    while (q.next())
        out << GdbStoredAttachment{q.integer(QStringLiteral("xbun")), int(q.integer(QStringLiteral("kind"))),
                                   q.str(QStringLiteral("fname"))};
    return out;
}

qint64 GdbStore::countParcels(qint64 xbun) {
    SqlQuery q;
    q.add(QStringLiteral("select count(*) as n from c_gdbjuso ")).add(QStringLiteral(" where xbun = :aa"))
        .bind(QStringLiteral("aa"), xbun);
    return q.first() ? q.integer(QStringLiteral("n")) : 0;
}

// ---- the bundle ---------------------------------------------------------------------------------

GdbChangeResult GdbStore::changeBundle(const GdbOpenBundle& open, const GdbBundleChange& c) {
    checkRights();
    if (c.surveyDate == kNoDate || badDate(c.surveyDate))
        throw VzError(QStringLiteral("측량일자 형식이 잘못 입력되었습니다! 확인하십시오."));
    const GdbBundle old = current(open);
    const QString newFolder = yearFolder(c.surveyDate);
    const bool move = newFolder != old.fpath;

    GdbChangeResult result;
    result.moved = move;
    result.fpath = move ? newFolder : old.fpath;
    result.fname = old.fname;

    StoreTxn txn(ops_, Db::database());
    auto names = [this](const QString& name) {
        return [this, name](int attempt) { return drawName(name, attempt, false); };
    };
    QList<GdbStoredAttachment> moved;
    QList<int> index;
    int main = -1;
    if (move) {
        main = txn.addMove(filePath(old.fpath, old.fname), store_, newFolder, names(old.fname));
        moved = attachments(open.xbun);
        for (const GdbStoredAttachment& a : moved)
            index << txn.addMove(filePath(old.fpath, a.fname), store_, newFolder, names(a.fname));
    }

    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_gdbfile"));
        SqlQuery u(db);
        u.add(QStringLiteral("update c_gdbfile set edate = :aa, ename = :bb, sdate = :cc, sname = :dd, "))
            .add(QStringLiteral(" xkind = :ee, remark = :ff "));
        if (move)
            u.add(QStringLiteral(", fpath = :gg, fname = :hh "))
                .add(QStringLiteral(" where xbun = :ii and fpath = :jj and fname = :kk"))
                .bind(QStringLiteral("gg"), newFolder).bind(QStringLiteral("hh"), stored[main])
                .bind(QStringLiteral("ii"), open.xbun).bind(QStringLiteral("jj"), old.fpath)
                .bind(QStringLiteral("kk"), old.fname);
        else
            u.add(QStringLiteral(" where xbun = :gg and fpath = :hh and fname = :ii"))
                .bind(QStringLiteral("gg"), open.xbun).bind(QStringLiteral("hh"), old.fpath)
                .bind(QStringLiteral("ii"), old.fname);
        u.bind(QStringLiteral("aa"), dashDateToYmd(c.surveyDate))
            .bind(QStringLiteral("bb"), textValue(c.ename))
            .bind(QStringLiteral("cc"), dashDateToYmd(c.inspectionDate))
            .bind(QStringLiteral("dd"), textValue(c.sname))
            .bind(QStringLiteral("ee"), c.xkind)
            .bind(QStringLiteral("ff"), textValue(c.remark));
        u.exec();
        if (u.rowsAffected() != 1) throw VzError(goneMessage());
        for (int i = 0; i < moved.size(); ++i) {
            probe(QStringLiteral("c_gdbextfile %1").arg(i + 1));
            SqlQuery a(db);
            a.add(QStringLiteral("update c_gdbextfile set fname = :aa ")).add(QStringLiteral(" where xbun = :bb and fname = :cc"))
                .bind(QStringLiteral("aa"), stored[index[i]]).bind(QStringLiteral("bb"), open.xbun)
                .bind(QStringLiteral("cc"), moved[i].fname)
                .exec();
            if (a.rowsAffected() != 1) throw VzError(goneMessage());
        }
        if (move) {
            // An attachment added elsewhere after the read would stay behind in the old folder.
            SqlQuery n(db);
            n.add(QStringLiteral("select count(*) as n from c_gdbextfile ")).add(QStringLiteral(" where xbun = :aa"))
                .bind(QStringLiteral("aa"), open.xbun);
            if (!n.first() || n.integer(QStringLiteral("n")) != moved.size()) throw VzError(goneMessage());
        }
        probe(QStringLiteral("commit"));
    });
    if (move) {
        result.fname = done.names.value(main);
        for (int i : index) result.attachmentNames << done.names.value(i);
    }
    result.leftoverMessage = done.leftoverMessage();
    return result;
}

GdbWithdrawResult GdbStore::withdrawBundle(const GdbOpenBundle& open) {
    checkRights();
    checkRestoreFolder();
    const GdbBundle b = current(open);
    const QList<GdbStoredAttachment> attached = attachments(open.xbun);

    StoreTxn txn(ops_, Db::database());
    txn.addWithdraw(filePath(b.fpath, b.fname), redir_);
    for (const GdbStoredAttachment& a : attached) txn.addWithdraw(filePath(b.fpath, a.fname), redir_);

    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList&) {
        probe(QStringLiteral("c_gdbfile"));
        SqlQuery f(db);
        f.add(QStringLiteral("delete from c_gdbfile ")).add(QStringLiteral(" where xbun = :aa and fpath = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), b.fpath).bind(QStringLiteral("cc"), b.fname)
            .exec();
        if (f.rowsAffected() != 1) throw VzError(goneMessage());
        probe(QStringLiteral("c_gdbjuso"));
        SqlQuery(db).add(QStringLiteral("delete from c_gdbjuso ")).add(QStringLiteral(" where xbun = :aa"))
            .bind(QStringLiteral("aa"), open.xbun).exec();
        probe(QStringLiteral("c_gdbextfile"));
        SqlQuery e(db);
        e.add(QStringLiteral("delete from c_gdbextfile ")).add(QStringLiteral(" where xbun = :aa"))
            .bind(QStringLiteral("aa"), open.xbun).exec();
        // An attachment added elsewhere meanwhile would lose its row but keep its file.
        if (e.rowsAffected() != attached.size()) throw VzError(goneMessage());
        probe(QStringLiteral("commit"));
    });
    GdbWithdrawResult r;
    r.restored = done.paths;
    r.leftoverMessage = done.leftoverMessage();
    return r;
}

// ---- parcels ------------------------------------------------------------------------------------

bool GdbStore::parcelExists(qint64 xbun, const GdbParcel& p) const {
    SqlQuery q;
    q.add(QStringLiteral("select * from c_gdbjuso "))
        .add(QStringLiteral(" where xbun = :aa and xcode = :bb and san = :cc "))
        .add(QStringLiteral(" and juso1 = :dd and juso2 = :ee and zimok = :ff"))
        .bind(QStringLiteral("aa"), xbun).bind(QStringLiteral("bb"), textValue(p.xcode))
        .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
        .bind(QStringLiteral("ee"), p.juso2).bind(QStringLiteral("ff"), textValue(p.zimok));
    return q.first();
}

void GdbStore::addParcel(const GdbOpenBundle& open, const GdbParcel& p) {
    checkRights();
    current(open);
    DbTransaction tx;
    if (parcelExists(open.xbun, p)) throw VzError(duplicateParcelMessage());
    SqlQuery q;
    q.add(QStringLiteral("insert into c_gdbjuso(xbun, xcode, san, juso1, juso2, zimok) VALUES "))
        .add(QStringLiteral(" (:aa, :bb, :cc, :dd, :ee, :ff)"))
        .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), textValue(p.xcode))
        .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
        .bind(QStringLiteral("ee"), p.juso2).bind(QStringLiteral("ff"), textValue(p.zimok))
        .exec();
    tx.commit();
}

void GdbStore::withdrawParcel(const GdbOpenBundle& open, const GdbParcel& p) {
    checkRights();
    current(open);
    DbTransaction tx;
    if (countParcels(open.xbun) <= 1) throw VzError(lastParcelMessage());
    SqlQuery q;
    q.add(QStringLiteral("delete from c_gdbjuso "))
        .add(QStringLiteral(" where xbun = :aa and xcode = :bb and san = :cc "))
        .add(QStringLiteral(" and juso1 = :dd and juso2 = :ee and zimok = :ff"))
        .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), textValue(p.xcode))
        .bind(QStringLiteral("cc"), p.san ? 1 : 0).bind(QStringLiteral("dd"), p.juso1)
        .bind(QStringLiteral("ee"), p.juso2).bind(QStringLiteral("ff"), textValue(p.zimok))
        .exec();
    if (q.rowsAffected() == 0) throw VzError(QStringLiteral("선택한 지번을 찾을 수 없습니다! 다시 검색하십시오."));
    if (q.rowsAffected() != 1)
        throw VzError(QStringLiteral("같은 값의 지번이 여러 개 있어 삭제하지 않았습니다! 확인하십시오."));
    tx.commit();
}

// ---- attachments --------------------------------------------------------------------------------

QString GdbStore::addAttachment(const GdbOpenBundle& open, const QString& sourcePath, int kind,
                                QString* leftoverMessage) {
    checkRights();
    checkKind(kind);
    const GdbBundle b = current(open);
    const QString name = QFileInfo(sourcePath).fileName();
    StoreTxn txn(ops_, Db::database());
    const int i = txn.addMove(sourcePath, store_, b.fpath,
                              [this, name](int attempt) { return drawName(name, attempt, false); });
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList& stored) {
        probe(QStringLiteral("c_gdbextfile"));
        SqlQuery(db)
            .add(QStringLiteral("INSERT INTO c_gdbextfile(xbun, kind, fname) VALUES "))
            .add(QStringLiteral(" (:aa, :bb, :cc)"))
            .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), kind)
            .bind(QStringLiteral("cc"), stored[i])
            .exec();
        probe(QStringLiteral("commit"));
    });
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    return done.names.value(i);
}

void GdbStore::changeAttachmentKind(const GdbOpenBundle& open, int oldKind, const QString& fname, int newKind) {
    checkRights();
    checkKind(newKind);
    current(open);
    DbTransaction tx;
    SqlQuery q;
    q.add(QStringLiteral("update c_gdbextfile set kind = :aa "))
        .add(QStringLiteral(" where xbun = :bb and kind = :cc and fname = :dd"))
        .bind(QStringLiteral("aa"), newKind).bind(QStringLiteral("bb"), open.xbun)
        .bind(QStringLiteral("cc"), oldKind).bind(QStringLiteral("dd"), textValue(fname))
        .exec();
    if (q.rowsAffected() != 1)
        throw VzError(QStringLiteral("선택한 첨부 서류를 찾을 수 없습니다! 다시 검색하십시오."));
    tx.commit();
}

QString GdbStore::withdrawAttachment(const GdbOpenBundle& open, int kind, const QString& fname,
                                     QString* leftoverMessage) {
    checkRights();
    checkRestoreFolder();
    const GdbBundle b = current(open);
    DocumentStore::checkName(fname);
    StoreTxn txn(ops_, Db::database());
    const int i = txn.addWithdraw(filePath(b.fpath, fname), redir_);
    const StoreTxn::Result done = txn.commit([&](QSqlDatabase& db, const QStringList&) {
        probe(QStringLiteral("c_gdbextfile"));
        SqlQuery q(db);
        q.add(QStringLiteral("delete from c_gdbextfile "))
            .add(QStringLiteral(" where xbun = :aa and kind = :bb and fname = :cc"))
            .bind(QStringLiteral("aa"), open.xbun).bind(QStringLiteral("bb"), kind).bind(QStringLiteral("cc"), fname)
            .exec();
        if (q.rowsAffected() != 1)
            throw VzError(QStringLiteral("선택한 첨부 서류를 찾을 수 없습니다! 다시 검색하십시오."));
        probe(QStringLiteral("commit"));
    });
    if (leftoverMessage) *leftoverMessage = done.leftoverMessage();
    return done.paths.value(i);
}
