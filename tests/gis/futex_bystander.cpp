// A bystander of the survey-file reader's tests: another program of the user, one of whose threads
// waits on a word shared with nobody but itself, as a program waits on a POSIX semaphore or in
// shared memory. Built with the tests only. Usage:
//   futex_bystander semaphore|memory
// It makes the word (a named semaphore, "/dev/shm/sem.<name>"; or a memory file it maps shared,
// named "/proc/<pid>/fd/<n>"), starts the thread that waits on it and, once that thread sleeps in
// the kernel, says "waiting <path>". On the line "post" from its standard input it posts the
// semaphore (or sets the word and wakes its waiters) and says "posted"; the waiting thread says
// "woken" when it wakes with the word posted. The semaphore is removed when its input ends.
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <linux/futex.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    static std::atomic_flag busy = ATOMIC_FLAG_INIT;
    while (busy.test_and_set()) {
    }
    std::fputs((line + '\n').c_str(), stdout);
    std::fflush(stdout);
    busy.clear();
}

// Whether the thread `tid` of this process sleeps in a futex call.
bool sleepsInFutex(pid_t tid) {
    std::ifstream state("/proc/self/task/" + std::to_string(tid) + "/stat"), call("/proc/self/task/" + std::to_string(tid) + "/syscall");
    std::string stat, number;
    std::getline(state, stat);
    call >> number;
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'S' && number == std::to_string(SYS_futex);
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc == 2 ? argv[1] : "";
    if (kind != "semaphore" && kind != "memory") {
        std::fprintf(stderr, "usage: futex_bystander semaphore|memory\n");
        return 2;
    }
    const std::string name = "/vz-bystander-" + std::to_string(::getpid());
    sem_t* semaphore = nullptr;
    std::uint32_t* word = nullptr;
    std::string path;
    if (kind == "semaphore") {
        semaphore = ::sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 0);
        if (semaphore == SEM_FAILED) {
            std::perror("sem_open");
            return 1;
        }
        path = "/dev/shm/sem." + name.substr(1);
    } else {
        const int fd = ::memfd_create("vz-bystander", 0);
        void* at = fd < 0 || ::ftruncate(fd, 4096) != 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (at == MAP_FAILED) {
            std::perror("shared memory");
            return 1;
        }
        word = static_cast<std::uint32_t*>(at);
        path = "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
    }

    std::atomic<pid_t> waiter{0};
    std::thread wait([&] {
        waiter = pid_t(::syscall(SYS_gettid));
        if (semaphore) {
            while (::sem_wait(semaphore) != 0 && errno == EINTR) {
            }
        } else {
            // (a wait on shared memory, as a lock between processes waits)
            while (__atomic_load_n(word, __ATOMIC_ACQUIRE) == 0) ::syscall(SYS_futex, word, FUTEX_WAIT, 0, nullptr, nullptr, 0);
        }
        say("woken");
    });
    while (waiter == 0 || !sleepsInFutex(waiter)) ::usleep(1000);
    say("waiting " + path);

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line != "post") continue;
        if (semaphore) {
            ::sem_post(semaphore);
        } else {
            __atomic_store_n(word, 1, __ATOMIC_RELEASE);
            ::syscall(SYS_futex, word, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
        }
        say("posted");
    }
    if (semaphore) ::sem_unlink(name.c_str());
    wait.detach();   // (a waiter left asleep for good stays so: the process ends without it)
    ::_exit(0);
}
