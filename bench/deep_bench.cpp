// A 20,000-entry tree (folders, files, some with an ACL, an attribute or a
// quarantine record, some locked) reset with `Vosker reset -deep`, against
// the chain of tools a skilled user types for the same result and against
// `chmod -R` alone (one of its jobs), in one run; the same tree already
// right; and the system calls Vosker makes per entry (strace).
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "spawn.h"
#include "timing.h"

namespace {

using bench::timed;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 99;  // 200 + 200 * 99 + the top = 20,001 entries

// Puts every entry in the state a reset undoes.
void dirty(const std::string& top, bool create) {
    acl_t acl = acl_from_text("u::rw-,g::r--,u:65534:rw-,m::rw-,o::---");
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string dir = top + "/d" + std::to_string(folder);
        if (create)
            ::mkdir(dir.c_str(), 0700);
        ::chmod(dir.c_str(), 0700);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string path = dir + "/f" + std::to_string(file) + ".txt";
            if (create)
                ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
            ::chmod(path.c_str(), 0600);
            if (file % 10 == 0)
                acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl);
            if (file % 7 == 0)
                ::setxattr(path.c_str(), "user.tag", "x", 1, 0);
            if (file % 13 == 0)
                ::setxattr(path.c_str(), "user.com.apple.quarantine", "0081;x;y;", 9, 0);
        }
    }
    acl_free(acl);
}

// A chain of folders `depth` deep, each with mode 700, made by descriptor
// (deeper than a path can say); removed by the caller with rm -rf.
void makeChain(const std::string& top, int depth) {
    int dir = ::open(top.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    for (int level = 0; level < depth; ++level) {
        ::mkdirat(dir, "d", 0700);
        const int next = ::openat(dir, "d", O_PATH | O_DIRECTORY | O_CLOEXEC);
        ::close(dir);
        dir = next;
    }
    ::close(dir);
}

// The system calls a command makes in all: one line each in strace's
// trace (its -c summary leaves out calls newer than strace knows, such as
// listxattrat), signals and the exit aside.
long systemCalls(const std::vector<std::string>& command, const std::string& scratch) {
    std::vector<std::string> traced{"strace", "-f", "-o", scratch};
    traced.insert(traced.end(), command.begin(), command.end());
    bench::runQuietly(traced);
    long calls = 0;
    std::ifstream in(scratch);
    for (std::string line; std::getline(in, line);) {
        if (line.find("+++") == std::string::npos && line.find("---") == std::string::npos &&
            line.find("resumed>") == std::string::npos)
            ++calls;
    }
    return calls;
}

}  // namespace

