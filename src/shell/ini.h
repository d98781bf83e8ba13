#pragma once
// The home folder's settings file, opened for one use.
#include "platform/app_paths.h"
#include "platform/profile_file.h"

inline ProfileFile Ini() { return ProfileFile(AppPaths::iniPath()); }
