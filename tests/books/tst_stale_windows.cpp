// A command given in an edit window whose row another workstation has changed since the window
// read it. For every kind and every changing command: the clerk opens the row in the real window,
// another workstation changes a field of it on its own connection, the clerk presses the
// window's button. The command is refused with the kind's "changed elsewhere" message and
// nothing changed: no row, no file in the store, the restore folder or the user's folder. The
// same command from a window opened afresh then goes through.
#include "address/address_entry.h"
#include "address/entry_fields.h"
#include "address/number_fields.h"
#include "books/bb_selectu.h"
#include "books/kp_selectu.h"
#include "books/pending_book.h"
#include "bundles/ck_edit_store.h"
#include "bundles/ck_selectu.h"
#include "bundles/ck_store.h"
#include "bundles/gdb_selectu.h"
#include "bundles/gdb_store.h"
#include "bundles/mz_selectu.h"
#include "bundles/mz_store.h"
#include "platform/db.h"
#include "platform/message_box.h"
#include "sheets/sheet_selectu.h"
#include "sheets/sheet_store.h"
#include "shell/grid.h"
#include "shell/gubun_store.h"
#include "shell/gubunu.h"
#include "shell/ini.h"
#include "store_fixture.h"
#include "test_support.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

namespace {

// The office of one test: a store and a restore folder per kind, the clerk's own folder.
struct Office {
    // All folders of the office lie below this root, so a snapshot of the root covers the store,
    // the restore and the user folders together.
    QString root;
    QString store(const QString& kind) const { return root + "/store/" + kind; }
    QString restore(const QString& kind) const { return root + "/restore/" + kind; }
    QString user(const QString& name) const { return root + "/user/" + name; }
    // A scan in the clerk's folder.
    QString scan(const QString& name, const QColor& colour = QColor(200, 220, 255)) const {
        // Scans go into the user folder; the parent folder is created first, so a name containing
        // a subfolder also works.
        const QString path = user(name);
        QDir().mkpath(QFileInfo(path).path());
        // A 300 by 200 picture in the given colour. Setup gives the ck scans different colours, so
        // their files differ.
        QImage img(300, 200, QImage::Format_RGB32);
        img.fill(colour);
        // Without the file, the registration and every later step would fail, so the whole run
        // stops here.
        if (!img.save(path, "JPG")) qFatal("cannot write %s", qPrintable(path));
        return path;
    }
};

// The district is set first and xjuso1Select is run on it, and only then is the village set, so
// the village is chosen under the district just set.
void chooseVillage(AddressEntry* e, const QString& village = "중앙리") {
    e->districtBox()->setCurrentText("벨모르읍");
    e->xjuso1Select();
    e->setVillageText(village);
}

template <class W>
W* as(QWidget* w) {
    // A window of another class gives null; qFatal stops the run instead of letting a command call
    // through null.
    auto* typed = dynamic_cast<W*>(w);
    if (!typed) qFatal("not the expected window");
    return typed;
}

// ---- the kinds: what is registered, how the clerk opens it --------------------------------------

struct Kind {
    // setup runs once per test before any window exists. open builds a new window on each call,
    // and the test calls it twice, for the stale window and the fresh one.
    QString name;                                 // settings section and store folder
    QStringList tables;                           // the rows the kind's commands write
    QString refusal;                              // the kind's "changed elsewhere" message
    std::function<void(const Office&)> setup;     // registers the row the window opens
    std::function<QWidget*(const Office&)> open;  // the window with that row opened
};

// One survey map bundle: a scan, two parcels (lots 12-3 and 7-0) and one attachment, all written
// to the three tables listed.
Kind ck() {
    return {"ck", {"c_ckfile", "c_ckjuso", "c_ckextfile"}, CkEditStore::goneMessage(),
            [](const Office& o) {
                CkRegistration r;
                r.scanPath = o.scan("map.jpg");
                r.surveyDate = "2011-06-01";
                r.values.xkind = 2;
                r.values.remark = "비고";
                r.parcels << vztest::ckParcel("25021", 0, 12, 3, "01", 100, 120)
                          << vztest::ckParcel("25021", 0, 7, 0, "02", 250, 200);
                r.attachments << CkAttachmentSource{1, o.scan("plan.jpg", Qt::yellow)};
                CkStore(o.store("ck")).registerBundle(r);
                o.scan("late.jpg", Qt::green);   // what the clerk may attach
            },
            [](const Office&) -> QWidget* {
                auto* w = new Tck_select;
                chooseVillage(w->xjuso);
                w->xjuso->setNumbers("12", "3");
                w->suiButton18Click();   // one bundle carries it: opened at once
                // The load finishes before the window is handed back, so a command never runs
                // while the picture is still being read.
                w->ImgView->waitForLoad();
                return w;
            }};
}

// One area sheet with parcels at lots 12 and 40 and no attachments, which is why only two tables
// are watched.
Kind mz() {
    return {"mz", {"c_mzfile", "c_mzjuso"}, MzStore::goneMessage(),
            [](const Office& o) {
                MzRegistration r;
                r.scanPath = o.scan("area.jpg");
                r.year = "2004";
                r.xkind = 1;
                r.remark = "비고";
                for (int lot : {12, 40}) {
                    MzParcel p;
                    p.xcode = "25021";
                    p.juso1 = lot;
                    p.zimok = "01";
                    r.parcels << p;
                }
                MzStore(o.store("mz")).registerSheet(r);
            },
            [](const Office&) -> QWidget* {
                auto* w = new Tmz_select;
                // The first search page is made current before the address is filled.
                w->searchPages()->setCurrentIndex(0);
                chooseVillage(w->address());
                w->address()->setNumbers("12", "0");
                w->suiButton18Click();
                // Unlike ck, the search only lists the sheet; the first row is selected and
                // clicked to open it.
                w->xgrid()->selectDataRow(1);
                w->xgridClick();
                w->ImgView()->waitForLoad();
                return w;
            }};
}

// The GDB file and its attachment are plain text files; the store gets a restore folder as well as
// a store folder.
Kind gdb() {
    return {"gdb", {"c_gdbfile", "c_gdbjuso", "c_gdbextfile"}, GdbStore::goneMessage(),
            [](const Office& o) {
                GdbRegistration r;
                r.gdbPath = o.user("survey.gdb");
                vztest::writeFile(r.gdbPath, "gdb survey data");
                r.surveyDate = "2009-05-01";
                r.xkind = 1;
                r.remark = "비고";
                r.parcels << GdbParcel{"25021", 0, 12, 3, "01"} << GdbParcel{"25021", 0, 7, 0, "02"};
                r.attachments << GdbAttachmentSource{0, o.user("points.pdf")};
                vztest::writeFile(r.attachments[0].path, "pdf");
                GdbStore(o.store("gdb"), o.restore("gdb")).registerBundle(r);
                vztest::writeFile(o.user("late.dat"), "points");   // what the clerk may attach
            },
            [](const Office&) -> QWidget* {
                auto* w = new Tgdb_select;
                chooseVillage(w->address());
                // Lot 7 with an empty sub number, which matches the registered parcel 7-0.
                w->address()->setNumbers("7", "");
                w->searchClick();   // one bundle carries it: opened at once
                return w;
            }};
}

// The settings code and the table come from SheetKindInfo, so one builder serves all three sheet
// kinds.
Kind sheet(SheetKind kind) {
    const SheetKindInfo& info = SheetKindInfo::of(kind);
    return {info.code, {info.table}, SheetStore::goneMessage(),
            [kind](const Office& o) {
                SheetRegistration r;
                r.scanPath = o.scan("sheet.jpg");
                r.xcode = "25021";
                r.doho = "4";
                r.xscale = 2;
                r.remark = "비고";
                const SheetKindInfo& info = SheetKindInfo::of(kind);
                SheetStore(kind, o.store(info.code)).registerSheet(r);
            },
            [kind](const Office&) -> QWidget* {
                // The three window classes share Tsheet_select; casting each branch to it gives
                // the conditional operator a common type.
                Tsheet_select* w = kind == SheetKind::Zi   ? static_cast<Tsheet_select*>(new Tzi_select)
                                   : kind == SheetKind::Wd ? static_cast<Tsheet_select*>(new Twd_select)
                                                           : static_cast<Tsheet_select*>(new Tpd_select);
                // The test's unique_ptr stays the only owner of the window, as in the book
                // windows.
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                chooseVillage(w->address());
                w->searchClick();
                w->xgrid()->selectDataRow(1);
                w->xgridClick();
                w->ImgView()->waitForLoad();
                return w;
            }};
}

// Each book kind watches three tables: the book, its pages and the infor table from BookKindInfo.
Kind book(BookKind kind) {
    const BookKindInfo& info = BookKindInfo::of(kind);
    return {info.code, {info.bookTable, info.pageTable, info.inforTable}, PendingBookStore::goneMessage(),
            [kind](const Office& o) {
                const BookKindInfo& info = BookKindInfo::of(kind);
                QList<BookPageSource> pages;
                for (int i = 1; i <= 2; ++i) pages << BookPageSource{i, o.scan(QString("page%1.jpg").arg(i))};
                PendingBookStore(kind, o.store(info.code), o.restore(info.code)).registerBook("12", "대장", pages);
            },
            [kind](const Office&) -> QWidget* {
                TBookSelect* w = kind == BookKind::Kp ? static_cast<TBookSelect*>(new Tkp_select)
                                                      : static_cast<TBookSelect*>(new Tbb_select);
                w->setAttribute(Qt::WA_DeleteOnClose, false);
                w->show();
                // The code typed is the largest xcode in the book table, taken as the book to
                // open; the search and the two clicks then select page 1.
                w->f_regcode()->setEditText(vztest::scalar("SELECT MAX(xcode) FROM " + BookKindInfo::of(kind).bookTable).toString());
                w->search();
                w->xgridClick();
                w->fgrid()->selectDataRow(1);
                w->fgridClick();
                return w;
            }};
}

// Categories are seeded without any files, so only the three category tables are compared.
Kind gubun() {
    return {"gubun", {"c_gubun1", "c_gubun2", "c_gubun3"}, GubunStore::changedMessage(),
            [](const Office&) { vztest::seedCategories(); },
            [](const Office&) -> QWidget* {
                auto* w = new Tgubun;
                // The first category level is selected and its list refreshed before row 1 is
                // clicked.
                w->sel->setCurrentIndex(0);
                w->selChange();
                w->sgrid->selectDataRow(1);
                w->RowClick(3);
                return w;
            }};
}

// ---- the commands ------------------------------------------------------------------------------

struct Command {
    // The name doubles as the data row tag and is the key the NULL test looks commands up by.
    QString name;
    Kind kind;
    // It must touch exactly one row; changeElsewhere fails otherwise.
    QString elsewhere;                              // another workstation's change (its own connection)
    std::function<void(QWidget*, const Office&)> press;   // the clerk's command in the window
};

// The list is built once, on first use, into a function-local static. The data function and the
// test function therefore index the same list in the same order.
const QList<Command>& commands() {
    static const QList<Command> all = [] {
        QList<Command> c;
        // Most commands take a change of the remark. Those named "after ... changed" alter a field
        // the command itself does not write, so the refusal cannot hinge on the edited field.
        const QString ckRemark = "UPDATE c_ckfile SET remark = '다른 자리의 비고'";
        c << Command{"survey map: change", ck(), ckRemark, [](QWidget* w, const Office&) {
            as<Tck_select>(w)->remark->setPlainText("이 창의 비고");
            as<Tck_select>(w)->suiButton15Click();
        }};
        // The window's survey date is moved while the inspector name is changed elsewhere.
        c << Command{"survey map: year move after the inspector changed", ck(), "UPDATE c_ckfile SET sname = '다른 검사자'",
                     [](QWidget* w, const Office&) {
            as<Tck_select>(w)->medate->setText("2012-06-01");
            as<Tck_select>(w)->suiButton15Click();
        }};
        c << Command{"survey map: withdraw after the kind changed", ck(), "UPDATE c_ckfile SET xkind = 3",
                     [](QWidget* w, const Office&) { as<Tck_select>(w)->suiButton26Click(); }};
        // The village is set on rexjuso, lot 99 is typed, zimok2 is chosen by item data "01"
        // rather than by position, and then the two buttons are pressed in this order.
        c << Command{"survey map: parcel added", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            chooseVillage(s->rexjuso);
            s->rexjuso->setNumbers("99", "");
            s->zimok2->setCurrentIndex(s->zimok2->findData("01"));
            s->suiButton7Click();
            s->suiButton4Click();
        }};
        // The first parcel row is clicked before its zimok is changed to "09" and the change is
        // pressed.
        c << Command{"survey map: parcel corrected", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            s->zgrid->selectDataRow(1);
            s->zgridClick(1);
            s->zimok2->setCurrentIndex(s->zimok2->findData("09"));
            s->suiButton5Click();
        }};
        c << Command{"survey map: parcels to another village", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            chooseVillage(s->rexjuso, "동문리");
            s->suiButton6Click();
        }};
        c << Command{"survey map: parcel withdrawn", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            s->zgrid->selectDataRow(1);
            s->suiButton10Click();
        }};
        // late.jpg was written to the user folder by setup, so the attachment exists before it is
        // chosen.
        c << Command{"survey map: attachment added", ck(), ckRemark, [](QWidget* w, const Office& o) {
            auto* s = as<Tck_select>(w);
            s->chooseAttachment(o.user("late.jpg"));
            s->kindbox->setCurrentIndex(3);
            s->suiButton12Click();
        }};
        c << Command{"survey map: attachment kind", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            s->ygrid->selectDataRow(1);
            s->kindbox->setCurrentIndex(2);
            s->suiButton3Click();
        }};
        c << Command{"survey map: attachment withdrawn", ck(), ckRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tck_select>(w);
            s->ygrid->selectDataRow(1);
            s->suiButton2Click();
        }};

        const QString mzRemark = "UPDATE c_mzfile SET remark = '다른 자리의 비고'";
        // The area sheet commands follow the survey map ones with the window's accessor functions
        // and without attachments.
        c << Command{"area book: change", mz(), mzRemark, [](QWidget* w, const Office&) {
            as<Tmz_select>(w)->remark()->setPlainText("이 창의 비고");
            as<Tmz_select>(w)->suiButton15Click();
        }};
        c << Command{"area book: year move after the sheet number changed", mz(), "UPDATE c_mzfile SET doho = '9'",
                     [](QWidget* w, const Office&) {
            as<Tmz_select>(w)->mdate()->setText("2005");
            as<Tmz_select>(w)->suiButton15Click();
        }};
        c << Command{"area book: withdraw after the kind changed", mz(), "UPDATE c_mzfile SET xkind = 3",
                     [](QWidget* w, const Office&) {
            as<Tmz_select>(w)->xgrid()->selectDataRow(1);
            as<Tmz_select>(w)->suiButton26Click();
        }};
        c << Command{"area book: parcel added", mz(), mzRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tmz_select>(w);
            chooseVillage(s->reAddress());
            // Lot 99 with sub number 0, a parcel the sheet does not have yet.
            s->reAddress()->setNumbers("99", "0");
            s->suiButton4Click();
        }};
        c << Command{"area book: parcel corrected", mz(), mzRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tmz_select>(w);
            s->zgrid()->selectDataRow(1);
            // The parcel row is clicked before its lot is changed to 98 and the correction is
            // pressed.
            s->zgridClick();
            s->reAddress()->setNumbers("98", "0");
            s->suiButton5Click();
        }};
        c << Command{"area book: parcels to another village", mz(), mzRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tmz_select>(w);
            chooseVillage(s->reAddress(), "동문리");
            s->suiButton6Click();
        }};
        c << Command{"area book: parcel withdrawn", mz(), mzRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tmz_select>(w);
            s->zgrid()->selectDataRow(1);
            s->suiButton10Click();
        }};

        const QString gdbRemark = "UPDATE c_gdbfile SET remark = '다른 자리의 비고'";
        c << Command{"GDB file: change", gdb(), gdbRemark, [](QWidget* w, const Office&) {
            as<Tgdb_select>(w)->remark()->setPlainText("이 창의 비고");
            as<Tgdb_select>(w)->changeClick();
        }};
        c << Command{"GDB file: year move after the inspection date changed", gdb(),
                     "UPDATE c_gdbfile SET sdate = '20090601'", [](QWidget* w, const Office&) {
            as<Tgdb_select>(w)->surveyDate()->setText("2010-05-01");
            as<Tgdb_select>(w)->changeClick();
        }};
        c << Command{"GDB file: withdraw after the surveyor changed", gdb(), "UPDATE c_gdbfile SET ename = '다른 측량자'",
                     [](QWidget* w, const Office&) { as<Tgdb_select>(w)->withdrawClick(); }};
        // The first parcel row is clicked, and only its zimok choice is changed before adding.
        c << Command{"GDB file: parcel added", gdb(), gdbRemark, [](QWidget* w, const Office&) {
            auto* s = as<Tgdb_select>(w);
            s->zgrid()->selectDataRow(1);
            s->parcelRowClick();
            s->zimok()->setCurrentIndex(3);
            s->addParcelClick();
        }};
        c << Command{"GDB file: parcel withdrawn", gdb(), gdbRemark, [](QWidget* w, const Office&) {
            as<Tgdb_select>(w)->zgrid()->selectDataRow(1);
            as<Tgdb_select>(w)->deleteParcelClick();
        }};
        // late.dat was written by setup, as late.jpg was for the survey map.
        c << Command{"GDB file: attachment added", gdb(), gdbRemark, [](QWidget* w, const Office& o) {
            as<Tgdb_select>(w)->chooseAttachment(o.user("late.dat"));
            as<Tgdb_select>(w)->addAttachmentClick();
        }};
        c << Command{"GDB file: attachment kind", gdb(), gdbRemark, [](QWidget* w, const Office&) {
            as<Tgdb_select>(w)->ygrid()->selectDataRow(1);
            as<Tgdb_select>(w)->attachmentKind()->setCurrentIndex(2);
            as<Tgdb_select>(w)->changeAttachmentClick();
        }};
        c << Command{"GDB file: attachment withdrawn", gdb(), gdbRemark, [](QWidget* w, const Office&) {
            as<Tgdb_select>(w)->ygrid()->selectDataRow(1);
            as<Tgdb_select>(w)->deleteAttachmentClick();
        }};

        // Each sheet kind gets three commands whose names start with the kind's document name; the
        // NULL test looks one of them up by that text.
        for (SheetKind k : {SheetKind::Zi, SheetKind::Wd, SheetKind::Pd}) {
            const SheetKindInfo& info = SheetKindInfo::of(k);
            const QString what = info.document + ": ";
            c << Command{what + "change", sheet(k), QString("UPDATE %1 SET remark = '다른 자리의 비고'").arg(info.table),
                         [](QWidget* w, const Office&) {
                as<Tsheet_select>(w)->remark()->setPlainText("이 창의 비고");
                as<Tsheet_select>(w)->modifyClick();
            }};
            // The window moves the sheet to another village while the scale is changed elsewhere.
            c << Command{what + "move to another village after the scale changed", sheet(k),
                         QString("UPDATE %1 SET xscale = 5").arg(info.table), [](QWidget* w, const Office&) {
                chooseVillage(as<Tsheet_select>(w)->editAddress(), "동문리");
                as<Tsheet_select>(w)->modifyClick();
            }};
            c << Command{what + "withdraw after the sheet number changed", sheet(k),
                         QString("UPDATE %1 SET doho = '9'").arg(info.table), [](QWidget* w, const Office&) {
                as<Tsheet_select>(w)->xgrid()->selectDataRow(1);
                as<Tsheet_select>(w)->withdrawClick();
            }};
        }

        // Each book kind gets three commands whose names start with the kind's title.
        for (BookKind k : {BookKind::Kp, BookKind::Bb}) {
            const BookKindInfo& info = BookKindInfo::of(k);
            const QString what = info.title + ": ";
            // The statement has no WHERE, so it meets changeElsewhere's one-row rule only while
            // the book table holds one book.
            const QString title = QString("UPDATE %1 SET bname = '다른 제목'").arg(info.bookTable);
            c << Command{what + "book change", book(k), title, [](QWidget* w, const Office&) {
                as<TBookSelect>(w)->s_kname()->setText("13");
                as<TBookSelect>(w)->changeBook();
            }};
            // Limited to fcode = 1, so exactly one page row changes.
            const QString page = QString("UPDATE %1 SET bkind = 3 WHERE fcode = 1").arg(info.pageTable);
            // k is captured so the fields suit the kind: lot 12-3 for control-point books, a name
            // and a number with a dash for clan books.
            c << Command{what + "page classified", book(k), page, [k](QWidget* w, const Office&) {
                auto* s = as<TBookSelect>(w);
                s->chooseKind(1);
                if (k == BookKind::Kp) {
                    s->address()->setNumbers("12", "3");
                } else {
                    s->f_bname()->setText("김씨 종중");
                    s->f_bid()->setText("1234-56789");
                }
                s->enterPage();
            }};
            c << Command{what + "withdraw", book(k), title,
                         [](QWidget* w, const Office&) { as<TBookSelect>(w)->withdrawBook(); }};
        }

        // The subquery picks the row with the smallest code3, so one row changes.
        c << Command{"category code: change", gubun(),
                     "UPDATE c_gubun3 SET name3 = '다른 이름' WHERE code3 = (SELECT MIN(code3) FROM c_gubun3)",
                     [](QWidget* w, const Office&) {
            as<Tgubun>(w)->gname3->setText("이 창의 이름");
            as<Tgubun>(w)->Save(3, true);
        }};
        return c;
    }();
    return all;
}

