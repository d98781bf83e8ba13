// Every window of the program at a 1600 x 1000 screen, at 100 % and (as a second run with
// QT_SCALE_FACTOR=1.25) at 125 %: no caption, label, button, check box, group title, tab or
// column title is cut, and no tool bar entry moves into an overflow menu. A text counts as cut
// when the widget is narrower than the text needs (size hints compared with sizes).
#include "app/window_factories.h"
#include "platform/app_paths.h"
#include "platform/message_box.h"
#include "platform/profile_file.h"
#include "shell/dispatch.h"
#include "shell/login_state.h"
#include "shell/mainu.h"
#include "test_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

namespace {

bool shown(const QWidget* w) { return w->isVisible() && w->width() > 0 && w->height() > 0; }

QString plain(QString t) { return t.remove(QLatin1Char('&')); }

// The texts of the window that do not fit their widget, as "class 'text' (width < needed)".
QStringList cutTexts(QWidget* window) {
    QStringList out;
    auto report = [&](const QWidget* w, const QString& text, int have, int need) {
        if (have < need) out << QStringLiteral("%1 '%2' (%3 < %4)").arg(QLatin1String(w->metaObject()->className()), text).arg(have).arg(need);
    };
    for (QLabel* l : window->findChildren<QLabel*>()) {
        if (!shown(l) || l->wordWrap() || l->text().isEmpty() || l->textFormat() == Qt::RichText) continue;
        if (l->text().contains(QLatin1Char('<'))) continue;
        if (l->sizePolicy().horizontalPolicy() == QSizePolicy::Ignored) continue;   // elides on purpose
        const QFontMetrics fm(l->font());
        int widest = 0;
        for (const QString& line : l->text().split(QLatin1Char('\n'))) widest = std::max(widest, fm.horizontalAdvance(line));
        const int frame = 2 * l->frameWidth() + 2 * l->margin() + l->indent() * (l->indent() > 0);
        report(l, l->text(), l->contentsRect().width(), widest + frame - 2 * l->frameWidth());
    }
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (!shown(b) || b->text().isEmpty() || qobject_cast<QToolButton*>(b)) continue;
        const QFontMetrics fm(b->font());
        const int text = fm.horizontalAdvance(plain(b->text()));
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
            const bool check = qobject_cast<QCheckBox*>(b);
            const int indicator = b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, b);
            const int spacing = b->style()->pixelMetric(check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            report(b, b->text(), b->width(), indicator + spacing + text);
        } else if (auto* p = qobject_cast<QPushButton*>(b)) {
            const int icon = p->icon().isNull() ? 0 : p->iconSize().width() + 4;
            report(b, b->text(), b->width(), text + icon + 4);
        }
    }
    for (QGroupBox* g : window->findChildren<QGroupBox*>()) {
        if (!shown(g) || g->title().isEmpty()) continue;
        const QFontMetrics fm(g->font());
        const int check = g->isCheckable() ? g->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, g) + 6 : 0;
        report(g, g->title(), g->width(), fm.horizontalAdvance(plain(g->title())) + check + 8);
    }
    for (QTabBar* t : window->findChildren<QTabBar*>()) {
        if (!shown(t)) continue;
        const QFontMetrics fm(t->font());
        for (int i = 0; i < t->count(); ++i) {
            if (!t->isTabVisible(i)) continue;
            report(t, t->tabText(i), t->tabRect(i).width(), fm.horizontalAdvance(plain(t->tabText(i))) + 8);
        }
    }
    for (QHeaderView* h : window->findChildren<QHeaderView*>()) {
        if (!shown(h) || h->orientation() != Qt::Horizontal || !h->model()) continue;
        const QFontMetrics fm(h->font());
        for (int c = 0; c < h->count(); ++c) {
            if (h->isSectionHidden(c) || h->sectionSize(c) <= 0) continue;
            const QString text = h->model()->headerData(c, Qt::Horizontal).toString();
            if (text.isEmpty()) continue;
            report(h, text, h->sectionSize(c), fm.horizontalAdvance(text) + 6);
        }
    }
    for (QToolBar* bar : window->findChildren<QToolBar*>()) {
        if (!shown(bar)) continue;
        for (QToolButton* b : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (b->objectName() == QLatin1String("qt_toolbar_ext_button") && b->isVisible())
                out << QStringLiteral("tool bar '%1' overflows").arg(bar->objectName());
    }
    return out;
}

