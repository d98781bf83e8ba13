#pragma once
// The files PROJ may open in the reader: those beneath its own data folder alone. A reference
// system in a survey file can name a grid by any path (a BOUNDCRS's PARAMETERFILE, a PROJ string's
// +nadgrids or +geoidgrids, an init file); PROJ would open it for reading, a named pipe holding it
// until the reader's time runs out. Every PROJ context GDAL makes in this process (one a thread) gets
// a file API that opens only regular files whose real path lies beneath PROJ's data folder (from
// PROJ_DATA or PROJ_LIB, else the one PROJ was built with; never the user's writable folder), and
// says every other file does not exist. It holds whatever the kernel: the reader's executable
// defines proj_context_create and proj_context_clone (exported), which make PROJ's context and set
// the API on it.
#include <QString>

#include <string>
#include <vector>

namespace GisProjFiles {

// PROJ's data folders, their real paths (those that exist).
const std::vector<std::string>& dataFolders();

// Whether `path` names a regular file beneath one of them (its real path, links followed).
bool allowed(const char* path);

// Sets the file API on PROJ's default context too; false with the reason when PROJ refuses it.
bool holdDefaultContext(QString* why);

} // namespace GisProjFiles
