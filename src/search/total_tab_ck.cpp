// Tab 2 of the integrated search: survey maps, their details and index maps, and layer 1's
// commands on the selected map (see total_tab_ck.h).
#include "search/total_tab_ck.h"

#include "bundles/ck_store.h"
#include "platform/app_paths.h"
#include "platform/document_store.h"
#include "gis/gis_viewer.h"
#include "platform/image_loader.h"
#include "platform/launcher.h"
#include "platform/message_box.h"
#include "platform/vz_error.h"
#include "shell/grid.h"
#include "shell/ini.h"
#include "shell/login_state.h"
#include "viewer/cad_link.h"
#include "viewer/image_panel.h"
#include "viewer/measure.h"
#include "viewer/panel_layers.h"
#include "viewer/scale_combo.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QVBoxLayout>

// The bundle columns hide 6, 7 and 8 (xbun, path, name); the year range starts at "0000".
TotalCkTab::TotalCkTab(TotalContext& context)
    : TotalBundleTab(context,
                     {QStringLiteral("측량결과도"), QStringLiteral("검색된 측량결과도"), QStringLiteral("xgrid"), bundleColumns(), {6, 7, 8},
                      {30, 50, 90, 60, 50, 40}},
                     QStringLiteral("측량연도 :"), QStringLiteral("0000")) {
    // The sheet-number (도호) range row. Its Enter hand-off to "검색" is set after finishBundle.
    ckDoho_ = addSheetRow(QStringLiteral("도호범위 :"), QStringLiteral("도호 입력"));
    marked_ = new QCheckBox(QStringLiteral(" 검색 지번 마커 표기"), box_);
    rows_->addWidget(marked_);
    // Lot stepping runs through the survey-map joined table.
    finishBundle({.table = StepTable::CkJoined}, [this] { suiButton18Click(); }, [this] { xgridDblClick(); });
    ckDoho_->setSearchButton(searchButton());
    extsel_ = new QTabWidget(this);
    // This grid keeps the hidden marker point (columns 7, 8), which markAllParcels and zgridClick
    // read.
    zgrid_ = addGrid(QStringLiteral("zgrid"), makeParcelGrid(extsel_, true));
    ygrid_ = addGrid(QStringLiteral("ygrid"), makeFileGrid(extsel_));
    igrid_ = addGrid(QStringLiteral("igrid"), makeFileGrid(extsel_));
    remark_ = new QPlainTextEdit(extsel_);
    extsel_->addTab(zgrid_, QStringLiteral("등록지번"));
    extsel_->addTab(ygrid_, QStringLiteral("뒷/첨부"));
    extsel_->addTab(remark_, QStringLiteral("비고"));
    extsel_->addTab(igrid_, QStringLiteral("색인표"));
    layout_->addWidget(extsel_, 1);
    // Attached files and index maps act on activation, the parcels on a single click. Each handler
    // runs through guardedCommand with window_.
    connect(ygrid_, &Grid::rowActivated, this, [this] { guardedCommand(window_, [this] { ygridDblClick(); }); });
    connect(igrid_, &Grid::rowActivated, this, [this] { guardedCommand(window_, [this] { igridDblClick(); }); });
    connect(zgrid_, &QTableWidget::cellClicked, this, [this] { guardedCommand(window_, [this] { zgridClick(); }); });
}

void TotalCkTab::readSettings(const ProfileFile& ini) {
    // The key defaults to "1", so the marker box is ticked unless [ck] marked holds something
    // else.
    marked_->setChecked(ini.readString(QStringLiteral("ck"), QStringLiteral("marked"), QStringLiteral("1")) == QLatin1String("1"));
    // Both paths stay empty when unset. ygridDblClick reads an empty vpurl as VP not being set up.
    cadurl_ = ini.readString(QStringLiteral("public"), QStringLiteral("cadurl"), QString());
    vpurl_ = ini.readString(QStringLiteral("public"), QStringLiteral("vpurl"), QString());
}

