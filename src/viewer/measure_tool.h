#pragma once
// The measuring tool of a map viewer's image panel: the panel "거리, 면적 계산" with its vertex list
// (arrgrid), the area field (aval) and "새로 시작", and the commands start, press, finish and
// double click working on the panel's picture. The numbers come from Measure (measure.h).
//
// The window supplies what is its own: the scale text of the shown document, the remark the area
// line goes to, and what "change the scale" means. It calls documentShown() when it shows a
// document; a new file in the panel also ends measuring by itself.
#include "viewer/measure.h"

#include <QFrame>
#include <QPointer>
#include <functional>

class ImagePanel;
class QComboBox;
class QPlainTextEdit;
class QLineEdit;
class QPushButton;
class QTableWidget;

class MeasureTool : public QFrame {
    Q_OBJECT
public:
    MeasureTool(ImagePanel* panel, QWidget* window, QWidget* parent = nullptr);
    ~MeasureTool() override;

    Measure& model() { return m_; }
    const Measure& model() const { return m_; }
    QTableWidget* arrgrid() const { return grid_; }
    QLineEdit* aval() const { return aval_; }

    // ---- what the window supplies -------------------------------------------------------------
    std::function<QString()> scaleText;            // the scale text of the shown document
    std::function<void(const QString&)> appendRemark;  // adds a line to the window's remark
    // Without a scale: true asks "축척이 설정되지 않았습니다. 변경하겠습니까?" and calls
    // onChangeScale on Yes (the map viewers); false shows "축척이 설정되지 않았습니다!." (the
    // integrated search).
    bool askForScale = true;
    std::function<void()> onChangeScale;

    // The window shows a document: measuring ends, the list empties, the resolution is set.
    void documentShown(int scanDpi);

    // ---- commands --------------------------------------------------------------------------------
    void start();          // "거리, 면적 측정"
    void finish();         // "종료 (계산)"; throws VzError with no vertex (run in guardedCommand)
    void reset();          // "새로 시작"

Q_SIGNALS:
    void pictureEdited();  // a segment went into the picture (the window ticks "수정출력")

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pressed(const QPoint& imagePixel, const QPointF& viewPos, Qt::MouseButton button);
    void drawSegment(const Measure::Segment& s);
    void refreshGrid();
    void imageMaybeChanged();

    void detachFromPanel();

    QPointer<ImagePanel> panel_;
    QPointer<QWidget> viewport_;
    QPointer<QWidget> window_;
    Measure m_;
    QTableWidget* grid_ = nullptr;
    QLineEdit* aval_ = nullptr;
    QPushButton* restart_ = nullptr;
    QString shownPath_;
};

// The scan resolution of a file: empties the window's EXIF memo, puts the file's tag lines
// ("name=value") into it and returns the whole number of its first "XResolution=" line (0 without
// one). An unreadable EXIF block leaves the memo empty and counts as no resolution.
int ReadExifDpi(const QString& file, QPlainTextEdit* memo);

// The panel "축척 변경": the scale list and "변경" / "취소". "변경" checks the right and writes the
// chosen code through StoredScale::store, then calls `stored` (the window searches and reopens).
class ScalePanel : public QFrame {
    Q_OBJECT
public:
    ScalePanel(ScaleTable table, QWidget* parent = nullptr);
    QComboBox* mscale() const { return list_; }
    std::function<qint64()> currentKey;     // the key of the current row (xbun)
    std::function<void()> stored;
    void store();                           // "변경" (throws VzError; run in guardedCommand)

private:
    ScaleTable table_;
    QComboBox* list_ = nullptr;
};
