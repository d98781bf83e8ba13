/*
 * Puts the Measure arithmetic on screen for an ImagePanel. MeasureTool is a frame with a vertex
 * grid and an area field that stays hidden until start succeeds. It turns left presses in pan mode
 * 1 into vertices, draws each segment as a layer flattened into the picture, and finishes on a
 * double click caught by an event filter on the panel's viewport. The window supplies the scale
 * text, scale-change and remark callbacks, and calls documentShown with a resolution such as
 * ReadExifDpi gives. ScalePanel lets the user pick a scale code and writes it through StoredScale
 * for the key the window provides.
 */
#include "viewer/measure_tool.h"

#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/c8_lib.h"
#include "shell/exif.h"
#include "viewer/image_panel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The segment column shows its length rounded to three decimals, as the labels in the picture do;
// the cell keeps the whole figure the area and the labels are computed from.
class SegmentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        bool ok = false;
        // The value is the cell's text; the empty last row does not parse and falls back to the
        // plain display.
        const double v = value.toString().toDouble(&ok);
        if (!ok)
            return QStyledItemDelegate::displayText(value, locale);
        // The stored text stays unrounded: "63.4999" shows as "63.5".
        return Measure::floatText(Measure::RoundToDecimals(v, 3));
    }
};
} // namespace

int ReadExifDpi(const QString& file, QPlainTextEdit* memo)
{
    // Cleared first, so the memo never keeps the tags of a previous file.
    if (memo)
        memo->clear();
    QStringList lines;
    try {
        lines = TExif(file).Tags();
    } catch (const VzError&) {
        return 0;   // a broken EXIF block: the memo stays empty
    }
    if (memo)
        memo->setPlainText(lines.join(QLatin1Char('\n')));
    bool ok = true;
    const int dpi = TExif::xResolution(lines, &ok);
    // A value the reader rejects, or a negative one, becomes 0, which makes checkStart report no
    // resolution.
    return ok ? std::max(0, dpi) : 0;
}

MeasureTool::MeasureTool(ImagePanel* panel, QWidget* window, QWidget* parent)
    : QFrame(parent), panel_(panel), window_(window)
{
    setFrameShape(QFrame::StyledPanel);
    auto* title = new QLabel(QStringLiteral("거리, 면적 계산"), this);
    // Six columns: number, x, y and segment, then the two unlabelled whole-mm columns.
    grid_ = new QTableWidget(0, 6, this);
    grid_->setHorizontalHeaderLabels({QStringLiteral("순번"), QStringLiteral("X좌표"), QStringLiteral("Y좌표"),
                                      QStringLiteral("구간거리(mm)"), QString(), QString()});
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setColumnWidth(0, 36);
    grid_->setColumnWidth(1, 56);
    grid_->setColumnWidth(2, 56);
    grid_->setColumnWidth(3, 96);
    grid_->setColumnWidth(4, 20);
    grid_->setColumnWidth(5, 23);
    grid_->setItemDelegateForColumn(3, new SegmentDelegate(grid_));
    aval_ = new QLineEdit(this);
    aval_->setReadOnly(true);
    restart_ = new QPushButton(QStringLiteral("새로 시작"), this);
    restart_->setToolTip(QStringLiteral("새로 시작"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("면적(㎡)"), this));
    row->addWidget(aval_, 1);
    row->addWidget(restart_);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(title);
    lay->addWidget(grid_, 1);
    lay->addLayout(row);
    // Builds the single empty row before the frame is hidden.
    refreshGrid();
    hide();   // collapsed until measuring starts

    connect(restart_, &QPushButton::clicked, this, [this] { guardedCommand(window_, [this] { reset(); }); });
    if (panel_) {
        connect(panel_, &ImagePanel::viewPressed, this,
                [this](const QPoint& px, const QPointF& pos, Qt::MouseButton b, Qt::KeyboardModifiers) {
                    // Exceptions from pressed, such as addVertex's missing resolution, go through
                    // guardedCommand with the window.
                    guardedCommand(window_, [&] { pressed(px, pos, b); });
                });
        connect(panel_, &ImagePanel::imageChanged, this, &MeasureTool::imageMaybeChanged);
        connect(panel_, &ImagePanel::previewShown, this, [this] {
            // A preview empties the vertices and ends measuring but leaves ScanDpi as it was.
            m_.documentChanged();
            refreshGrid();
        });
        viewport_ = panel_->viewport();
        // The viewport is watched only for the double click that finishes.
        viewport_->installEventFilter(this);
        // The panel goes first when its window closes: the tool lets go of it before any of the
        // panel's own destruction reaches the filter.
        connect(panel_, &ImagePanel::aboutToBeDestroyed, this, &MeasureTool::detachFromPanel);
        // Both signals lead to detachFromPanel; the second call finds the pointers already
        // cleared.
        connect(panel_, &QObject::destroyed, this, &MeasureTool::detachFromPanel);
        // Remembered so imageMaybeChanged can tell a new file from a change to the same one.
        shownPath_ = panel_->filePath();
    }
}

