#pragma once
// The text of the viewer's attribute box: one row a field, each wrapped within the box's width
// (a run of characters too long for a line breaks anywhere), selectable with the mouse and copied
// with Ctrl+C or the context menu. Up to 60 values of hundreds of characters: the rows are laid
// out once for a width and kept (the box and its scroll area ask for the height at two widths at
// most, with and without the scroll bar), and a paint draws only the rows it shows. A label laid
// such a text out again at each width asked for, held the window thread for a tenth of a second
// at a click.
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QTextLayout;

class GisAttributeText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    explicit GisAttributeText(QWidget* parent = nullptr);
    ~GisAttributeText() override;

    // Rows are separated by '\n'.
    void setText(const QString& text);
    QString text() const { return text_; }
    QString selectedText() const;
    int margin() const { return kMargin; }
    // The width its widest row takes, up to `most` (then rows wrap): what the box is made as wide as.
    int naturalWidth(int most);

    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    static constexpr int kMargin = 4;
    // The rows laid out for one width of their lines.
    struct Laid {
        int lineWidth = -1;
        std::vector<std::unique_ptr<QTextLayout>> rows;
        std::vector<double> tops;   // each row's top, and the end of the last
        double natural = 0;         // the widest line
        bool oneLineEach = true;    // no row wrapped: the same at any width from `natural` up
        bool serves(int width) const { return width == lineWidth || (oneLineEach && lineWidth >= 0 && width >= natural); }
    };
    // The rows for the line width `width`: of the two kept, or laid out now in place of the older.
    const Laid& laidFor(int width) const;
    const Laid& shown() const { return laidFor(std::max(1, width() - 2 * kMargin)); }
    struct Place {
        int row = 0;
        int at = 0;   // the character in the row
        bool operator<(const Place& o) const { return row < o.row || (row == o.row && at < o.at); }
        bool operator==(const Place& o) const { return row == o.row && at == o.at; }
    };
    Place placeAt(const QPoint& p) const;
    void copy() const;
    void selectAll();

    QString text_;
    QStringList rows_;
    mutable Laid laid_[2];
    mutable int older_ = 0;   // which of laid_ goes next
    Place anchor_, cursor_;   // the selection, from anchor_ to cursor_
    bool selecting_ = false;  // the left button held since a press in the text
};
