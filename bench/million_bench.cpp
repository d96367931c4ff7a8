// A tree of 1,000,001 entries (1,000 folders of 999 files and the top, on a
// tmpfs) reset with `Vosker reset -deep`: messy, already right, with a
// snapshot, and restored; against `chmod -R` alone and the chain of tools a
// skilled user types, each once (one run takes seconds). For every run of
// Vosker: its peak resident memory and the most descriptors it held, sampled
// from /proc while it runs; the snapshot's size per entry.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "spawn.h"
#include "timing.h"

namespace {

using bench::timed;

constexpr int kFolders = 1000;
constexpr int kFilesPerFolder = 999;

// Every entry closed to the group and others, and one file in ten with an
// attribute: what a reset opened to others undoes.
void dirty(const std::string& top, bool create) {
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string dir = top + "/d" + std::to_string(folder);
        if (create)
            ::mkdir(dir.c_str(), 0700);
        ::chmod(dir.c_str(), 0700);
        const int dirFd = ::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string name = "f" + std::to_string(file) + ".txt";
            if (create)
                ::close(::openat(dirFd, name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            ::fchmodat(dirFd, name.c_str(), 0600, 0);
            if (file % 10 == 0) {
                std::string path = dir;
                path += '/';
                path += name;
                ::setxattr(path.c_str(), "user.tag", "x", 1, 0);
            }
        }
        ::close(dirFd);
    }
}

struct Observed {
    double seconds = 0;
    long peakKilobytes = 0;
    int peakDescriptors = 0;  // in its largest descriptor table
    int peakInAll = 0;        // in all its threads' tables together
};

int countIn(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int count = 0;
    while (const dirent* entry = ::readdir(dir))
        count += entry->d_name[0] != '.';
    ::closedir(dir);
    return count;
}

// Vosker's walkers each have a descriptor table of their own: each
// thread's is counted.
std::pair<int, int> openDescriptors(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir)
        return {0, 0};
    int largest = 0, all = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        const int count = countIn(tasks + "/" + entry->d_name + "/fd");
        largest = std::max(largest, count);
        all += count;
    }
    ::closedir(dir);
    return {largest, all};
}

// Runs a command, sampling its descriptors every millisecond; its peak
// resident memory comes from the kernel's own account at its exit.
Observed observed(const std::vector<std::string>& argv) {
    Observed result;
    const auto start = bench::Clock::now();
    const pid_t pid = bench::spawnQuietly(argv);
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid || done < 0)
            break;
        const auto [largest, all] = openDescriptors(pid);
        result.peakDescriptors = std::max(result.peakDescriptors, largest);
        result.peakInAll = std::max(result.peakInAll, all);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    result.seconds = bench::secondsSince(start);
    result.peakKilobytes = usage.ru_maxrss;
    return result;
}

void report(const char* what, const Observed& run) {
    std::printf("%-34s %8.2f s  %6.1f MB resident  %2d descriptors (%d in all tables)\n", what,
                run.seconds, static_cast<double>(run.peakKilobytes) / 1024.0, run.peakDescriptors,
                run.peakInAll);
}

}  // namespace

int main() {
    const std::string holder = bench::scratchFolder("million-bench");
    const std::string top = holder + "/tree";
    ::mkdir(top.c_str(), 0755);
    const std::string state = holder + "/state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    dirty(top, true);
    const double entries = 1.0 + kFolders + static_cast<double>(kFolders) * kFilesPerFolder;
    std::printf("tree of %.0f entries in %s\n", entries, holder.c_str());

    const std::vector<std::string> reset{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers",
                                         top};
    const Observed messy = observed(reset);
    const Observed right = observed(reset);
    dirty(top, false);
    const std::string name = "bench-million-" + std::to_string(::getpid());
    const Observed recorded =
        observed({VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers", "-snapshot", name, top});
    const std::string snapshot =
        (::geteuid() == 0 ? std::string("/var/lib/grantwell/undo") : state + "/grantwell/undo") +
        "/" + name;
    struct stat snapshotStat {};
    ::stat(snapshot.c_str(), &snapshotStat);
    const Observed restored = observed({VOSKER_PATH, "restore", name});
    ::unlink(snapshot.c_str());
    const Observed counted =
        observed({VOSKER_PATH, "reset", "-deep", "-progress", "-makeReadableByOthers", top});

    const std::string me = std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
    dirty(top, false);
    const double chmodAlone = timed({{"chmod", "-R", "u+rwX,go+rX,go-w", top}});
    const double chmodRight = timed({{"chmod", "-R", "u+rwX,go+rX,go-w", top}});
    dirty(top, false);
    const double chain = timed({
        {"chattr", "-R", "-i", top},
        {"chown", "-R", me, top},
        {"find", top, "-type", "d", "-exec", "chmod", "755", "{}", "+"},
        {"find", top, "-type", "f", "-exec", "chmod", "644", "{}", "+"},
        {"setfacl", "-R", "-b", top},
        {"find", top, "-exec", "setfattr", "-x", "user.tag", "{}", "+"},
    });
    bench::runQuietly({"rm", "-rf", holder});

    report("reset -deep, messy", messy);
    report("reset -deep, already right", right);
    report("reset -deep -snapshot, messy", recorded);
    report("restore", restored);
    report("reset -deep -progress (counted)", counted);
    std::printf("the chain of tools: %.2f s (Vosker %.1f times faster, target >= 4)\n", chain,
                chain / messy.seconds);
    std::printf(
        "chmod -R alone: %.2f s messy, %.2f s already right "
        "(Vosker already right: %.2f times it, target <= 1.5)\n",
        chmodAlone, chmodRight, right.seconds / chmodRight);
    std::printf(
        "with the snapshot: %.2f times the reset alone (target <= 1.3); restore %.2f "
        "times the reset with it (target <= 2)\n",
        recorded.seconds / messy.seconds, restored.seconds / recorded.seconds);
    std::printf("snapshot: %.1f MB, %.0f bytes per entry (target < 100)\n",
                static_cast<double>(snapshotStat.st_size) / 1e6,
                static_cast<double>(snapshotStat.st_size) / entries);
    return 0;
}
