#include "gis_proj_files.h"

#include <proj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folders of a list PROJ separates with ':' (PROJ_DATA, proj_info's search path), their real
// paths, each once; `skip` left out.
void addFolders(std::vector<std::string>& to, const std::string& list, const std::string& skip = std::string()) {
    for (std::size_t at = 0; at <= list.size();) {
        const std::size_t colon = std::min(list.find(':', at), list.size());
        const std::string folder = list.substr(at, colon - at);
        at = colon + 1;
        if (folder.empty()) continue;
        char* real = ::realpath(folder.c_str(), nullptr);
        struct stat st {};
        if (real && ::stat(real, &st) == 0 && S_ISDIR(st.st_mode) && real != skip && folder != skip) {
            bool known = false;
            for (const std::string& f : to) known = known || f == real;
            if (!known) to.emplace_back(real);
        }
        std::free(real);
    }
}

std::vector<std::string> findDataFolders() {
    std::vector<std::string> folders;
    // PROJ reads PROJ_DATA (PROJ_LIB before it) instead of the folder it was built with.
    const char* named = std::getenv("PROJ_DATA");
    if (!named || !*named) named = std::getenv("PROJ_LIB");
    if (named && *named) {
        addFolders(folders, named);
        return folders;
    }
    // The folders PROJ searches, but the user's writable one (~/.local/share/proj): whatever is
    // put there is the user's, not PROJ's.
    const char* user = proj_context_get_user_writable_directory(nullptr, 0);
    std::string userFolder;
    if (user) {
        char* real = ::realpath(user, nullptr);
        userFolder = real ? real : user;
        std::free(real);
    }
    const char* searched = proj_info().searchpath;
    addFolders(folders, searched ? searched : "", userFolder);
    return folders;
}

// The real path of `path` when PROJ may read it (below its data), else "".
std::string resolve(const char* path) {
    if (!path || !*path) return std::string();
    char* real = ::realpath(path, nullptr);
    if (!real) return std::string();
    const std::string r(real);
    std::free(real);
    for (const std::string& f : GisProjFiles::dataFolders())
        if (r.size() > f.size() && r.compare(0, f.size(), f) == 0 && r[f.size()] == '/') return r;
    return std::string();
}

// A file PROJ reads: opened without waiting (a named pipe or a device is refused, not waited on)
// and without following a link swapped in since its path was resolved.
PROJ_FILE_HANDLE* openFile(PJ_CONTEXT*, const char* path, PROJ_OPEN_ACCESS access, void*) {
    if (access != PROJ_OPEN_ACCESS_READ_ONLY) return nullptr;
    const std::string real = resolve(path);
    if (real.empty()) return nullptr;
    const int fd = ::open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    FILE* f = ::fdopen(fd, "rb");
    if (!f) ::close(fd);
    return reinterpret_cast<PROJ_FILE_HANDLE*>(f);
}
FILE* file(PROJ_FILE_HANDLE* h) { return reinterpret_cast<FILE*>(h); }
std::size_t readFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void* buffer, std::size_t bytes, void*) { return std::fread(buffer, 1, bytes, file(h)); }
std::size_t writeFile(PJ_CONTEXT*, PROJ_FILE_HANDLE*, const void*, std::size_t, void*) { return 0; }
int seekFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, long long offset, int whence, void*) { return ::fseeko(file(h), off_t(offset), whence) == 0; }
unsigned long long tellFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void*) { return static_cast<unsigned long long>(::ftello(file(h))); }
void closeFile(PJ_CONTEXT*, PROJ_FILE_HANDLE* h, void*) { std::fclose(file(h)); }
int fileExists(PJ_CONTEXT*, const char* path, void*) {
    const std::string real = resolve(path);
    struct stat st {};
    return !real.empty() && ::stat(real.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
// (nothing made, removed or renamed: PROJ's cache of grids from the network is not used)
int refuseFolder(PJ_CONTEXT*, const char*, void*) { return 0; }
int refuseRename(PJ_CONTEXT*, const char*, const char*, void*) { return 0; }

const PROJ_FILE_API kFiles = {1, openFile, readFile, writeFile, seekFile, tellFile, closeFile, fileExists, refuseFolder, refuseFolder, refuseRename};

bool hold(PJ_CONTEXT* ctx) {
    proj_context_set_enable_network(ctx, 0);
    return proj_context_set_fileapi(ctx, &kFiles, nullptr) != 0;
}

} // namespace

namespace GisProjFiles {

const std::vector<std::string>& dataFolders() {
    static const std::vector<std::string> folders = findDataFolders();
    return folders;
}

bool allowed(const char* path) { return !resolve(path).empty(); }

bool holdDefaultContext(QString* why) {
    if (dataFolders().empty()) {
        if (why) *why = QStringLiteral("PROJ's data folder is not found");
        return false;
    }
    if (!hold(nullptr)) {
        if (why) *why = QStringLiteral("PROJ takes no file API");
        return false;
    }
    return true;
}

} // namespace GisProjFiles

// Every PROJ context of this process (GDAL makes one a thread, PROJ some of its own) is made
// here, by the function of PROJ's library found next after this executable, and held to PROJ's
// data before it is handed out; a clone too (PROJ's copy of a context leaves its file API out).
// (Exported: tools/vzgisread/CMakeLists.txt.)
namespace {
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}
PJ_CONTEXT* held(PJ_CONTEXT* ctx) {
    if (ctx && !hold(ctx)) {
        proj_context_destroy(ctx);
        return nullptr;
    }
    return ctx;
}
} // namespace

PJ_CONTEXT* proj_context_create(void) {
    static const auto create = next<PJ_CONTEXT* (*)(void)>("proj_context_create");
    return held(create ? create() : nullptr);
}

PJ_CONTEXT* proj_context_clone(PJ_CONTEXT* ctx) {
    static const auto clone = next<PJ_CONTEXT* (*)(PJ_CONTEXT*)>("proj_context_clone");
    return held(clone ? clone(ctx) : nullptr);
}
