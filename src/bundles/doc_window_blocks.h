#pragma once
// Pieces every document window of a kind (register, view, change) is built from: the picture
// side with its zoom list and progress bar, loading a file behind the wait notice, parcel marker
// layers, the name lists filled from a lookup table, the search with its kind row and year range,
// list frames, command buttons and file rows of the layouts, the sheet lists of the views and
// what a window does when it is first shown.
// Function keys: address/window_keys.h.
// Mostly plain helpers: the window keeps its own controls and calls these where it needs them; a
// view window keeps its kind search in KindSearchPart.
#include "address/address_entry.h"
#include "address/number_fields.h"
#include "bundles/bundle_store_base.h"
#include "viewer/image_panel.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Grid;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QVBoxLayout;
class QWidget;
class ScaleCombo;
class YearRangeField;

// The picture side of a document window: the panel, its zoom list (list A) and the progress bar
// (0..100). `top` is the row "화면비율", zoom list, bar; the window may add more to it and puts
// the row and the panel into its own layout.
struct DocPicture {
    ImagePanel* view = nullptr;
    ScaleCombo* zoom = nullptr;
    QProgressBar* bar = nullptr;
    QHBoxLayout* top = nullptr;

    // Makes the controls as children of owner.
    static DocPicture create(QWidget* owner);

    // Shows a file: the bar appears, the wait notice (Lib/msg01.jpg, when there is one) is shown
    // at 100 %, the bar goes to `from`, the file is loaded, the bar goes to `to`, then the zoom
    // item `zoomItem` is chosen and applied. The bar stays visible. A file that cannot be shown
    // throws VzError (ImageLoader's message); the panel then holds the wait notice.
    void load(const QString& path, int from, int to, int zoomItem) const;
    // As load, but the file opens preview-first off the window thread (the zoom item is chosen
    // first, so the visible part comes first); once the full picture is in, the bar goes to `to`
    // and `then` runs. A file that cannot be shown gives its message in the standard error box
    // (parent `window`); the panel then holds the wait notice and `then` does not run.
    void open(QWidget* window, const QString& path, int from, int to, int zoomItem,
              std::function<void()> then = {}) const;
    // Empties the panel (layers and picture, when there is one) and hides the bar at 0.
    void clear() const;
};

namespace DocWindow {

// The zoom item a window starts with and shows a new kind of picture at ("100%").
inline constexpr int kFullSizeItem = 9;

// A marker layer (tag 1) painted by `paint`, made the panel's selected layer.
PositionedLayer* addMarker(ImagePanel* view, PositionedLayer::PaintHandler paint);
// As addMarker, then painted into the picture; the panel goes back to panning.
void stampMarker(ImagePanel* view, PositionedLayer::PaintHandler paint);
// The marker label of a row of a parcel list whose columns from `first` on are district, village,
// kind ("임야" / "토지"), main number, sub number and land category name.
QString parcelLabelOfRow(const Grid* grid, int row, int first);

// The "xname" column of every row of a fixed statement, in order. The statement is program text,
// never user input.
QStringList names(const QString& statement);
// The cells of a parcel list row from stored values: district and village names of xcode,
// "임야" (san != 0) / "토지", main number, sub number as given, land category name of zimok.
QStringList parcelCells(const QString& xcode, int san, int juso1, const QString& juso2, const QString& zimok);

// The first data row of the list whose cells from column `first` to `last`, joined, equal key; 0
// when none does.
int rowOfKey(const Grid* grid, int first, int last, const QString& key);

// Adds the "xname" column of every row of a fixed statement to the list and makes the first item
// current. The statement is program text, never user input.
void fillNames(QComboBox* box, const QString& statement);

// A search for a parcel, no kind or years yet.
BundleSearch parcelSearch(const ParcelAddress& a);

// The search of a window with a kind row: the frame "검색" with a new address entry (districts
// and villages in the order given), the year range `yearsCaption` (ends saying "연도 4자리") and the
// row " 이동종목 :" with its check box and kind list, the kinds after the years or before them. The
// window makes and places its button "검색" (`search`, a child of the frame) and what stands by it.
struct KindSearch {
    enum KindsAt { AfterYears, BeforeYears };
    QGroupBox* box = nullptr;
    QVBoxLayout* layout = nullptr;   // the frame's column
    QHBoxLayout* kindRow = nullptr;
    AddressEntry* entry = nullptr;
    YearRangeField* years = nullptr;
    QCheckBox* kindBox = nullptr;
    QComboBox* kinds = nullptr;
    QPushButton* search = nullptr;

