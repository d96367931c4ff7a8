/*
 * Builds Change values through named constructors that share about(), each filling only the fields
 * its kind reads. One value is then rendered three ways: words() for the window, commands() as
 * shell lines a person could type, and helperCommand() as the helper's arguments. A mode change is
 * held as bits to set and bits to clear. It is shown as an absolute octal mode when the two
 * together cover all twelve bits, and as chmod clauses otherwise. An access-list change is a
 * plan's folder steps, an entry list or an AclEdit, and every renderer uses the AclEdit only when
 * there are no steps and no entries.
 */
#include "app/controller/change.h"

#include "app/controller/acl_commands.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include <QCoreApplication>
#include <QStringList>

#include "basalt/shell_quoting.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

// The permission bits plus setuid, setgid and sticky: the twelve bits chmod sets.
constexpr mode_t kAllModeBits = 07777;

QString octal(mode_t mode) {
    // A fourth digit appears only when a special bit is set: 0755 gives "755", 04755 gives "4755".
    return u"%1"_s.arg(mode & kAllModeBits, mode & 07000 ? 4 : 3, 8, QChar(u'0'));
}

// "rwxr-xr-x", with s/S and t/T where the special bits are, as ls shows it.
QString symbolic(mode_t mode) {
    QString text;
    const std::array<std::pair<mode_t, char16_t>, 3> specials{
        {{04000, u's'}, {02000, u's'}, {01000, u't'}}};
    // The loop walks owner, group and others, with cls picking the matching special bit. For 04754
    // it gives "rwsr-xr--"; with setuid but no owner execute the letter becomes "S".
    for (int shift = 6, cls = 0; shift >= 0; shift -= 3, ++cls) {
        text += (mode >> shift) & 4 ? u'r' : u'-';
        text += (mode >> shift) & 2 ? u'w' : u'-';
        const bool execute = (mode >> shift) & 1;
        const auto [bit, letter] = specials[static_cast<size_t>(cls)];
        if (mode & bit)
            text += execute ? QChar(letter) : QChar(letter).toUpper();
        else
            text += execute ? u'x' : u'-';
    }
    return text;
}

// chmod's symbolic clauses for the bits set and cleared: "g+w,o-r".
std::string chmodClauses(mode_t set, mode_t clear) {
    std::string clauses;
    // Each class lists its rwx letters, then its special letter. Set 04100 gives "u+xs"; set 0020
    // with clear 0004 gives "g+w,o-r".
    const auto clause = [&](mode_t bits, char sign) {
        for (const auto& [who, shift, special, letter] :
             std::array<std::tuple<char, int, mode_t, char>, 3>{
                 {{'u', 6, 04000, 's'}, {'g', 3, 02000, 's'}, {'o', 0, 01000, 't'}}}) {
            std::string rights;
            if ((bits >> shift) & 4)
                rights += 'r';
            if ((bits >> shift) & 2)
                rights += 'w';
            if ((bits >> shift) & 1)
                rights += 'x';
            if (bits & special)
                rights += letter;
            if (!rights.empty())
                clauses += (clauses.empty() ? "" : ",") + std::string(1, who) + sign + rights;
        }
    };
    // All additions come before all removals, and a class appears once in each part if it has bits
    // there.
    clause(set, '+');
    clause(clear, '-');
    return clauses;
}

}  // namespace

Change Change::about(Kind kind, std::string path, std::optional<platform::ItemIdentity> identity) {
    Change change;
    change.kind = kind;
    change.path = std::move(path);
    change.identity = identity;
    return change;
}

Change Change::modeBits(std::string path, std::optional<platform::ItemIdentity> identity,
                        mode_t set, mode_t clear) {
    Change change = about(Kind::mode, std::move(path), identity);
    // Bits outside the twelve are dropped, and a bit in both masks counts as set. Set 0644 with
    // clear 0777 leaves clear 0133.
    change.setBits = set & kAllModeBits;
    change.clearBits = clear & kAllModeBits & ~change.setBits;
    return change;
}

Change Change::owner(std::string path, std::optional<platform::ItemIdentity> identity,
                     std::string name) {
    Change change = about(Kind::owner, std::move(path), identity);
    change.account = std::move(name);
    return change;
}

Change Change::group(std::string path, std::optional<platform::ItemIdentity> identity,
                     std::string name) {
    Change change = about(Kind::group, std::move(path), identity);
    change.groupName = std::move(name);
    return change;
}

