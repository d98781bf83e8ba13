#pragma once
// CadDrawing: one open CAD drawing, as the drawing viewer uses it.
//
// Opens DXF drawings (our own reader) and HPGL / HPGL/2 plot files (our own reader); DWG files
// are refused with a message that asks for a DXF copy. Gives the drawing's extents, its layers
// with their visibility, the default colour (colour 7 of a DXF drawing, pen 1 of a plot), and
// draws the whole drawing scaled into a rectangle of any QPainter device, optionally limited
// to a drawing box. Everything a hostile file can do ends in an error text or an empty view.
// Drawing keeps caches (arc segments per scale, glyph outlines of a bounded size): one thread
// at a time. A draw costs time in proportion to what it draws: a text's glyphs outside the
// paint box cost a test each, glyphs too small to read are drawn as bars.
#include "platform/cad_drawing_model.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVector3D>

#include <memory>

class QPainter;
class CadTextCache;

class CadDrawing {
public:
    // Left, Top, Z1, Right, Bottom, Z2 in drawing units; height = Top - Bottom.
    using Extents = cad::Extents;

    // Opens a drawing file; nullptr with `error` set when it cannot be read.
    static std::unique_ptr<CadDrawing> open(const QString& path, QString* error);
    // The same from bytes; `fileName` only helps to tell the format when the content does not.
    static std::unique_ptr<CadDrawing> fromBytes(const QByteArray& bytes, const QString& fileName, QString* error);
    // A drawing of a model read elsewhere.
    static std::unique_ptr<CadDrawing> fromModel(cad::Model model);

    // Colour 7 (white or black by the background): black draws on a white background, any
    // other colour on black.
    void setDefaultColor(const QColor& color);
    QColor defaultColor() const { return defaultColor_; }
    QColor backgroundColor() const;

    Extents extents() const { return model_.extents; }
    bool isEmpty() const { return model_.empty; }
    bool is3d() const { return model_.is3d; }
    QString unitsName() const { return model_.unitsName; }

    int layerCount() const { return int(model_.layers.size()); }
    QString layerName(int index) const;
    bool layerVisible(int index) const;
    void setLayerVisible(int index, bool visible);

    // Draws the drawing's extents scaled into `target` (device coordinates of the painter),
    // each axis on its own (a target of another aspect stretches the drawing). With
    // `fillBackground` the target (within the drawing box) is first filled with the
    // background colour.
    void draw(QPainter& painter, const QRectF& target, bool fillBackground = true) const;

    // The point turned by the drawing's view rotation. Plan drawings and plots are seen from
    // above without a twist, so the point comes back unchanged.
    QVector3D rotatePoint(const QVector3D& p) const { return p; }

    // Later draws show only what lies inside `box` (drawing units); the placement is that of
    // the whole drawing.
    void setDrawingBox(const Extents& box);
    void resetDrawingBox();
    bool hasDrawingBox() const { return hasBox_; }

    // Number of drawn items (segments, arcs, fills, points, texts); for tests and benchmarks.
    size_t itemCount() const;

    const cad::Model& model() const { return model_; }

    ~CadDrawing();

private:
    CadDrawing();
    cad::Model model_;
    QColor defaultColor_ = Qt::black;
    bool hasBox_ = false;
    Extents box_;
    mutable std::unique_ptr<CadTextCache> textCache_;   // glyph outlines and fonts of the texts drawn
};
