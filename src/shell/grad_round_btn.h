#pragma once
// A button with cut corners, filled with a top-to-bottom colour gradient, a light line on its
// upper and left edges and a dark one on its lower and right edges, a picture on its left and a
// centred caption. The gradient changes while the mouse is over it and becomes flat while it is
// pressed. The main window's rights button is one.
#include "shell/image_list.h"

#include <QAbstractButton>
#include <QColor>
#include <QPixmap>
#include <utility>

class TGradRoundBtn : public QAbstractButton {
    Q_OBJECT
public:
    // Every type paints top to bottom; the others are kept so designs that name them still work.
    enum GradType { gtVert, gtHorz, gtVertCenter, gtHorzCenter };

    explicit TGradRoundBtn(QWidget* parent = nullptr);

    QColor beginColor() const { return begin_; }
    QColor endColor() const { return end_; }
    QColor mouseInBeginColor() const { return inBegin_; }
    QColor mouseInEndColor() const { return inEnd_; }
    QColor highLightLineColor() const { return highlight_; }
    QColor shadowLineColor() const { return shadow_; }
    GradType gradType() const { return gtVert; }
    int roundDegree() const { return round_; }
    int textOffSetX() const { return textOffsetX_; }
    int imageIndex() const { return imageIndex_; }
    const QPixmap& bitmap() const { return bitmap_; }
    bool mouseIn() const { return mouseIn_; }

    void setBeginColor(const QColor& c);
    void setEndColor(const QColor& c);
    void setMouseInBeginColor(const QColor& c);
    void setMouseInEndColor(const QColor& c);
    void setHighLightLineColor(const QColor& c);
    void setShadowLineColor(const QColor& c);
    void setGradType(GradType);          // stored as gtVert whatever is given
    void setRoundDegree(int r);          // 0 to 10; other values are ignored
    void setTextOffSetX(int x);
    void setBitmap(const QPixmap& pm);   // a copy of its own; a null picture drops it
    void setImageList(ImageListPtr list);
    void setImageIndex(int index);

    QSize sizeHint() const override { return {50, 25}; }

    // The painting rules, for the window and the tests.
    // Row i of a button W x H with round degree r spans [first, second) in x.
    static std::pair<int, int> rowSpan(int i, int w, int h, int r);
    // The colour of row i of H between begin and end.
    static QColor rowColor(const QColor& begin, const QColor& end, int i, int h);
    // Windows' MulDiv: a * b / c rounded half away from zero.
    static int mulDiv(int a, int b, int c);

Q_SIGNALS:
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void paintGradient(QPainter& p, const QColor& b, const QColor& e);

    QColor begin_{255, 255, 255};
    QColor end_ = colorFromBgr(12961221);
    QColor inBegin_{255, 255, 255};
    QColor inEnd_ = colorFromBgr(9803157);
    QColor highlight_{255, 255, 255};
    QColor shadow_{0x80, 0x80, 0x80};
    int round_ = 3;
    int textOffsetX_ = 0;
    QPixmap bitmap_;
    ImageListPtr images_;
    int imageIndex_ = 0;
    bool mouseIn_ = false;
};