// Another workstation runs the statement on a connection of its own.
void changeElsewhere(const QString& sql) {
    {
        // A clone under its own name is a second connection to the same database, so the change
        // does not pass through the window's connection.
        QSqlDatabase other = QSqlDatabase::cloneDatabase(Db::database(), "other_workstation");
        QVERIFY2(other.open(), qPrintable(other.lastError().text()));
        QSqlQuery q(other);
        QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        // Anything but one affected row means the scenario would not test a changed row, so the
        // helper fails.
        QVERIFY2(q.numRowsAffected() == 1, qPrintable(sql));
    }
    // The connection and its query are destroyed at the closing brace, before the connection name
    // is removed; Qt warns about removing a connection that is still in use.
    QSqlDatabase::removeDatabase("other_workstation");
}

// Every row of the tables and every file below the office, as text.
QString snapshot(const QStringList& tables, const Office& o) {
    // Each table's rows are sorted as text, so the order the query returns them in does not
    // matter.
    QStringList out;
    for (const QString& t : tables) {
        QSqlQuery q(Db::database());
        // On a failed query the error text stands in as the snapshot, and before and after are
        // still compared as strings.
        if (!q.exec("SELECT * FROM " + t)) return q.lastError().text();
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int i = 0; i < q.record().count(); ++i) cells << q.value(i).toString();
            rows << t + ": " + cells.join('|');
        }
        rows.sort();
        out << rows;
    }
    QStringList files;
    for (QDirIterator it(o.root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        it.next();
        // Files are recorded by path relative to the root and by size, not by content.
        files << QDir(o.root).relativeFilePath(it.filePath()) + " " + QString::number(it.fileInfo().size());
    }
    files.sort();
    return (out + files).join('\n');
}

