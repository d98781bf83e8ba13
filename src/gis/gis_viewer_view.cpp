#include "gis/gis_viewer.h"
#include "gis/gis_viewer_internal.h"

#include "gis/gis_attribute_text.h"
#include "gis/gis_read_process.h"
#include "gis/gis_reader.h"
#include "gis/gis_render.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/vz_error.h"
#include "gis/work_copy.h"

#include <ogr_spatialref.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <utility>

namespace GisViewParts {

bool inDegrees(const Gis::Model& m) {
    return m.geographic && std::abs(m.extent.left()) <= 360 && std::abs(m.extent.right()) <= 360;
}

QRectF viewExtent(const QRectF& e, bool degrees) {
    const double magnitude = std::max({std::abs(e.left()), std::abs(e.right()), std::abs(e.top()), std::abs(e.bottom()), 1.0});
    const double floor = magnitude * 1e-11;
    if (e.width() >= floor && e.height() >= floor) return e;
    double w = std::max(e.width(), floor), h = std::max(e.height(), floor);
    if (e.width() < floor && e.height() < floor) w = h = degrees ? 0.001 : 100.0;
    return QRectF(e.center().x() - w / 2, e.center().y() - h / 2, w, h);
}

} // namespace GisViewParts

using GisViewParts::inDegrees;
using GisViewParts::viewExtent;

namespace {

constexpr double kWheelStep = 1.25;
constexpr int kClickSlop = 4;          // a press and release closer than this is a click
constexpr double kPickPixels = 5.0;    // how near a click must come to a point or line
constexpr std::int64_t kHitHereVertices = 500'000;   // a click looks through so many on the window thread

QString coordinate(double v, int decimals = 2) { return QLocale(QLocale::English).toString(v, 'f', decimals); }

int footHeight(const QFontMetrics& fm) { return fm.height() + 6; }

// A line or paragraph break (CR, LF, a vertical tab, a form feed, NEL, U+2028, U+2029, the
// separators U+001C-U+001E).
bool isBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || (c >= 0x1C && c <= 0x1E) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Whether `text` may turn the direction of the text beside it in its row: a letter or number of a
// right-to-left script, or a mark of direction (an embedding, an override, an isolate or the end of
// one).
bool turnsDirection(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR: case QChar::DirAL: case QChar::DirAN:
        case QChar::DirLRE: case QChar::DirLRO: case QChar::DirRLE: case QChar::DirRLO: case QChar::DirPDF:
        case QChar::DirLRI: case QChar::DirRLI: case QChar::DirFSI: case QChar::DirPDI: return true;
        default: break;
        }
    }
    return false;
}

// A name or value as one row of the attribute box and the layer list: a break in it shows as "↵"
// (CRLF as one) and a tab as "⇥", so that a row is one field; and where it may turn the direction
// of what is beside it, it is set apart in a direction of its own (U+2068 … U+2069, as its first
// letter says), so that an override in a value reverses no more than the value, a right-to-left
// name stays left of its value and the note of a cut text ("… (전체 N자)") reads as the row does.
// An isolate the text ends before it began is begun again before it, and one it leaves open is
// ended after it, so that the isolate ends where the text does.
QString oneRow(const QString& text) {
    const qsizetype note = Gis::cutNoteAt(text);
    const QStringView kept = note < 0 ? QStringView(text) : QStringView(text).first(note);
    const bool turns = turnsDirection(kept);
    if (!turns && std::none_of(kept.begin(), kept.end(), [](QChar c) { return isBreak(c.unicode()) || c == u'\t'; })) return text;
    QString out;
    out.reserve(text.size() + 2);
    int begunBefore = 0, open = 0;   // isolates of the text's own
    for (qsizetype i = 0; i < kept.size(); ++i) {
        const char16_t c = kept[i].unicode();
        if (c >= 0x2066 && c <= 0x2068) ++open;
        else if (c == 0x2069 && open > 0) --open;
        else if (c == 0x2069) ++begunBefore;
        if (c == u'\t') out += QChar(0x21E5);
        else if (!isBreak(c)) out += QChar(c);
        else {
            out += QChar(0x21B5);
            if (c == u'\r' && i + 1 < kept.size() && kept[i + 1] == u'\n') ++i;   // (one break)
        }
    }
    if (turns) out = QString(begunBefore + 1, QChar(0x2068)) + out + QString(open + 1, QChar(0x2069));
    if (note >= 0) out += QStringView(text).sliced(note);
    return out;
}

// The scale bar: 1, 2 or 5 times a power of ten world units, about 100 pixels long.
double scaleBarLength(double scale) {
    const double want = 100.0 / scale;
    const double p = std::pow(10.0, std::floor(std::log10(want)));
    double len = p;
    for (const double k : {1.0, 2.0, 5.0, 10.0})
        if (k * p <= want * 1.5) len = k * p;
    return len;
}
// Its length written out with the decimals it has: "0.0005", never "5e-04" or "0.00050000001".
QString barNumber(double len) {
    const int decimals = std::clamp(int(std::ceil(-std::log10(len) - 1e-9)), 0, 15);
    return QString::number(len, 'f', decimals);
}

} // namespace