MeasureTool::~MeasureTool() { detachFromPanel(); }

void MeasureTool::detachFromPanel()
{
    if (viewport_)
        viewport_->removeEventFilter(this);
    viewport_.clear();
    if (panel_)
        disconnect(panel_, nullptr, this, nullptr);
    panel_.clear();
    // Without a panel no press can add vertices, so measuring ends.
    m_.Measuring = false;
}

void MeasureTool::documentShown(int scanDpi)
{
    // The old vertices go before the new resolution is set; documentChanged itself leaves ScanDpi
    // alone.
    m_.documentChanged();
    m_.ScanDpi = scanDpi;
    if (panel_) {
        shownPath_ = panel_->filePath();
        panel_->viewport()->setCursor(Qt::OpenHandCursor);
    }
    refreshGrid();
}

void MeasureTool::imageMaybeChanged()
{
    // Another file in the panel is another document: the measuring of the old one ends.
    if (panel_ && panel_->filePath() != shownPath_) {
        shownPath_ = panel_->filePath();
        m_.documentChanged();
        // The new file's resolution is unknown until documentShown, so start reports no resolution
        // meanwhile.
        m_.ScanDpi = 0;
        refreshGrid();
    }
}

void MeasureTool::start()
{
    // The scale is read afresh at each start, press and finish, since the window's shown document
    // may change.
    if (scaleText)
        m_.scaleText = scaleText();
    switch (m_.checkStart()) {
    case Measure::StartCheck::NoResolution:
        Msg::info(window_, Measure::noResolutionMessage());
        return;
    case Measure::StartCheck::NoScale:
        // Without askForScale only the message shows; with it, a Yes runs onChangeScale. Either
        // way measuring does not start, and start must be called again.
        if (!askForScale) {
            Msg::info(window_, Measure::noScaleMessage());
        } else if (Msg::ask(window_, Measure::noScaleQuestion()) && onChangeScale) {
            onChangeScale();
        }
        return;
    case Measure::StartCheck::Ok:
        break;
    }
    m_.start();
    refreshGrid();
    show();
    if (panel_)
        panel_->viewport()->setCursor(Qt::CrossCursor);
}

void MeasureTool::pressed(const QPoint& imagePixel, const QPointF& viewPos, Qt::MouseButton button)
{
    if (!panel_ || panel_->isEmpty())
        return;
    // A press outside pan mode 1, or not with the left button, is recorded even when not
    // measuring, and it adds no vertex.
    if (panel_->PanMode() != 1 || button != Qt::LeftButton) {
        m_.LastPressPoint = imagePixel;
        return;
    }
    if (!m_.Measuring)
        return;
    if (scaleText)
        m_.scaleText = scaleText();
    // The vertex comes from the unrounded view position, not from the whole pixel px.
    const int n = m_.addVertex(panel_->viewToImageF(viewPos));
    refreshGrid();
    if (n >= 2)
        drawSegment(m_.lastSegment());
    // Row n - 1 holds the new vertex, because rows start at 0 and vertex numbers at 1.
    grid_->selectRow(n - 1);
}

void MeasureTool::finish()
{
    // The cursor and scale change before m_.finish, so they stay changed when it throws and the
    // drawing is skipped.
    if (panel_)
        panel_->viewport()->setCursor(Qt::OpenHandCursor);
    if (scaleText)
        m_.scaleText = scaleText();
    const Measure::Segment closing = m_.finish();   // throws with no vertex, after Measuring ends
    drawSegment(closing);
    refreshGrid();
    // The remark gets the area just computed, and only after a successful finish.
    if (appendRemark)
        appendRemark(m_.remarkLine());
}

void MeasureTool::reset()
{
    m_.reset();
    refreshGrid();
}

