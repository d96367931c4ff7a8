// A 20,000-entry tree given one more named entry everywhere: `Vosker acl
// -deep` against `setfacl -R -m` in the same run, with and without the
// snapshot for undo, on a fresh tree and on one that already has it; on a
// tmpfs, then on the disk /var/tmp is on.
#include <fcntl.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "spawn.h"
#include "timing.h"

namespace {

using bench::timed;

constexpr int kFolders = 200;
constexpr int kFilesPerFolder = 99;  // 200 + 200 * 99 + the top = 20,001 entries
constexpr auto kEdit = "u:65534:rwX";

// Every entry back to its plain state; one file in ten with a list of its
// own, a few programs (for X).
void prepare(const std::string& top, bool create) {
    acl_t acl = acl_from_text("u::rw-,g::r--,g:65534:r--,m::r--,o::---");
    ::removexattr(top.c_str(), "system.posix_acl_access");
    for (int folder = 0; folder < kFolders; ++folder) {
        const std::string dir = top + "/d" + std::to_string(folder);
        if (create)
            ::mkdir(dir.c_str(), 0750);
        ::removexattr(dir.c_str(), "system.posix_acl_access");
        ::chmod(dir.c_str(), 0750);
        for (int file = 0; file < kFilesPerFolder; ++file) {
            const std::string path = dir + "/f" + std::to_string(file);
            if (create)
                ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0640));
            ::removexattr(path.c_str(), "system.posix_acl_access");
            ::chmod(path.c_str(), file % 17 == 0 ? 0750 : 0640);
            if (file % 10 == 0)
                acl_set_file(path.c_str(), ACL_TYPE_ACCESS, acl);
        }
    }
    acl_free(acl);
}

struct Times {
    std::vector<double> vosker, setfacl, recorded, againOurs, againTheirs;
};

Times measure(const std::string& holder) {
    const std::string top = holder + "/tree";
    ::mkdir(top.c_str(), 0750);
    prepare(top, true);
    const std::string state = holder + "/state";
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    const std::vector<std::string> ours{VOSKER_PATH, "acl", "-deep", "-set", kEdit, top};
    const std::vector<std::string> theirs{"setfacl", "-R", "-m", kEdit, top};
    Times times;
    // A run that fails is quick and means nothing: each must succeed.
    prepare(top, false);
    if (bench::runQuietly(ours) != 0 || bench::runQuietly(ours) != 0 ||
        bench::runQuietly(theirs) != 0) {
        std::printf("%s: a run failed; no times taken\n", holder.c_str());
        bench::runQuietly({"rm", "-rf", holder});
        return times;
    }
    for (int round = 0; round < 9; ++round) {
        prepare(top, false);
        times.vosker.push_back(timed({ours}));
        times.againOurs.push_back(timed({ours}));
        prepare(top, false);
        times.setfacl.push_back(timed({theirs}));
        times.againTheirs.push_back(timed({theirs}));
        prepare(top, false);
        const std::string name =
            "acl-bench-" + std::to_string(::getpid()) + "-" + std::to_string(round);
        times.recorded.push_back(
            timed({{VOSKER_PATH, "acl", "-deep", "-snapshot", name, "-set", kEdit, top}}));
        if (::geteuid() == 0)
            ::unlink(("/var/lib/grantwell/undo/" + name).c_str());
    }
    bench::runQuietly({"rm", "-rf", holder});
    return times;
}

void print(const char* where, const Times& times) {
    if (times.vosker.empty())
        return;
    const double vosker = bench::median(times.vosker);
    const double setfacl = bench::median(times.setfacl);
    std::printf(
        "%s: Vosker acl -deep %.0f ms; setfacl -R -m %.0f ms (%.2f times Vosker's time, "
        "target >= 1)\n",
        where, vosker * 1e3, setfacl * 1e3, setfacl / vosker);
    std::printf("%s: with a snapshot for undo %.0f ms, %.2f times setfacl's (target <= 1.5)\n",
                where, bench::median(times.recorded) * 1e3,
                bench::median(times.recorded) / setfacl);
    std::printf("%s: already there: Vosker %.0f ms, setfacl %.0f ms (%.2f times)\n", where,
                bench::median(times.againOurs) * 1e3, bench::median(times.againTheirs) * 1e3,
                bench::median(times.againTheirs) / bench::median(times.againOurs));
}

}  // namespace

int main() {
    std::printf("tree of %d entries, %s on every one\n", 1 + kFolders + kFolders * kFilesPerFolder,
                kEdit);
    print("tmpfs", measure(bench::scratchFolder("acl-bench")));
    const std::string disk = "/var/tmp/grantwell-acl-bench-" + std::to_string(::getpid());
    ::mkdir(disk.c_str(), 0755);
    print("/var/tmp", measure(disk));
    return 0;
}
