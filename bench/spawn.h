#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "timing.h"

extern char** environ;

namespace bench {

// Starts a program (looked up on PATH) with its output discarded; answers
// its pid, or -1.
inline pid_t spawnQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// The same, waited for: its exit status, or -1 when it did not run or exit
// normally.
inline int runQuietly(const std::vector<std::string>& argv) {
    const pid_t pid = spawnQuietly(argv);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the commands one after another, quietly: the seconds they took.
inline double timed(const std::vector<std::vector<std::string>>& commands) {
    const auto start = Clock::now();
    for (const auto& command : commands) {
        runQuietly(command);
    }
    return secondsSince(start);
}

// A fresh folder for a benchmark's trees, named for it and this process:
// on a tmpfs where there is one, as building many thousands of files on a
// slow disk would take longer than anything measured.
inline std::string scratchFolder(const std::string& benchmark) {
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string folder =
        std::string(base) + "/grantwell-" + benchmark + "-" + std::to_string(::getpid());
    ::mkdir(folder.c_str(), 0755);
    return folder;
}

}  // namespace bench
