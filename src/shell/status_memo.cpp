/*
 * Builds the text lines of the main window's status memo. build adds the connection lines first,
 * looking up the member's name only when the database is connected. It then adds the statistics
 * block, but only when [public] memock is on, the user is kStatisticsUser and the database is
 * connected. The notice file's lines come last. Each statistic runs one SqlQuery through count,
 * countCodes or countOf and reads one aliased column, giving 0 when no row comes back.
 */
#include "shell/status_memo.h"

#include "platform/app_paths.h"
#include "platform/db.h"
#include "platform/text_codec.h"
#include "shell/file_server.h"
#include "shell/ini.h"

#include <QFile>
#include <QLocale>

namespace {

// Appended to each failed file-server or folder line.
const QString kFail = QStringLiteral(" - 환경설정 및 네트워크 연결 상태를 확인하십시오.");

// Land-register category codes: bound books, cards, and the cards of the colour collection.
const QList<int> kBookCodes = {4, 5, 8, 9, 13, 14, 17, 18, 20};
const QList<int> kCardCodes = {1, 2, 3, 6, 7, 10, 11, 12, 15, 16, 19};
// The colour collection takes the card codes plus 21 and 22. Both card lines count their books
// with kBookCodes.
const QList<int> kColourCardCodes = {1, 2, 3, 6, 7, 10, 11, 12, 15, 16, 19, 21, 22};

// Placeholder names in order of appearance: aa, bb, cc, ...
QString placeholder(int i) {
    // i = 0 gives ":aa" and i = 2 gives ":cc". The longest list here has 13 codes, so the side
    // placeholder goes up to ":nn".
    const QChar c(char('a' + i));
    return QStringLiteral(":") + c + c;
}

qint64 countOf(SqlQuery& q, const QString& column) {
    q.exec();
    // Reads the column from the first row only.
    return q.next() ? q.integer(column) : 0;
}

qint64 count(const QString& sql, const QString& column) {
    SqlQuery q;
    q.add(sql);
    return countOf(q, column);
}

// "select count(xbun) as <alias> from <table> " + the code set as bracketed alternatives, three
// to a line, + the page side.
qint64 countCodes(const QString& table, const QString& alias, const QList<int>& codes, int side) {
    SqlQuery q;
    // With the 9 book codes the clause is added as " where (gubun = :aa or … :cc or ", then "
    // gubun = :dd or … :ff or ", then " gubun = :gg or gubun = :hh or gubun = :ii)".
    q.add(QStringLiteral("select count(xbun) as ") + alias + QStringLiteral(" from ") + table + QStringLiteral(" "));
    QString line = QStringLiteral(" where (");
    for (int i = 0; i < codes.size(); ++i) {
        line += QStringLiteral("gubun = ") + placeholder(i);
        // The last code closes the bracket and adds the rest of the line.
        if (i + 1 == codes.size()) {
            line += QStringLiteral(")");
            q.add(line);
        } else {
            line += QStringLiteral(" or ");
            // After every third code the line is added and a new one is started.
            if (i % 3 == 2) {
                q.add(line);
                line = QStringLiteral(" ");
            }
        }
    }
    // The side placeholder follows the codes: ":jj" after 9 codes, ":nn" after 13.
    q.add(QStringLiteral(" and frck = ") + placeholder(codes.size()));
    for (int i = 0; i < codes.size(); ++i) q.bind(placeholder(i), codes[i]);
    q.bind(placeholder(codes.size()), side);
    return countOf(q, alias);
}

QString cardLine(const QString& head, const QString& table, const QList<int>& cardCodes) {
    using StatusMemo::formatCount;
    // Side 0 is counted as the front (앞) and side 1 as the back (뒤). For example, c1=10, c2=5,
    // c3=3 and c4=0 give 부책 15, 카드 3 and 합계 18.
    const qint64 c1 = countCodes(table, QStringLiteral("cardcount1"), kBookCodes, 0);
    const qint64 c2 = countCodes(table, QStringLiteral("cardcount2"), kBookCodes, 1);
    const qint64 c3 = countCodes(table, QStringLiteral("cardcount3"), cardCodes, 0);
    const qint64 c4 = countCodes(table, QStringLiteral("cardcount4"), cardCodes, 1);
    return head + QStringLiteral("부책 : ") + formatCount(c1 + c2) + QStringLiteral(" 면 (앞 : ") + formatCount(c1)
           + QStringLiteral(" 면 + 뒤 : ") + formatCount(c2) + QStringLiteral(" 면)") + QStringLiteral(" / 카드 : ")
           + formatCount(c3 + c4) + QStringLiteral(" 면 (앞 : ") + formatCount(c3) + QStringLiteral(" 면 + 뒤 : ")
           + formatCount(c4) + QStringLiteral(" 면)") + QStringLiteral(" / ") + QStringLiteral("합계 : ")
           + formatCount(c1 + c2 + c3 + c4) + QStringLiteral(" 면");
}

// Books with their pages, then the books that still have unclassified pages (kind 0).
void bookLines(QStringList& out, const QString& name, const QString& book, const QString& file, const QString& alias) {
    using StatusMemo::formatCount;
    // b counts the rows of the book table and p the rows of its file table.
    const qint64 b = count(QStringLiteral("select count(xcode) as ") + alias + QStringLiteral(" from ") + book, alias);
    const qint64 p = count(QStringLiteral("select count(xcode) as filecount from ") + file, QStringLiteral("filecount"));
    out << QStringLiteral(" ") + name + QStringLiteral(" 등록 합계 : ") + formatCount(b) + QStringLiteral(" 권 (")
               + formatCount(p) + QStringLiteral(" 면)");
    // Grouping by xcode gives one row per book that has pages of kind 0. The rows are counted
    // here, one by one.
    SqlQuery w;
    w.add(QStringLiteral("select xcode from ") + file + QStringLiteral(" "))
        .add(QStringLiteral(" where bkind = :aa "))
        .add(QStringLiteral(" group by xcode"))
        .bind(QStringLiteral(":aa"), 0)
        .exec();
    qint64 waitingBooks = 0;
    while (w.next()) ++waitingBooks;
    // Books with no waiting pages add no second line.
    if (waitingBooks == 0) return;
    SqlQuery q;
    q.add(QStringLiteral("select count(xcode) as filecount from ") + file + QStringLiteral(" "))
        .add(QStringLiteral(" where bkind = :aa"))
        .bind(QStringLiteral(":aa"), 0);
    // For example, kind-0 rows for xcode 7 twice and xcode 9 once give 2 books (3 pages).
    const qint64 waitingPages = countOf(q, QStringLiteral("filecount"));
    out << QStringLiteral(" - ") + name + QStringLiteral(" 등록 대기 합계 : ") + formatCount(waitingBooks)
               + QStringLiteral(" 권 (") + formatCount(waitingPages) + QStringLiteral(" 면)");
}

} // namespace

