/*
 * Helpers that start child processes for tests. runProcess waits for a command through
 * platform::runChild, and spawnQuietly starts one without waiting. asNobody prefixes a command
 * with setpriv so that it runs as account 65534. rerunAsNobody uses both to run this test binary
 * again as that account.
 */
#include "process_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "platform/child_process.h"

namespace gw::test {

ProcessResult runProcess(const std::vector<std::string>& argv) {
    auto outcome = platform::runChild(argv);
    // A child without an exit status is reported as -1.
    return ProcessResult{outcome.exitStatus.value_or(-1), std::move(outcome.output),
                         std::move(outcome.errors)};
}

std::string lastLine(const std::string& output) {
    // For "a\nbc\n\n", end is 3 and start is 1, giving substr(2, 2) = "bc". With no newline, start
    // is npos, so end - start wraps to end + 1 and the whole text is kept.
    const auto end = output.find_last_not_of('\n');
    const auto start = output.rfind('\n', end);
    return output.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

pid_t spawnQuietly(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const auto& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only descriptor 1 is redirected; standard error still reaches the test's own.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // args[0] is used as a path with no PATH search.
    posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

std::vector<std::string> asNobody(std::vector<std::string> argv) {
    std::vector<std::string> wrapped{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    wrapped.insert(wrapped.end(), argv.begin(), argv.end());
    return wrapped;
}

ProcessResult rerunAsNobody(const char* testFunction) {
    std::string self(4096, '\0');
    // readlink adds no terminator and returns -1 on failure, which leaves self empty.
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    self.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return runProcess(asNobody({self, testFunction}));
}

}  // namespace gw::test
