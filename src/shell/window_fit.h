#pragma once
// Windows fill the desktop's work area, which may be as small as 1366 x 768 (or 1280 x 800 at a
// scale of 125 %). Two things make a row of commands wider than such a screen: the style gives
// every push button at least 80 pixels, and a row of many commands cannot break. Rows of commands
// therefore let their buttons shrink to their captions, and a tool row wraps onto a second line
// when the window is narrow; with room to spare both look as before.
#include <QLayout>
#include <QList>

class QWidget;

namespace WindowFit {

// Every push button with a caption below `container` may shrink to what its caption (and icon)
// needs. Buttons with a minimum width of their own keep it.
void letButtonsShrink(QWidget* container);

// A row of widgets that goes on in a new line where the width ends (height for width): every
// item at its size hint, in order, left to right.
class WrappingRow : public QLayout {
public:
    explicit WrappingRow(QWidget* parent = nullptr, int spacing = 4);
    ~WrappingRow() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    int arrange(const QRect& rect, bool place) const;
    QList<QLayoutItem*> items_;
    int gap_;
};

} // namespace WindowFit
