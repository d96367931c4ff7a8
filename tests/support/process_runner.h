#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace gw::test {

struct ProcessResult {
    int status = -1;     // exit status, or -1 when it did not exit normally
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Runs argv[0] (looked up on PATH) with byte-exact arguments and collects its
// output; arguments that are not UTF-8 stay as they are.
ProcessResult runProcess(const std::vector<std::string>& argv);

// The last line a program printed, without its newline.
std::string lastLine(const std::string& output);

// Starts argv[0] (a path) with its standard output to /dev/null and answers
// its process id without waiting: for tests that watch or kill it.
pid_t spawnQuietly(const std::vector<std::string>& argv);

// The same program run as the unprivileged account 65534, without groups.
std::vector<std::string> asNobody(std::vector<std::string> argv);

// Runs one test function of this test program again, as the unprivileged
// account, for the cases where the refusal of an ordinary user matters.
ProcessResult rerunAsNobody(const char* testFunction);

}  // namespace gw::test
