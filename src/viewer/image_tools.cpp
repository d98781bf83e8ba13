/*
 * Carries out the window's image commands on an ImagePanel held through a QPointer, so each
 * picture command first returns when the panel is gone or empty. Brightness steps and apply set
 * the edited-output flag, and its changes reach the window through editedOutputChanged. The
 * brightness counter reaches the window through brightnessChanged. The window sets the stamp path,
 * reopen handler and zoom list before the commands that use them.
 */
#include "viewer/image_tools.h"

#include "platform/app_paths.h"
#include "platform/image_loader.h"
#include "platform/message_box.h"
#include "shell/ini.h"
#include "viewer/image_panel.h"

#include <QFileInfo>
#include <QWidget>

ImageTools::ImageTools(ImagePanel* panel, QWidget* window) : QObject(window), panel_(panel), window_(window) {}

QString ImageTools::stampPathFromSettings(const QString& defaultName) {
    return Ini().readString(QStringLiteral("viewer"), QStringLiteral("marker"), AppPaths::toolsDir() + defaultName);
}

void ImageTools::addStamp() {
    if (!panel_ || panel_->isEmpty()) return;
    // The file is checked before anything changes, so a missing stamp leaves the pan mode as it
    // was.
    if (!QFileInfo(stampPath_).isFile()) {
        Msg::info(window_, QStringLiteral("지정한 마커를 찾을 수 없습니다! 환경을 설정하십시오."));
        return;
    }
    panel_->setPanMode(0);
    const QImage stamp = ImageLoader::load(stampPath_);   // throws: the picture and layers stay
    panel_->addStamp(stamp);
}

void ImageTools::apply() {
    if (!panel_ || panel_->isEmpty()) return;
    panel_->FlattenLayers();
    panel_->setPanMode(1);
    setEditedOutput(true);
}

void ImageTools::brightnessUp() {
    if (!panel_ || panel_->isEmpty()) return;
    // Each up step passes 5 to the panel's adjustBrightness, so a counter of 3 stands for three
    // such steps.
    if (brightness_ < 0) return;
    ++brightness_;
    Q_EMIT brightnessChanged(brightness_);
    panel_->adjustBrightness(5);
    setEditedOutput(true);
}

void ImageTools::brightnessDown() {
    if (!panel_ || panel_->isEmpty()) return;
    // Down stops at 0: from 2, two downs reach 0, and a third neither emits nor touches the
    // picture.
    if (brightness_ <= 0) return;
    --brightness_;
    Q_EMIT brightnessChanged(brightness_);
    panel_->adjustBrightness(-5);
    setEditedOutput(true);
}

// Only the counter is reset; the picture is not changed back.
void ImageTools::resetBrightness() {
    brightness_ = 0;
    Q_EMIT brightnessChanged(0);
}

void ImageTools::convertBlackWhite() {
    if (!panel_ || panel_->isEmpty()) return;
    // A No answer returns without converting, and the edited-output flag is not touched here
    // either way.
    if (!Msg::ask(window_, QStringLiteral("이미지를 흑/백(그레이스케일)으로 변환하겠습니까?"))) return;
    panel_->convertToBlackWhite();
}

void ImageTools::reopen() {
    if (!panel_ || panel_->isEmpty()) return;
    // The handler is optional; without one, only the zoom list gets focus.
    if (reopen_) reopen_();
    if (zoomList_) zoomList_->setFocus();
}

void ImageTools::storeZoom(int itemIndex) {
    Ini().writeString(QStringLiteral("card"), QStringLiteral("vscale"), QString::number(itemIndex));
    Msg::info(window_, QStringLiteral("뷰어의 기본 비율이 설정되었습니다. 현재의 창을 다시 시작하십시오."));
}

void ImageTools::setEditedOutput(bool on) {
    // Emits only on a real change, so repeated apply or brightness steps signal once.
    if (on == edited_) return;
    edited_ = on;
    Q_EMIT editedOutputChanged(on);
}