void MeasureTool::drawSegment(const Measure::Segment& s)
{
    if (!panel_ || panel_->isEmpty())
        return;
    // Each segment is its own layer, and flattening below merges it into the picture.
    auto layer = std::make_unique<PositionedLayer>();
    layer->setTakesMouse(false);
    layer->setTag(1);
    // This is the normalized box of the two end pixels, widened by one so the far pixels lie
    // inside: (10,5) to (3,8) covers x 3..11 and y 5..9.
    layer->setLocation(QRectF(QPointF(s.a), QPointF(s.b)).normalized().adjusted(0, 0, 1, 1));
    layer->setPaintHandler([s](PositionedLayer&, LayerPaintContext& ctx) {
        QPainter& p = ctx.painter;
        p.save();
        const double px = ctx.scale;
        QPen pen(QColor(0, 0, 255));
        // Pen and font follow ctx.scale, so at scale 2 the line is 2 wide and the font is 22
        // pixels; neither drops below 1.
        pen.setWidthF(std::max(1.0, px));
        pen.setCapStyle(Qt::SquareCap);
        p.setPen(pen);
        // Pixel centres, both end pixels included.
        const QPointF half(0.5, 0.5);
        p.drawLine(ctx.toBuffer(QPointF(s.a) + half), ctx.toBuffer(QPointF(s.b) + half));
        QFont f(QStringLiteral("Noto Sans CJK KR"));
        f.setPixelSize(std::max(1, int(std::lround(11 * px))));   // 8 points at 96 per inch
        p.setFont(f);
        p.setPen(Qt::red);
        const QPointF at = ctx.toBuffer(QPointF(s.labelAt));
        // The 4000 x 200 box with TextDontClip anchors the label's top-left at labelAt without
        // cutting it off.
        p.drawText(QRectF(at, QSizeF(4000, 200)), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s.label);
        p.restore();
    });
    panel_->addLayer(std::move(layer));
    panel_->FlattenLayers();
    // Pan mode 1 is the mode in which pressed adds vertices, so measuring can go on after the
    // drawing.
    panel_->setPanMode(1);
    Q_EMIT pictureEdited();
}

void MeasureTool::refreshGrid()
{
    const auto& v = m_.vertices();
    // There is one row more than there are vertices; setRowCount drops any rows beyond that.
    grid_->setRowCount(int(v.size()) + 1);   // the empty last row
    for (int i = 0; i <= v.size(); ++i) {
        // Six empty strings, which the last row keeps.
        QStringList cells(6);
        if (i < v.size()) {
            cells = {QString::number(i + 1), QString::number(v[i].x), QString::number(v[i].y), v[i].segment,
                     QString::number(v[i].xmm), QString::number(v[i].ymm)};
        }
        for (int c = 0; c < 6; ++c) {
            auto* item = grid_->item(i, c);
            // Items are made once per cell and reused on later refreshes.
            if (!item) {
                item = new QTableWidgetItem;
                grid_->setItem(i, c, item);
            }
            item->setText(cells[c]);
        }
    }
    aval_->setText(m_.aval());
}

bool MeasureTool::eventFilter(QObject* watched, QEvent* event)
{
    // Acts only while measuring and only on the watched viewport; any other event passes on to
    // QFrame.
    if (event->type() == QEvent::MouseButtonDblClick && m_.Measuring && viewport_ && watched == viewport_.data() &&
        panel_) {
        // The double click finishes; its second press adds no vertex.
        guardedCommand(window_, [this] { finish(); });
        // Returning true consumes the double click before the viewport gets it.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// ---- scale panel -----------------------------------------------------------------------------

ScalePanel::ScalePanel(ScaleTable table, QWidget* parent) : QFrame(parent), table_(table)
{
    setFrameShape(QFrame::StyledPanel);
    list_ = new QComboBox(this);
    // The combo index is passed to StoredScale as the code, so the list's order must match codes
    // 0..maxCode.
    list_->addItems(C8_Lib::ScaleTexts(StoredScale::maxCode(table)));
    list_->setCurrentIndex(4);   // "1/1200"
    auto* change = new QPushButton(QStringLiteral("변경"), this);
    auto* cancel = new QPushButton(QStringLiteral("취소"), this);
    auto* lay = new QHBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("축척 변경"), this));
    lay->addWidget(list_, 1);
    lay->addWidget(change);
    lay->addWidget(cancel);
    connect(change, &QPushButton::clicked, this, [this] { guardedCommand(window(), [this] { store(); }); });
    // Cancel only hides the panel; nothing is written.
    connect(cancel, &QPushButton::clicked, this, &QWidget::hide);
    hide();
}

void ScalePanel::store()
{
    // Without a key source nothing is stored, and the panel stays open.
    if (!currentKey)
        return;
    // A false result throws, which leaves the panel shown and does not call stored.
    if (!StoredScale::store(table_, list_->currentIndex(), currentKey()))
        throw VzError(QStringLiteral("축척을 저장할 자료가 없습니다! 다시 검색하십시오."));
    hide();
    // Runs only after a row was updated and the panel is hidden.
    if (stored)
        stored();
}
