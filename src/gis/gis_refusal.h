#pragma once
// Why a survey file was refused, as the clerk is told it beside the standard file message: the
// reason the reader or the read process gives (English, exact for whoever looks into it) said in
// the program's words — what kind of file it is or what is wrong with it and, where it helps,
// what the viewer reads.
#include <QString>

namespace GisRefusal {

// The clerk's text of `reason` (GisViewer::detail(), the reader's "ERR ..." line or the read
// process's own): one or two plain sentences in Korean. Every reason the reader, the read process
// and the work copy give has its text; one not known gets a general line. "" for an empty reason.
// A name the reason quotes (a ZIP member's, a path) is cut as the reader cuts a name, and a count
// or a size taken as a number: the text stays short whatever the reason holds.
QString clerkText(const QString& reason);

// What the viewer reads, in the clerk's words (said under a file of another kind).
QString kindsRead();

} // namespace GisRefusal
