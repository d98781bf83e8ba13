// Every window of the program at a 1600 x 1000 screen, at 100 % and (as a second run with
// QT_SCALE_FACTOR=1.25) at 125 %, and at a 1366 x 768 screen at 100 %: the window fits the screen,
// no control is cut off by the panel or window it lies in, no caption, label, button, check box,
// group title, tab or column title is cut, and no tool bar entry moves into an overflow menu. A
// text counts as cut when the widget is narrower than the text needs (size hints compared with
// sizes).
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
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSlider>
#include <QAbstractScrollArea>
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

// The controls of the window that lie partly outside a panel or window they sit in, so that the
// clerk sees only a part of them ("명" of "명도:"), as "class 'text' (shown w x h of w x h)".
QStringList clippedControls(QWidget* window) {
    QStringList out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w)) continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w)
                             || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w)
                             || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QSlider*>(w);
        if (!control) continue;
        // Inner parts of compound widgets (a combo box's line edit, a spin box's buttons) are
        // their owner's business.
        if (qobject_cast<QComboBox*>(w->parentWidget()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
        if (qobject_cast<QAbstractScrollArea*>(w->parentWidget())) continue;
        QRect visible(w->mapTo(window, QPoint(0, 0)), w->size());
        const QRect full = visible;
        bool inScroller = false;
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
            // What a scroll area holds is meant to be scrolled into view.
            if (qobject_cast<QAbstractScrollArea*>(p)) { inScroller = true; break; }
            visible &= QRect(p == window ? QPoint(0, 0) : p->mapTo(window, QPoint(0, 0)), p->size());
            if (p == window) break;
        }
        if (inScroller || visible == full) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text = b->text().isEmpty() ? b->toolTip() : b->text();
        else if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
        else text = w->toolTip().isEmpty() ? w->objectName() : w->toolTip();
        out << QStringLiteral("%1 '%2' (shown %3 x %4 of %5 x %6)")
                   .arg(QLatin1String(w->metaObject()->className()), text)
                   .arg(visible.width()).arg(visible.height()).arg(full.width()).arg(full.height());
    }
    return out;
}

// The screen in logical pixels at the run's scale.
QSize logicalScreen(QSize physical = QSize(1600, 1000)) {
    const qreal dpr = QGuiApplication::primaryScreen()->devicePixelRatio();
    return QSize(int(physical.width() / dpr), int(physical.height() / dpr));
}

// The screens a window must fit: 1600 x 1000 at every scale of the run, 1366 x 768 at 100 %.
QList<QSize> screensOfThisRun() {
    QList<QSize> out{QSize(1600, 1000)};
    if (QGuiApplication::primaryScreen()->devicePixelRatio() == 1.0) out << QSize(1366, 768);
    return out;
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

    void mainWindowFits_data() {
        QTest::addColumn<QSize>("screen");
        for (const QSize& screen : screensOfThisRun())
            QTest::addRow("%dx%d", screen.width(), screen.height()) << screen;
    }
    void mainWindowFits() {
        QFETCH(QSize, screen);
        Tmain m;
        const QSize area = logicalScreen(screen);
        m.resize(area);
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QStringList cut;
        if (m.width() > area.width() || m.height() > area.height())
            cut << QStringLiteral("window %1 x %2 on a screen of %3 x %4").arg(m.width()).arg(m.height())
                       .arg(area.width()).arg(area.height());
        cut += clippedControls(&m);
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
        QTest::addColumn<QSize>("screen");
        for (const QSize& screen : screensOfThisRun())
            for (const auto& e : WindowDispatch::entries())
                if (e.action == WindowDispatch::Action::OpenWindow && WindowDispatch::factory(e.key))
                    QTest::addRow("%s %dx%d", qPrintable(e.key), screen.width(), screen.height()) << e.key << screen;
    }
    void everyWindowFits() {
        QFETCH(QString, key);
        QFETCH(QSize, screen);
        MessageRecorder rec;
        QWidget* w = WindowDispatch::factory(key)(nullptr);
        QVERIFY(w);
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->setWindowState(Qt::WindowNoState);
        const QSize area = logicalScreen(screen);
        w->resize(area);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // As the desktop does with a maximized window: the work area's size once it is shown.
        w->resize(area);
        QCoreApplication::processEvents();
        QStringList cut;
        // A window larger than the screen loses its right or bottom part to the screen's edge.
        if (w->width() > area.width() || w->height() > area.height())
            cut << QStringLiteral("window %1 x %2 on a screen of %3 x %4").arg(w->width()).arg(w->height())
                       .arg(area.width()).arg(area.height());
        // Each page of each tab control, as the clerk would turn them.
        cut += cutTexts(w);
        cut += clippedControls(w);
        for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count(); ++i) {
                if (!tabs->isTabVisible(i)) continue;
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                cut += cutTexts(w);
                cut += clippedControls(w);
            }
            tabs->setCurrentIndex(was);
        }
        cut.removeDuplicates();
        vztest::saveShot(w, QStringLiteral("%1_%2x%3_%4").arg(key).arg(screen.width()).arg(screen.height())
                                .arg(int(QGuiApplication::primaryScreen()->devicePixelRatio() * 100)));
        w->close();
        delete w;
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
    }
};

QTEST_MAIN(TestWindowLayout)
#include "tst_window_layout.moc"