Change Change::accessList(std::string path, std::optional<platform::ItemIdentity> identity,
                          platform::AclEdit edit, bool inside) {
    Change change = about(Kind::accessList, std::move(path), identity);
    change.acl = std::move(edit);
    change.aclInside = inside;
    return change;
}

Change Change::accessEntries(std::string path, std::optional<platform::ItemIdentity> identity,
                             std::string entries, bool inside) {
    Change change = about(Kind::accessList, std::move(path), identity);
    change.aclEntries = std::move(entries);
    change.aclInside = inside;
    return change;
}

Change Change::accessPlan(std::string path, std::optional<platform::ItemIdentity> identity,
                          std::vector<std::pair<std::string, std::string>> folderSteps,
                          std::string itemEntries, bool unlock) {
    Change change = about(Kind::accessList, std::move(path), identity);
    change.aclSteps = std::move(folderSteps);
    change.aclEntries = std::move(itemEntries);
    change.aclUnlock = unlock;
    return change;
}

Change Change::accessPlan(std::string path, std::optional<platform::ItemIdentity> identity,
                          const inspection::AccessPlan& plan) {
    std::vector<std::pair<std::string, std::string>> folders;
    std::string itemEntries;
    for (const auto& step : plan.steps) {
        // Only the step whose path equals PATH exactly becomes the item's own entries; every other
        // step is kept, in order, as a folder on the way.
        if (step.path == path)
            itemEntries = step.entries;
        else
            folders.emplace_back(step.path, step.entries);
    }
    return accessPlan(std::move(path), identity, std::move(folders), std::move(itemEntries),
                      plan.unlock);
}

Change Change::enclosedRights(std::string path, std::optional<platform::ItemIdentity> identity,
                              std::optional<mode_t> files, std::optional<mode_t> folders) {
    Change change = about(Kind::mode, std::move(path), identity);
    change.filesMode = files;
    change.foldersMode = folders;
    return change;
}

Change Change::attribute(std::string path, std::optional<platform::ItemIdentity> identity,
                         std::string name, std::optional<std::string> value) {
    Change change = about(Kind::attribute, std::move(path), identity);
    change.attributeName = std::move(name);
    change.attributeValue = std::move(value);
    return change;
}

Change Change::lock(std::string path, std::optional<platform::ItemIdentity> identity, bool locked) {
    Change change = about(Kind::lock, std::move(path), identity);
    change.locked = locked;
    return change;
}

Change Change::resetTo(std::string path, std::optional<platform::ItemIdentity> identity,
                       std::string account, ResetOptions options) {
    Change change = about(Kind::reset, std::move(path), identity);
    change.account = std::move(account);
    change.reset = options;
    return change;
}

Change Change::restore(std::string path, std::optional<platform::ItemIdentity> identity,
                       std::string snapshot, bool asAdministrator) {
    Change change = about(Kind::restore, std::move(path), identity);
    change.snapshot = std::move(snapshot);
    change.asAdministrator = asAdministrator;
    return change;
}

QString Change::words() const {
    switch (kind) {
        case Kind::mode:
            if (reachesInside()) {
                const auto said = [](const std::optional<mode_t>& mode) {
                    return mode ? u"%1 (%2)"_s.arg(octal(*mode), symbolic(*mode))
                                : QCoreApplication::translate("change", "as they are");
                };
                return QCoreApplication::translate(
                           "change", "Set the rights of everything inside: files %1, folders %2")
                    .arg(said(filesMode), said(foldersMode));
            }
            // Set and clear together covering every bit means the whole mode is given, so it is
            // shown as one number rather than as clauses.
            if ((setBits | clearBits) == kAllModeBits)
                return QCoreApplication::translate("change", "Set the permissions to %1 (%2)")
                    .arg(octal(setBits), symbolic(setBits));
            return QCoreApplication::translate("change", "Change the permissions: %1")
                .arg(QString::fromStdString(chmodClauses(setBits, clearBits)));
        case Kind::owner:
            return QCoreApplication::translate("change", "Give the item to %1")
                .arg(QString::fromStdString(account));
        case Kind::group:
            return QCoreApplication::translate("change", "Give the item to the group %1")
                .arg(QString::fromStdString(groupName));
        case Kind::accessList: {
            // A plan is summed up in one sentence, without its entries.
            if (!aclSteps.empty())
                return QCoreApplication::translate(
                    "change", "Change who may use the item and the folders on its way");
            const QString what =
                aclEntries.empty()
                    ? aclWords(acl)
                    : QCoreApplication::translate("change", "Change who may use the item: %1")
                          .arg(QString::fromStdString(aclEntries));
            return aclInside ? QCoreApplication::translate(
                                   "change", "%1, on the folder and everything inside it")
                                   .arg(what)
                             : what;
        }
        case Kind::lock:
            return locked ? QCoreApplication::translate("change", "Lock the item")
                          : QCoreApplication::translate("change", "Unlock the item");
        case Kind::reset:
            return reset.deep
                       ? QCoreApplication::translate(
                             "change",
                             "Reset the folder and everything inside it to plain defaults")
                       : QCoreApplication::translate("change", "Reset the item to plain defaults");
        case Kind::attribute:
            return (attributeValue
                        ? QCoreApplication::translate("change", "Put back the attribute %1")
                        : QCoreApplication::translate("change", "Remove the attribute %1"))
                .arg(QString::fromStdString(attributeName));
        case Kind::restore:
            return QCoreApplication::translate("change", "Put back what the change recorded");
    }
    // Every case returns, so this is reached only for a kind value outside the enum.
    return {};
}