int main() {
    const std::string holder = bench::scratchFolder("deep-bench");
    const std::string top = holder + "/tree";
    ::mkdir(top.c_str(), 0755);
    dirty(top, true);
    const std::string me = std::to_string(::geteuid()) + ":" + std::to_string(::getegid());
    const std::vector<std::vector<std::string>> chain{
        {"chattr", "-R", "-i", top},
        {"chown", "-R", me, top},
        {"find", top, "-type", "d", "-exec", "chmod", "755", "{}", "+"},
        {"find", top, "-type", "f", "-exec", "chmod", "644", "{}", "+"},
        {"setfacl", "-R", "-b", top},
        {"find", top, "-exec", "setfattr", "-x", "user.tag", "{}", "+"},
        {"find", top, "-exec", "setfattr", "-x", "user.com.apple.quarantine", "{}", "+"},
    };
    // Snapshots go to a state folder of the benchmark's own (as root, to
    // root's folder; each run takes a fresh name).
    const std::string state = holder + "/state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    // Rights for everything inside against the two finds a person types.
    const std::vector<std::vector<std::string>> finds{
        {"find", top, "-mindepth", "1", "-xdev", "-type", "f", "-exec", "chmod", "640", "{}", "+"},
        {"find", top, "-mindepth", "1", "-xdev", "-type", "d", "-exec", "chmod", "750", "{}", "+"},
    };
    // chmod -R alone: the same rights, no owner, lock, ACL or attribute.
    const std::vector<std::string> chmodAlone{"chmod", "-R", "u+rwX,go+rX,go-w", top};
    std::vector<double> ours, recorded, restored, theirs, inside, insideFinds, chmodOnly;
    std::vector<double> rightOurs, rightChmod, rightChain;
    for (int round = 0; round < 9; ++round) {
        dirty(top, false);
        // Opened to others as the chain's 644 and 755 do: the same job.
        ours.push_back(timed({{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers", top}}));
        dirty(top, false);
        const std::string name =
            "bench-" + std::to_string(::getpid()) + "-" + std::to_string(round);
        recorded.push_back(timed(
            {{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers", "-snapshot", name, top}}));
        restored.push_back(timed({{VOSKER_PATH, "restore", name}}));
        if (::geteuid() == 0)
            ::unlink(("/var/lib/grantwell/undo/" + name).c_str());
        dirty(top, false);
        theirs.push_back(timed(chain));
        dirty(top, false);
        inside.push_back(
            timed({{VOSKER_PATH, "mode", "-deep", "-files", "640", "-folders", "750", top}}));
        dirty(top, false);
        insideFinds.push_back(timed(finds));
        dirty(top, false);
        chmodOnly.push_back(timed({chmodAlone}));
    }
    // Already right: what a second reset finds.
    const std::vector<std::string> ourReset{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers",
                                            top};
    dirty(top, false);
    bench::runQuietly(ourReset);
    for (int round = 0; round < 9; ++round) {
        rightOurs.push_back(timed({ourReset}));
        rightChmod.push_back(timed({chmodAlone}));
        rightChain.push_back(timed(chain));
    }
    const std::string counts = holder + "/strace.txt";
    const long rightCalls = systemCalls(ourReset, counts);
    dirty(top, false);
    const long calls = systemCalls(ourReset, counts);
    // On a disk that keeps its data every commit of the journal waits for
    // the disk: the tree again in a folder there, reset alone and recorded.
    const auto onDisk = [&](const std::string& diskHolder) {
        std::pair<std::vector<double>, std::vector<double>> times;
        struct statfs disk {};
        if (::mkdir(diskHolder.c_str(), 0755) != 0 || ::statfs(diskHolder.c_str(), &disk) != 0 ||
            disk.f_type == TMPFS_MAGIC)
            return times;
        const std::string diskTop = diskHolder + "/tree";
        ::mkdir(diskTop.c_str(), 0755);
        dirty(diskTop, true);
        for (int round = 0; round < 9; ++round) {
            dirty(diskTop, false);
            times.first.push_back(
                timed({{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers", diskTop}}));
            dirty(diskTop, false);
            const std::string name =
                "bench-disk-" + std::to_string(::getpid()) + "-" + std::to_string(round);
            times.second.push_back(timed({{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers",
                                           "-snapshot", name, diskTop}}));
            if (::geteuid() == 0)
                ::unlink(("/var/lib/grantwell/undo/" + name).c_str());
        }
        bench::runQuietly({"rm", "-rf", diskHolder});
        return times;
    };
    const auto [diskPlain, diskRecorded] =
        onDisk("/var/tmp/grantwell-deep-bench-" + std::to_string(::getpid()));
    // A fresh ext4 of its own, on a loop device, where root may make one.
    const std::string image = "/var/tmp/grantwell-deep-bench-ext4-" + std::to_string(::getpid());
    const std::string mountPoint = image + ".mnt";
    std::pair<std::vector<double>, std::vector<double>> loop;
    std::string noLoop = "not run as root";
    if (::geteuid() == 0) {
        ::mkdir(mountPoint.c_str(), 0755);
        const bool mounted = bench::runQuietly({"truncate", "-s", "512M", image}) == 0 &&
                             bench::runQuietly({"mkfs.ext4", "-q", "-F", image}) == 0 &&
                             bench::runQuietly({"mount", "-o", "loop", image, mountPoint}) == 0;
        if (mounted) {
            loop = onDisk(mountPoint + "/bench");
            bench::runQuietly({"umount", mountPoint});
        } else {
            noLoop = "the kernel gave no loop device";
        }
        ::unlink(image.c_str());
        ::rmdir(mountPoint.c_str());
    }

    // Depth: every record of a restore once built the whole path above it.
    constexpr int kDepth = 60000;
    const std::string deep = holder + "/chain";
    ::mkdir(deep.c_str(), 0755);
    makeChain(deep, kDepth);
    const std::string chainName = "bench-chain-" + std::to_string(::getpid());
    const double chainReset = timed(
        {{VOSKER_PATH, "reset", "-deep", "-makeReadableByOthers", "-snapshot", chainName, deep}});
    const double chainRestore = timed({{VOSKER_PATH, "restore", chainName}});
    if (::geteuid() == 0)
        ::unlink(("/var/lib/grantwell/undo/" + chainName).c_str());
    bench::runQuietly({"rm", "-rf", holder});

    const double entries = 1 + kFolders + kFolders * kFilesPerFolder;
    std::printf("tree of %.0f entries in %s\n", entries, holder.c_str());
    std::printf("Vosker reset -deep: %.0f ms\n", bench::median(ours) * 1e3);
    std::printf("chattr + chown + find/chmod x2 + setfacl + find/setfattr x2: %.0f ms\n",
                bench::median(theirs) * 1e3);
    std::printf("ratio: %.1f times faster (target >= 4)\n",
                bench::median(theirs) / bench::median(ours));
    std::printf("chmod -R alone (rights only): %.0f ms, %.2f times Vosker's time\n",
                bench::median(chmodOnly) * 1e3, bench::median(chmodOnly) / bench::median(ours));
    std::printf(
        "already right: Vosker %.0f ms, chmod -R alone %.0f ms (%.2f times, target <= 1.5), "
        "the chain %.0f ms\n",
        bench::median(rightOurs) * 1e3, bench::median(rightChmod) * 1e3,
        bench::median(rightOurs) / bench::median(rightChmod), bench::median(rightChain) * 1e3);
    if (rightCalls > 0)
        std::printf("already right: %.1f system calls per entry (target <= 3)\n",
                    static_cast<double>(rightCalls) / entries);
    std::printf("with a snapshot for undo: %.0f ms, %.2f times the reset alone (target <= 1.3)\n",
                bench::median(recorded) * 1e3, bench::median(recorded) / bench::median(ours));
    if (!diskPlain.empty())
        std::printf(
            "the same tree on a disk (/var/tmp): reset %.0f ms, with a snapshot %.0f ms, "
            "%.2f times\n",
            bench::median(diskPlain) * 1e3, bench::median(diskRecorded) * 1e3,
            bench::median(diskRecorded) / bench::median(diskPlain));
    if (!loop.first.empty())
        std::printf(
            "the same tree on a fresh ext4 on a loop device: reset %.0f ms, with a snapshot "
            "%.0f ms, %.2f times\n",
            bench::median(loop.first) * 1e3, bench::median(loop.second) * 1e3,
            bench::median(loop.second) / bench::median(loop.first));
    else
        std::printf("ext4 on a loop device: not measured (%s)\n", noLoop.c_str());
    std::printf("restore of that snapshot: %.0f ms, %.2f times the reset with it (target <= 2)\n",
                bench::median(restored) * 1e3, bench::median(restored) / bench::median(recorded));
    std::printf(
        "a chain %d folders deep: reset with a snapshot %.0f ms, restore %.0f ms "
        "(%.2f times, target <= 2)\n",
        kDepth, chainReset * 1e3, chainRestore * 1e3, chainRestore / chainReset);
    if (calls > 0)
        std::printf("system calls: %ld, %.1f per entry (target <= 15)\n", calls,
                    static_cast<double>(calls) / entries);
    std::printf(
        "rights inside (files 640, folders 750): Vosker mode -deep %.0f ms, "
        "find/chmod x2 %.0f ms (%.2f times)\n",
        bench::median(inside) * 1e3, bench::median(insideFinds) * 1e3,
        bench::median(insideFinds) / bench::median(inside));
    return 0;
}