// A prefix match, so a refusal whose message carries more text after the kind's message still
// counts.
bool refusedWith(const MessageRecorder& rec, const QString& refusal) {
    for (const QString& t : rec.texts)
        if (t.startsWith(refusal)) return true;
    return false;
}

} // namespace

// init creates a new temporary folder and office before each test, so no test sees the files of
// another.
class TestStaleWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    // Copied from the temporary folder's path in init. It stays valid only while tmp holds that
    // folder.
    Office office;

private Q_SLOTS:
    void initTestCase_data() { VZ_BACKENDS(); }
    void init() {
        VZ_OPEN_BACKEND();
        vztest::setUser(0, 1);
        vztest::makeHome();
        tmp = std::make_unique<QTemporaryDir>();
        // Replacing tmp deletes the previous test's temporary folder.
        office = Office{tmp->path()};
        QDir().mkpath(office.root + "/user");
        // Each of these eight kind codes gets a store and a restore folder, and its savedir and
        // redir settings point at them. gubun has no folders.
        for (const char* k : {"ck", "mz", "gdb", "zi", "wd", "pd", "kp", "bb"}) {
            QDir().mkpath(office.store(k));
            QDir().mkpath(office.restore(k));
            Ini().writeString(k, "savedir", office.store(k));
            Ini().writeString(k, "redir", office.restore(k));
        }
    }
    void cleanup() { vztest::closeBackend(); }

    void commandFromAStaleWindowIsRefused_data() {
        QTest::addColumn<int>("command");
        // One data row per command, tagged with its name and holding its index into commands().
        for (int i = 0; i < commands().size(); ++i) QTest::newRow(qPrintable(commands()[i].name)) << i;
    }
    void commandFromAStaleWindowIsRefused() {
        QFETCH(int, command);
        const Command& c = commands()[command];
        c.kind.setup(office);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> stale(c.kind.open(office));
        // Opening the window must show no message at all, or the refusal check later could match a
        // message from the opening.
        QVERIFY2(rec.texts.isEmpty(), qPrintable(rec.texts.join(" | ")));

        // The change comes after the window has read the row, so the window's copy is stale. The
        // snapshot is taken after the change, so only the command's own writes could make it
        // differ.
        changeElsewhere(c.elsewhere);
        const QString before = snapshot(c.kind.tables, office);
        guardedCommand(stale.get(), [&] { c.press(stale.get(), office); });
        QVERIFY2(refusedWith(rec, c.kind.refusal), qPrintable(rec.texts.join(" | ")));
        // Rows, the store, the restore and the user folders all compare equal: the refused command
        // wrote nothing.
        QCOMPARE(snapshot(c.kind.tables, office), before);
        // The stale window is deleted before the fresh one is opened.
        stale.reset();

        // The same command from a window that read the row as it stands now goes through.
        rec.clear();
        std::unique_ptr<QWidget> fresh(c.kind.open(office));
        QVERIFY(guardedCommand(fresh.get(), [&] { c.press(fresh.get(), office); }));
        QVERIFY2(!refusedWith(rec, c.kind.refusal) && !rec.kinds.contains(Msg::Kind::Error), qPrintable(rec.texts.join(" | ")));
        // The snapshot must change, so the command did write once the window's copy matched the
        // row.
        QVERIFY(snapshot(c.kind.tables, office) != before);
    }

    // A row written by another program may hold NULL where the window shows 0 or nothing: that
    // is the row as the window showed it, and the command goes through.
    void rowWithEmptyCellsIsNotTakenForChanged_data() {
        // Each row names a command by its exact name and gives an UPDATE that sets some of that
        // row's columns to NULL.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("emptied");
        QTest::newRow("survey map") << "survey map: change"
                                    << "UPDATE c_ckfile SET ltx = NULL, xscale = NULL, sname = NULL, iuser = NULL";
        QTest::newRow("area book") << "area book: change" << "UPDATE c_mzfile SET xkind = NULL, doho = NULL";
        QTest::newRow("GDB file") << "GDB file: change" << "UPDATE c_gdbfile SET xkind = NULL, ename = NULL";
        QTest::newRow("cadastral map") << "지적(임야)도: withdraw after the sheet number changed"
                                       << "UPDATE c_zifile SET xscale = NULL, remark = NULL";
        // fcode = 1 keeps the change to one page row, as changeElsewhere requires.
        QTest::newRow("control-point page") << "기준점표석대장: page classified"
                                            << "UPDATE c_kpfile SET san = NULL, juso2 = NULL WHERE fcode = 1";
    }
    void rowWithEmptyCellsIsNotTakenForChanged() {
        QFETCH(QString, command);
        QFETCH(QString, emptied);
        const Command* c = nullptr;
        // Commands are matched by exact name; if none matches, c stays null and the check below
        // fails.
        for (const Command& each : commands())
            if (each.name == command) c = &each;
        QVERIFY(c);
        c->kind.setup(office);
        // Unlike the stale test, the NULLs are written before the window opens, so the window
        // reads the row with them and the command must not take that for a change.
        changeElsewhere(emptied);
        const QString before = snapshot(c->kind.tables, office);
        MessageRecorder rec(true);
        std::unique_ptr<QWidget> w(c->kind.open(office));
        QVERIFY(guardedCommand(w.get(), [&] { c->press(w.get(), office); }));
        QVERIFY2(!refusedWith(rec, c->kind.refusal) && !rec.kinds.contains(Msg::Kind::Error), qPrintable(rec.texts.join(" | ")));
        QVERIFY(snapshot(c->kind.tables, office) != before);
    }
};

// Builds the main function that runs the test class.
QTEST_MAIN(TestStaleWindows)
#include "tst_stale_windows.moc"