// ---- the view -----------------------------------------------------------------------------------

QTransform GisViewer::imageToWorld() const {
    if (image_.isNull() && imageFullSize_.isEmpty()) return QTransform();
    const QSizeF full = imageFullSize_.isEmpty() ? QSizeF(image_.size()) : QSizeF(imageFullSize_);
    if (content_ != Content::Gdb || !model_ || model_->vertices == 0)
        return QTransform(1, 0, 0, -1, 0, 0);   // the picture alone: its pixels, north up
    if (placedCorners_) {
        const QPolygonF from({QPointF(0, 0), QPointF(full.width(), 0), QPointF(full.width(), full.height()), QPointF(0, full.height())});
        const Corners& c = *placedCorners_;
        const QPolygonF to({c[0], c[1], c[3], c[2]});
        QTransform t;
        if (QTransform::quadToQuad(from, to, t)) return t;
    }
    // Fitted into the drawing's extents, the aspect kept.
    const QRectF e = viewExtent(model_->extent, inDegrees(*model_));
    const double ew = e.width(), eh = e.height();
    const double k = std::min(ew / full.width(), eh / full.height());
    const double x0 = e.left() + (ew - full.width() * k) / 2, yTop = e.bottom() - (eh - full.height() * k) / 2;
    return QTransform(k, 0, 0, -k, x0, yTop);
}

QRectF GisViewer::worldExtent() const {
    QRectF r;
    bool any = false;
    if (model_ && model_->vertices > 0) {
        r = model_->extent;
        any = true;
    }
    if (!image_.isNull() || (!imageFullSize_.isEmpty() && content_ == Content::Image)) {
        const QSizeF full = imageFullSize_.isEmpty() ? QSizeF(image_.size()) : QSizeF(imageFullSize_);
        const QRectF pic = imageToWorld().map(QPolygonF(QRectF(QPointF(0, 0), full))).boundingRect();
        if (content_ == Content::Image || !any) {
            r = pic;
            any = true;
        }
    }
    return any ? viewExtent(r, content_ == Content::Gdb && model_ && model_->vertices > 0 && inDegrees(*model_)) : QRectF();
}

bool GisViewer::hasContent() const { return (model_ && model_->vertices > 0) || !image_.isNull(); }

void GisViewer::fit() {
    fitted_ = true;
    const QRectF e = worldExtent();   // never thinner than its floor when there is anything
    if (width() > 0 && height() > 0 && e.width() > 0 && e.height() > 0) {
        // A picture alone fills the panel; a drawing takes the largest view in the room the foot
        // and the corner controls leave, a little inside it.
        const bool picture = content_ == Content::Image;
        const std::vector<QRectF> areas = picture ? std::vector<QRectF>{QRectF(rect())} : fitAreas();
        QRectF area = rect();
        double best = 0;
        for (const QRectF& a : areas) {
            const double s = std::min(a.width() / e.width(), a.height() / e.height());
            if (s > best) {
                best = s;
                area = a;
            }
        }
        scale_ = best * (picture ? 1.0 : 0.94);
        if (!(scale_ > 0) || !std::isfinite(scale_)) {
            scale_ = 1.0;
            area = rect();
        }
        // The extent's middle at the middle of its area.
        center_ = QPointF(e.center().x() - (area.center().x() - width() / 2.0) / scale_,
                          e.center().y() + (area.center().y() - height() / 2.0) / scale_);
        if (!attributeBox_->isHidden()) placeAttributes();   // the clicked feature has moved
    }
    scheduleRender();
    update();
}

std::vector<QRectF> GisViewer::fitAreas() const {
    // Above the foot and the note, and clear of the layer list (top left) and the program's button
    // (top right), each with a gap: below both, between them, or beside the one and below the
    // other. With neither shown all four are the whole panel above the foot.
    constexpr double gap = 4;
    const double bottom = height() - bottomBand();
    const QRectF list = layers_->isHidden() ? QRectF() : QRectF(layers_->geometry()).adjusted(-gap, -gap, gap, gap);
    const QRectF button = open_->isHidden() ? QRectF() : QRectF(open_->geometry()).adjusted(-gap, -gap, gap, gap);
    const double listRight = list.isNull() ? 0 : list.right(), listBottom = list.isNull() ? 0 : list.bottom();
    const double buttonLeft = button.isNull() ? width() : button.left(), buttonBottom = button.isNull() ? 0 : button.bottom();
    std::vector<QRectF> areas;
    for (const QRectF& a : {QRectF(QPointF(0, std::max(listBottom, buttonBottom)), QPointF(width(), bottom)),
                            QRectF(QPointF(listRight, 0), QPointF(buttonLeft, bottom)),
                            QRectF(QPointF(listRight, buttonBottom), QPointF(width(), bottom)),
                            QRectF(QPointF(0, listBottom), QPointF(buttonLeft, bottom))})
        if (a.width() >= 1 && a.height() >= 1) areas.push_back(a);
    return areas;
}

