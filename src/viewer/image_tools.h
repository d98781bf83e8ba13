#pragma once
// The image tools a document window carries beside its panel: marker stamp, apply (flattening),
// brightness steps with their counter, black-and-white conversion, reopen and the zoom store.
// The window keeps its own buttons and binds them to these commands; the "수정출력" box follows
// editedOutput().
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

class ImagePanel;
class QWidget;

class ImageTools : public QObject {
    Q_OBJECT
public:
    // `window` is the parent of the messages.
    ImageTools(ImagePanel* panel, QWidget* window);

    // The stamp file: [viewer] marker of the settings, else Tools/<defaultName> in the home
    // ("NameMarker01.bmp", "NameMarker06.bmp" or "NameMarker07.bmp" by window).
    static QString stampPathFromSettings(const QString& defaultName);
    void setStampPath(const QString& path) { stampPath_ = path; }
    QString stampPath() const { return stampPath_; }

    // "마커": a missing stamp file gives "지정한 마커를 찾을 수 없습니다! 환경을 설정하십시오.";
    // a file that is not a picture throws VzError (run it inside guardedCommand).
    void addStamp();
    // "적용": FlattenLayers, PanMode := 1, ticks "수정출력".
    void apply();
    // The brightness counter ("명도:"): up always (+5), down only while above 0 (-5).
    void brightnessUp();
    void brightnessDown();
    int brightness() const { return brightness_; }
    void resetBrightness();                          // the windows' open commands set "0"
    // "흑/백 이미지 변환": asks "이미지를 흑/백(그레이스케일)으로 변환하겠습니까?"; Yes converts.
    void convertBlackWhite();
    // "다시 열기": runs the window's open command (set by the window), then focuses the zoom list.
    void setReopenHandler(std::function<void()> handler) { reopen_ = std::move(handler); }
    void setZoomList(QWidget* zoomList) { zoomList_ = zoomList; }
    void reopen();
    // "비율저장": [card] vscale := index, then "뷰어의 기본 비율이 설정되었습니다. 현재의 창을 다시 시작하십시오.".
    void storeZoom(int itemIndex);

    bool editedOutput() const { return edited_; }   // "수정출력"
    void setEditedOutput(bool on);

Q_SIGNALS:
    void brightnessChanged(int value);
    void editedOutputChanged(bool on);

private:
    QPointer<ImagePanel> panel_;
    QPointer<QWidget> window_;
    QPointer<QWidget> zoomList_;
    QString stampPath_;
    int brightness_ = 0;
    bool edited_ = false;
    std::function<void()> reopen_;
};

// The picture operations on a bare QImage, run over scan lines; a large picture is shared out over
// the machine's cores. Any thread may run them.
namespace ImageOps {
// +step on red, green and blue, each clamped to 0..255, alpha 255; in place. Mono and indexed
// pictures change their colour table; Grayscale8 stays Grayscale8; other formats become 32-bit.
void adjustBrightness(QImage& image, int step);
// max(R, G, B) > 210 white, else black; returned as a Mono picture (black 0, white 1).
QImage blackAndWhite(const QImage& image);
// 90 degrees clockwise (W x H -> H x W: pixel (x, y) goes to (H - 1 - y, x)) into a new picture of
// the same format; a 1-bit picture turns bit by bit in 8 x 8 blocks and comes back Mono.
QImage rotated90(const QImage& image);
// 90 degrees anticlockwise (pixel (x, y) goes to (y, W - 1 - x)), as rotated90 otherwise.
QImage rotated270(const QImage& image);
// A quarter turn (clockwise, else anticlockwise) as rotated90 / rotated270, taking `image`: on
// success it is left null. A large picture that nothing else holds is turned without the picture
// before and the one after both standing whole in memory at any time (at most one and a half
// pictures). Null, `image` untouched, when the memory cannot be had.
QImage quarterTurnTaking(QImage& image, bool clockwise);
// Pictures of at least `bytes` are turned that way by quarterTurnTaking (tests make it small);
// returns the size before.
qsizetype setTakingTurnFrom(qsizetype bytes);
// 180 degrees in place.
void rotate180(QImage& image);
// `quarters` quarter turns clockwise (any whole number; 2 turns in place).
QImage turned(QImage image, int quarters);
}
