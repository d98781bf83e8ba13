#pragma once
// The text of the viewer's attribute box: one row a field, each wrapped within the box's width
// (a run of characters too long for a line breaks anywhere), left to right, selectable with the
// mouse and copied with Ctrl+C or the context menu. Up to 60 values of 300 characters, each of up
// to 8 UTF-16 units (a base under seven marks shapes and draws slowly): the layout is bounded by
// what is shown. Placed in a box (fit) the rows are laid out for its width as far as the room it
// may take, those below at a height their characters make likely, then laid out a row at a time
// whenever the window thread is free (or at once where a paint or the mouse reaches one first), so
// that the box's height comes right within moments and nothing holds the window thread long. A
// row laid out is kept while it is the same at the width asked for (laid out for it, or one line
// narrower than it); a height asked for at another width is estimated, never laid out, and a paint
// draws only the lines it shows.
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
    // The size the text takes in a box at most `most` wide that shows `room` of its height: as wide
    // as the widest line of the rows in that room (`most` when one of them wraps), as tall as its
    // rows at that width (those past the room as far as laid out). Lays out only the rows within
    // the room; the others follow while the window thread is free.
    QSize fit(int most, int room);
    // Whether rows are still to be laid out for the box's width.
    bool layingOut() const;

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
    void resizeEvent(QResizeEvent* e) override;

private:
    static constexpr int kMargin = 4;
    static constexpr int kSliceMs = 4;   // rows laid out at a time while the window thread is free, at most for about this long
    struct Row {
        std::unique_ptr<QTextLayout> layout;   // null: not laid out (its height estimated)
        int width = -1;         // the line width it was laid out for
        int lines = 0;
        double natural = 0;     // its widest line
        double height = 0;      // of its lines, or as estimated
        bool fits(int w) const { return layout && (w == width || (lines == 1 && natural <= w)); }
    };
    // The rows for the line width `width`: those laid out for another width that differ at this one
    // let go of, their heights estimated (the rest laid out while the window thread is free).
    void layFor(int width);
    // Row `r` laid out for the present line width (the tops below it moved).
    void lay(std::size_t r);
    double estimate(const QString& row, int width) const;
    void retop(std::size_t from);
    bool unlaid() const;   // rows are still to be laid out for the present width
    void layOutMoreLater();
    // Lays out rows not yet laid out for a few milliseconds, then again later until none are left.
    void layOutMore();
    // Heights laid out: the scroll area sizes the text again, and what moved is painted again
    // (but for `painted`).
    void sizeAgain(const QRect& painted = QRect());
    int lineWidth() const { return std::max(1, width() - 2 * kMargin); }
    struct Place {
        int row = 0;
        int at = 0;   // the character in the row
        bool operator<(const Place& o) const { return row < o.row || (row == o.row && at < o.at); }
        bool operator==(const Place& o) const { return row == o.row && at == o.at; }
    };
    Place placeAt(const QPoint& p);
    void copy() const;
    void selectAll();
    void forgetLayout();

    QString text_;
    QStringList rows_;
    std::vector<Row> laid_;      // one a row of rows_
    std::vector<double> tops_;   // each row's top, and the end of the last
    int laidWidth_ = -1;         // the line width the rows are for (-1: none yet)
    static constexpr double kNothingMoved = 1e300;
    double movedFrom_ = kNothingMoved;   // the top of the first row whose height changed since the text was last sized
    QSize fitFor_ = QSize(-1, -1), fitted_;   // the last fit's box and its answer
    bool moreQueued_ = false;
    Place anchor_, cursor_;   // the selection, from anchor_ to cursor_
    bool selecting_ = false;  // the left button held since a press in the text
};
