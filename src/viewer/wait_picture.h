#pragma once
// The waiting picture Lib/msg01.jpg: shown in a panel while a large file loads. It is only a
// courtesy: when it is missing or cannot be read, nothing is shown and nothing is said.
#include <QString>

class ImagePanel;
class ScaleCombo;

namespace WaitPicture {

QString path();   // AppPaths::libDir() + "msg01.jpg"

// The zoom item the waiting picture is shown at ("100%").
inline constexpr int kZoomItem = 9;

// Loads the waiting picture into the panel at zoom item `zoomItem` and paints it at once.
// False when there is none to show.
bool show(ImagePanel* view, ScaleCombo* zoom, int zoomItem = kZoomItem);

} // namespace WaitPicture
