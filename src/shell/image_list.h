#pragma once
// A list of small pictures of one size, shared by the controls that draw them (not owned by them).
#include <QList>
#include <QPixmap>
#include <QSize>
#include <memory>

struct ImageList {
    QSize size;              // every picture is drawn at this size
    QList<QPixmap> images;

    int width() const { return size.width(); }
    int height() const { return size.height(); }
    bool has(int index) const { return index >= 0 && index < images.size() && !images[index].isNull(); }
};
using ImageListPtr = std::shared_ptr<const ImageList>;

// A colour given as a Windows colour value (0x00BBGGRR), as older settings and designs write them.
inline QColor colorFromBgr(unsigned v) { return QColor(int(v & 0xff), int((v >> 8) & 0xff), int((v >> 16) & 0xff)); }