std::optional<TotalPicture> TotalCkTab::rowPicture() const {
    const Grid* g = resultGrid();
    const int row = selectedRow(g);
    if (!row) return std::nullopt;
    // Columns 7 and 8 are the map's folder and file name under the "ck" root.
    return TotalPicture{roots().file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row)), Login().ckscale, TotalPicture::EstimateA};
}

std::optional<int> TotalCkTab::chosenLayerScale() const {
    const Grid* g = resultGrid();
    // Column 3's scale text becomes its denominator; there is none when no row is selected.
    if (const int row = g->selectedDataRow()) return Measure::ScaleDenominator(g->cell(3, row));
    return std::nullopt;
}

void TotalCkTab::ClearCkDetails() {
    layers()->view(1)->setPanMode(1);
    // Clearing the flag stops a parcel click from reopening the map (see zgridClick). The result
    // list is kept here; ResetCkTab clears that too.
    attachmentShown_ = false;
    remark_->clear();
    zgrid_->clearRows();
    ygrid_->clearRows();
}

void TotalCkTab::ResetCkTab() {
    layers()->resetForSurveyMaps();
    resultGrid()->clearRows();
    ClearCkDetails();
}

void TotalCkTab::suiButton18Click() {
    // true is passed on as readLot's trimSub. readSearch shows its own message and yields none
    // when the address, years or lot fail.
    const std::optional<CkSearch> search = readSearch<CkSearch, CkStore>(true);
    if (!search) return;
    CkSearch s = *search;
    s.order = CkSearch::Order::InspectionDate;
    QList<CkFound> found = CkStore(QDir::rootPath()).search(s);
    if (ckDoho_->checked()) {   // applied as given: a reversed sheet range finds nothing
        // The sheet range filters the store's results in memory. It keeps only maps whose doho
        // TotalSearch::dohoInRange places between from and to.
        const int from = int(ckDoho_->firstField()->value()), to = int(ckDoho_->lastField()->value());
        found.erase(std::remove_if(found.begin(), found.end(), [&](const CkFound& f) { return !TotalSearch::dohoInRange(f.doho, from, to); }),
                    found.end());
    }
    Grid* g = resultGrid();
    layers()->setTarget(1);
    // When the list already shows exactly this one map (the same xbun in column 6) and the search
    // finds it again, the list and details are kept. Only the searched parcel is reselected, so
    // stepping lots on one map does not reload it.
    if (g->dataRowCount() == 1 && found.size() == 1 && g->cell(6, 1).toLongLong() == found.first().xbun) {
        SelectSearchedParcel();
        return;
    }
    ResetCkTab();
    // The list is marked not listed while it is refilled; listedRow in xgridDblClick reads this
    // state.
    setListed(g, false);
    for (const CkFound& f : found) {
        // The year is the first four characters of edate; column 5 is the parcel count.
        const int r = g->addRow({f.edate.left(4), kinds().name(f.xkind), C8_Lib::ScaleToText(f.xscale), f.doho, QString::number(f.parcels),
                                 QString::number(f.xbun), f.fpath, f.fname});
        // Item indices are 0-based while addRow returns a 1-based data row, hence r - 1.
        g->item(r - 1, 1)->setTextAlignment(Qt::AlignCenter);
        g->item(r - 1, 4)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->item(r - 1, 5)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->selectDataRow(r);
    }
    showFound(g, found.size());
    // A single result is explicitly selected again after the fill.
    if (found.size() == 1) g->selectDataRow(1);
    // The index maps follow the searched village code even when no map is found.
    fillIndexMaps(s.xcode);
}

void TotalCkTab::SelectSearchedParcel() {
    AddressEntry* e = entry_;
    Grid* z = zgrid_;
    // District, village, san text, main and sub numbers are joined exactly as zgrid's columns 1 to
    // 5 show them. The first matching row is selected; if none matches, the selection is
    // unchanged.
    const QString key = e->districtText() + e->villageText() + sanText(e->san()) + e->mainText() + e->subText();
    for (int r = 1; r <= z->dataRowCount(); ++r) {
        QString k;
        for (int c = 1; c <= 5; ++c) k += z->cell(c, r);
        if (k == key) {
            z->selectDataRow(r);
            return;
        }
    }
}