QString Change::undoTitle() const {
    switch (kind) {
        case Kind::mode:
            return QCoreApplication::translate("change", "Undo Permission Change");
        case Kind::owner:
            return QCoreApplication::translate("change", "Undo Owner Change");
        case Kind::group:
            return QCoreApplication::translate("change", "Undo Group Change");
        case Kind::accessList:
            return QCoreApplication::translate("change", "Undo Access List Change");
        case Kind::lock:
            return locked ? QCoreApplication::translate("change", "Undo Lock")
                          : QCoreApplication::translate("change", "Undo Unlock");
        case Kind::attribute:
            return QCoreApplication::translate("change", "Undo Attribute Removal");
        case Kind::reset:
        case Kind::restore:
            break;
    }
    // Reset and restore both land here and share one title.
    return QCoreApplication::translate("change", "Undo Reset");
}

std::vector<std::string> Change::commands() const {
    const std::string item = typed(path);
    // The reset is tried with the user's own rights first.
    const std::string sudo = kind == Kind::restore && asAdministrator ? "sudo " : "";
    switch (kind) {
        case Kind::mode:
            if (reachesInside()) {
                std::vector<std::string> lines;
                // Files and folders are handled by separate find runs, and a missing mode skips
                // its run. -mindepth 1 leaves the top folder out, and -xdev keeps the search on
                // the item's file system.
                for (const auto& [mode, type] : {std::pair{filesMode, "f"}, {foldersMode, "d"}}) {
                    if (mode)
                        lines.push_back("find " + item + " -mindepth 1 -xdev -type " + type +
                                        " -exec chmod " + octal(*mode).toStdString() + " {} +");
                }
                return lines;
            }
            if ((setBits | clearBits) == kAllModeBits)
                return {"chmod " + octal(setBits).toStdString() + " " + item};
            return {"chmod " + chmodClauses(setBits, clearBits) + " " + item};
        case Kind::owner:
            return {"sudo chown " + typed(account) + " " + item};
        case Kind::group:
            return {"chgrp " + typed(groupName) + " " + item};
        case Kind::accessList: {
            std::vector<std::string> lines;
            if (aclUnlock)
                lines.push_back("sudo chattr -i " + item);
            for (const auto& [folder, entries] : aclSteps)
                lines.push_back(entryCommands(entries, typed(folder), false).front());
            // The AclEdit's commands stand in only when there are neither entries nor steps. An
            // unlock line is then left out.
            if (!aclEntries.empty())
                lines.push_back(entryCommands(aclEntries, item, aclInside).front());
            else if (aclSteps.empty())
                return aclCommands(acl, item, aclInside);
            return lines;
        }
        case Kind::lock:
            return {std::string("sudo chattr ") + (locked ? "+i " : "-i ") + item};
        case Kind::attribute: {
            const std::string name = typed("user." + attributeName);
            if (!attributeValue)
                return {"setfattr -x " + name + " " + item};
            // Hex: the value may hold any byte, and setfattr takes it so.
            static const char* const kDigits = "0123456789abcdef";
            // Each byte becomes two lowercase hex digits, high half first: byte 200 gives "c8".
            std::string hex = "0x";
            for (const char c : *attributeValue) {
                const auto byte = static_cast<unsigned char>(c);
                hex += kDigits[byte >> 4];
                hex += kDigits[byte & 15];
            }
            return {"setfattr -n " + name + " -v " + hex + " " + item};
        }
        case Kind::reset: {
            const std::string r = reset.deep ? "-R " : "";
            const std::string who = typed(account);
            std::vector<std::string> lines{
                "chattr " + r + "-i " + item, "chown " + r + who + ": " + item,
                reset.deep ? "find " + item +
                                 " -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +"
                           : "chmod 644 " + item + "  # 755 for folders and programs"};
            // Options that no single command covers are shown as shell comment lines, not as
            // commands.
            if (!reset.makeReadableByOthers)
                lines.emplace_back("# less for the group or others wherever they had nothing");
            if (!reset.keepACLs)
                lines.push_back("setfacl " + r + "-b " + item);
            if (!reset.keepAttributes)
                lines.push_back("setfattr -x user.NAME " + item + "  # for each attribute");
            return lines;
        }
        case Kind::restore:
            return {sudo + "/usr/libexec/grantwell/Vosker restore " +
                    (overNewerChanges ? "-overNewerChanges " : "") + typed(snapshot)};
    }
    return {};
}

