#include "arguments.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <ostream>

#include "output_text.h"
#include "platform/path_text.h"

namespace vosker {
namespace {

enum class PathCheck { Accepted, Skipped, VolumeRoot };

PathCheck examinePath(const std::string& arg, bool verbose, gw::platform::ItemFiles& files,
                      std::ostream& out) {
    const auto reachable = files.checkReachable(arg);
    if (!reachable) {
        if (verbose) {
            out << "Error: " << reachable.error().description << ": " << printable(arg) << '\n';
        }
        return PathCheck::Skipped;
    }
    if (!*reachable) {
        if (verbose) {
            out << "Failed to reach the path: " << printable(arg) << '\n';
        }
        return PathCheck::Skipped;
    }
    const auto volume = files.isVolumeRoot(arg);
    if (!volume) {
        if (verbose) {
            out << "Error: " << volume.error().description << ": " << printable(arg) << '\n';
        }
        return PathCheck::Skipped;
    }
    return *volume ? PathCheck::VolumeRoot : PathCheck::Accepted;
}

// As root the same checks are made on the item the link-free opening gives,
// never by path: a path through a link, or a name in a folder closed to
// the user, tells root's lookup nothing it would not tell the opening.
PathCheck examineOpened(const std::string& arg, bool verbose, gw::platform::ItemFiles& files,
                        std::ostream& out) {
    const auto item = files.open(arg);
    // A link on the way is the command's to refuse, with its own sentence;
    // the refusal says nothing of what lies behind the link.
    if (!item && item.error().code == ELOOP) {
        return PathCheck::Accepted;
    }
    if (!item) {
        if (verbose) {
            out << "Error: " << item.error().description << ": " << printable(arg) << '\n';
        }
        return PathCheck::Skipped;
    }
    return item->isMountRoot() ? PathCheck::VolumeRoot : PathCheck::Accepted;
}

// "4755", "0", "02000": octal, at most 07777.
std::optional<mode_t> modeBits(const std::string& text) {
    if (text.empty() || text.size() > 5)
        return std::nullopt;
    mode_t bits = 0;
    for (const char c : text) {
        if (c < '0' || c > '7')
            return std::nullopt;
        bits = bits * 8 + static_cast<mode_t>(c - '0');
    }
    return bits <= 07777 ? std::optional<mode_t>(bits) : std::nullopt;
}

bool hasParentStep(const std::string& path) {
    size_t start = 0;
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

ParseOutcome parseArguments(const std::vector<std::string>& args, RunSettings settings,
                            gw::platform::ItemFiles& files, bool privileged, std::ostream& out) {
    ParseOutcome outcome;
    // "-identity" belongs to the path argument that follows it, whatever
    // becomes of that path.
    std::optional<gw::platform::ItemIdentity> pendingIdentity;
    // The acl command's "-set" takes entries, not bits.
    const bool aclCommand = args.size() > 1 && lowered(args[1]) == "acl";
    for (size_t i = 2; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-v") {
            settings.verbose = true;
        } else if (arg == "-deep") {
            settings.nestedScan = true;
        } else if (arg == "-progress") {
            settings.progress = true;
        } else if (arg == "-snapshot") {
            if (i + 1 >= args.size()) {
                outcome.fatal = "Not enough arguments.";
                break;
            }
            settings.snapshotName = args[++i];  // the option's own value, never a path
        } else if (arg == "-set" && aclCommand) {
            if (i + 1 >= args.size()) {
                outcome.fatal = "Not enough arguments.";
                break;
            }
            settings.aclSpec = args[++i];  // the option's own value, never a path
        } else if (arg == "-set" || arg == "-clear" || arg == "-files" || arg == "-folders") {
            const auto bits = i + 1 < args.size() ? modeBits(args[i + 1]) : std::nullopt;
            if (!bits) {
                outcome.fatal = i + 1 < args.size() ? "The mode bits \"" + printable(args[i + 1]) +
                                                          "\" are not octal from 0 to 7777"
                                                    : std::string("Not enough arguments.");
                break;
            }
            if (arg == "-set" || arg == "-clear")
                (arg == "-set" ? settings.setBits : settings.clearBits) = *bits;
            else
                (arg == "-files" ? settings.filesMode : settings.foldersMode) = *bits;
            ++i;  // the option's own value, never a path
        } else if (arg == "-username") {
            if (i + 1 >= args.size()) {
                outcome.fatal = "Not enough arguments.";
                break;
            }
            // The value is not skipped: it is examined next like any argument.
            settings.ownerName = args[i + 1];
            settings.ownerGiven = true;
        } else if (arg == "-groupname") {
            if (i + 1 >= args.size()) {
                outcome.fatal = "Not enough arguments.";
                break;
            }
            settings.groupName = args[++i];  // the option's own value, never a path
        } else if (arg == "-identity") {
            const auto identity =
                i + 1 < args.size() ? gw::platform::parseIdentity(args[i + 1]) : std::nullopt;
            if (!identity) {
                outcome.fatal = i + 1 < args.size()
                                    ? "The identity \"" + args[i + 1] + "\" is not DEVICE:INODE"
                                    : std::string("Not enough arguments.");
                break;
            }
            pendingIdentity = identity;
            ++i;  // the value is the option's own, never a path or a name
        } else if (arg == "-unlock" && aclCommand) {
            settings.unlockFirst = true;
        } else if (arg == "-preserveAttributes") {
            settings.preserveAttributes = true;
        } else if (arg == "-preserveACLs") {
            settings.preserveACLs = true;
        } else if (arg == "-keepOtherOwners") {
            settings.keepOtherOwners = true;
        } else if (arg == "-makeReadableByOthers") {
            settings.makeReadableByOthers = true;
        } else if (!arg.empty() && arg.front() == '/') {
            if (privileged && hasParentStep(arg)) {
                outcome.fatal = "The path \"" + printable(arg) +
                                "\" holds \"..\": as administrator Grantwell acts only on the "
                                "item a path names";
                break;
            }
            const PathCheck check = privileged ? examineOpened(arg, settings.verbose, files, out)
                                               : examinePath(arg, settings.verbose, files, out);
            if (check == PathCheck::VolumeRoot) {
                outcome.fatal = "Grantwell will NOT reset the volume, \"" +
                                printable(gw::platform::lastPathComponent(arg)) + "\"";
                break;
            }
            if (check == PathCheck::Accepted) {
                settings.pathList.push_back(ItemRequest{arg, pendingIdentity, settings.aclSpec});
            }
            pendingIdentity.reset();
        } else if (arg == settings.ownerName) {
            // The value of "-username" (or the login name) passes silently.
        } else {
            out << "Unknown argument \"" << printable(arg) << "\"\n";
        }
    }
    outcome.settings = std::move(settings);
    return outcome;
}

}  // namespace vosker
