#pragma once
// TotalTab: one search tab of the integrated search ("지적 통합 검색"), the page in the window's
// tab control `sel`, and what every tab has in common: the "검색" box with the address entry and
// the tab's own rows, the "검색" button, the result panel with its list, the lot checks before a
// search, the count in the panel title and the way a result row reaches a layer.
//
// Each tab is a subclass in a unit named after it: total_tab_parcel (the parcel search across the
// kinds), total_tab_gdb, total_tab_ck and total_tab_mz (on total_tab_bundle, the tabs with kind and
// year filters), total_tab_card, total_tab_idn and total_tab_sheets (the three map-sheet kinds).
// Each reads its kind through the kind's store class and shows rows in TotalLayers.
#include "search/total_layers.h"
#include "search/total_search.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>

class AddressEntry;
struct AddressEntryOptions;
class Grid;
class QGroupBox;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class SheetRangeField;
struct RangeRead;

// What every tab works with: the search window (the parent of the tab's page until the tab
// control takes it, and of every message), the store roots and kind names read when the window
// opens, and the four layers.
struct TotalContext {
    QWidget* window = nullptr;
    TotalRoots roots;
    KindNames kinds;   // read once at creation
    TotalLayers* layers = nullptr;
};

// The result list of a tab.
struct TotalListSpec {
    QString caption;      // the tab
    QString panel;        // the result panel; a search adds " (n건)"
    QString grid;         // the result list
    QStringList columns;
    QList<int> hidden;
    QList<int> widths;
    QString firstPanel = {};   // the panel's title before the first search, when it is another
};

class TotalTab : public QWidget {
public:
    ~TotalTab() override;

    const QString& caption() const { return spec_.caption; }
    AddressEntry* entry() const { return entry_; }
    QGroupBox* resultPanel() const { return panel_; }
    QPushButton* searchButton() const { return search_; }
    Grid* resultGrid() const { return result_; }
    // Every list of the tab by its name (tgrid, xgrid, zgrid, ...).
    const QHash<QString, Grid*>& grids() const { return grids_; }

    // ShowRowInLayer: the selected row of the tab's list into the target layer (none into layer 2).
    void showRow();
    // The picture of the selected row; none when no row is selected or the row has no picture.
    virtual std::optional<TotalPicture> rowPicture() const { return std::nullopt; }
    // The scale a layer chosen from the layer choice menu takes from the tab, when it takes one.
    virtual std::optional<int> chosenLayerScale() const { return std::nullopt; }
    // The scale a measurement on layer 1 takes while the tab is shown ("0": none).
    virtual QString measureScale() const { return QStringLiteral("0"); }

protected:
    // The page with the "검색" box and its address entry; the subclass adds its rows to rows_,
    // then calls finish.
    TotalTab(TotalContext& context, TotalListSpec spec, const AddressEntryOptions& options);
    // The "검색" button (Enter after `focusAfter` goes to it), the result panel and its list.
    void finish(void (AddressEntry::*focusAfter)(QWidget*), std::function<void()> search, std::function<void()> open);
    // A further list of the tab, found by its name.
    Grid* addGrid(const QString& name, Grid* g);

    const TotalRoots& roots() const { return ctx_.roots; }
    const KindNames& kinds() const { return ctx_.kinds; }
    TotalLayers* layers() const { return ctx_.layers; }

    // ---- the checks before a search -----------------------------------------------------------
    // The village and the main number of the entry, asked for before anything else.
    bool addressGiven();
    // The lot of the entry with the tab's text for an empty village or main number; after a
    // field's message the focus goes to that field.
    bool readLot(const QString& emptyMessage, ParcelAddress& a, bool trimSub = true);

    // ---- the lists ----------------------------------------------------------------------------
    // A search's rows are in: colour them, let the list be used and count them in the panel title.
    void showFound(Grid* g, qsizetype count);
    // The selected row of a filled list, 0 when none is selected or its `keyColumn` is empty.
    int listedRow(Grid* g, int keyColumn = 1) const;
    // A double click on a result row: the first free image layer, else layer 4.
    void showInFreeLayer();
    // The scale text in `column` of the result list's selected row ("0" when there is none).
    QString selectedScale(int column) const;
    // Empties a list and takes it out of use until its new rows are in.
    Grid* clearList(Grid* g);
    bool listed(Grid* g) const { return listed_.contains(g); }
    void setListed(Grid* g, bool on);

    // ---- building blocks ----------------------------------------------------------------------
    static Grid* makeGrid(QWidget* parent, const QStringList& captions, const QList<int>& hidden, const QList<int>& widths = {});
    // A sheet-number range row of four digits, both numbers "0".
    SheetRangeField* addSheetRow(const QString& caption, const QString& hint);
    // Two exclusive choices, the first one checked; gives the second.
    QRadioButton* addChoiceRow(const QString& first, const QString& second);

    // ---- small helpers ------------------------------------------------------------------------
    // The selected row of a list, 0 when none is selected or its first cell is empty.
    static int selectedRow(const Grid* g);
    // The (from, to) of a range whose box is checked.
    static std::optional<std::pair<int, int>> rangeValues(const RangeRead& r);
    static QString sanText(int san) { return san ? QStringLiteral("임야") : QStringLiteral("토지"); }
    static int toInt(const QString& text);
    struct WaitCursor {
        WaitCursor();
        ~WaitCursor();
    };
    static inline const QColor kResultRow{255, 255, 223};   // $DFFFFF
    static inline const QColor kDetailRow{255, 255, 247};   // $F7FFFF

    QWidget* window_;        // the search window: parent of messages and error boxes
    QVBoxLayout* layout_;    // the page
    QGroupBox* box_;         // "검색"
    QVBoxLayout* rows_;      // its rows
    AddressEntry* entry_;

private:
    TotalContext& ctx_;
    TotalListSpec spec_;
    QPushButton* search_ = nullptr;
    QGroupBox* panel_ = nullptr;
    Grid* result_ = nullptr;
    QHash<QString, Grid*> grids_;
    QSet<Grid*> listed_;
};