void TotalCkTab::markAllParcels() {
    Grid* z = zgrid_;
    for (int r = 1; r <= z->dataRowCount(); ++r) {
        if (z->cell(7, r).isEmpty() || z->cell(8, r).isEmpty()) continue;   // a parcel without a marker point
        z->selectDataRow(r);
        const QPoint at(z->cell(7, r).toInt(), z->cell(8, r).toInt());
        ParcelLabel p;
        p.district = z->cell(1, r);
        p.village = z->cell(2, r);
        // Column 3 reading "임야" marks a forest parcel.
        p.forest = z->cell(3, r) == QStringLiteral("임야");
        p.juso1 = z->cell(4, r);
        p.juso2 = z->cell(5, r);
        p.zimok = z->cell(6, r);
        const QString label = parcelMarkerLabel(p, SubNumberRule::NonEmptyNonZero);
        // The point and label are captured by value, so each stamp keeps its own parcel's position
        // and text.
        DocWindow::stampMarker(layers()->view(1), [at, label](PositionedLayer& l, LayerPaintContext& ctx) { PaintParcelMarker(l, ctx, at, label); });
    }
}

void TotalCkTab::xgridDblClick() {
    Grid* g = resultGrid();
    const int row = listedRow(g);
    // 0 means there is no listed row to open.
    if (row == 0) return;
    ClearCkDetails();
    const qint64 xbun = g->cell(6, row).toLongLong();
    CkStore store(QDir::rootPath());
    if (const auto b = store.bundle(xbun)) remark_->setPlainText(b->remark);
    TotalLayers* L = layers();
    // The map goes to the first free layer from 1 up. Markers are drawn below only when this is
    // layer 1.
    const int n = L->firstFreeLayer(1);
    L->setTarget(n);
    L->setMapLayer(n);
    // The layer's scale is the denominator of column 3's scale text.
    L->layer(n).scale = Measure::ScaleDenominator(g->cell(3, row));
    showRow();

    Grid* z = zgrid_;
    Grid* y = ygrid_;
    setListed(z, false);
    setListed(y, false);
    AddressEntry* e = entry_;
    // The entry's district and village are turned into the code compared with each parcel's
    // trimmed xcode.
    const QString xcode = C8_Lib::GetZipCode(e->districtText(), e->villageText());
    int searched = 0;
    const QList<CkParcel> parcels = store.parcels(xbun);
    for (const CkParcel& p : parcels) {
        // A parcel without a sub number shows an empty cell, not 0, so it can equal an empty
        // sub-number field.
        const QString sub = p.juso2 ? QString::number(*p.juso2) : QString();
        const int r = z->addRow({C8_Lib::GetRidongName(p.xcode, 1), C8_Lib::GetRidongName(p.xcode, 2), sanText(p.san), QString::number(p.juso1), sub,
                                 C8_Lib::GetZimokName(p.zimok), p.xv ? QString::number(*p.xv) : QString(), p.yv ? QString::number(*p.yv) : QString()});
        z->item(r - 1, 3)->setTextAlignment(Qt::AlignCenter);
        z->item(r - 1, 6)->setTextAlignment(Qt::AlignCenter);
        // A parcel matching the entry's san, village code, main and sub number becomes `searched`;
        // if several match, the last one wins.
        if (p.san == e->san() && p.xcode.trimmed() == xcode && QString::number(p.juso1) == e->mainText() && sub == e->subText()) searched = r;
        // Progress runs from 30 to 90: with 10 parcels, row 5 gives 30 + 5*60/10 = 60.
        // parcels.size() is non-zero inside the loop.
        L->setProgress(30 + int(qint64(r) * 60 / parcels.size()));
    }
    z->setAllRowBackground(kDetailRow);
    setListed(z, true);
    for (const CkAttachment& at : store.attachments(xbun)) y->addRow({CkStore::attachmentKindText(at.kind), at.fname});
    y->setAllRowBackground(kDetailRow);
    setListed(y, true);
    if (z->dataRowCount() > 0) {
        // The last parcel is selected first, then the searched one if it was found.
        z->selectDataRow(z->dataRowCount());
        if (searched) z->selectDataRow(searched);
    }
    // Markers are stamped only when the map opened on layer 1, because stampMarker paints into
    // view(1).
    if (marked_->isChecked() && n == 1) {
        markAllParcels();
        // markAllParcels moves the selection row by row, so the searched parcel is selected again
        // afterwards.
        if (searched) z->selectDataRow(searched);
    }
    L->setProgress(100);
    L->hideProgress();
}