QPointF GisViewer::worldAt(const QPointF& w) const {
    return QPointF(center_.x() + (w.x() - width() / 2.0) / scale_, center_.y() - (w.y() - height() / 2.0) / scale_);
}

QPointF GisViewer::widgetAt(const QPointF& world) const {
    return QPointF((world.x() - center_.x()) * scale_ + width() / 2.0, (center_.y() - world.y()) * scale_ + height() / 2.0);
}

void GisViewer::zoomBy(double factor, const QPointF& around) {
    if (!hasContent() || !(factor > 0)) return;
    const QPointF at = around.x() < 0 ? QPointF(width() / 2.0, height() / 2.0) : around;
    const QPointF world = worldAt(at);
    // From 64 times the extent's size across the panel down to a 100,000th of it (the extent is
    // the drawing's own, however small: a parcel in degrees is 0.001 across).
    const QRectF e = worldExtent();
    const double fitScale = std::max(width(), height()) / std::max(e.width(), e.height());
    if (!(fitScale > 0) || !std::isfinite(fitScale)) return;
    scale_ = std::clamp(scale_ * factor, fitScale / 64.0, fitScale * 100000.0);
    // The world point under `at` stays under it.
    center_ = QPointF(world.x() - (at.x() - width() / 2.0) / scale_, world.y() + (at.y() - height() / 2.0) / scale_);
    fitted_ = false;
    scheduleRender();
    update();
}

void GisViewer::panBy(const QPointF& delta) {
    if (!hasContent()) return;
    center_ -= QPointF(delta.x() / scale_, -delta.y() / scale_);
    fitted_ = false;
    update();
}

