/*
 * Turns an inspected item into the two report forms the command line offers, a JSON object and
 * indented lines of text, and adds the optional "why" verdicts and new-items forecast for a chosen
 * account. runReport drives it: each path is made absolute, checked with lstat and inspected into
 * a FileInfo. It is then optionally explained for an account and passed to reportJson or
 * reportText, with JSON records gathered and written once at the end. runPlan looks up the named
 * action, asks for the smallest access-list plan and prints its steps with matching chattr and
 * setfacl lines without running them. The helpers in the unnamed namespace map enums to stable key
 * words and keep names from breaking lines.
 */
#include "report.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <ostream>

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>
#include <QTimeZone>

#include "app/inspection/access_plan.h"
#include "app/inspection/new_items.h"
#include "app/inspection/path_display.h"
#include "basalt/shell_quoting.h"

using namespace Qt::StringLiterals;

namespace gw::shell {
namespace {

using namespace gw::inspection;

// Maps each value to the spelling used in both reports; a value outside the listed cases, such as
// one made by a cast, falls past the switch to an empty string, as in the other caseName
// overloads.
QString caseName(variableValue value) {
    switch (value) {
        case variableValue::unknown:
            return u"unknown"_s;
        case variableValue::no:
            return u"no"_s;
        case variableValue::yes:
            return u"yes"_s;
        case variableValue::yesButAlso:
            return u"yesButAlso"_s;
        case variableValue::error:
            return u"error"_s;
    }
    return {};
}

QString caseName(FileACLStatus status) {
    switch (status) {
        case FileACLStatus::unknown:
            return u"unknown"_s;
        case FileACLStatus::hasACLs:
            return u"hasACLs"_s;
        case FileACLStatus::noACLs:
            return u"noACLs"_s;
        case FileACLStatus::hasACLdetritus:
            return u"hasACLdetritus"_s;
    }
    return {};
}

QString caseName(FileXattrStatus status) {
    switch (status) {
        case FileXattrStatus::unknown:
            return u"unknown"_s;
        case FileXattrStatus::hasXattrs:
            return u"hasXattrs"_s;
        case FileXattrStatus::noXattrs:
            return u"noXattrs"_s;
    }
    return {};
}

QString caseName(aclType type) {
    switch (type) {
        case aclType::user:
            return u"user"_s;
        case aclType::group:
            return u"group"_s;
        case aclType::unknown:
            return u"unknown"_s;
    }
    return {};
}

// Any action other than allow is reported as "deny".
QString caseName(aclAction action) {
    return action == aclAction::allow ? u"allow"_s : u"deny"_s;
}

// ISO 8601 in UTC with the full nanoseconds the file system keeps.
QString isoText(const Timestamp& stamp) {
    using namespace std::chrono;
    // floor, not truncation, keeps the remainder non-negative before the epoch: a stamp 0.25 s
    // before it floors to -1 s with 750000000 left, giving 1969-12-31T23:59:59.750000000Z, while
    // 1.5 s after it gives 1970-01-01T00:00:01.500000000Z.
    const auto seconds = floor<std::chrono::seconds>(stamp);
    const auto nanos = (stamp - seconds).count();
    const QDateTime utc =
        QDateTime::fromSecsSinceEpoch(seconds.time_since_epoch().count(), QTimeZone::utc());
    // rightJustified pads the fraction to nine digits, so a remainder of 5000 prints as 000005000
    // and keeps its place value.
    return utc.toString(u"yyyy-MM-ddTHH:mm:ss"_s) + u'.' +
           QString::number(nanos).rightJustified(9, u'0') + u'Z';
}

// One object each for owner, group and other, with the three rights as booleans.
QJsonObject branchJson(const PermissionsBranch& branch) {
    return QJsonObject{{u"name"_s, branch.name},
                       {u"read"_s, branch.read},
                       {u"write"_s, branch.write},
                       {u"execute"_s, branch.execute}};
}

// Three characters in ls order; read and execute without write gives "r-x".
QString bits(const PermissionsBranch& branch) {
    return QString(branch.read ? u'r' : u'-') + (branch.write ? u'w' : u'-') +
           (branch.execute ? u'x' : u'-');
}

// Names come in a fixed order, setuid, setgid, sticky; the array is empty when none of the three
// bits is set.
QJsonArray specialBitNames(unsigned bits) {
    QJsonArray names;
    if (bits & inspection::kSetUserId)
        names.append(u"setuid"_s);
    if (bits & inspection::kSetGroupId)
        names.append(u"setgid"_s);
    if (bits & inspection::kSticky)
        names.append(u"sticky"_s);
    return names;
}

QString yesNo(bool value) {
    return value ? u"yes"_s : u"no"_s;
}

// Control characters in names would break the report's lines.
QString visible(QString text) {
    // Backslashes are doubled first so the \n and \t escapes added next stay distinct from a
    // literal backslash followed by n or t.
    text.replace(u'\\', u"\\\\"_s).replace(u'\n', u"\\n"_s).replace(u'\t', u"\\t"_s);
    // Every remaining character below 0x20, such as a carriage return, becomes U+FFFD rather than
    // an escape.
    for (auto& c : text) {
        if (c.unicode() < 0x20)
            c = QChar::ReplacementCharacter;
    }
    return text;
}

}  // namespace

// One key per action from actionKey; an action listed twice keeps only its last verdict, since
// insert replaces. Each blocker carries its path, cause key and sentence.
QJsonObject whyJson(const AccessExplanation& explanation) {
    QJsonObject why;
    for (const auto& verdict : explanation.actions) {
        QJsonArray blockers;
        for (const auto& blocker : verdict.blockers) {
            blockers.append(QJsonObject{{u"path"_s, pathText(blocker.path)},
                                        {u"cause"_s, causeKey(blocker.cause)},
                                        {u"text"_s, blocker.text}});
        }
        why.insert(actionKey(verdict.action),
                   QJsonObject{{u"allowed"_s, verdict.allowed}, {u"blockers"_s, blockers}});
    }
    return why;
}

// Each verdict is one line indented two spaces, then the security-module note when there is one,
// then the no-permission-support sentence; the trailing newline lets runReport print it straight
// after reportText's block.
std::string whyText(const AccessExplanation& explanation) {
    QStringList lines;
    for (const auto& verdict : explanation.actions)
        lines << u"  "_s + visible(verdictSentence(explanation, verdict));
    if (const QString note = securityModulesNote(explanation); !note.isEmpty())
        lines << u"  "_s + note;
    if (explanation.noPermissionSupport)
        lines << u"  "_s + *explanation.noPermissionSupport;
    return lines.join(u'\n').toStdString() + "\n";
}

// Absent optional members become JSON null rather than being left out, so every record carries the
// same keys.
QJsonObject reportJson(const FileInfo& info) {
    // Every entry as it always was; a folder's default entries again apart,
    // in the same shape.
    QJsonArray acls, defaultAcls;
    for (const auto& item : info.prettyACLS) {
        const QJsonObject entry{{u"id"_s, item.id},
                                {u"type"_s, caseName(item.type)},
                                {u"name"_s, item.name},
                                {u"action"_s, caseName(item.action)},
                                {u"properties"_s, item.properties},
                                {u"effective"_s, item.effective}};
        acls.append(entry);
        if (inspection::isForNewItems(item))
            defaultAcls.append(entry);
    }
    // maskRights is asked once for the access entries and once for the default ones; where it
    // finds no mask the key holds null.
    const auto mask = [&](bool newItems) {
        const auto rights = inspection::maskRights(info.prettyACLS, newItems);
        return rights ? QJsonValue(*rights) : QJsonValue(QJsonValue::Null);
    };
    QJsonArray xattrs;
    for (const auto& [name, value] : info.xattrs) {
        // Each extended attribute becomes a two-element [name, value] array, in info.xattrs'
        // iteration order.
        xattrs.append(QJsonArray{name, value});
    }
    QJsonArray values;
    for (const auto& value : info.attributeValues) {
        // An unreadable value is null; "encoding" tells a reader whether the value holds text or
        // hex, and the size is cast to qint64, the integer type QJsonValue stores.
        values.append(QJsonObject{
            {u"name"_s, value.name},
            {u"value"_s, value.readable ? QJsonValue(value.whole) : QJsonValue(QJsonValue::Null)},
            {u"encoding"_s, value.isText ? u"text"_s : u"hex"_s},
            {u"size"_s, static_cast<qint64>(value.size)}});
    }
    QJsonArray pretty;
    for (const auto& attr : info.prettyAttrs) {
        pretty.append(QJsonObject{
            {u"icon"_s, attr.icon},
            {u"label"_s, attr.label},
            {u"details"_s, attr.details ? QJsonValue(QJsonArray::fromStringList(*attr.details))
                                        : QJsonValue(QJsonValue::Null)},
            {u"helpTag"_s, attr.helpTag ? QJsonValue(*attr.helpTag) : QJsonValue()}});
    }
    // Shared by icon, capabilities and criticalError so each absent text is null.
    const auto optionalText = [](const std::optional<QString>& text) {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    };
    QJsonObject labels;
    // Labels are keyed by their kind; a repeated kind keeps the last label.
    for (const auto& [kind, label] : info.special.labels)
        labels.insert(kind, label);
    return QJsonObject{
        {u"name"_s, info.name},
        {u"icon"_s, optionalText(info.icon)},
        {u"url"_s, info.url ? QJsonValue(pathText(*info.url)) : QJsonValue(QJsonValue::Null)},
        {u"typeName"_s, info.typeName},
        {u"size"_s, static_cast<qint64>(info.size)},
        {u"infoSummary"_s, info.infoSummary},
        {u"accessSummary"_s, QJsonObject{{u"value"_s, caseName(info.accessSummary.first)},
                                         {u"text"_s, info.accessSummary.second}}},
        {u"owner"_s, branchJson(info.owner)},
        {u"group"_s, branchJson(info.group)},
        {u"other"_s, branchJson(info.other)},
        {u"specialBits"_s, specialBitNames(info.special.bits)},
        {u"capabilities"_s, optionalText(info.special.capabilities)},
        {u"securityLabels"_s, labels},
        {u"ownedByMe"_s, info.ownedByMe},
        {u"prettyACLS"_s, acls},
        {u"defaultACLS"_s, defaultAcls},
        {u"ACLMask"_s, mask(false)},
        {u"defaultACLMask"_s, mask(true)},
        {u"ACLStatus"_s, caseName(info.ACLStatus)},
        {u"xattrs"_s, xattrs},
        {u"attributeValues"_s, values},
        {u"xattrLength"_s, static_cast<qint64>(info.xattrLength)},
        {u"prettyAttrs"_s, pretty},
        {u"xattrsStatus"_s, caseName(info.xattrsStatus)},
        {u"lockedUser"_s, caseName(info.lockedUser)},
        {u"lockedSystem"_s, caseName(info.lockedSystem)},
        {u"lockedVolume"_s, info.lockedVolume},
        {u"typeIsResolvable"_s, info.typeIsResolvable},
        {u"typeIsSymbolicLink"_s, info.typeIsSymbolicLink},
        {u"typeIsFolder"_s, info.typeIsFolder},
        {u"isDeletable"_s, info.isDeletable},
        {u"criticalError"_s, optionalText(info.criticalError)},
        {u"warnings"_s, QJsonArray::fromStringList(info.warnings)},
        {u"warningsHave"_s, info.warningsHave},
        {u"attributesModified"_s, info.attributesModified
                                      ? QJsonValue(isoText(*info.attributesModified))
                                      : QJsonValue(QJsonValue::Null)},
    };
}

// Labels padded after two spaces line the values up in one column; names, paths and other
// file-system text pass through visible so one item stays one block, and the result ends in a
// newline like whyText.
std::string reportText(const FileInfo& info) {
    QStringList lines;
    lines << visible(info.name);
    if (info.url)
        lines << u"  Path:        "_s + visible(pathText(*info.url));
    lines << u"  Kind:        "_s + info.infoSummary;
    lines << u"  Access:      "_s + info.accessSummary.second + u" ("_s +
                 caseName(info.accessSummary.first) + u')';
    lines << u"  Owner:       "_s + bits(info.owner) + u"  "_s + visible(info.owner.name) +
                 (info.ownedByMe ? u" (you)"_s : QString());
    lines << u"  Group:       "_s + bits(info.group) + u"  "_s + visible(info.group.name);
    lines << u"  Others:      "_s + bits(info.other);
    for (const auto& sentence : info.special.bitSentences)
        lines << u"  Special:     "_s + sentence;
    if (info.special.capabilities)
        lines << u"  Capabilities: "_s + *info.special.capabilities + u"  "_s +
                     info.special.capabilitySentence;
    for (const auto& [kind, label] : info.special.labels)
        lines << u"  Label:       "_s + visible(kind + u": "_s + label);
    lines << u"  Locked:      "_s + caseName(info.lockedUser) + u", system lock: "_s +
                 caseName(info.lockedSystem) + u", volume locked: "_s + yesNo(info.lockedVolume);
    lines << u"  Deletable:   "_s + yesNo(info.isDeletable);
    lines << u"  ACL:         "_s + caseName(info.ACLStatus);
    // In Linux's words, the mask its own line; what new items inside get
    // apart, under its own heading.
    for (const bool newItems : {false, true}) {
        bool headed = false;
        for (const auto& item : info.prettyACLS) {
            if (inspection::isForNewItems(item) != newItems)
                continue;
            if (newItems && !headed)
                lines << u"  New items inside get:"_s;
            headed = true;
            lines << u"    "_s + visible(inspection::linuxEntryName(item)) + u": "_s +
                         rightsWithEffect(item);
        }
    }
    lines << u"  Attributes:  "_s + caseName(info.xattrsStatus) + u" ("_s +
                 QString::number(info.xattrLength) + u" bytes of names)"_s;
    // Each readable attribute summary is followed by its detail lines, indented one level deeper.
    for (const auto& attr : info.prettyAttrs) {
        lines << u"    "_s + visible(attr.label);
        for (const auto& detail : attr.details.value_or(QStringList())) {
            lines << u"      "_s + visible(detail);
        }
    }
    for (const auto& [name, value] : info.xattrs) {
        lines << u"    "_s + visible(name) + u": "_s + value;
    }
    for (const auto& warning : info.warnings) {
        lines << u"  Warning:     "_s + visible(warning);
    }
    if (info.criticalError)
        lines << u"  Critical:    "_s + *info.criticalError;
    return lines.join(u'\n').toStdString() + "\n";
}

// Walks PATH with the account's facts, takes the folder the walk ends on and forecasts the owner,
// group, mode and ACL a new file and a new folder would get there; JSON null when walkedFolder
// finds no folder.
QJsonValue newItemsJson(const std::string& path, const ReportAccount& account) {
    const auto steps = account.facts.walk(path, false);
    const platform::StepFacts* folder = inspection::walkedFolder(steps);
    if (!folder)
        return QJsonValue(QJsonValue::Null);
    const auto groupName = [&](gid_t gid) { return account.facts.groupName(gid); };
    const auto userName = [&](uid_t uid) { return account.facts.userName(uid); };
    // The umask is the one given on the command line, else the account's session umask.
    const auto forecast = inspection::forecastNewItems(
        *folder, account.account,
        account.umask.value_or(account.facts.sessionUmask(account.account)), groupName);
    const auto itemJson = [&](const inspection::NewItem& item) {
        // As getfacl prints it: the mode's three entries where there is no
        // ACL, then a folder's default entries.
        QStringList acl = inspection::aclEntryTexts(
            item.acl.empty()
                ? std::vector<platform::AclEntryFacts>{{platform::AclEntryFacts::Tag::userObj, 0,
                                                        (item.mode >> 6) & 7u},
                                                       {platform::AclEntryFacts::Tag::groupObj, 0,
                                                        (item.mode >> 3) & 7u},
                                                       {platform::AclEntryFacts::Tag::other, 0,
                                                        item.mode & 7u}}
                : item.acl,
            userName, groupName);
        // The folder's default entries follow, each text prefixed with "default:".
        acl << inspection::aclEntryTexts(item.defaultAcl, userName, groupName, u"default:"_s);
        return QJsonObject{{u"owner"_s, QString::fromStdString(userName(item.owner))},
                           {u"group"_s, QString::fromStdString(groupName(item.group))},
                           {u"mode"_s, u"%1"_s.arg(item.mode, 4, 8, QChar(u'0'))},
                           {u"acl"_s, QJsonArray::fromStringList(acl)}};
    };
    return QJsonObject{{u"umask"_s, u"%1"_s.arg(forecast.umask, 4, 8, QChar(u'0'))},
                       {u"for"_s, QString::fromStdString(account.account.name)},
                       {u"file"_s, itemJson(forecast.file)},
                       {u"folder"_s, itemJson(forecast.folder)},
                       {u"surprises"_s, QJsonArray::fromStringList(forecast.surprises)}};
}

// Paths are handled in order and a failing path never stops the rest; status becomes 1 for an
// empty path or one lstat cannot reach, and an unreachable path still gets a record.
int runReport(const std::vector<std::string>& paths, bool json,
              platform::InspectionPlatform& platform, std::ostream& out, const ReportAccount* why) {
    int status = 0;
    QJsonArray records;
    bool first = true;
    for (const auto& given : paths) {
        std::string path = given;
        // Not the current folder: an empty path names nothing.
        if (path.empty()) {
            std::cerr << "grantwell: an empty path names no item\n";
            status = 1;
            continue;
        }
        // A relative path is joined to the working folder; if getcwd fails, the path stays as
        // given.
        if (path.front() != '/') {
            char cwd[4096];
            if (::getcwd(cwd, sizeof cwd))
                path = std::string(cwd).append("/").append(path);
        }
        // lstat does not follow a symbolic link, so a link whose target is gone still counts as
        // reachable; only its result is used.
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            status = 1;
        }
        FileInfo info(path, platform);
        std::optional<AccessExplanation> explanation;
        // The explanation is built only when an account was given, with that account's facts and
        // isCaller.
        if (why)
            explanation = explainAccess(path, why->account, why->isCaller, why->facts);
        // The caller's headline agrees with the caller's "why" when that knows more.
        if (info.accessUndetermined && explanation && why->isCaller) {
            if (auto headline = unreachableHeadline(*explanation))
                info.accessSummary.second = std::move(*headline);
        }
        if (json) {
            QJsonObject record = reportJson(info);
            // newItems is added whenever an account is given; it is null where the path is no
            // folder.
            if (why)
                record.insert(u"newItems"_s, newItemsJson(path, *why));
            if (explanation) {
                record.insert(u"why"_s, whyJson(*explanation));
                record.insert(u"whyFor"_s,
                              QJsonObject{{u"name"_s, explanation->accountName},
                                          {u"uid"_s, static_cast<qint64>(why->account.uid)},
                                          {u"securityModules"_s, QJsonArray::fromStringList(
                                                                     explanation->securityModules)},
                                          {u"noPermissionSupport"_s,
                                           explanation->noPermissionSupport
                                               ? QJsonValue(*explanation->noPermissionSupport)
                                               : QJsonValue(QJsonValue::Null)}});
            }
            records.append(record);
        } else {
            // Each text record already ends in a newline, so the extra one before every record but
            // the first leaves one blank line between them.
            out << (first ? "" : "\n") << reportText(info);
            if (explanation)
                out << whyText(*explanation);
            first = false;
        }
    }
    if (json) {
        // A single path gives a bare object; several paths, or none, give an array.
        const QJsonDocument document =
            records.size() == 1 ? QJsonDocument(records[0].toObject()) : QJsonDocument(records);
        out << document.toJson(QJsonDocument::Indented).toStdString();
    }
    return status;
}