std::optional<std::vector<std::string>> Change::helperCommand() const {
    switch (kind) {
        case Kind::mode: {
            if (reachesInside()) {
                // Only the modes given are passed, each as an octal string.
                std::vector<std::string> arguments{"mode", "-deep"};
                if (filesMode)
                    arguments.insert(arguments.end(), {"-files", octal(*filesMode).toStdString()});
                if (foldersMode)
                    arguments.insert(arguments.end(),
                                     {"-folders", octal(*foldersMode).toStdString()});
                return arguments;
            }
            // Behind the prompt, for an item the user doesn't own.
            return std::vector<std::string>{"mode", "-set", octal(setBits).toStdString(), "-clear",
                                            octal(clearBits).toStdString()};
        }
        case Kind::group:
            return std::vector<std::string>{"group", "-groupname", groupName};
        case Kind::accessList: {
            std::vector<std::string> arguments{"acl"};
            if (aclUnlock)
                arguments.emplace_back("-unlock");
            for (const auto& [folder, entries] : aclSteps)
                arguments.insert(arguments.end(), {"-set", entries, folder});
            // A plan that changes only folders ends after their -set pairs, so the item gets no
            // -set of its own.
            if (!aclSteps.empty() && aclEntries.empty() && !aclUnlock)
                return arguments;
            if (aclUnlock && aclEntries.empty())
                return arguments;  // the item named alone: only unlocked
            // Recorded entries win over the AclEdit. A whole-list replacement, or an edit with no
            // entries, gives no spec, and then there is no helper command.
            const auto spec = aclEntries.empty() ? aclSpec(acl) : std::optional(aclEntries);
            if (!spec)
                return std::nullopt;
            if (aclInside)
                arguments.emplace_back("-deep");
            arguments.insert(arguments.end(), {"-set", *spec});
            return arguments;
        }
        case Kind::attribute:
            // Attributes have no helper command.
            return std::nullopt;
        case Kind::owner:
            return std::vector<std::string>{"owner", "-username", account};
        case Kind::lock:
            return std::vector<std::string>{locked ? "lock" : "unlock"};
        case Kind::reset: {
            // Each option set adds its own flag. Flags left off ask the helper for its plain
            // behaviour.
            std::vector<std::string> arguments{"reset", "-username", account};
            if (reset.deep)
                arguments.emplace_back("-deep");
            if (reset.keepACLs)
                arguments.emplace_back("-preserveACLs");
            if (reset.keepAttributes)
                arguments.emplace_back("-preserveAttributes");
            if (reset.keepOtherOwners)
                arguments.emplace_back("-keepOtherOwners");
            if (reset.makeReadableByOthers)
                arguments.emplace_back("-makeReadableByOthers");
            return arguments;
        }
        case Kind::restore:
            // The snapshot comes last in either form.
            return overNewerChanges
                       ? std::vector<std::string>{"restore", "-overNewerChanges", snapshot}
                       : std::vector<std::string>{"restore", snapshot};
    }
    return std::nullopt;
}

}  // namespace gw::controller
