/*
 * Entry point that chooses between a command-line report and the desktop application. When the
 * first argument is --report, report parses its own options up to the first path and builds the
 * account to check as: the caller, unless --as names another. It then sends either a plan or a
 * report to standard output. Otherwise main collects item paths and a few flags and starts the
 * window.
 */
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>

#include "app/shell/application.h"
#include "app/shell/report.h"
#include "basalt/bundle_info.h"
#include "basalt/diagnostics.h"
#include "platform/desktop/linux_inspection_platform.h"

namespace {

int usage() {
    std::cerr << "usage: grantwell [PATH]\n"
                 "       grantwell --report [--json] [--as USER] [--umask OCTAL] PATH...\n"
                 "       grantwell --report --as USER --plan ACTION PATH\n";
    // Exit status 2 marks a usage error, the same status used for an unknown account and an empty
    // path.
    return 2;
}

int report(int argc, char** argv, const std::vector<std::string>& args) {
    bool json = false;
    std::optional<std::string> as;
    std::optional<unsigned> umask;
    std::optional<std::string> plan;
    std::vector<std::string> paths;
    for (size_t i = 1; i < args.size(); ++i) {
        // Options count only before the first path; after it, even "--json" is taken as a path.
        if (args[i] == "--json" && paths.empty()) {
            json = true;
        } else if (args[i] == "--as" && paths.empty()) {
            if (++i == args.size())
                return usage();
            as = args[i];
        } else if (args[i] == "--plan" && paths.empty()) {
            if (++i == args.size())
                return usage();
            plan = args[i];
        } else if (args[i] == "--umask" && paths.empty()) {
            // Up to four octal digits are accepted, and only the low nine bits are kept, so 2022
            // gives 022.
            if (++i == args.size() || args[i].empty() || args[i].size() > 4 ||
                args[i].find_first_not_of("01234567") != std::string::npos)
                return usage();
            umask = static_cast<unsigned>(std::stoul(args[i], nullptr, 8)) & 0777u;
        } else {
            paths.push_back(args[i]);
        }
    }
    // A plan needs --as, exactly one path and no --json.
    if (paths.empty() || (plan && (!as || json || paths.size() != 1))) {
        return usage();
    }
    QCoreApplication app(argc, argv);
    // Standard output carries the report; diagnostics go beside it.
    basalt::setDiagnosticsStream(std::cerr);
    gw::platform::LinuxInspectionPlatform platform;
    gw::platform::LinuxAccessFacts facts;
    // The report defaults to the caller's own account. --as replaces it, and isCaller then comes
    // from comparing that account's uid with the effective uid.
    gw::shell::ReportAccount why{facts, facts.caller(), true, umask};
    if (as) {
        const auto account = facts.account(*as);
        if (!account) {
            std::cerr << "grantwell: there is no account \"" << *as << "\"\n";
            return 2;
        }
        why.account = *account;
        why.isCaller = account->uid == ::geteuid();
    }
    const int status = plan ? gw::shell::runPlan(paths.front(), *plan, why, std::cout)
                            : gw::shell::runReport(paths, json, platform, std::cout, &why);
    std::cout.flush();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments stay bytes: a path need not be UTF-8.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "--report") {
        return report(argc, argv, args);
    }
    gw::shell::StartOptions options;
    bool optionsEnded = false;
    for (const auto& arg : args) {
        if (arg.empty()) {
            std::cerr << "grantwell: an empty path names no item\n";
            return 2;
        }
        // After "--", every argument is a path, even one that starts with a dash.
        if (optionsEnded || arg[0] != '-') {
            options.items.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--version") {
            std::cout << basalt::bundle::kName << ' ' << basalt::bundle::kShortVersion << " ("
                      << basalt::bundle::kBuildNumber << ")\n";
            return 0;
        } else if (arg == "--quit-when-shown") {
            options.quitWhenShown = true;
        } else {
            return usage();
        }
    }
    return gw::shell::runApplication(argc, argv, options);
}
