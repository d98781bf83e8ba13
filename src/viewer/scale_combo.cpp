/*
 * Implements the editable zoom list of an image panel. ScaleComboChange turns the chosen or typed
 * text into the panel's scale through parseZoomText, then writes the normalised text back with
 * signals blocked. chooseItem changes the item without reaching the panel, and stepZoom combines
 * chooseItem with ScaleComboChange. The panel is held in a QPointer, so a deleted panel reads as
 * none and the scale defaults to 1.0.
 */
#include "viewer/scale_combo.h"

#include "platform/vz_error.h"
#include "viewer/image_panel.h"

#include <QLineEdit>
#include <QSignalBlocker>

#include <cmath>

namespace {
// Drops every '%' and whitespace character, so " 75 %" becomes "75".
QString stripped(const QString& text) {
    QString t;
    t.reserve(text.size());
    for (const QChar c : text)
        if (c != QLatin1Char('%') && !c.isSpace()) t += c;
    return t;
}
} // namespace

void ScaleCombo::setPanel(ImagePanel* panel) {
    // Only this list's handlers are disconnected from the old panel, so a replaced panel no longer
    // moves focus here.
    if (panel_) disconnect(panel_, &ImagePanel::viewClicked, this, nullptr);
    panel_ = panel;
    if (panel_) connect(panel_, &ImagePanel::viewClicked, this, [this] { setFocus(); });
}

ScaleCombo::ScaleCombo(List list, QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // NoInsert keeps typed values out of the item list, so the item indices that stepZoom and
    // chooseItem use stay fixed.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(16);
    addItems(items(list));
    {
        // The start text is set with signals blocked, so construction runs no handler.
        const QSignalBlocker block(this);
        setCurrentIndex(-1);
        setEditText(QStringLiteral("50%"));
    }
    connect(this, &QComboBox::activated, this, [this](int) { ScaleComboChange(); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString&) {
        // textEdited fires only for user edits; while typing is disabled they are ignored.
        if (typing_) ScaleComboChange();
    });
}

QStringList ScaleCombo::items(List list) {
    if (list == ListB)
        return {"20%", "25%", "40%", "45%", "50%", "60%", "75%", "80%", "100%", "200%", "300%", "400%",
                "800%", "1600%", "2000%"};
    return {"5%", "10%", "15%", "20%", "25%", "50%", "60%", "75%", "80%", "100%", "200%", "300%", "400%",
            "800%", "1600%", "2000%"};
}

void ScaleCombo::setTypingEnabled(bool on) {
    typing_ = on;
    lineEdit()->setReadOnly(!on);
}

void ScaleCombo::chooseItem(int index) {
    const QSignalBlocker block(this);
    setCurrentIndex(index);
}

bool ScaleCombo::parseZoomText(const QString& text, double scale, double* newScale, QString* newText) {
    const QString t = stripped(text);
    if (t.isEmpty()) return false;
    bool ok = false;
    int n = t.toInt(&ok, 10);
    if (!ok) n = -1;
    // Values 1 to 2000 are read as percent; 0, negatives, larger values and non-numbers (n = -1)
    // keep the current scale and rewrite it. For example "150" gives 1.5 and "150%", while "9999"
    // at scale 0.5 gives 0.5 and "50%".
    if (n >= 1 && n <= 2000) {
        *newScale = n / 100.0;
    } else {
        n = int(std::nearbyint(scale * 100.0));   // halves to even
        *newScale = scale;
    }
    *newText = QString::number(n) + QLatin1Char('%');
    return true;
}

void ScaleCombo::ScaleComboChange() {
    double s = 0;
    QString text;
    const double current = panel_ ? panel_->scale() : 1.0;
    if (!parseZoomText(currentText(), current, &s, &text)) return;
    // setScale is called only when the scale actually changes.
    if (panel_ && s != current) panel_->setScale(s);
    {
        const QSignalBlocker block(this);
        setEditText(text);
    }
    // The cursor is placed just before the trailing '%', so further digits land in the number.
    lineEdit()->setCursorPosition(int(text.size()) - 1);
}

void ScaleCombo::stepZoom(int delta) {
    // A typed value that matches no item, such as "33%", makes the step do nothing.
    const int i = findText(currentText(), Qt::MatchExactly);
    if (i < 0) return;
    const int n = i + delta;
    if (n < 0 || n >= count()) return;
    chooseItem(n);
    ScaleComboChange();
}

int ScaleCombo::zoomNumber() const {
    const QString t = stripped(currentText());
    bool ok = false;
    const int n = t.toInt(&ok, 10);
    // Unlike parseZoomText, this throws instead of falling back to the current scale.
    if (!ok) throw VzError(QStringLiteral("'%1' is not a valid integer value").arg(t));
    return n;
}