    static KindSearch create(QWidget* parent, const QString& yearsCaption, KindsAt kindsAt,
                             AddressEntryOptions::Order order = AddressEntryOptions::Order::ByCode);
    // The check box sends the focus to the first year, a chosen kind to "검색", the year range and
    // the sub number hand on to "검색", and the parcel steps with `step` (its kind row and years
    // filled in here; its table and search given).
    void wire(QWidget* window, StepConfig step) const;
    // Ready for a first search: no lot numbers, the districts loaded, the kinds of c_ckkind with
    // the first chosen, the current year.
    void start() const;
    // The search as typed: without a village or a main number "주소를 입력하십시오!" is shown and
    // the focus goes to the district list; then the year range and the parcel are read (each
    // shows its own message). The kind counts while its box is ticked and it is not "전체".
    // Empty when anything is missing or wrong.
    std::optional<BundleSearch> read(QWidget* window) const;
};

// The kind search of a view window and the window's accessors of its controls (tests).
class KindSearchPart {
public:
    AddressEntry* address() const { return find_.entry; }
    YearRangeField* years() const { return find_.years; }
    QCheckBox* kindBox() const { return find_.kindBox; }
    QComboBox* xkind() const { return find_.kinds; }

protected:
    KindSearch find_;
};

// Runs `f` once, when `window` is first shown (before its first paint).
void onFirstShow(QWidget* window, std::function<void()> f);
// The first show of a view window: the manager's buttons shown for rights level 0 or 1 only, the
// districts selected and the focus on the district list.
void showForUser(const QList<QPushButton*>& managerButtons, AddressEntry* entry);

// ---- the sheet lists of the survey map and area book views ----

// The columns of a sheet list (Grid column = data column + 1): year, kind, scale, sheet number,
// parcel count, then the hidden key and place.
namespace SheetList {
enum Column { RYear = 1, RKind, RScale, RDoho, RCount, RXbun, RPath, RName };
}
// One listed sheet.
struct ListedSheet {
    QString year;
    int xkind = 0;
    int xscale = 0;
    QString doho;
    int parcels = 0;
    qint64 xbun = 0;
    QString fpath, fname;
};
// The frame `caption` holding a new sheet list, its kind column `kindWidth` pixels wide.
QGroupBox* sheetListPanel(const QString& caption, QWidget* parent, Grid** grid, int kindWidth);
// Lists the sheets (each made current in turn), tinted, with `*listed` false while they go in; with
// exactly one row that row is made current and `open` runs. The panel is titled "<caption> (<n>건)".
void listSheets(Grid* grid, QGroupBox* panel, const QString& caption, const QList<ListedSheet>& sheets, bool* listed,
                const std::function<void()>& open);
// The stored file of the current row of a sheet list; "" without a row or a store.
QString storedFileOfCurrentRow(const Grid* grid, const BundleStoreBase* store);

// ---- building blocks of the window layouts ----

// A year range search field (caption as given) whose two ends say "연도 4자리".
YearRangeField* yearRange(const QString& caption, QWidget* parent);
// The row " 이동종목 :" check box + kind list (stretched); both are made as children of parent.
QHBoxLayout* kindRow(QWidget* parent, QCheckBox** check, QComboBox** kinds);
// A frame `caption` (child of parent, which may be null) holding only a new list, `*grid`.
QGroupBox* gridPanel(const QString& caption, QWidget* parent, Grid** grid);
// The frame "등록된 지번" with a new parcel list: 구읍면, 동리, 구분, 본번, 부번 and the land category
// `zimokCaption` (`zimokWidth` pixels wide), then the hidden columns `hidden`.
QGroupBox* parcelPanel(QWidget* parent, Grid** grid, const QString& zimokCaption, int zimokWidth,
                       const QStringList& hidden = {});
// The tab `tab` of tabs: a frame `caption` with a new attachment list (the kind `kindWidth` pixels
// wide, the stored name hidden).
QGroupBox* attachmentTab(QTabWidget* tabs, const QString& tab, const QString& caption, int kindWidth, Grid** grid);
// A button `caption` (tooltip `hint`) of parent at (row, column) of grid; a click runs `f` as a
// command of window.
QPushButton* gridButton(QWidget* window, QGridLayout* grid, QWidget* parent, const QString& caption, const QString& hint,
                        std::function<void()> f, int row, int column);

// The frame of a file to register: read-only folder (stretch 2) and name (stretch 1) fields and
// the choose button, which stands before or after them. The window may add more to box->layout().
struct FileRow {
    enum Button { ButtonAfter, ButtonBefore };
    QGroupBox* box = nullptr;
    QHBoxLayout* layout = nullptr;
    QLineEdit* folder = nullptr;
    QLineEdit* name = nullptr;
    QPushButton* choose = nullptr;
};
FileRow fileRow(const QString& caption, const QString& button, QWidget* parent,
                FileRow::Button at = FileRow::ButtonAfter);

// Before a command that needs the picture file: false (with "도면을 선택하십시오!" and the focus on
// the choose button) while the folder or the name of the file row is empty.
bool fileChosen(QWidget* window, const QLineEdit* folder, const QLineEdit* name, QWidget* choose);

// On close: writes `folder` (the last folder of the file dialog, when there was one) as
// [section] opendir in native form, when it is not that already, without waiting for the disk
// (ProfileFile::writeStringLater). A settings file that cannot be written gets the standard error
// box ("Unable to write to ...") once the write has failed; the window closes all the same.
void rememberFolder(const QString& section, const QString& folder, QWidget* window = nullptr);

} // namespace DocWindow
