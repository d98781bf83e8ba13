#pragma once
// A text label with a small picture from an image list in front of its caption: alignment,
// vertical layout, word wrap, an accelerator character that focuses its focus control,
// transparency and auto size, as the field captions of the administration windows use it.
#include "shell/image_list.h"

#include <QPointer>
#include <QWidget>

class QShortcut;

class TImageLabel : public QWidget {
    Q_OBJECT
public:
    enum Layout { tlTop, tlCenter, tlBottom };

    explicit TImageLabel(QWidget* parent = nullptr);
    explicit TImageLabel(const QString& caption, QWidget* parent = nullptr);

    QString caption() const { return caption_; }
    void setCaption(const QString& text);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);          // Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter
    Layout textLayout() const { return layout_; }
    void setTextLayout(Layout l);   // top, centre or bottom
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    bool showAccelChar() const { return showAccel_; }
    void setShowAccelChar(bool on);
    bool transparent() const { return transparent_; }
    void setTransparent(bool on);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    QColor color() const { return color_; }
    void setColor(const QColor& c);
    QWidget* focusControl() const { return focus_; }
    void setFocusControl(QWidget* w);
    ImageListPtr imageList() const { return images_; }
    void setImageList(ImageListPtr list);
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int index);

    // The size auto size gives: picture space + text width, at least picture height + 2 high.
    QSize boundsFor(int width) const;
    // Where the caption is drawn (the text rectangle after the layout shift).
    QRect textRect() const;
    QSize sizeHint() const override;

Q_SIGNALS:
    void clicked();
    void doubleClicked();
    void mouseEntered();
    void mouseLeft();

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    int textFlags(bool forMeasure) const;
    QString drawnText(bool forMeasure) const;
    QRect measure(const QRect& r) const;
    void adjustBounds();
    void updateShortcut();

    QString caption_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    Layout layout_ = tlTop;
    bool wordWrap_ = false;
    bool showAccel_ = true;
    bool transparent_ = false;
    bool autoSize_ = true;
    QColor color_;
    QPointer<QWidget> focus_;
    ImageListPtr images_;
    int imageIndex_ = 0;
    QShortcut* shortcut_ = nullptr;
};

// The field captions of the administration windows: an image label with the small caption
// picture in front, laid out to the middle of its row, focusing `field` by its accelerator.
TImageLabel* newFieldCaption(const QString& caption, QWidget* field, QWidget* parent = nullptr);
// The list holding that small picture (16 x 16).
ImageListPtr fieldCaptionImages();
