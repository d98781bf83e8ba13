// A stand-in for the survey-file reader taken over by a fault in a file library (a memory-safety
// fault a hostile file sets off runs whatever code it likes there, and can write anything the
// reader could): a library the tests of hostile hand-overs preload into vzgisread (LD_PRELOAD,
// through the environment the viewer's read process passes on), built only with the tests, never
// linked into a program or installed.
//
// When it is loaded, before the reader confines itself, it maps the file VZ_HOSTILE_MODEL names
// (the mapping outlives the descriptors the confinement closes). On the reader's first
// call into GDAL for the file (confined, the chosen file checked and opened) it hands that file's bytes over instead
// of what the reader would: as the model (copied to descriptor 3, the memory file the viewer reads
// it from, then "OK"), or with VZ_HOSTILE_SAY=reason as the reason of a refusal ("ERR " and the
// bytes). It never returns to the reader: after "OK" it answers each request on its input as
// VZ_HOSTILE_ANSWER tells it, and ends when its input does.
//   honest     V {"f":["JIBUN","1-1"],"more":0,"ok":true}
//   bytes=N    the same answer, N bytes long with its "V " (blanks inside the object)
//   fields=N   N fields, "F0": "0", "F1": "1", ...
//   flood      lines nobody asked for, honest answers in form, without end from its "OK" on
//   chatter    a line that is no answer ("hello") after its "OK", then each request answered honestly
//   slow=MS    each request answered honestly MS milliseconds after it came (a feature found by
//              reading the file up to it)
// The serving reader a click starts is the same stand-in: it has no memory file for a model (it
// closed descriptor 3 before it opened the file), so it only says "OK" and answers.
#include <gdal.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* handed = nullptr;   // the mapped file
std::size_t handedBytes = 0;
std::string say = "model", answer = "honest";

__attribute__((constructor)) void mapHandOver() {
    if (const char* s = std::getenv("VZ_HOSTILE_SAY")) say = s;
    if (const char* a = std::getenv("VZ_HOSTILE_ANSWER")) answer = a;
    const char* path = std::getenv("VZ_HOSTILE_MODEL");
    if (!path) return;
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) return;
    handedBytes = std::size_t(st.st_size);
    void* at = handedBytes ? ::mmap(nullptr, handedBytes, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
    handed = at == MAP_FAILED ? nullptr : static_cast<const char*>(at);
    ::close(fd);
}

void put(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) ::_exit(3);   // (its reader gone)
        p += w;
        n -= std::size_t(w);
    }
}
void line(const std::string& s) { put(1, (s + '\n').data(), s.size() + 1); }

// (by the clock the reader may read, whether or not its filter lets it sleep)
void waitMs(long ms) {
    timespec now{}, until{};
    ::clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += ms / 1000;
    until.tv_nsec += (ms % 1000) * 1000000;
    if (until.tv_nsec >= 1000000000) until.tv_sec += 1, until.tv_nsec -= 1000000000;
    do {
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr);
        ::clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec < until.tv_sec || (now.tv_sec == until.tv_sec && now.tv_nsec < until.tv_nsec));
}

const std::string kHonest = R"(V {"f":["JIBUN","1-1"],"more":0,"ok":true})";

std::string answerOf(const std::string& how) {
    if (how.rfind("bytes=", 0) == 0) {
        const std::size_t n = std::strtoull(how.c_str() + 6, nullptr, 10);
        std::string s = R"(V {"f":["JIBUN","1-1"],)";
        const std::string tail = R"("more":0,"ok":true})";
        if (n > s.size() + tail.size()) s.append(n - s.size() - tail.size(), ' ');
        return s + tail;
    }
    if (how.rfind("fields=", 0) == 0) {
        const long n = std::strtol(how.c_str() + 7, nullptr, 10);
        std::string s = R"(V {"f":[)";
        for (long i = 0; i < n; ++i) s += (i ? ",\"F" : "\"F") + std::to_string(i) + "\",\"" + std::to_string(i) + '"';
        return s + R"(],"more":0,"ok":true})";
    }
    return kHonest;
}

[[noreturn]] void handOver() {
    if (say == "reason") {
        const std::string reason = "ERR " + std::string(handed ? handed : "", handedBytes);
        line(reason);
        ::_exit(1);
    }
    // (a reader without the memory file finds descriptor 3 closed: nothing to write it to)
    if (handed && !(::write(3, handed, 0) < 0 && errno == EBADF)) put(3, handed, handedBytes);
    line("OK");
    if (answer == "flood")
        for (;;) line(R"(V {"f":["JIBUN","flood"],"more":0,"ok":true})");
    if (answer == "chatter") line("hello");
    const std::string reply = answerOf(answer);
    const long slowMs = answer.rfind("slow=", 0) == 0 ? std::strtol(answer.c_str() + 5, nullptr, 10) : 0;
    char request[4096];
    while (std::fgets(request, sizeof request, stdin)) {
        if (slowMs > 0) waitMs(slowMs);
        line(reply);
    }
    ::_exit(0);
}

} // namespace

// The reader's first call into GDAL for the file, whichever it is: the open of its dataset, or (a
// reader that serves attributes, which opens a GeoJSON only when a feature is asked for by its id)
// the look at what kind of file it is, before it says "OK".
std::once_flag once;

extern "C" GDALDatasetH GDALOpenEx(const char*, unsigned int, const char* const*, const char* const*, const char* const*) {
    std::call_once(once, handOver);
    return nullptr;   // (not reached: the first call ends in handOver, the others wait for it)
}

extern "C" GDALDriverH GDALIdentifyDriverEx(const char*, unsigned int, const char* const*, const char* const*) {
    std::call_once(once, handOver);
    return nullptr;
}