// The action word is compared with actionKey for each of the six actions; an unknown word prints a
// message to out and returns 2 before any planning.
int runPlan(const std::string& path, const std::string& action, const ReportAccount& account,
            std::ostream& out) {
    std::optional<inspection::AccessAction> wanted;
    for (const auto candidate :
         {inspection::AccessAction::open, inspection::AccessAction::save,
          inspection::AccessAction::run, inspection::AccessAction::list,
          inspection::AccessAction::create, inspection::AccessAction::remove}) {
        if (inspection::actionKey(candidate).toStdString() == action)
            wanted = candidate;
    }
    if (!wanted) {
        out << "grantwell: \"" << action << "\" is not open, save, run, list, create or delete\n";
        return 2;
    }
    const auto plan = inspection::planAccess(path, account.account, *wanted, account.facts);
    const std::string who = account.account.name;
    // Outcomes in order: already allowed returns 0, impossible prints its reason and returns 1,
    // otherwise the steps are printed and 0 returned.
    if (plan.alreadyAllowed) {
        out << who << " may already " << action << ' ' << path << '\n';
        return 0;
    }
    if (plan.impossible) {
        out << visible(*plan.impossible).toStdString() << '\n';
        return 1;
    }
    out << "To let " << who << ' ' << action << ' ' << path << ":\n";
    // An immutable item refuses ACL changes, so the chattr line to unlock it comes before every
    // setfacl line.
    if (plan.unlock)
        out << "  unlock it first\n    sudo chattr -i " << basalt::shellQuoted(path) << '\n';
    for (const auto& step : plan.steps) {
        out << "  " << visible(step.words).toStdString() << '\n';
        // Entries and path are shell-quoted so each printed line can be pasted as one command.
        out << "    setfacl -m " << basalt::shellQuoted(step.entries) << ' '
            << basalt::shellQuoted(step.path) << '\n';
    }
    // Only the first security module the facts report is named.
    if (const auto modules = account.facts.securityModules(); !modules.empty())
        out << "A security module (" << modules.front()
            << ") may still refuse it: Grantwell can't judge its rules\n";
    out << "Nothing was changed.\n";
    return 0;
}

}  // namespace gw::shell