void GisViewer::setLayerVisible(int layer, bool on) {
    if (layer < 0 || layer >= layers_->count()) return;
    layers_->item(layer)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

bool GisViewer::layerVisible(int layer) const {
    return layer >= 0 && std::size_t(layer) < visible_.size() && visible_[layer];
}

void GisViewer::buildLayerList() {
    const QSignalBlocker block(layers_);
    layers_->clear();
    if (!model_) return;
    for (std::size_t i = 0; i < model_->layers.size(); ++i) {
        const Gis::Layer& l = model_->layers[i];
        QPixmap swatch(12, 12);
        swatch.fill(layerColor(int(i)));
        // the features drawn (rows without a shape are counted over the foot)
        auto* item = new QListWidgetItem(QIcon(swatch), QStringLiteral("%1 (%2)").arg(oneRow(layerName(int(i))), QString::number(l.features())), layers_);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(Qt::Checked);
        item->setToolTip(item->text() + QStringLiteral("\n") + l.geometryType + (l.srsName.isEmpty() ? QString() : QStringLiteral("\n") + l.srsName));
    }
    layers_->setVisible(!model_->layers.empty());
    placeChildren();
}

QString GisViewer::layerName(int layer) const {
    if (!model_ || layer < 0 || std::size_t(layer) >= model_->layers.size()) return QString();
    return shownName(model_->layers[std::size_t(layer)], fileLayerName());
}

QString GisViewer::fileLayerName() const { return Gis::cutText(QFileInfo(name_).completeBaseName(), Gis::kMaxNameChars); }

QString GisViewer::shownName(const Gis::Layer& l, const QString& fileLayerName) {
    // A layer that stands for the file (its reader named it after the work copy it read) is named
    // after the file the clerk chose.
    return l.namedAfterFile && !fileLayerName.isEmpty() ? fileLayerName : l.name;
}

void GisViewer::placeChildren() {
    const QSize b = open_->sizeHint();
    open_->setGeometry(width() - b.width() - 8, 8, b.width(), b.height());
    if (layers_->count() > 0) {
        int w = 120;
        for (int i = 0; i < layers_->count(); ++i)
            w = std::max(w, layers_->fontMetrics().horizontalAdvance(layers_->item(i)->text()) + 48);
        w = std::min(w, std::max(120, width() / 3));
        const int rowH = std::max(layers_->sizeHintForRow(0), layers_->fontMetrics().height() + 4);
        const int h = std::min(rowH * layers_->count() + 2 * layers_->frameWidth() + 2, std::max(40, height() / 2));
        layers_->setGeometry(8, 8, w, h);
    }
    if (!attributeBox_->isHidden()) placeAttributes();
}

void GisViewer::placeAttributes() {
    // In the corner where it hides least: of the four (top right below the button, top left below
    // the layer list, the bottom ones above the foot and the scale bar) those clear of the list and
    // the button, the one over the least of the clicked feature and its outline, then of the
    // drawing; the top right when they are alike.
    constexpr int gap = 8;
    const bool drawn = content_ == Content::Gdb && model_ && model_->vertices > 0;
    const int bottom = height() - (drawn ? bottomBand() : 0);
    // As wide as its widest line, up to half the panel (at least 200 pixels, at most 520); as
    // tall as its text at that width, up to the room there is (then it scrolls, the box as much
    // wider as its scroll bar takes). The text is as wide either way, so it is laid out once, as
    // far as the room shows it (GisAttributeText::fit); and the scroll bar is shown exactly when
    // it scrolls (the scroll area, asked to decide from the size the box had before, could keep
    // one that narrowed the text).
    const int frame = 2 * attributeBox_->frameWidth();
    const int bar = attributeBox_->verticalScrollBar()->sizeHint().width();
    const int most = std::max(1, std::min(width() - 2 * gap, std::clamp(width() / 2, 200, 520)));
    const int room = std::max(1, bottom - 2 * gap);
    const QSize text = attributes_->fit(std::max(1, most - frame - bar), std::max(1, room - frame));
    int w = text.width() + frame;
    int h = text.height() + frame;
    const bool scrolls = h > room;
    if (scrolls) {
        h = room;
        w += bar;
    }
    attributeBox_->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QRect list = layers_->isHidden() ? QRect() : layers_->geometry();
    const QRect button = open_->isHidden() ? QRect() : open_->geometry();
    const int barRoom = drawn ? fontMetrics().height() + 12 : 0;
    const int right = std::max(gap, width() - w - gap);
    const QPoint corners[] = {QPoint(right, button.isNull() ? gap : button.bottom() + 1 + gap),
                              QPoint(gap, list.isNull() ? gap : list.bottom() + 1 + gap),
                              QPoint(right, std::max(gap, bottom - h - gap)),
                              QPoint(gap, std::max(gap, bottom - h - gap - barRoom))};

    auto worldBox = [this](const QRectF& b) {   // x east, y north -> widget
        return QRectF(widgetAt(QPointF(b.left(), b.bottom())), widgetAt(QPointF(b.right(), b.top()))).normalized();
    };
    QRectF feature, drawing;
    if (drawn) {
        drawing = worldBox(model_->extent).intersected(rect());
        if (selected_.layer >= 0 && std::size_t(selected_.layer) < model_->layers.size()) {
            const Gis::Layer& l = model_->layers[std::size_t(selected_.layer)];
            if (selected_.feature >= 0 && selected_.feature < l.features())
                feature = worldBox(l.featureBox(selected_.feature)).adjusted(-gap, -gap, gap, gap).intersected(rect());
        }
    }
    auto hidden = [](const QRectF& box, const QRectF& what) {
        const QRectF i = box.intersected(what);
        return i.isEmpty() ? 0LL : std::llround(i.width() * i.height());
    };
    QRect place(corners[2], QSize(w, h));   // (the bottom right has the room: h is at most that)
    std::pair<long long, long long> least(-1, -1);
    for (const QPoint& c : corners) {
        const QRect box(c, QSize(w, h));
        if (box.intersects(list) || box.intersects(button) || box.bottom() >= bottom - gap + 1) continue;
        const std::pair<long long, long long> hides(hidden(box, feature), hidden(box, drawing));
        if (least.first < 0 || hides < least) {
            least = hides;
            place = box;
        }
    }
    attributeBox_->setGeometry(place);
}

void GisViewer::selectAt(const QPointF& widgetPoint) {
    selected_ = Gis::Hit{};
    attributeText_.clear();
    attributeRequest_ = -1;
    // (the outline of the feature clicked before goes at once; the new one's comes from a worker)
    outlineFrame_ = Frame();
    outline_.forget();
    const int serial = ++hitSerial_;
    hitPending_ = false;
    if (model_ && rect().contains(widgetPoint.toPoint())) {
        // The feature under the click: found here when the features there hold few vertices (a
        // few milliseconds), else on a worker, from the drawing as it is now: the box shows it when
        // it is found.
        const QPointF at = worldAt(widgetPoint);
        const double reach = kPickPixels / scale_;
        if (Gis::hitWork(*model_, visible_, at, reach) <= kHitHereVertices) return hitFound(Gis::hitTest(*model_, visible_, at, reach));
        hitPending_ = true;
        auto* watch = new QFutureWatcher<Gis::Hit>(this);
        watch->setObjectName(QStringLiteral("gisHit"));
        connect(watch, &QFutureWatcher<Gis::Hit>::finished, this, [this, watch, serial] {
            watch->deleteLater();
            if (serial == hitSerial_) hitFound(watch->result());
        });
        watch->setFuture(QtConcurrent::run([model = model_, visible = visible_, at, reach] { return Gis::hitTest(*model, visible, at, reach); }));
    }
    showAttributeText();
}

void GisViewer::hitFound(const Gis::Hit& hit) {
    hitPending_ = false;
    if (!model_ || (hit.layer >= 0 && !layerVisible(hit.layer))) return;   // (its layer switched off meanwhile)
    selected_ = hit;
    scheduleOutline();
    if (selected_.layer >= 0) {
        attributeText_ = featureTitle(selected_);
        // The fields come a moment later: from what the read kept of the feature, else from the
        // reader process when it answers (the reader that read the file, or a new one that opens
        // it again for them).
        attributeRequest_ = reader_->requestAttributes(selected_.layer, selected_.feature);
        attributeText_ += QStringLiteral("\n") + (attributeRequest_ >= 0 ? attributesLoadingText() : attributesMissingText());
    }
    showAttributeText();
}

void GisViewer::attributesReady(int serial, const QList<QPair<QString, QString>>& attributes, int more, bool read, GisReadProcess::Missing why) {
    if (serial != attributeRequest_) return;   // a feature clicked before the last one
    // (the fields come later, as an answer to the same request)
    const bool later = why == GisReadProcess::Missing::StillReading;
    if (!later) attributeRequest_ = -1;
    if (selected_.layer < 0 || !model_) return;
    if (later) {
        attributeText_ = featureTitle(selected_) + QStringLiteral("\n") + attributesStillReadingText();
        return showAttributeText();
    }
    // (the reader has cut every name and value and sent a bounded number of fields: they are
    // shown as they came; only a text beyond what it can send would be cut here, so that nothing
    // laid out on the window thread grows with the file)
    QStringList lines{featureTitle(selected_)};
    // (a click the reader could not answer because another file took the drawn one's place says so)
    if (!read)
        lines << (reader_->fileReplaced()                      ? fileChangedText()
                  : why == GisReadProcess::Missing::TimedOut ? attributesTimedOutText()
                                                              : attributesMissingText());
    else if (attributes.isEmpty() && more <= 0) lines << attributesNoneText();
    for (qsizetype i = 0; i < attributes.size() && i < Gis::kMaxAttributeFields; ++i)
        lines << oneRow(Gis::boundText(attributes[i].first, Gis::kMaxNameChars)) + QStringLiteral(" : ")
                     + oneRow(Gis::boundText(attributes[i].second, Gis::kMaxValueChars));
    const qint64 rest = qint64(std::max(0, more)) + std::max<qsizetype>(0, attributes.size() - Gis::kMaxAttributeFields);
    if (rest > 0) lines << QStringLiteral("외 %1개 항목").arg(QLocale(QLocale::English).toString(rest));
    attributeText_ = lines.join(QLatin1Char('\n'));
    showAttributeText();
}

void GisViewer::showAttributeText() {
    // (laid out once for the box's width, and again only for a width it has not been: the box is
    // placed again at every fit)
    attributes_->setText(attributeText_);
    attributeBox_->setVisible(!attributeText_.isEmpty());
    attributeBox_->verticalScrollBar()->setValue(0);
    placeChildren();
    update();
}

QString GisViewer::featureTitle(const Gis::Hit& hit) const {
    if (!model_ || hit.layer < 0 || std::size_t(hit.layer) >= model_->layers.size()) return QString();
    const Gis::Layer& l = model_->layers[std::size_t(hit.layer)];
    return oneRow(layerName(hit.layer)) + QStringLiteral(" #") + QString::number(l.fid[std::size_t(hit.feature)]);
}

QString GisViewer::attributesLoadingText() { return QStringLiteral("속성을 읽는 중입니다..."); }
QString GisViewer::attributesMissingText() { return QStringLiteral("속성을 읽을 수 없습니다."); }
QString GisViewer::attributesStillReadingText() {
    return QStringLiteral("속성을 %1초 안에 읽지 못했습니다. 이 파일에서는 객체를 찾으려면 파일을 앞에서부터 읽어야 합니다. 다 읽으면 여기에 나옵니다.")
        .arg(GisReadProcess::kAttributeTimeLimitMs / 1000);
}
QString GisViewer::attributesTimedOutText() {
    return QStringLiteral("속성을 읽는 데 너무 오래 걸려 읽기를 멈추었습니다. 다시 누르면 처음부터 다시 읽습니다.");
}
QString GisViewer::attributesNoneText() { return QStringLiteral("이 레이어에는 속성 항목이 없습니다."); }

QString GisViewer::attributeText() const { return attributeText_; }

QString GisViewer::footText() const {
    if (!model_ || model_->vertices == 0) return QString();
    QString where;
    if (cursor_.x() >= 0 && rect().contains(cursor_.toPoint())) {
        // To the pixel: at least micro-degrees or centimetres, more when zoomed in that far.
        const QPointF w = worldAt(cursor_);
        const int pixelDigits = int(std::ceil(std::log10(std::max(scale_, 1.0))));
        if (inDegrees(*model_)) {
            const int d = std::clamp(pixelDigits, 6, 12);
            where = QStringLiteral("위도 %1  경도 %2").arg(coordinate(w.y(), d), coordinate(w.x(), d));
        } else {   // survey records write X for north and Y for east
            const int d = std::clamp(pixelDigits, 2, 6);
            where = QStringLiteral("X %1  Y %2").arg(coordinate(w.y(), d), coordinate(w.x(), d));
        }
    }
    const QString srs = model_->srsName.isEmpty() ? QStringLiteral("좌표계 정보 없음") : model_->srsName;
    return where.isEmpty() ? srs : where + QStringLiteral("   ") + srs;
}

QString GisViewer::scaleBarText() const {
    if (!model_ || model_->vertices == 0 || !(scale_ > 0)) return QString();
    const double len = scaleBarLength(scale_);
    if (inDegrees(*model_)) return barNumber(len) + QStringLiteral("°");
    if (len >= 1000) return barNumber(len / 1000) + QStringLiteral(" km");
    return barNumber(len) + QStringLiteral(" m");
}

QString GisViewer::leftOutText() const {
    QStringList lines;
    if (model_) lines << leftOutText(*model_, fileLayerName());
    // (a log beside the file chosen, of a GeoPackage: said as a log in its ZIP is)
    if (model_ && logBeside_ && !model_->logLeft && model_->driver == QLatin1String("GPKG")) lines << unreadLogText();
    if (!overlayNote_.isEmpty()) lines << overlayNote_;
    lines.removeAll(QString());
    return lines.join(QLatin1Char('\n'));
}

QString GisViewer::leftOutText(const Gis::Model& m, const QString& fileLayerName) {
    const QLocale numbers(QLocale::English);   // 1,234
    QStringList lines;
    // A layer drawn is named as the layer list names it: the one that stands for the file (the
    // file's only layer, in the notes by its name in the model) under the name it was chosen by.
    QHash<QString, QString> shown;
    for (const Gis::Layer& l : m.layers)
        if (l.namedAfterFile) shown.insert(l.name, shownName(l, fileLayerName));
    if (const std::int64_t features = m.featuresOutOfRange + m.featuresBroken; features > 0) {
        QStringList why;
        if (m.featuresOutOfRange > 0) why << QStringLiteral("잘못된 좌표 %1").arg(numbers.toString(qint64(m.featuresOutOfRange)));
        if (m.featuresBroken > 0) why << QStringLiteral("손상된 도형 %1").arg(numbers.toString(qint64(m.featuresBroken)));
        lines << QStringLiteral("온전히 그리지 못한 도형 %1개 (%2)").arg(numbers.toString(qint64(features)), why.join(QStringLiteral(", ")));
    }
    if (m.featuresWithoutShape > 0)
        lines << QStringLiteral("도형이 없는 객체 %1개").arg(numbers.toString(qint64(m.featuresWithoutShape)));
    // Layers by name, the first few, each as one row of the attribute box; the rest counted (an
    // entry that stands for several layers as those layers).
    auto named = [&](const QList<QPair<QString, std::int64_t>>& entries, std::int64_t count) {
        constexpr int kNamed = 5;
        QStringList shown;
        std::int64_t covered = 0;
        for (const auto& [entry, layers] : entries.mid(0, kNamed)) {
            shown << oneRow(entry);
            covered += layers;
        }
        if (count > covered) shown << QStringLiteral("외 %1개").arg(numbers.toString(qint64(count - covered)));
        return shown.join(QStringLiteral(" / "));
    };
    const QList<QPair<QString, std::int64_t>> leftOut = Gis::leftOutEntries(m);
    std::int64_t leftOutCount = 0;
    for (const auto& entry : leftOut) leftOutCount += entry.second;
    if (const std::int64_t n = std::max(m.leftOutLayerCount, leftOutCount); n > 0)
        lines << QStringLiteral("그리지 못한 레이어 %1개: %2").arg(numbers.toString(qint64(n)), named(leftOut, n));
    // A line of layers drawn in some way of their own, each named one by one.
    auto drawnAs = [&](const QString& what, const QStringList& names, std::int64_t count) {
        QList<QPair<QString, std::int64_t>> entries;
        for (const QString& name : names) entries << qMakePair(shown.value(name, name), std::int64_t(1));
        const std::int64_t n = std::max<std::int64_t>(count, names.size());
        if (n > 0) lines << QStringLiteral("%1 %2개: %3").arg(what, numbers.toString(qint64(n)), named(entries, n));
    };
    // Beside layers in a defined system, those without one are drawn as their coordinates stand.
    if (!m.srsName.isEmpty()) drawnAs(QStringLiteral("좌표계가 없어 좌표 그대로 그린 레이어"), m.undefinedSrsLayers, m.undefinedSrsLayerCount);
    // Layers whose system's datum shift needs a grid the reader cannot use, drawn without it.
    drawnAs(QStringLiteral("좌표계의 격자 파일 없이 그린 레이어"), m.unshiftedLayers, m.unshiftedLayerCount);
    // Layers placed on the drawing's system without a datum shift (PROJ knows none for their datum).
    drawnAs(QStringLiteral("측지계 변환 없이 그린 레이어"), m.ballparkLayers, m.ballparkLayerCount);
    if (m.logLeft) lines << unreadLogText();
    return lines.join(QLatin1Char('\n'));
}

QString GisViewer::unreadLogText() {
    return QStringLiteral("아직 GeoPackage에 기록되지 않고 -wal 파일에 남은 변경은 읽지 않았습니다. 편집한 프로그램에서 파일을 닫으면 기록됩니다.");
}

int GisViewer::noteHeight() const {
    const QString note = leftOutText();
    if (note.isEmpty() || width() <= 16) return 0;
    const int h = fontMetrics().boundingRect(QRect(0, 0, width() - 16, 100000), Qt::TextWordWrap, note).height() + 6;
    return std::min(h, height() / 4);
}

int GisViewer::bottomBand() const { return footHeight(fontMetrics()) + noteHeight(); }

// ---- drawing ------------------------------------------------------------------------------------

void GisViewer::scheduleRender() {
    if (!hasContent() || width() <= 0 || height() <= 0) {
        drawing_.pending = outline_.pending = false;
        return;
    }
    schedule(&drawing_);
    scheduleOutline();
}

void GisViewer::scheduleOutline() {
    if (!outlined()) {
        outline_.pending = false;
        return;
    }
    schedule(&outline_);
}

void GisViewer::schedule(Painting* painting) {
    if (painting->cancel) painting->cancel->store(true);   // (the view it paints is stale)
    if (painting->pending) return;                          // (a start is on its way)
    painting->pending = true;
    QMetaObject::invokeMethod(this, [this, painting] { startPainting(painting); }, Qt::QueuedConnection);
}

void GisViewer::letGo(Painting* painting) {
    painting->forget();
    if (QFutureWatcher<Frame>* watch = std::exchange(painting->watch, nullptr)) {
        watch->disconnect(this);
        watch->deleteLater();   // (a watcher does not wait for its painting)
    }
}

void GisViewer::startPainting(Painting* painting) {
    if (!painting->pending) return;
    painting->pending = false;
    if (painting->watch) {   // (one of a stale view: it stops on its worker, nobody waits for it)
        if (painting->cancel) painting->cancel->store(true);
        QFutureWatcher<Frame>* stale = std::exchange(painting->watch, nullptr);
        stale->disconnect(this);
        stale->deleteLater();
    }
    const bool outline = painting == &outline_;
    if (!hasContent() || width() <= 0 || height() <= 0 || (outline && !outlined())) return;
    GisRender::Job job;
    job.model = content_ == Content::Gdb ? model_ : nullptr;
    job.visible = visible_;
    job.image = image_;
    if (!image_.isNull())
        job.imageToWorld = QTransform::fromScale(double(imageReduction_), double(imageReduction_)) * imageToWorld();
    job.size = size();
    job.dpr = devicePixelRatioF();
    job.center = center_;
    job.scale = scale_;
    job.font = font_;
    painting->cancel = std::make_shared<std::atomic_bool>(false);
    job.cancel = painting->cancel;
    const int serial = ++painting->serial;
    const Gis::Hit hit = selected_;
    auto* watch = new QFutureWatcher<Frame>(this);
    painting->watch = watch;
    connect(watch, &QFutureWatcher<Frame>::finished, this, [this, painting, watch] { paintingFinished(painting, watch); });
    watch->setFuture(QtConcurrent::run([job, serial, outline, hit]() -> Frame {
        QElapsedTimer t;
        t.start();
        Frame f;
        f.complete = outline ? GisRender::drawOutline(job, hit, &f.image) : GisRender::draw(job, &f.image);
        f.center = job.center;
        f.scale = job.scale;
        f.size = job.size;
        f.serial = serial;
        f.ms = t.elapsed();
        return f;
    }));
}

void GisViewer::paintingFinished(Painting* painting, QFutureWatcher<Frame>* watch) {
    watch->deleteLater();
    if (watch != painting->watch) return;   // (one let go of)
    painting->watch = nullptr;
    Frame f = watch->result();
    if (f.complete && f.serial > painting->shownFrom) {
        if (painting == &outline_ && outlined()) {
            outlineFrame_ = std::move(f);
            update();
        } else if (painting == &drawing_ && hasContent()) {
            frame_ = std::move(f);
            lastRenderMs_ = frame_.ms;
            update();
            if (firstDrawingPending_ && !drawing_.pending) {
                firstDrawingPending_ = false;
                Q_EMIT drawingReady();
            }
        }
    }
}

void GisViewer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The last pictures of the drawing and of the clicked feature's outline, each moved and scaled
    // to the present view.
    auto placed = [&](const Frame& f) {
        if (f.image.isNull() || !(f.scale > 0)) return;
        const QPointF origin(f.center.x() - f.size.width() / 2.0 / f.scale, f.center.y() + f.size.height() / 2.0 / f.scale);
        p.drawImage(QRectF(widgetAt(origin), QSizeF(f.size) * (scale_ / f.scale)), f.image);
    };
    if (hasContent()) placed(frame_);
    if (outlined()) placed(outlineFrame_);
    const QFontMetrics fm = fontMetrics();
    if (model_ && model_->vertices > 0 && content_ == Content::Gdb) {
        // Scale bar over the foot's left end, the foot with the cursor's coordinates, and over it
        // the note on what was left out of the drawing (when anything was).
        const int fh = footHeight(fm), band = bottomBand();
        const QRect foot(0, height() - fh, width(), fh), strip(0, height() - band, width(), band);
        p.fillRect(strip, QColor(245, 245, 245, 235));
        p.setPen(QColor(150, 150, 150));
        p.drawLine(strip.topLeft(), strip.topRight());
        if (band > fh) {
            p.setPen(QColor(170, 40, 20));
            p.drawText(QRect(8, strip.top() + 3, width() - 16, band - fh - 3), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, leftOutText());
        }
        const QString bar = scaleBarText();
        const int barPx = int(std::lround(scaleBarLength(scale_) * scale_));
        const int x0 = 10, y0 = strip.top() - 10;
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(x0, y0, x0 + barPx, y0);
        p.drawLine(x0, y0 - 4, x0, y0 + 1);
        p.drawLine(x0 + barPx, y0 - 4, x0 + barPx, y0 + 1);
        p.drawText(QPoint(x0 + barPx + 6, y0 + fm.ascent() / 2 - 1), bar);
        p.setPen(Qt::black);
        p.drawText(foot.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, footText());
    }
    const QRect box = rect().adjusted(16, 16, -16, -16);
    QString note;
    if (!status_.isEmpty()) note = status_;
    else if (content_ == Content::Gdb && !model_) note = readingText();
    if (!note.isEmpty()) {
        // The file's name, the message, and under it why the file was refused.
        QStringList lines{note};
        if (gdbImported_ && !name_.isEmpty()) lines.prepend(name_);
        if (!refusal_.isEmpty()) lines << QString() << refusal_;
        p.setPen(Qt::black);
        p.drawText(box, Qt::AlignCenter | Qt::TextWordWrap, lines.join(QLatin1Char('\n')));
    }
}

