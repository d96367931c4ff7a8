/*
 * Turns text lines of an access-control list into presentable items and works out what each one
 * really grants. parseACLLine splits a line on colons and reads the name, action and permission
 * words according to the field count. applyMasks then runs over the whole list and cuts each
 * masked entry's read, write and execute words down to those of the mask in the same list. The
 * access list and the default list are told apart by whether an entry's properties contain the
 * inherit word. The remaining functions read these filled-in items for display.
 */
#include "app/inspection/pretty_acl_item.h"

#include <algorithm>

#include <QStringList>

using namespace Qt::StringLiterals;

namespace gw::inspection {
namespace {

// An id without a name: the decimal number the owner and group fields show
// for such ids, read from the identifier the ACL text gives Linux ids;
// other identifiers shortened.
QString nameless(const QString& identifier) {
    // An identifier becomes a plain number only when it is one of these fixed prefixes followed by
    // exactly eight hex digits, which give the id; for example, a prefix followed by "000003E8"
    // shows as "1000".
    static const QStringList prefixes{u"FFFFEEEE-DDDD-CCCC-BBBB-AAAA"_s,
                                      u"ABCDEFAB-CDEF-ABCD-EFAB-CDEF"_s};
    for (const auto& prefix : prefixes) {
        bool ok = false;
        const uint id = identifier.mid(prefix.size()).toUInt(&ok, 16);
        if (identifier.size() == prefix.size() + 8 && identifier.startsWith(prefix) && ok) {
            return QString::number(id);
        }
    }
    // Any other identifier is cut to its first and last four characters around "...", so a long
    // one stays short in the list.
    return identifier.left(4) + u"..."_s + identifier.right(4);
}

// Any action word other than allow, including an unexpected one, counts as deny.
aclAction actionOf(const QString& field) {
    return field == u"allow"_s ? aclAction::allow : aclAction::deny;
}

}  // namespace

PrettyACLItem parseACLLine(const QString& line) {
    // SkipEmptyParts drops empty fields, so a line with an empty field between colons has fewer
    // fields and falls into a different branch below.
    const QStringList fields = line.split(u':', Qt::SkipEmptyParts);
    PrettyACLItem item;
    item.id = line;
    // Tags other than user and group leave the type unknown, which is how isMask later recognises
    // the mask entry by its name.
    if (!fields.isEmpty() && fields[0] == u"user"_s) {
        item.type = aclType::user;
    } else if (!fields.isEmpty() && fields[0] == u"group"_s) {
        item.type = aclType::group;
    }
    QString permissions;
    // With six fields the name is the third and the action the fifth. With four there is no name,
    // so the shortened identifier stands in. Any other count keeps the whole line as the name,
    // allows, and has no permissions.
    if (fields.size() == 6) {
        item.name = fields[2];
        item.action = actionOf(fields[4]);
        permissions = fields[5];
    } else if (fields.size() == 4) {
        item.name = nameless(fields[1]);
        item.action = actionOf(fields[2]);
        permissions = fields[3];
    } else {
        item.name = line;
        item.action = aclAction::allow;
    }
    // Permission words come comma-separated; rejoining them with ", " gives the form that rightsOf
    // and the mask checks split on again.
    item.properties = permissions.split(u',', Qt::SkipEmptyParts).join(u", "_s);
    return item;
}

namespace {

// Only these words count as rights, so inherit flags and other words in the properties never reach
// the effective rights.
const QStringList kRights{u"read"_s, u"write"_s, u"execute"_s};

bool inherits(const PrettyACLItem& item) {
    return item.properties.contains(u"inherit"_s);
}

bool isMask(const PrettyACLItem& item) {
    return item.type == aclType::unknown && item.name == u"mask"_s;
}

QStringList rightsOf(const PrettyACLItem& item) {
    QStringList rights;
    for (const auto& word : item.properties.split(u", "_s)) {
        if (kRights.contains(word))
            rights << word;
    }
    return rights;
}

// The owner@ and everyone@ entries keep their rights whatever the mask; only entries whose tag
// made them user or group entries are cut.
bool masked(const PrettyACLItem& item) {
    return item.name != u"owner@"_s && item.name != u"everyone@"_s &&
           (item.type == aclType::user || item.type == aclType::group);
}

}  // namespace

// Each masked entry scans the whole list for masks of its own kind; where several such masks
// exist, each one cuts in turn.
void applyMasks(std::vector<PrettyACLItem>& items) {
    for (auto& item : items) {
        // A deny entry grants nothing, so its effective rights are empty.
        if (item.action == aclAction::deny) {
            item.effective.clear();
            continue;
        }
        QStringList rights = rightsOf(item);
        if (masked(item)) {
            for (const auto& other : items) {
                if (isMask(other) && inherits(other) == inherits(item)) {
                    const QStringList mask = rightsOf(other);
                    // Rights of read, write, execute under a mask of read, execute leave read,
                    // execute.
                    rights.removeIf([&](const QString& right) { return !mask.contains(right); });
                }
            }
        }
        item.effective = rights.join(u", "_s);
    }
}

bool hasAccessMask(const std::vector<PrettyACLItem>& items) {
    return std::any_of(items.begin(), items.end(),
                       [](const PrettyACLItem& item) { return isMask(item) && !inherits(item); });
}

// When the mask cut nothing, the effective rights equal this joined string and the rights are
// shown without a suffix.
QString rightsWithEffect(const PrettyACLItem& item) {
    QString rights = rightsOf(item).join(u", "_s);
    if (item.action == aclAction::deny || rights.isEmpty())
        return u"no rights"_s;
    if (item.effective == rights)
        return rights;
    return rights + u" \u2014 effective: "_s +
           (item.effective.isEmpty() ? u"none"_s : item.effective);
}

bool isForNewItems(const PrettyACLItem& item) {
    return inherits(item);
}

QString linuxEntryName(const PrettyACLItem& item) {
    if (item.name == u"owner@"_s)
        return u"Owner"_s;
    if (item.name == u"group@"_s)
        return u"Owning group"_s;
    if (item.name == u"everyone@"_s)
        return u"Everyone else"_s;
    if (isMask(item))
        return u"Mask"_s;
    return (item.type == aclType::group ? u"Group "_s : u"Person "_s) + item.name;
}

// Returns the first mask of the wanted kind; an empty string means a mask that grants nothing,
// which is distinct from nullopt for no mask at all.
std::optional<QString> maskRights(const std::vector<PrettyACLItem>& items, bool newItems) {
    for (const auto& item : items) {
        if (isMask(item) && inherits(item) == newItems)
            return rightsOf(item).join(u", "_s);
    }
    return std::nullopt;
}

}  // namespace gw::inspection
