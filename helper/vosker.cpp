#include "vosker.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <ostream>

#include "acl_change.h"
#include "arguments.h"
#include "item_opening.h"
#include "item_reset.h"
#include "output_text.h"
#include "snapshot.h"
#include "tree_reset.h"

namespace vosker {
namespace {

int exitWithError(std::ostream& out, const std::string& text) {
    out << "error: " << text << '\n';
    return 1;
}

// "-deep": every tree in turn, one count for all of them. With "-progress",
// "progress DONE TOTAL" lines at most ten times a second; when the reader
// has gone (the line can't be written) the walk stops between two entries.
int resetTrees(const RunSettings& settings, const gw::platform::HelperServices& services,
               std::ostream& out, const Recording& recording, const EntryAction& action = nullptr,
               const AlreadyDone& alreadyDone = nullptr) {
    uint64_t total = 0;
    if (settings.progress) {
        for (const auto& request : settings.pathList)
            total += countTree(request, services);
    }
    TreeCounts all;
    all.verb = action ? "Changed" : "Reset";
    uint64_t before = 0;
    auto lastLine = std::chrono::steady_clock::now() - std::chrono::seconds(1);
    // Counted apart from the entries done: those advance a whole recorded
    // batch at a time, and a reader gone mid-batch must still be noticed.
    uint64_t looks = 0;
    const auto between = [&](uint64_t done) {
        if (!settings.progress)
            return true;
        if (++looks % 64 == 0 && services.readerGone && services.readerGone())
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (now - lastLine < std::chrono::milliseconds(100))
            return true;
        lastLine = now;
        out << "progress " << before + done << ' ' << total << '\n';
        out.flush();
        return out.good();
    };
    for (const auto& request : settings.pathList) {
        const TreeCounts counts =
            resetTree(request, settings, services, out, between, recording, action, alreadyDone);
        all.reset += counts.reset;
        all.failed += counts.failed;
        all.leftAlone += counts.leftAlone;
        all.othersKept += counts.othersKept;
        all.lostRights.insert(all.lostRights.end(), counts.lostRights.begin(),
                              counts.lostRights.end());
        before = all.reset + all.failed + all.leftAlone + all.othersKept;
        if (counts.stopped) {
            all.stopped = true;
            break;
        }
    }
    if (settings.progress && !all.stopped)
        out << "progress " << before << ' ' << std::max(total, before) << '\n';
    if (!all.lostRights.empty()) {
        const size_t shown = std::min<size_t>(all.lostRights.size(), 5);
        out << grouped(all.lostRights.size())
            << (all.lostRights.size() == 1 ? " program lost its special rights: "
                                           : " programs lost their special rights: ");
        for (size_t i = 0; i < shown; ++i)
            out << (i ? ", " : "") << printable(all.lostRights[i]);
        if (all.lostRights.size() > shown)
            out << " and " << grouped(all.lostRights.size() - shown) << " more";
        out << '\n';
    }
    out << treeSummary(all) << (all.stopped ? ", stopped before the end" : "") << '\n';
    return all.failed > 0 || all.stopped ? 1 : 0;
}

// "restore NAME": what a reset with "-snapshot NAME" recorded, put back.
int restore(const std::string& name, bool overNewer, const gw::platform::HelperServices& services,
            std::ostream& out) {
    auto folder = openSnapshotFolder(services.privileged);
    if (auto* problem = std::get_if<std::string>(&folder))
        return exitWithError(out, *problem);
    auto restored = restoreSnapshot(std::get<gw::platform::UniqueFd>(folder).get(), name, overNewer,
                                    services, out);
    if (auto* problem = std::get_if<std::string>(&restored))
        return exitWithError(out, *problem);
    const auto& counts = std::get<RestoreCounts>(restored);
    const char* what = counts.command == "reset" ? "The reset" : "The change";
    if (counts.interrupted && counts.recorded == 0)
        out << what << " was interrupted before it changed anything\n";
    else if (counts.interrupted)
        out << what << " was interrupted after " << grouped(counts.recorded)
            << (counts.recorded == 1 ? " item; it was put back\n" : " items; they were put back\n");
    out << "Restored " << grouped(counts.restored) << (counts.restored == 1 ? " item" : " items");
    if (counts.skipped > 0)
        out << ", " << grouped(counts.skipped) << " skipped";
    if (counts.failed > 0)
        out << ", " << grouped(counts.failed) << " failed";
    out << '\n';
    return counts.failed > 0 ? 1 : 0;
}

// What a command does to one item the driver has opened and checked.
using ItemAction =
    std::function<ResetOutcome(const gw::platform::Item&, const ItemRequest& request)>;

// The body every command shares: each item opened link-free and checked
// against the identity the caller showed, recorded before it is changed
// (with "-snapshot"), then changed by the command's own action. The first
// failure ends the run, as it always has for single items.
int applyToItems(const RunSettings& settings, const gw::platform::HelperServices& services,
                 std::ostream& out, const ItemAction& action, const std::string& verb,
                 const Recording& recording) {
    for (const auto& request : settings.pathList) {
        auto opened = openItem(request, services, verb);
        if (auto* refused = std::get_if<std::string>(&opened))
            return exitWithError(out, *refused);
        const auto& item = std::get<gw::platform::Item>(opened);
        if (auto refused =
                recording.before ? recording.before(item, 0, request.path, nullptr) : std::nullopt)
            return exitWithError(out, *refused);
        if (recording.commit && !recording.commit())
            return exitWithError(out, "The snapshot could not be written");
        const ResetOutcome outcome = action(item, request);
        if (recording.after)
            recording.after(item, outcome.changedAt);
        if (outcome.status != 0)
            return exitWithError(out, outcome.message);
        if (outcome.lost.any())
            out << "Special rights removed from " << printable(request.path) << ": "
                << outcome.lost.words() << '\n';
    }
    return 0;
}

// A run that first records, entry by entry, what it is about to change. An
// entry whose state can't be recorded is not changed: it could not be put
// back. Without a place to keep the snapshot the change still happens: it
// is what the user asked for; only taking it back is not offered.
using RunBody = std::function<int(const Recording&)>;

int withSnapshot(const RunSettings& settings, const gw::platform::HelperServices& services,
                 std::ostream& out, const std::string& command, const RunBody& body) {
    if (!isSnapshotName(*settings.snapshotName))
        return exitWithError(out, "The snapshot name \"" + *settings.snapshotName +
                                      "\" is not letters, digits, \".\", \"_\" and \"-\"");
    auto folder = openSnapshotFolder(services.privileged);
    if (auto* problem = std::get_if<std::string>(&folder)) {
        out << "Not recorded for undo: " << *problem << '\n';
        return body(Recording{});
    }
    // Made for the account that asked: behind pkexec, not root.
    auto created = SnapshotWriter::create(std::get<gw::platform::UniqueFd>(folder).get(),
                                          *settings.snapshotName,
                                          services.requester.value_or(::geteuid()), command);
    folder = std::string();  // not held while the walk runs: found again to prune
    if (auto* problem = std::get_if<std::string>(&created))
        return exitWithError(out, *problem);
    SnapshotWriter& writer = std::get<SnapshotWriter>(created);
    std::atomic<bool> stamped = true;  // every entry changed has its stamp written
    // Each walker of the tree records through a share of its own.
    const auto recordingBy = [&](SnapshotWriter::Part* part) {
        const BeforeEntry record = [&, part](const gw::platform::Item& item, int depth,
                                             const std::string& pathOrName,
                                             const ChainOf& chain) -> std::optional<std::string> {
            const auto state = gw::platform::captureState(item);
            if (!state)
                return "Its state could not be recorded for undo: " + state.error().description;
            // A privileged program's content, digested before its owner can
            // change it.
            std::optional<std::string> digest;
            if (item.kind() == gw::platform::FileKind::Regular &&
                gw::platform::carriesPrivilege(*state)) {
                auto content = gw::platform::contentDigest(item);
                if (!content)
                    return "Its content could not be recorded for undo: " +
                           content.error().description;
                digest = std::move(content.value());
            }
            if (depth == 0)
                writer.changesOn(item);
            if (!part->add(depth, pathOrName, item, *state, digest, chain))
                return std::string("The snapshot could not be written");
            return std::nullopt;
        };
        const AfterEntry after = [&, part](const gw::platform::Item& item, const auto& changedAt) {
            if (!part->stamp(item, changedAt))
                stamped = false;
        };
        return Recording{record,  [part]() { return part->commit(); },
                         after,   [&]() { return writer.waitsForDisk(); },
                         nullptr, [part]() { part->elsewhere(); }};
    };
    Recording recording = recordingBy(&writer.part());
    recording.another = [&]() { return recordingBy(&writer.part()); };
    int status = body(recording);
    if (!writer.finish() || !stamped)
        status = exitWithError(out, "The snapshot could not be written");
    if (auto again = openSnapshotFolder(services.privileged);
        auto* kept = std::get_if<gw::platform::UniqueFd>(&again))
        pruneSnapshots(kept->get(), services.requester.value_or(::geteuid()));
    return status;
}

}  // namespace

int run(const std::vector<std::string>& args, const gw::platform::HelperServices& services,
        std::ostream& out) {
    if (args.size() < 3) {
        return exitWithError(out, "Not enough arguments.");
    }
    // Behind pkexec the command word is taken as the policy matched it: a
    // word in other letters would have been asked for under no action of
    // Grantwell's.
    const std::string command = services.requester ? args[1] : lowered(args[1]);
    if (command == "restore") {
        // An older snapshot over a newer change: only when the user was
        // asked and said so.
        const bool overNewer = args.size() == 4 && args[2] == "-overNewerChanges";
        if (args.size() != 3 && !overNewer)
            return exitWithError(out, "The restore command takes one snapshot name");
        return restore(args.back(), overNewer, services, out);
    }
    RunSettings initial;
    // Items go to whoever asked: behind pkexec that is the requesting
    // account, never root by default.
    initial.ownerName = services.requester ? services.accounts.userName(*services.requester)
                                           : services.accounts.loginName();
    const ParseOutcome parsed =
        parseArguments(args, std::move(initial), services.files, services.privileged, out);
    if (parsed.fatal) {
        return exitWithError(out, *parsed.fatal);
    }
    const RunSettings& settings = parsed.settings;
    if (settings.pathList.empty()) {
        return exitWithError(out, "No files to process");
    }
    ItemAction action;
    gw::platform::AclChangeSet aclChanges;
    std::map<std::string, gw::platform::AclChangeSet> aclChangesOf;
    if (command == "reset") {
        action = [&](const gw::platform::Item& item, const ItemRequest&) {
            return resetOpenedItem(item, settings, services, out, topItemJudgement(services));
        };
    } else if (command == "owner") {
        // As root the login name is root's: giving items to root by default
        // is never what was meant.
        if (!settings.ownerGiven)
            return exitWithError(out, "The owner command needs -username NAME");
        const auto owner = accountId(settings.ownerName, services);
        if (!owner)
            return exitWithError(
                out, "There is no user account named \"" + printable(settings.ownerName) + "\"");
        action = [&, uid = *owner](const gw::platform::Item& item, const ItemRequest&) {
            return changeOwner(item, uid, settings, services, out);
        };
    } else if (command == "group") {
        if (!settings.groupName)
            return exitWithError(out, "The group command needs -groupname NAME");
        const auto group = services.accounts.groupNamed(*settings.groupName);
        if (!group)
            return exitWithError(
                out, "There is no group named \"" + printable(*settings.groupName) + "\"");
        action = [&, gid = *group](const gw::platform::Item& item, const ItemRequest&) {
            return changeGroup(item, gid, settings, services, out);
        };
    } else if (command == "mode" && settings.nestedScan) {
        if (!settings.filesMode && !settings.foldersMode)
            return exitWithError(out, "mode -deep needs -files OCTAL or -folders OCTAL");
        // A folder its owner can't read and enter stops the walk inside it.
        if (settings.foldersMode && (*settings.foldersMode & 0500) != 0500)
            return exitWithError(out,
                                 "Folders must stay readable and enterable by their owner "
                                 "(-folders with at least 500)");
    } else if (command == "mode") {
        if ((settings.setBits | settings.clearBits) == 0)
            return exitWithError(out, "The mode command needs -set OCTAL or -clear OCTAL");
        action = [&](const gw::platform::Item& item, const ItemRequest&) {
            return changeMode(item, settings, services, out);
        };
    } else if (command == "acl") {
        if (!settings.aclSpec && !settings.unlockFirst)
            return exitWithError(out, "The acl command needs -set ENTRIES");
        // Every "-set" is read before anything changes: one bad entry
        // anywhere and nothing is changed.
        for (const auto& request : settings.pathList) {
            const std::string& spec = request.aclSpec.value_or(std::string());
            // A plan's item may need only its lock lifted: no entries.
            const bool unlockOnly = settings.unlockFirst && &request == &settings.pathList.back();
            if (!request.aclSpec && unlockOnly) {
                aclChangesOf.emplace(std::string(), gw::platform::AclChangeSet{});
                continue;
            }
            if (!request.aclSpec)
                return exitWithError(out, "The acl command needs -set ENTRIES before each path");
            if (aclChangesOf.count(spec))
                continue;
            auto edit = gw::platform::parseAclChanges(spec, services.accounts);
            if (auto* problem = std::get_if<std::string>(&edit))
                return exitWithError(out, *problem);
            aclChangesOf.emplace(spec, std::get<gw::platform::AclChangeSet>(std::move(edit)));
        }
        if (settings.nestedScan && aclChangesOf.size() > 1)
            return exitWithError(out, "-deep takes one -set for every path");
        aclChanges = aclChangesOf.begin()->second;
        if (settings.unlockFirst && settings.nestedScan)
            return exitWithError(out, "-unlock goes with the acl command on single items only");
        action = [&](const gw::platform::Item& item, const ItemRequest& request) {
            // Only the last path is the item a plan is for; folders on its
            // way are never unlocked.
            if (settings.unlockFirst && &request == &settings.pathList.back() &&
                item.immutable().value_or(true)) {
                if (const auto unlocked = services.flags.setImmutable(item, false);
                    unlocked.failed())
                    return ResetOutcome{
                        1, "Unable to unlock the item: " + unlocked.error().description};
            }
            return changeAcl(item, aclChangesOf.at(request.aclSpec.value_or(std::string())), true,
                             services);
        };
    } else if (command == "lock" || command == "unlock") {
        action = [&, locked = command == "lock"](const gw::platform::Item& item,
                                                 const ItemRequest&) {
            return changeLock(item, locked, settings, services, out);
        };
    } else {
        return exitWithError(out, "Unknown command: \"" + printable(args[1]) + "\"");
    }
    if (settings.nestedScan && command != "reset" && command != "mode" && command != "acl")
        return exitWithError(out, "-deep goes with the reset, mode and acl commands only");
    EntryAction insideRights;
    AlreadyDone insideRightsSet;
    if (command == "mode") {
        insideRights = [&](const gw::platform::Item& item, bool top) {
            return top ? ResetOutcome{0, "S'all good"}
                       : setEnclosedRights(item, settings, services);
        };
        insideRightsSet = [&](const gw::platform::Item& item) {
            return enclosedRightsAlreadySet(item, settings);
        };
    } else if (command == "acl") {
        insideRights = [&](const gw::platform::Item& item, bool top) {
            return changeAcl(item, aclChanges, top, services);
        };
        insideRightsSet = [&](const gw::platform::Item& item) {
            return aclAlreadySet(item, aclChanges, services);
        };
    }
    const auto body = [&](const Recording& recording) {
        return settings.nestedScan
                   ? resetTrees(settings, services, out, recording, insideRights, insideRightsSet)
                   : applyToItems(settings, services, out, action,
                                  command == "reset" ? "resetting" : "changing", recording);
    };
    return settings.snapshotName ? withSnapshot(settings, services, out, command, body)
                                 : body(Recording{});
}

}  // namespace vosker