void GisViewer::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeChildren();
    if (fitted_) fit();
    else scheduleRender();
}

void GisViewer::wheelEvent(QWheelEvent* e) {
    if (!hasContent()) return QWidget::wheelEvent(e);
    // The wheel over the attribute box or the layer list scrolls it; at its ends the drawing stays.
    for (const QWidget* over : std::initializer_list<const QWidget*>{attributeBox_, layers_})
        if (!over->isHidden() && over->geometry().contains(e->position().toPoint())) {
            e->accept();
            return;
        }
    const double steps = e->angleDelta().y() / 120.0;
    if (steps != 0) zoomBy(std::pow(kWheelStep, steps), e->position());
    e->accept();
}

void GisViewer::mousePressEvent(QMouseEvent* e) {
    setFocus(Qt::MouseFocusReason);
    if (e->button() == Qt::LeftButton && hasContent()) {
        pressed_ = true;
        dragging_ = false;
        pressAt_ = dragFrom_ = e->position();
    }
    QWidget::mousePressEvent(e);
}

void GisViewer::mouseMoveEvent(QMouseEvent* e) {
    cursor_ = e->position();
    if (pressed_) {
        if (!dragging_ && (e->position() - pressAt_).manhattanLength() >= kClickSlop) {
            dragging_ = true;
            setCursor(Qt::ClosedHandCursor);
        }
        if (dragging_) {
            panBy(e->position() - dragFrom_);
            dragFrom_ = e->position();
        }
    }
    if (!dragging_ && model_) {
        const QFontMetrics fm = fontMetrics();
        update(QRect(0, height() - footHeight(fm) - 1, width(), footHeight(fm) + 1));
    }
    QWidget::mouseMoveEvent(e);
}

void GisViewer::mouseReleaseEvent(QMouseEvent* e) {
    if (pressed_ && e->button() == Qt::LeftButton) {
        pressed_ = false;
        if (dragging_) {
            dragging_ = false;
            unsetCursor();
            scheduleRender();
        } else if (content_ == Content::Gdb) {
            selectAt(e->position());
        }
    }
    QWidget::mouseReleaseEvent(e);
}

void GisViewer::mouseDoubleClickEvent(QMouseEvent* e) {
    if (hasContent()) fit();
    e->ignore();   // the host may act on it too (the integrated search enlarges layer 2)
}

void GisViewer::leaveEvent(QEvent* e) {
    cursor_ = QPointF(-1, -1);
    update();
    QWidget::leaveEvent(e);
}

void GisViewer::keyPressEvent(QKeyEvent* e) {
    if (hasContent()) {
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal: zoomBy(kWheelStep); return;
        case Qt::Key_Minus: zoomBy(1.0 / kWheelStep); return;
        case Qt::Key_0: fit(); return;
        default: break;
        }
    }
    QWidget::keyPressEvent(e);
}
