#pragma once
// Tgdb_view ("GDB파일 조회"): finds GDB bundles by parcel, shows the chosen bundle's GDB file in
// the GIS viewer with its remark, parcels and attachments, opens an attached boundary-point
// register in the PDF viewer or an attached GDB file in the GIS viewer, and loads the fixed
// overlay picture into the viewer. It changes nothing.
#include "bundles/doc_window_blocks.h"
#include "bundles/gdb_store.h"

#include <QWidget>
#include <memory>

class GisViewer;
class QPlainTextEdit;

class Tgdb_view : public QWidget, public DocWindow::KindSearchPart {
    Q_OBJECT
public:
    explicit Tgdb_view(QWidget* parent = nullptr);
    ~Tgdb_view() override;

    void suiButton1Click();    // "검색"
    void xgridDblClick();      // open the current result row
    void ygridDblClick();      // open the current attachment
    void overlapClick();       // "오버랩"

    Grid* xgrid() const { return xgrid_; }
    Grid* zgrid() const { return zgrid_; }
    Grid* ygrid() const { return ygrid_; }
    QPlainTextEdit* remark() const { return remark_; }
    QGroupBox* resultPanel() const { return resultPanel_; }
    GisViewer* viewer() const { return viewer_; }
    const GdbStore& store() const { return *store_; }

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    void FormCreate();
    void clearResults();

    std::unique_ptr<GdbStore> store_;
    qint64 openXbun_ = 0;
    QString openPath_;

    QGroupBox *resultPanel_ = nullptr, *parcelPanel_ = nullptr, *attachmentPanel_ = nullptr;
    Grid *xgrid_ = nullptr, *zgrid_ = nullptr, *ygrid_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QPlainTextEdit* remark_ = nullptr;
    GisViewer* viewer_ = nullptr;
};