void TotalCkTab::ygridDblClick() {
    Grid* g = resultGrid();
    Grid* y = ygrid_;
    const int row = y->selectedDataRow(), result = g->selectedDataRow();
    // Needs an attached row with a kind, a selected map, and a fully listed attachment grid.
    if (row == 0 || result == 0 || y->cell(1, row).isEmpty() || !listed(y)) return;
    const QString fname = y->cell(2, row);
    // Attachments are looked up in the same folder as the selected map (its column 7).
    const QString file = roots().file(QStringLiteral("ck"), g->cell(7, result), fname);
    // Vector-format names go to the VP program after a question, not into an image layer.
    if (CkStore::isVectorName(fname)) {
        if (!Msg::ask(window_, QStringLiteral("하이브리드 포맷입니다. VP 프로그램에 연동하겠습니까?"))) return;
        if (vpurl_.trimmed().isEmpty()) {
            Msg::info(window_, QStringLiteral("VP 제품군이 설치되지 않았거나 환경을 설정하지 않았습니다! 확인하십시오."));
            return;
        }
        QString why;
        // A failed launch raises VzError carrying the launcher's reason.
        if (!Launcher::startProgram(vpurl_.trimmed(), {file}, &why)) throw VzError(why);
        return;
    }
    const int n = layers()->firstFreeLayer(1);
    // The kind matching attachmentKindText(0) opens at ckscale; any other kind opens at idnscale.
    const int zoom = y->cell(1, row) == CkStore::attachmentKindText(0) ? Login().ckscale : Login().idnscale;
    layers()->loadPicture(n, file, 60, zoom);
    // With this set, the next parcel click reopens the map first.
    attachmentShown_ = true;
}

// The index maps ("색인표") of the searched village: the pictures in the folder "색인표" of the
// survey-map store whose names begin with the village code, by name.
void TotalCkTab::fillIndexMaps(const QString& xcode) {
    Grid* ig = clearList(igrid_);
    // The list is cleared even when there is no survey-map root or village code, and then stays
    // empty.
    if (roots().ck.isEmpty() || xcode.trimmed().isEmpty()) return;
    const QDir folder(QDir(roots().ck).filePath(QStringLiteral("색인표")));
    // The code is trimmed, so a padded code still matches names like <code>*.png.
    const QStringList filters = {xcode.trimmed() + QStringLiteral("*.jpg"), xcode.trimmed() + QStringLiteral("*.jpeg"),
                                 xcode.trimmed() + QStringLiteral("*.png"), xcode.trimmed() + QStringLiteral("*.bmp"),
                                 xcode.trimmed() + QStringLiteral("*.tif")};
    // Files are listed by name, ignoring case.
    for (const QString& name : folder.entryList(filters, QDir::Files, QDir::Name | QDir::IgnoreCase))
        ig->addRow({QStringLiteral("색인표"), name});
    ig->setAllRowBackground(kDetailRow);
    setListed(ig, true);
}

// An index map goes to the first free image layer (none when all are taken), at the zoom item
// layer 1's list had.
void TotalCkTab::igridDblClick() {
    Grid* ig = igrid_;
    const int row = ig->selectedDataRow();
    if (row == 0 || ig->cell(2, row).isEmpty() || !listed(ig)) return;
    const int n = layers()->firstFreeLayer(0);
    // firstFreeLayer(0) returns 0 when every image layer is taken; the map is then not shown.
    if (n == 0) return;
    // The index map opens at the zoom item currently chosen in layer 1's list.
    const int zoom = layers()->layer(1).picture.zoom->currentIndex();
    layers()->loadPicture(n, roots().file(QStringLiteral("ck"), QStringLiteral("색인표\\"), ig->cell(2, row)), 30, zoom);
    attachmentShown_ = true;
}

