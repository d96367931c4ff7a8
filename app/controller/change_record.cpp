/*
 * Turns a Change into a QVariantMap of named fields and back, so that a change can be stored and
 * rebuilt later. Names, paths and entry text travel as QByteArray, and the kind travels as its
 * name from the kKinds table, which both directions scan. Reading back gives nothing for an
 * unknown kind, a path that is empty or not absolute, an identity that does not parse, or a
 * restore whose snapshot is not a plain name. Other fields missing from the record fall back to
 * the QVariant defaults of zero, false or empty.
 */
#include "app/controller/change_record.h"

#include <array>
#include <utility>

#include <QByteArray>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

using Kind = Change::Kind;

// The one table that pairs each kind with its stored name. A kind that has no row here is written
// with no "kind" field, and its record then reads back as nothing.
constexpr std::array<std::pair<Kind, const char*>, 8> kKinds{{
    {Kind::mode, "mode"},
    {Kind::owner, "owner"},
    {Kind::group, "group"},
    {Kind::lock, "lock"},
    {Kind::accessList, "accessList"},
    {Kind::attribute, "attribute"},
    {Kind::reset, "reset"},
    {Kind::restore, "restore"},
}};

QByteArray bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

std::string text(const QVariant& value) {
    return value.toByteArray().toStdString();
}

QVariantList list(const std::vector<std::string>& items) {
    QVariantList out;
    for (const auto& item : items)
        out << bytes(item);
    return out;
}

std::vector<std::string> strings(const QVariant& value) {
    std::vector<std::string> out;
    for (const QVariant& item : value.toList())
        out.push_back(text(item));
    return out;
}

// An absent key gives no mode, unlike setBits, which reads a missing key as 0. A present value
// keeps only the low twelve permission bits, so a stored 0100644 becomes 0644.
std::optional<mode_t> optionalMode(const QVariantMap& record, const QString& key) {
    if (!record.contains(key))
        return std::nullopt;
    return static_cast<mode_t>(record.value(key).toUInt() & 07777);
}

}  // namespace

QVariantMap changeRecord(const Change& change) {
    QVariantMap record;
    // The kind is found by scanning the table rather than by indexing it, so the enum's numbering
    // need not follow the table's order.
    for (const auto& [kind, name] : kKinds) {
        if (kind == change.kind)
            record[u"kind"_s] = QString::fromLatin1(name);
    }
    record[u"path"_s] = bytes(change.path);
    // The identity is written only when present, so that reading back can tell absent from
    // present. A present identity that fails to parse rejects the whole record.
    if (change.identity)
        record[u"identity"_s] = QString::fromStdString(platform::identityText(*change.identity));
    record[u"setBits"_s] = static_cast<uint>(change.setBits);
    record[u"clearBits"_s] = static_cast<uint>(change.clearBits);
    if (change.filesMode)
        record[u"filesMode"_s] = static_cast<uint>(*change.filesMode);
    if (change.foldersMode)
        record[u"foldersMode"_s] = static_cast<uint>(*change.foldersMode);
    record[u"account"_s] = bytes(change.account);
    record[u"groupName"_s] = bytes(change.groupName);
    record[u"aclDefault"_s] = change.acl.defaultAcl;
    record[u"aclInside"_s] = change.aclInside;
    record[u"aclEntries"_s] = bytes(change.aclEntries);
    // Each step is a two-element list of folder bytes and entry bytes. The reader drops any
    // element that is not exactly two long.
    QVariantList steps;
    for (const auto& [folder, entries] : change.aclSteps)
        steps << QVariant(QVariantList{bytes(folder), bytes(entries)});
    record[u"aclSteps"_s] = steps;
    record[u"aclUnlock"_s] = change.aclUnlock;
    record[u"aclModify"_s] = list(change.acl.modify);
    record[u"aclRemove"_s] = list(change.acl.remove);
    // Written only when set, and read back through contains(), so that a missing replacement stays
    // distinct from an empty one.
    if (change.acl.replace)
        record[u"aclReplace"_s] = bytes(*change.acl.replace);
    record[u"locked"_s] = change.locked;
    record[u"attributeName"_s] = bytes(change.attributeName);
    // Same presence rule as aclReplace: no key means no value, which is not the same as an empty
    // value.
    if (change.attributeValue)
        record[u"attributeValue"_s] = bytes(*change.attributeValue);
    record[u"deep"_s] = change.reset.deep;
    record[u"keepACLs"_s] = change.reset.keepACLs;
    record[u"keepAttributes"_s] = change.reset.keepAttributes;
    record[u"keepOtherOwners"_s] = change.reset.keepOtherOwners;
    record[u"makeReadableByOthers"_s] = change.reset.makeReadableByOthers;
    record[u"snapshot"_s] = QString::fromStdString(change.snapshot);
    record[u"administrator"_s] = change.asAdministrator;
    return record;
}