QSize logicalScreen() {
    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QSize(int(1600 / dpr), int(1000 / dpr));
}

} // namespace

class TestWindowLayout : public QObject {
    Q_OBJECT
    QString home;

private Q_SLOTS:
    void initTestCase() {
        Tmain::setDeferStartUp(true);
        registerWindowFactories();
    }
    void init() {
        vztest::openSqlite();
        vztest::seedCategories();
        home = vztest::makeHome();
        vztest::setUser(0, 1, "tester");
        LoginState& s = Login();
        s.dbok = true;
        s.cardok = s.card2ok = s.idnok = s.ckok = s.gdbok = s.ziok = s.mzok = s.pdok = s.wdok = s.bbok = s.kpok = true;
        ProfileFile ini(AppPaths::iniPath());
        for (const char* k : {"card", "card2", "idn", "ck", "gdb", "mz", "zi", "wd", "pd", "bb", "kp"}) {
            for (const char* key : {"savedir", "redir", "opendir"}) {
                const QString dir = home + QStringLiteral("store/%1/%2/").arg(QLatin1String(k), QLatin1String(key));
                QDir().mkpath(dir);
                ini.writeString(QLatin1String(k), QLatin1String(key), dir);
            }
        }
    }
    void cleanup() { vztest::closeBackend(); }

    void mainWindowFits() {
        Tmain m;
        m.resize(logicalScreen());
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QStringList cut;
        for (int t = 0; t < m.mainpage->count(); ++t) {
            m.mainpage->setCurrentIndex(t);
            QCoreApplication::processEvents();
            cut += cutTexts(&m);
            auto* bar = qobject_cast<QToolBar*>(m.mainpage->widget(t));
            for (QAction* a : bar->actions()) {
                if (!a->isVisible() || a->isSeparator()) continue;
                QWidget* b = bar->widgetForAction(a);
                QVERIFY2(b && b->isVisible() && b->geometry().right() <= bar->width(), qPrintable(a->text()));
                auto* tb = qobject_cast<QToolButton*>(b);
                const QFontMetrics fm(tb->font());
                for (const QString& line : a->iconText().split('\n'))
                    if (fm.horizontalAdvance(line) > tb->width() - 4) cut << QStringLiteral("tool button '%1'").arg(line);
            }
        }
        cut.removeDuplicates();
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }

    void everyWindowFits_data() {
        QTest::addColumn<QString>("key");
        for (const auto& e : WindowDispatch::entries())
            if (e.action == WindowDispatch::Action::OpenWindow && WindowDispatch::factory(e.key))
                QTest::newRow(qPrintable(e.key)) << e.key;
    }
    void everyWindowFits() {
        QFETCH(QString, key);
        MessageRecorder rec;
        QWidget* w = WindowDispatch::factory(key)(nullptr);
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowState(Qt::WindowNoState);
        w->resize(logicalScreen());
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QStringList cut;
        // Each page of each tab control, as the clerk would turn them.
        cut += cutTexts(w);
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                cut += cutTexts(w);
            }
            tabs->setCurrentIndex(was);
        }
        cut.removeDuplicates();
        const QByteArray dir = qgetenv("VZ_SCREENSHOT_DIR");
        if (!dir.isEmpty())
            w->grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/%1_%2.png").arg(key).arg(int(QGuiApplication::primaryScreen()->devicePixelRatio() * 100)));
        w->close();
        delete w;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
