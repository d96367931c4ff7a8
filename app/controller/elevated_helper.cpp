/*
 * Builds one privileged helper command and runs it. Each word is shell-escaped and joined with
 * spaces, then wrapped in a do shell script statement that carries the given prompt and asks for
 * administrator privileges. The statement is parsed and run, with output lines passed to the
 * callback. itemArguments supplies the words that name one item.
 */
#include "app/controller/elevated_helper.h"

#include <QCoreApplication>

#include "basalt/diagnostics.h"
#include "basalt/shell_quoting.h"
#include "platform/path_text.h"

namespace gw::controller {

basalt::ScriptOutcome runHelperAsAdministrator(
    const std::string& helper, const std::vector<std::string>& arguments, const char* prompt,
    const std::function<bool(std::string_view line)>& outputLine) {
    // Every word is quoted, the user name and options too.
    std::string command = basalt::shellEscapedPath(platform::withFoldersResolved(helper));
    for (const auto& argument : arguments) {
        command += ' ' + basalt::shellEscapedPath(argument);
    }
    const std::string source = "do shell script \"" + command + "\" with prompt \"" + prompt +
                               "\" with administrator privileges";
    const auto statement = basalt::parseDoShellScript(source);
    // If the statement doesn't parse, its source goes to diagnostics and a notStarted outcome with
    // a translated message is returned; nothing runs.
    if (!statement) {
        basalt::diagnostics() << source << '\n';
        basalt::ScriptOutcome outcome;
        outcome.kind = basalt::ElevationResult::notStarted;
        outcome.errorMessage =
            QCoreApplication::translate("elevated_helper", "Failed to begin Authorization");
        return outcome;
    }
    return basalt::runShellScript(*statement, outputLine);
}

std::vector<std::string> itemArguments(const std::string& path,
                                       const std::optional<platform::ItemIdentity>& identity) {
    std::vector<std::string> arguments;
    // Without an identity this yields one argument, the resolved path; with one it yields three:
    // "-identity", its text, then the path.
    if (identity) {
        arguments = {"-identity", platform::identityText(*identity)};
    }
    arguments.push_back(platform::withFoldersResolved(path));
    return arguments;
}

}  // namespace gw::controller
