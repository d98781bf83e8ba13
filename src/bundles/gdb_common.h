#pragma once
// Pieces the three GDB windows share: the viewer frame with the GIS viewer in its host panel, the
// hand-over of a GDB file through the work copy, the lookup lists and the survey data fields.
#include "address/entry_fields.h"   // the date and byte-limited fields of the GDB windows

#include <QColor>
#include <QStringList>
#include <QString>
#include <functional>

class GisViewer;
class Grid;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QProgressBar;
class QWidget;

namespace GdbUi {

inline const QColor kLoadedRow(255, 255, 223);   // $DFFFFF: rows read from the database
inline const QColor kEnteredRow(255, 255, 247);  // $F7FFFF: rows entered by the user
inline const QString kNoDate = QStringLiteral("0000-00-00");

// The frame "GDB 파일 뷰어" (or another caption) with a host panel filled by a new GIS viewer,
// whose GDB program is [gdb] gdbviewer. `bar` (optional) gets a progress bar at the frame's foot.
QGroupBox* viewerFrame(const QString& caption, QWidget* parent, GisViewer** viewer, QProgressBar** bar = nullptr);

// CloseGDBFile, the file copied over the work copy "Lib/GDBTEMP.gdb" (this program's own: another
// program started from the same home beside it has one of its own name), ImportGdbFileName. A file
// that is missing or larger than the reader reads shows the file message at once, as a program
// without a work copy of its own shows why. True when the
// viewer took the file; it is copied, read and drawn off the window thread, and a file that cannot
// be copied or no reader takes is reported by the viewer (GisViewer::importFailed, and its message
// with why under it in the panel; a failed copy leaves no work copy, so the viewer never shows another bundle's file).
bool showGdbFile(QWidget* window, GisViewer* viewer, const QString& source);

// The double click on an attachment row: the PDF register to [public] pdfurl (read now), a GDB
// attachment to the viewer through the work copy, other kinds nothing.
void openAttachment(QWidget* window, GisViewer* viewer, const QString& kindText, const QString& file);

// "select * from c_ckkind order by xcode" names, "select * from c_zimok order by xcode" names.
QStringList ckKindNames();
QStringList zimokNames();

// The rows of a parcel grid as the edit and view windows write them: region, village,
// "임야"/"토지", main, sub, land category name (and optionally the hidden codes).
QStringList parcelCells(const QString& xcode, int san, int juso1, int juso2, const QString& zimok, bool withCodes);

// The dialog's start folder: `folder` (a settings value) when it exists, else the user's home.
QString startFolder(const QString& folder);

// The survey data fields of the register and edit windows: the survey and inspection dates (their
// own messages; a date is judged by `badDate`) and the surveyor and inspector (50 bytes, "최대 한글
// 25자리"), made in that order.
struct SurveyFields {
    DashedDateField* edate = nullptr;
    DashedDateField* sdate = nullptr;
    ByteLimitedEdit* ename = nullptr;
    ByteLimitedEdit* sname = nullptr;

    static SurveyFields create(QWidget* parent, std::function<bool(const QString&)> badDate);
    // "측량일자 :", the surveyor `surveyorCaption`, "검사일자 :", the inspector `inspectorCaption`.
    void addRows(QFormLayout* form, const QString& surveyorCaption, const QString& inspectorCaption) const;
};

// The survey data of a window and its accessors (tests).
class SurveyPart {
public:
    DashedDateField* surveyDate() const { return survey_.edate; }
    DashedDateField* inspectionDate() const { return survey_.sdate; }
    QLineEdit* surveyor() const { return survey_.ename; }

protected:
    SurveyFields survey_;
};

} // namespace GdbUi
