#pragma once
// Small pieces the resolution-book windows share.
#include <QColor>
#include <QString>

class ImagePanel;
class ScaleCombo;

namespace IdnUi {
inline const QColor kLoadedRow(255, 255, 223);   // rows read from the database
inline const QColor kEnteredRow(255, 255, 247);  // rows the user entered
// Shows a stored page: files above 1 MB get the wait picture (Lib/msg01.jpg at 100%) first; the
// page is then read in whatever raster format it has (TIFF pages too) and the zoom list set to
// `zoomItem`. A missing or broken file throws the file message.
void showPage(ImagePanel* view, ScaleCombo* zoom, const QString& file, int zoomItem);
// The page kinds shown at the survey-map zoom: names ending in "도" or "도면".
bool isDrawingKind(const QString& kindName);
}