namespace StatusMemo {

// 1234567 becomes "1,234,567" on any machine.
QString formatCount(qint64 n) { return QLocale(QLocale::Korean, QLocale::SouthKorea).toString(n); }

QString memberName(const QString& id) {
    SqlQuery q;
    q.add(QStringLiteral("select xname from c_member ")).add(QStringLiteral(" where xid = :aa")).bind(QStringLiteral(":aa"), id);
    q.exec();
    return q.next() ? q.str(QStringLiteral("xname")) : QStringLiteral("자료없음");
}

void addConnectionLines(const LoginState& s, const QString& name, QStringList& out) {
    // Empty strings are blank lines that separate the groups of the memo.
    out << QString();
    out << QStringLiteral(" 접속 사용자 : ") + name;
    out << QString();
    out << (s.dbok ? QStringLiteral(" 데이터베이스 서버 연결 : 정상") : QStringLiteral(" 데이터베이스 서버 연결 : 실패"));
    // A lock wait the settings give in a form the program cannot use is not dropped in silence.
    const QString wait = DbConfig::refusedLockTimeout(Ini());
    // When the settings' value is refused, the memo shows that value and the default that is used
    // instead.
    if (!wait.isEmpty())
        out << QStringLiteral(" 데이터베이스 잠금 대기 시간 : [public] db_lock_timeout 값 \"%1\"은(는) 1~600 사이의 초 단위 "
                              "숫자가 아니므로 기본값 %2초를 사용합니다. 환경설정을 확인하십시오.")
                   .arg(wait)
                   .arg(DbConfig::kDefaultLockTimeout);
    // [public] local_store "1": a workstation (the demo home) that keeps its store in folders of
    // its own and has no file server; the memo says so instead of reporting a failed server.
    const bool localStore = !s.netok
        && Ini().readString(QStringLiteral("public"), QStringLiteral("local_store"), QStringLiteral("0")) == QLatin1String("1");
    // local_store is read only when the share failed. The three outcomes are: connected, not used
    // (local store) or failed with kFail.
    out << (s.netok      ? QStringLiteral(" 지적문서전산파일 서버 연결 : 정상")
            : localStore ? QStringLiteral(" 지적문서전산파일 서버 연결 : 사용 안 함 - 문서를 이 컴퓨터의 저장 폴더에 둡니다.")
                         : QStringLiteral(" 지적문서전산파일 서버 연결 : 실패") + kFail);
    out << QString();
    // Each folder kind carries a pointer to a LoginState member, and s.*(k.flag) reads that kind's
    // connection result.
    for (const FileServer::FolderKind& k : FileServer::folderKinds())
        out << QStringLiteral(" ") + k.name
                   + (s.*(k.flag) ? QStringLiteral(" 폴더 연결 : 정상") : QStringLiteral(" 폴더 연결 : 실패") + kFail);
}

void addStatistics(QStringList& out) {
    // Two blank lines, the heading, then one blank line.
    out << QString() << QString() << QStringLiteral(" 문서별 전산화 구축 현황 (통계)") << QString();
    out << cardLine(QStringLiteral(" 흑백토지대장 등록 합계 : "), QStringLiteral("c_cardfile"), kCardCodes);
    out << cardLine(QStringLiteral(" 컬러토지대장 등록 합계 : "), QStringLiteral("c_cardfile2"), kColourCardCodes);

    // Books and pages come from separate tables, so a book with no pages still counts as a book.
    const qint64 idnBooks = count(QStringLiteral("select count(xcode) as idncount from c_idnbook"), QStringLiteral("idncount"));
    const qint64 idnPages = count(QStringLiteral("select count(xcode) as filecount from c_idnfile"), QStringLiteral("filecount"));
    out << QStringLiteral(" 이동결의서 등록 합계 : ") + formatCount(idnBooks) + QStringLiteral(" 권 (") + formatCount(idnPages)
               + QStringLiteral(" 면)");

    const qint64 mz = count(QStringLiteral("select count(xbun) as mzcount from c_mzfile"), QStringLiteral("mzcount"));
    out << QStringLiteral(" 면적측정부 등록 합계 : ") + formatCount(mz) + QStringLiteral(" 면");

    bookLines(out, QStringLiteral("종중등록대장"), QStringLiteral("c_bbbook"), QStringLiteral("c_bbfile"), QStringLiteral("bbcount"));
    bookLines(out, QStringLiteral("기준점표석대장"), QStringLiteral("c_kpbook"), QStringLiteral("c_kpfile"), QStringLiteral("kpcount"));

    const qint64 ck = count(QStringLiteral("select count(xbun) as ckcount from c_ckfile"), QStringLiteral("ckcount"));
    const qint64 ckExt = count(QStringLiteral("select count(xbun) as ckextcount from c_ckextfile"), QStringLiteral("ckextcount"));
    // Fronts come from c_ckfile and backs or attachments from c_ckextfile. The total is their sum.
    out << QStringLiteral(" 측량결과도 등록 합계 : ") + formatCount(ck + ckExt) + QStringLiteral(" 면 (앞 : ") + formatCount(ck)
               + QStringLiteral(" 면 + 뒤/첨부 : ") + formatCount(ckExt) + QStringLiteral(" 면)");

    const qint64 zi = count(QStringLiteral("select count(xbun) as zicount from c_zifile"), QStringLiteral("zicount"));
    out << QStringLiteral(" 지적(임야)도 등록 합계 : ") + formatCount(zi) + QStringLiteral(" 면");
    const qint64 wd = count(QStringLiteral("select count(xbun) as wdcount from c_wdfile"), QStringLiteral("wdcount"));
    out << QStringLiteral(" 세부측량원도 등록 합계 : ") + formatCount(wd) + QStringLiteral(" 면");
    const qint64 pd = count(QStringLiteral("select count(xbun) as pdcount from c_pdfile"), QStringLiteral("pdcount"));
    out << QStringLiteral(" 지적폐도 등록 합계 : ") + formatCount(pd) + QStringLiteral(" 면");

    const qint64 gdb = count(QStringLiteral("select count(xbun) as gdbcount from c_gdbfile"), QStringLiteral("gdbcount"));
    const qint64 gdbExt = count(QStringLiteral("select count(xbun) as gdbextcount from c_gdbextfile"), QStringLiteral("gdbextcount"));
    // Same split as the survey results: main table plus extension table.
    out << QStringLiteral(" GDB파일 등록 합계 : ") + formatCount(gdb + gdbExt) + QStringLiteral(" 면 (앞 : ") + formatCount(gdb)
               + QStringLiteral(" 면 + 뒤/첨부 : ") + formatCount(gdbExt) + QStringLiteral(" 면)");

    out << QString();
    const qint64 users = count(QStringLiteral("select count(xcode) as mcount from c_member"), QStringLiteral("mcount"));
    // QString::number has no grouping, so 1234 users shows as "1234", unlike the counts above.
    out << QStringLiteral(" 사용자 등록 총 : ") + QString::number(users) + QStringLiteral(" 명");
}

void addNotice(QStringList& out) {
    QFile f(AppPaths::noticePath());
    // A missing or unopenable file adds nothing, not even the blank lines.
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = f.readAll();   // a read error leaves what was read
    out << QString() << QString() << QString();
    QStringList lines = TextCodec::decodeExternal(bytes).split(QLatin1Char('\n'));
    // "a\r\nb\r\n" splits into "a\r", "b\r" and ""; dropping the empty last entry and chopping the
    // '\r' below leaves "a" and "b".
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();   // the final line break
    for (QString& l : lines) {
        if (l.endsWith(QLatin1Char('\r'))) l.chop(1);
        out << l;
    }
}

void build(const LoginState& s, QStringList& out) {
    // Without a database connection no query runs and the name shows as "자료없음".
    addConnectionLines(s, s.dbok ? memberName(s.userid) : QStringLiteral("자료없음"), out);
    const bool statistics = Ini().readStrictSwitch(QStringLiteral("public"), QStringLiteral("memock"), QStringLiteral("0"))
                            && s.userid == QLatin1String(kStatisticsUser);
    // If a statistics query throws, addNotice is never reached.
    if (statistics && s.dbok) addStatistics(out);
    addNotice(out);
}

} // namespace StatusMemo