std::optional<Change> changeFromRecord(const QVariantMap& record) {
    Change change;
    bool known = false;
    // Every row is compared. The names are distinct, so at most one row sets the kind.
    for (const auto& [kind, name] : kKinds) {
        if (record.value(u"kind"_s).toString() == QLatin1String(name)) {
            change.kind = kind;
            known = true;
        }
    }
    change.path = text(record.value(u"path"_s));
    // A record with an unknown kind, an empty path, or a relative path such as "docs/a" gives
    // nothing.
    if (!known || change.path.empty() || change.path.front() != '/')
        return std::nullopt;
    if (record.contains(u"identity"_s)) {
        change.identity =
            platform::parseIdentity(record.value(u"identity"_s).toString().toStdString());
        if (!change.identity)
            return std::nullopt;
    }
    // Masked like optionalMode. A missing key reads as 0, so that change neither sets nor clears
    // any bit.
    change.setBits = static_cast<mode_t>(record.value(u"setBits"_s).toUInt() & 07777);
    change.clearBits = static_cast<mode_t>(record.value(u"clearBits"_s).toUInt() & 07777);
    change.filesMode = optionalMode(record, u"filesMode"_s);
    change.foldersMode = optionalMode(record, u"foldersMode"_s);
    change.account = text(record.value(u"account"_s));
    change.groupName = text(record.value(u"groupName"_s));
    change.acl.defaultAcl = record.value(u"aclDefault"_s).toBool();
    change.aclInside = record.value(u"aclInside"_s).toBool();
    change.aclEntries = text(record.value(u"aclEntries"_s));
    change.aclUnlock = record.value(u"aclUnlock"_s).toBool();
    // A malformed step is skipped silently rather than rejecting the record.
    for (const auto& step : record.value(u"aclSteps"_s).toList()) {
        const auto pair = step.toList();
        if (pair.size() == 2)
            change.aclSteps.emplace_back(text(pair[0]), text(pair[1]));
    }
    change.acl.modify = strings(record.value(u"aclModify"_s));
    change.acl.remove = strings(record.value(u"aclRemove"_s));
    if (record.contains(u"aclReplace"_s))
        change.acl.replace = text(record.value(u"aclReplace"_s));
    change.locked = record.value(u"locked"_s).toBool();
    change.attributeName = text(record.value(u"attributeName"_s));
    if (record.contains(u"attributeValue"_s))
        change.attributeValue = text(record.value(u"attributeValue"_s));
    // Any reset flag missing from the record reads as false.
    change.reset = {.deep = record.value(u"deep"_s).toBool(),
                    .keepACLs = record.value(u"keepACLs"_s).toBool(),
                    .keepAttributes = record.value(u"keepAttributes"_s).toBool(),
                    .keepOtherOwners = record.value(u"keepOtherOwners"_s).toBool(),
                    .makeReadableByOthers = record.value(u"makeReadableByOthers"_s).toBool()};
    change.snapshot = record.value(u"snapshot"_s).toString().toStdString();
    change.asAdministrator = record.value(u"administrator"_s).toBool();
    // A snapshot is a name in the snapshot folder, never a path.
    if (change.kind == Kind::restore &&
        (change.snapshot.empty() || change.snapshot.find('/') != std::string::npos ||
         change.snapshot == "." || change.snapshot == ".."))
        return std::nullopt;
    return change;
}

}  // namespace gw::controller