void TotalCkTab::zgridClick() {
    Grid* z = zgrid_;
    const int row = z->selectedDataRow();
    // A parcel without a marker point cannot be centred on, so it is ignored.
    if (row == 0 || z->cell(7, row).isEmpty() || z->cell(8, row).isEmpty() || !listed(z)) return;
    // If an attachment replaced the map, xgridDblClick reopens it and rebuilds zgrid, so the
    // clicked row is selected again.
    if (attachmentShown_) {
        xgridDblClick();
        z->selectDataRow(row);
    }
    const QPointF at(z->cell(7, row).toInt(), z->cell(8, row).toInt());
    const int mapLayer = layers()->mapLayer();
    // Map layers 3 and 4 are centred on the same point as layer 1.
    if (mapLayer == 3 || mapLayer == 4) layers()->view(mapLayer)->centreOn(at);
    layers()->view(1)->centreOn(at);
}

// ---- layer 1's commands on the selected map -------------------------------------------------------

void TotalCkTab::openFilePath() {
    Grid* g = resultGrid();
    const int row = g->selectedDataRow();
    // The rights check comes first, so a user without rights gets the error even with an empty
    // view.
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    if (layers()->view(1)->isEmpty() || row == 0) return;
    // Opens the store folder for the map's path in column 7.
    const QString folder = DocumentStore(roots().ck).folderPath(g->cell(7, row));
    Launcher::openLocalFile(folder);
}

void TotalCkTab::sendToCad() {
    if (!Login().canManage()) throw VzError(CkStore::rightsMessage());
    Grid* g = resultGrid();
    const int row = g->selectedDataRow();
    if (row == 0) return;
    // Passes whether layer 1 shows a map, column 1 (year), column 6 (xbun) and the map file.
    CadLink::SendToAutoCad(window_, !layers()->view(1)->isEmpty(), g->cell(1, row), g->cell(6, row),
                           roots().file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row)), cadurl_);
}

void TotalCkTab::gdbViewerOverlay() {
    if (layers()->view(1)->isEmpty()) {
        Msg::info(window_, QStringLiteral("레이어 1에 오버랩을 수행할 도면이 없습니다!. 확인하십시오."));
        return;
    }
    Grid* g = resultGrid();
    const int row = g->selectedDataRow();
    const QString work = AppPaths::gisPictureWorkFile();   // (this program's own: another beside it keeps its map)
    if (work.isEmpty()) throw VzError(AppPaths::workSlotMessage());
    // The library folder is created so the copy has somewhere to go.
    QDir().mkpath(AppPaths::libDir());
    QFile::remove(work);   // a failed copy must not leave an older drawing to be shown as this one
    // A missing selection fails the same way as a failed copy.
    if (row == 0 || !QFile::copy(roots().file(QStringLiteral("ck"), g->cell(7, row), g->cell(8, row)), work)) {
        layers()->gisViewer()->clearImage();   // nor the map laid under the drawing before
        throw VzError(ImageLoader::badFileMessage());
    }
    // A map whose four corners are recorded lies on its parcels (survey records write X for north,
    // Y for east; the viewer transforms them into a drawing in degrees); otherwise the viewer fits
    // it to the drawing.
    std::optional<GisViewer::Corners> corners;
    if (const auto b = CkStore(QDir::rootPath()).bundle(g->cell(6, row).toLongLong())) {
        // A zero in any of the eight coordinates counts as unrecorded, so the viewer fits the map
        // instead.
        const int c[] = {b->ltx, b->lty, b->rtx, b->rty, b->lbx, b->lby, b->rbx, b->rby};
        if (std::all_of(std::begin(c), std::end(c), [](int v) { return v != 0; }))
            corners = GisViewer::Corners{QPointF(b->lty, b->ltx), QPointF(b->rty, b->rtx), QPointF(b->lby, b->lbx), QPointF(b->rby, b->rbx)};
    }
    QString why;
    if (!layers()->gisViewer()->importImageFile(work, corners, 0, &why)) throw VzError(why);
}
