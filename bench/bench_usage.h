#pragma once
// "--help" and "-h" of the benchmark programs: the usage on stdout and nothing else done (no
// folder made, no input written), so that asking a program what it takes never runs it. Call it
// first in main(), before the application object and before any argument is read as a folder or
// a number.
#include <cstdio>
#include <cstring>

namespace benchusage {

// True when the command line asks for help; the usage has then been printed.
inline bool askedForHelp(int argc, char** argv, const char* usage) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            std::fflush(stdout);
            return true;
        }
    }
    return false;
}

} // namespace benchusage
