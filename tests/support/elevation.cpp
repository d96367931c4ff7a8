/*
 * Writes a small shell script into a temporary directory and installs it as the elevation program
 * for as long as the object lives. The script first appends the words it received to a log file,
 * then acts out the chosen outcome: it runs the command, or prints a message and exits with a
 * chosen code. The destructor installs /usr/bin/pkexec again. receivedCommands reads the log back
 * and splits it into one word list per run.
 */
#include "elevation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "basalt/desktop/authorization.h"

namespace gw::test {

SubstituteElevation::SubstituteElevation(Behaviour behaviour) {
    // dir_ is a member, so the temporary directory already exists here, and both the script and
    // its log live inside it.
    const std::string dir = dir_.path().toStdString();
    log_ = dir + "/commands";
    const std::string program = dir + "/elevate";
    std::ofstream script(program);
    // Each received word is kept NUL-terminated, so any byte survives; an
    // empty record ends each run.
    script << "#!/bin/sh\n"
           << "printf '%s\\0' \"$@\" '' >> '" << log_ << "'\n";
    // Every case is written after the logging line, so a run is recorded even when it ends in
    // failure.
    switch (behaviour) {
        case Behaviour::Run:
            // exec replaces the shell, so the caller sees the command's own exit status and
            // output, with the marker variable in its environment.
            script << "export GRANTWELL_TEST_ELEVATED=1\nexec \"$@\"\n";
            break;
        case Behaviour::Fail:
            script << "echo 'error: Permissions Error: Operation not permitted' >&2\n"
                   << "exit 1\n";
            break;
        case Behaviour::Dismiss:
            script << "exit 126\n";
            break;
        case Behaviour::NoAgent:
            script << "echo 'Error executing command as another user: No authentication agent "
                      "found.' >&2\n"
                   << "exit 127\n";
            break;
        case Behaviour::NoAuthority:
            script << "echo 'Error getting authority: Error initializing authority: Could not "
                      "connect: No such file or directory' >&2\n"
                   << "exit 127\n";
            break;
        case Behaviour::Refuse:
            script << "echo 'Error executing command as another user: Not authorized' >&2\n"
                   << "exit 127\n";
            break;
    }
    // Closing flushes the script before it is made executable and installed, so the first run
    // finds the whole file.
    script.close();
    ::chmod(program.c_str(), 0755);
    // The programs this test made are its account's, not root's.
    basalt::setElevationProgram(program, ::geteuid());
}

SubstituteElevation::~SubstituteElevation() {
    // This call passes no account, unlike the one in the constructor.
    basalt::setElevationProgram("/usr/bin/pkexec");
}

std::vector<std::vector<std::string>> SubstituteElevation::receivedCommands() const {
    std::ifstream in(log_, std::ios::binary);
    // Starts with one open command so the first words have a place to go. For a log
    // "a\0b\0\0c\0\0" the words are a, b, empty, c, empty, giving [[a,b],[c],[]]; the trailing
    // empty record always leaves one empty entry, which pop_back drops. A missing log gives [[]]
    // and then an empty result.
    std::vector<std::vector<std::string>> commands(1);
    std::string word;
    while (std::getline(in, word, '\0')) {
        if (word.empty()) {
            commands.emplace_back();
        } else {
            commands.back().push_back(word);
        }
    }
    commands.pop_back();
    return commands;
}

}  // namespace gw::test
