#pragma once
// Clean-up at shut-down: the program's own temporary files, link files and work files.
#include <QString>

namespace Cleanup {
inline constexpr const char* kTempPrefix = "vezizeder-";   // every temporary file we make starts so
// Deletes the program's own files under folder (recursively through our own sub-folders only).
// Files of other programs are never touched; a file that cannot be deleted is skipped.
int ClearTempFolder(const QString& folder);
// The link files (Tools/link/) and work files (Tools/imgtemp.bmp, Lib/temp.jpg, Lib/TifTem.*).
void removeLinkAndWorkFiles();
}
