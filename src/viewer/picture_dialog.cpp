/*
 * Builds an open-file dialog that shows a reduced copy and the pixel size of the file that is
 * current, selected or typed, beside Qt's own file list. It also provides a static chooser that
 * picks between this dialog and the plain open dialog. The constructor forces the widget-based
 * dialog and adds a side panel to its grid layout. It then wires three sources of path changes to
 * showPreview, which probes and loads the file through ImageLoader and shows a placeholder text
 * when that fails.
 */
#include "viewer/picture_dialog.h"

#include "platform/image_loader.h"
#include "platform/vz_error.h"

#include <QAbstractItemView>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Side of the square preview label in pixels, and the bounding box handed to loadPreview.
constexpr int kPreviewSide = 200;
}

PictureFileDialog::PictureFileDialog(QWidget* parent, const QString& title, const QString& startDir,
                                     const QString& filter)
    : QFileDialog(parent, title, startDir, filter)
{
    // The preview lives inside the dialog, so it is always the program's own dialog.
    setOption(QFileDialog::DontUseNativeDialog, true);
    // Only one existing file can be accepted, so choose needs just the first entry of
    // selectedFiles().
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);

    auto* side = new QWidget(this);
    auto* lay = new QVBoxLayout(side);
    lay->setContentsMargins(6, 0, 0, 0);
    preview_ = new QLabel(side);
    preview_->setObjectName(QStringLiteral("picturePreview"));
    preview_->setFixedSize(kPreviewSide, kPreviewSide);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setFrameShape(QFrame::StyledPanel);
    size_ = new QLabel(side);
    size_->setObjectName(QStringLiteral("pictureSize"));
    size_->setAlignment(Qt::AlignCenter);
    lay->addWidget(preview_);
    lay->addWidget(size_);
    lay->addStretch(1);
    // The widget-based dialog uses a QGridLayout; the panel goes into a new column on the right,
    // spanning every existing row. With any other layout type the panel is never placed.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1);
    // The dialog starts with the placeholder text rather than an empty label.
    showPreview(QString());

    connect(this, &QFileDialog::currentChanged, this, &PictureFileDialog::showPreview);
    // A file picked in the list, or a name typed in the name field, shows its picture as well.
    if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")); list && list->selectionModel())
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            // Only the first selected path is previewed.
            const QStringList files = selectedFiles();
            if (!files.isEmpty())
                showPreview(files.constFirst());
        });
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, [this](const QString& text) {
            // A cleared name field keeps the last preview instead of blanking it.
            if (text.isEmpty())
                return;
            const QFileInfo fi(text);
            // A relative name is resolved against the folder the dialog shows, e.g. "a.jpg" while
            // showing /scans becomes /scans/a.jpg.
            showPreview(fi.isAbsolute() ? text : directory().filePath(text));
        });
}

void PictureFileDialog::showPreview(const QString& path)
{
    // Both labels are cleared first, so a failed load never leaves the previous file's picture or
    // size behind.
    preview_->clear();
    size_->clear();
    QImage picture;
    // Folders, missing paths and the empty path skip loading and end at the placeholder.
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        try {
            const ImageLoader::Probe probe = ImageLoader::probe(path);
            picture = ImageLoader::loadPreview(path, QSize(kPreviewSide, kPreviewSide), 0, probe);
            // The size label shows the probed full size of the file, not the size of the reduced
            // copy.
            size_->setText(QStringLiteral("%1 x %2").arg(probe.size.width()).arg(probe.size.height()));
        } catch (const VzError&) {
            picture = QImage();   // not a picture we read: no preview
        }
    }
    if (picture.isNull()) {
        preview_->setText(QStringLiteral("(없음)"));
        return;
    }
    // The loaded copy is scaled once more to fit the label, keeping its aspect ratio.
    preview_->setPixmap(QPixmap::fromImage(
        picture.scaled(preview_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

QString PictureFileDialog::choose(QWidget* parent, const QString& title, const QString& startDir,
                                  const QString& filter, bool withPreview)
{
    if (!withPreview)
        return QFileDialog::getOpenFileName(parent, title, startDir, filter);
    PictureFileDialog dlg(parent, title, startDir, filter);
    // Cancelling, or accepting with nothing selected, yields an empty string.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().constFirst();
}

QString PictureFileDialog::scanFilter()
{
    return QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)");
}

// Only the exact text "0" turns the preview off; an empty or any other value keeps it on.
bool PictureFileDialog::previewWanted(const QString& viewSetting) { return viewSetting != QLatin1String("0"); }
