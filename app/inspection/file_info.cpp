/*
 * Gathers what the inspection window shows about one path from an InspectionPlatform: display
 * name, owner and group, the mode split into three permission branches and special bits, size,
 * type flags and type name, ACL lines, extended attributes decoded into readable rows, locks, and
 * a one-line access verdict. The constructor runs the full gathering. refresh re-reads the same
 * path and tracks whether anything shown changed, so the icon is only fetched again when needed.
 * Both hold an InspectionScope for their whole run and end in finish, which needs typeName and
 * size settled first because the summary text is built from them.
 */
#include "app/inspection/file_info.h"

#include <plist/plist.h>

#include <limits>
#include <memory>
#include <ostream>

#include <QCoreApplication>
#include <QStringDecoder>
#include <QUrl>

#include "basalt/diagnostics.h"
#include "platform/path_text.h"

using namespace Qt::StringLiterals;

namespace gw::inspection {

namespace {

using platform::AttributeDictionary;

// Compared with the attributes' HFS type code only when the item is neither a directory nor a
// symbolic link.
constexpr uint32_t kAliasTypeCode = 0x616C6973;  // "alis"

// Folders, and items whose size reads 0 (including an unknown size, which stays 0), take their
// size from the platform's logical size when it has one.
bool sizeRuleApplies(bool folder, int64_t size) {
    return folder || size == 0;
}

}  // namespace

// With no location every field keeps its default, and url stays empty, so a later refresh does
// nothing.
FileInfo::FileInfo(const std::optional<std::string>& location, InspectionPlatform& platform) {
    if (!location) {
        return;
    }
    // The scope object lives until the constructor returns, spanning every platform call below.
    const platform::InspectionScope scope(platform);
    const std::string& path = *location;
    name = platform.displayName(path);
    isDeletable = platform.isDeletable(path);
    url = path;
    icon = platform.iconName(path);

    if (const auto attributes = platform.attributes(path)) {
        if (attributes->ownerAccountName)
            owner.name = *attributes->ownerAccountName;
        if (attributes->groupOwnerAccountName)
            group.name = *attributes->groupOwnerAccountName;
        // Each branch gets the whole mode and the shift of its triplet: 6 for 0700, 3 for 070, 0
        // for 07.
        if (const auto mode = attributes->posixPermissions) {
            owner.apply(*mode, 6);
            group.apply(*mode, 3);
            other.apply(*mode, 0);
            permissionsKnown = true;
        }
        // Any immutable value other than 1 counts as not locked.
        lockedUser = attributes->immutable == 1 ? variableValue::yes : variableValue::no;
        if (attributes->size) {
            size = *attributes->size;
            sizeKnown = true;
        }
        identity = attributes->identity;
        // An unreadable mode is passed as 0, so the special layers are built from no bits rather
        // than skipped.
        special =
            readSpecialLayers(attributes->posixPermissions.value_or(0),
                              attributes->fileType == AttributeDictionary::FileType::Directory,
                              attributes->securityAttributes);
        // The three type flags are exclusive here: directory wins, then symbolic link, then the
        // alias type code.
        if (attributes->fileType == AttributeDictionary::FileType::Directory) {
            typeIsFolder = true;
        } else if (attributes->fileType == AttributeDictionary::FileType::SymbolicLink) {
            typeIsSymbolicLink = true;
        } else if (attributes->hfsTypeCode == kAliasTypeCode) {
            typeIsResolvable = true;
        }
        // Runs after the type flags are set and before the size rule and the ACL read.
        readExtendedAttributes(*attributes, platform);
    }

    // Uses the size just read; a nonzero file size from the attributes is kept as is.
    if (sizeRuleApplies(typeIsFolder, size)) {
        if (const auto logical = platform.logicalSize(path)) {
            size = *logical;
            sizeKnown = true;
        }
    }

    // readACL appends to prettyACLS, so it is emptied first.
    prettyACLS.clear();
    readACL(platform);

    // When the platform answers, its alias flag overrides the one derived from the type code.
    if (const auto values = platform.resourceValues(path)) {
        if (values->localizedTypeDescription)
            typeName = *values->localizedTypeDescription;
        applySystemLock(*values);
        if (values->isAliasFile)
            typeIsResolvable = *values->isAliasFile;
        if (values->isVolume == true)
            criticalError = QCoreApplication::translate("file_info", "Will not reset a volume");
        // Checked after the volume test, so "Volume locked" replaces "Will not reset a volume"
        // when both hold.
        if (values->volumeIsReadOnly == true) {
            criticalError = QCoreApplication::translate("file_info", "Volume locked");
            lockedVolume = true;
        }
        applyUnlistableXattrRule(*values);
        // The same request answers the date the next step asks for alone.
        attributesModified = values->attributeModificationDate;
    }

    // Only does work when no localized description arrived; otherwise it returns typeName
    // unchanged.
    typeName = resolveTypeName(path, typeName, platform);
    // Set after the type name is resolved, so resolveTypeName sees a link as resolvable only
    // through the alias flag; it names links "Symbolic Link" either way.
    if (typeIsSymbolicLink) {
        typeIsResolvable = true;
    }
    // Must come last: it reads owner, size, typeName and lockedUser as settled above.
    finish(platform);
}

// A record built without a location has no path and stays the empty record.
void FileInfo::refresh(InspectionPlatform& platform) {
    if (!url) {
        return;
    }
    const platform::InspectionScope scope(platform);
    const std::string path = *url;
    // Set when the owner, group, special bits, mode, its knownness, the user lock or the name
    // differ; it decides whether the icon is fetched again.
    bool changed = false;
    // Starts as "Unknown" so a missing description falls through to resolveTypeName below.
    QString newTypeName = u"Unknown"_s;
    int64_t newSize = 0;
    bool newSizeKnown = false;
    // Captured before anything changes: the size rule below looks at the size the record held, not
    // the one just read.
    const int64_t previousSize = size;

    // readExtendedAttributes may append a WhereFroms warning, so last time's warnings are dropped
    // first.
    warnings.clear();
    const QString newName = platform.displayName(path);
    isDeletable = platform.isDeletable(path);

    if (const auto attributes = platform.attributes(path)) {
        if (attributes->ownerAccountName && *attributes->ownerAccountName != owner.name) {
            owner.name = *attributes->ownerAccountName;
            changed = true;
        }
        if (attributes->groupOwnerAccountName && *attributes->groupOwnerAccountName != group.name) {
            group.name = *attributes->groupOwnerAccountName;
            changed = true;
        }
        // Uses the stored typeIsFolder, since refresh never changes the type flags.
        if (auto layers = readSpecialLayers(attributes->posixPermissions.value_or(0), typeIsFolder,
                                            attributes->securityAttributes);
            layers != special) {
            special = std::move(layers);
            changed = true;
        }
        // stored starts from the special bits and each branch adds its rights at its shift; it is
        // then compared with the low twelve bits of the read mode. For example, a stored 0755
        // against a read 0750 differs, so all three branches are applied again.
        if (const auto mode = attributes->posixPermissions) {
            unsigned stored = special.bits;
            owner.addBits(stored, 6);
            group.addBits(stored, 3);
            other.addBits(stored, 0);
            if (stored != (*mode & 07777U)) {
                owner.apply(*mode, 6);
                group.apply(*mode, 3);
                other.apply(*mode, 0);
                changed = true;
            }
        }
        // Going from a readable mode to none, or back, also counts as a change.
        changed = changed || permissionsKnown != attributes->posixPermissions.has_value();
        permissionsKnown = attributes->posixPermissions.has_value();
        const variableValue lock =
            attributes->immutable == 1 ? variableValue::yes : variableValue::no;
        if (lockedUser != lock) {
            lockedUser = lock;
            changed = true;
        }
        // An absent size reads as 0 and unknown, and may still be replaced by the logical size
        // below.
        newSize = attributes->size.value_or(0);
        newSizeKnown = attributes->size.has_value();
        // A value changed in place keeps the names' length: read again too.
        std::vector<AttributeValue> values;
        if (attributes->extendedAttributes) {
            for (const auto& [attribute, value] : *attributes->extendedAttributes)
                values.push_back(attributeValue(attribute, value));
        }
        // The name-list length catches added or removed attributes; the value comparison catches a
        // value rewritten under the same names.
        if (platform.xattrNameListLength(path) != xattrLength || values != attributeValues) {
            xattrs.clear();
            prettyAttrs.clear();
            readExtendedAttributes(*attributes, platform);
        }
    } else {
        changed = changed || permissionsKnown;
        permissionsKnown = false;
        xattrs.clear();
        prettyAttrs.clear();
        attributeValues.clear();
        xattrLength = -1;
        lockedUser = variableValue::unknown;
        xattrsStatus = FileXattrStatus::unknown;
    }

    // For example, a file that held size 0 asks for its logical size even if the attributes now
    // report a nonzero size.
    if (sizeRuleApplies(typeIsFolder, previousSize)) {
        if (const auto logical = platform.logicalSize(path)) {
            newSize = *logical;
            newSizeKnown = true;
        }
    }

    prettyACLS.clear();
    readACL(platform);

    // Unlike the constructor, the alias, volume and read-only-volume facts are not read again.
    if (const auto values = platform.resourceValues(path)) {
        if (values->localizedTypeDescription)
            newTypeName = *values->localizedTypeDescription;
        applySystemLock(*values);
        // Overwritten only when present, so a previous date survives a missing one.
        if (values->attributeModificationDate) {
            attributesModified = values->attributeModificationDate;
        }
        applyUnlistableXattrRule(*values);
    }
    if (newTypeName == u"Unknown"_s) {
        newTypeName = resolveTypeName(path, u"Unknown"_s, platform);
    }
    // A size change alone does not set changed and so never triggers an icon fetch.
    if (newSize != size) {
        size = newSize;
    }
    sizeKnown = newSizeKnown;
    if (newName != name) {
        name = newName;
        changed = true;
    }
    // The icon is fetched again when any tracked field or the type name changed; if the platform
    // returns no icon, the old one stays.
    bool fetchIcon = changed;
    if (newTypeName != typeName) {
        typeName = newTypeName;
        fetchIcon = true;
    }
    if (fetchIcon) {
        if (auto newIcon = platform.iconName(path))
            icon = std::move(newIcon);
    }
    finish(platform);
}

void FileInfo::applySystemLock(const platform::ResourceValues& values) {
    // With no answer from the platform, the previous lockedSystem value stays.
    if (values.isSystemImmutable) {
        lockedSystem = *values.isSystemImmutable ? variableValue::yes : variableValue::no;
    }
}

// An item that may carry attributes but could not be read nor listed has
// attributes nobody can tell.
void FileInfo::applyUnlistableXattrRule(const platform::ResourceValues& values) {
    // xattrLength <= 0 covers both none listed (0) and unknown (-1); an absent readability counts
    // as not readable.
    if (values.mayHaveExtendedAttributes == true && values.isReadable != true && xattrLength <= 0) {
        xattrsStatus = FileXattrStatus::unknown;
    }
}

void FileInfo::finish(InspectionPlatform& platform) {
    // The account name is compared as text, so an unreadable owner (empty name) only matches an
    // empty login name.
    ownedByMe = owner.name == platform.loginName();
    // For example, an unknown size on a folder gives "Size unknown, Folder".
    infoSummary = (sizeKnown ? byteCountText(size)
                             : QCoreApplication::translate("access_summary", "Size unknown")) +
                  u", "_s + typeName;
    // Runs before warningsHave is set, after all warnings of this pass have been added.
    buildAccessSummary(platform);
    warningsHave = !warnings.isEmpty();
}

// What the item's type is called and what the user may do with it.

namespace {

bool startsWith(const std::string& path, const char* prefix) {
    return path.rfind(prefix, 0) == 0;
}

// Absent facts count as false. Applications are judged first, then plain folders; packages and
// everything else fall through to the file rules, whose checks run as read, read-only disk, write,
// user lock.
std::pair<variableValue, QString> decide(const platform::AccessValues& v, const QString& kind,
                                         variableValue lockedUser) {
    const auto is = [](const std::optional<bool>& value) { return value == true; };
    using V = variableValue;
    if (is(v.isApplication)) {
        if (!is(v.isExecutable))
            return {V::error,
                    QCoreApplication::translate("access_summary", "Not able to run ") + kind};
        // A program runs without being read (mode 711): usable, with a caveat.
        if (!is(v.isReadable))
            return {V::yesButAlso,
                    QCoreApplication::translate("access_summary", "You can run this ") + kind +
                        QCoreApplication::translate("access_summary", ", but not read it")};
        return {V::yes, QCoreApplication::translate("access_summary", "You can use this ") + kind};
    }
    // A package is a directory but is judged like a file.
    if (is(v.isDirectory) && !is(v.isPackage)) {
        // A plain folder's kind is just "Folder": say "this folder".
        const QString place = kind == u"Folder"_s
                                  ? QCoreApplication::translate("access_summary", "this folder")
                                  : kind;
        if (!is(v.isExecutable))
            return {V::error,
                    QCoreApplication::translate("access_summary", "Not able to open ") + place};
        if (!is(v.isReadable))
            return {
                V::error,
                QCoreApplication::translate("access_summary", "Not able to see inside ") + place};
        // A read-only disk refuses every write: say so before the write check,
        // which it makes fail too.
        if (is(v.volumeIsReadOnly))
            return {V::error,
                    QCoreApplication::translate("access_summary", "Disk locked, can't save to ") +
                        place};
        if (!is(v.isWritable))
            return {V::error,
                    QCoreApplication::translate("access_summary", "Not able to save files in ") +
                        place};
        return {
            V::yes,
            QCoreApplication::translate("access_summary", "You can open & save files in ") + place};
    }
    if (!is(v.isReadable))
        return {V::error, QCoreApplication::translate("access_summary", "Not able to open item")};
    if (is(v.volumeIsReadOnly))
        return {V::error,
                QCoreApplication::translate("access_summary", "Disk locked, can't save changes")};
    if (is(v.isWritable))
        return {V::yes,
                QCoreApplication::translate("access_summary", "You can open & save changes")};
    // The user lock only changes the wording once the item is already unwritable.
    if (lockedUser == V::yes)
        return {V::error,
                QCoreApplication::translate("access_summary", "Locked, can't save changes")};
    return {V::error, QCoreApplication::translate("access_summary", "Not able to save changes")};
}

}  // namespace

// The prefixes need their trailing slash: "/usr/bin/ls" is in the system area, while
// "/usr/local/bin/x" and "/usr" itself are not.
bool isInSystemArea(const std::string& path) {
    if (startsWith(path, "/usr/")) {
        return !startsWith(path, "/usr/local/");
    }
    return startsWith(path, "/System/") || startsWith(path, "/boot/") ||
           startsWith(path, "/proc/") || startsWith(path, "/sys/");
}

// For example, "notes" with no extension on a plain file gives "Unknown File Type", "x.app"
// unknown to the platform gives "Application", and any symbolic link ends as "Symbolic Link"
// whatever was found before.
QString FileInfo::resolveTypeName(const std::string& location, const QString& current,
                                  InspectionPlatform& platform) const {
    if (current != u"Unknown"_s) {
        return current;
    }
    const QString extension = QString::fromStdString(platform::pathExtension(location));
    QString result;
    if (extension.isEmpty()) {
        if (typeIsFolder) {
            // Left untranslated, so decide can recognise a plain folder by this exact text.
            result = u"Folder"_s;
        } else if (typeIsResolvable) {
            result = typeIsSymbolicLink
                         ? QCoreApplication::translate("access_summary", "Unknown File Type")
                         : u"Alias"_s;
        } else {
            result = QCoreApplication::translate("access_summary", "Unknown File Type");
        }
    } else if (const auto kind = platform.kindForExtension(extension)) {
        result = *kind;
    } else {
        result = extension == u"app"_s ? u"Application"_s : u"Unknown File Type"_s;
    }
    if (typeIsSymbolicLink) {
        result = QCoreApplication::translate("access_summary", "Symbolic Link");
    }
    return result;
}

// Needs typeName and lockedUser already set, since decide words its sentence from them.
void FileInfo::buildAccessSummary(InspectionPlatform& platform) {
    if (!url) {
        return;
    }
    const auto values = platform.accessValues(*url);
    if (!values) {
        accessSummary = {variableValue::error, QCoreApplication::translate(
                                                   "access_summary", "Unable to determine access")};
        // Only ever set to true here; a later successful summary does not clear it.
        accessUndetermined = true;
        return;
    }
    accessSummary = decide(*values, typeName, lockedUser);
    // Any verdict, even an error, becomes yesButAlso with the caveat appended, e.g. "You can open
    // & save changes, may not be able to adjust permissions."
    if (isInSystemArea(*url)) {
        accessSummary = {variableValue::yesButAlso,
                         accessSummary.second +
                             QCoreApplication::translate(
                                 "access_summary", ", may not be able to adjust permissions.")};
    }
}

// The access control list, one entry per line of the platform's text.

void FileInfo::readACL(InspectionPlatform& platform) {
    // aclText has two layers: an absent outer value means the list could not be read, an absent
    // inner value means the item has no ACL.
    if (!url) {
        return;
    }
    const auto text = platform.aclText(*url);
    if (!text) {
        ACLStatus = FileACLStatus::unknown;
        return;
    }
    if (!text->has_value()) {
        ACLStatus = FileACLStatus::noACLs;
        return;
    }
    const QStringList lines = QString::fromStdString(**text).split(u'\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Lines starting with '!' are skipped and never become entries.
        if (line.startsWith(u'!')) {
            continue;
        }
        basalt::diagnostics() << line.toStdString() << '\n';
        prettyACLS.push_back(parseACLLine(line));
    }
    // Masks are applied once all entries are parsed, so the mask can narrow entries that came
    // before it.
    applyMasks(prettyACLS);
    // Lines that were all skipped give hasACLdetritus; text with no non-empty lines leaves
    // ACLStatus as it was.
    if (!prettyACLS.empty()) {
        ACLStatus = FileACLStatus::hasACLs;
    } else if (!lines.isEmpty()) {
        ACLStatus = FileACLStatus::hasACLdetritus;
    }
}

// The extended attributes, decoded for reading.

namespace {

const QString kWhereFroms = u"com.apple.metadata:kMDItemWhereFroms"_s;
const QString kQuarantine = u"com.apple.quarantine"_s;
const QString kConsent = u"com.apple.macl"_s;
const QString kVendor = u"com.apple.appstore.vendor_name"_s;
const QString kOriginUrl = u"xdg.origin.url"_s;
const QString kReferrerUrl = u"xdg.referrer.url"_s;
// Icon symbol used for every download-origin row.
const QString kDownloadSymbol = u"square.and.arrow.down"_s;

// Decoding failed: the text Foundation gives for data that is not a
// property list.
const QString kNotAPropertyList = QCoreApplication::translate(
    "read_xattrs", "The data couldn\u2019t be read because it isn\u2019t in the correct format.");

// Ties the parsed tree to a unique_ptr, so every early return below frees it.
struct PlistDeleter {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<std::remove_pointer_t<plist_t>, PlistDeleter>;

// One address is never this long; a longer entry is not one.
constexpr qsizetype kMaxEntryBytes = 1 << 20;

}  // namespace

// Three outcomes: nullopt when the bytes aren't a property list or an entry isn't proper text; an
// empty list when the root isn't an array or holds a non-string; otherwise every entry in order.
// The size bound keeps the cast to uint32_t below exact.
std::optional<QStringList> decodePropertyListTexts(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    plist_t raw = nullptr;
    // Its return code is not checked; a null root is taken as the failure.
    plist_from_memory(bytes.constData(), static_cast<uint32_t>(bytes.size()), &raw);
    const PlistPtr root(raw);
    if (!root) {
        return std::nullopt;
    }
    QStringList entries;
    // A well-formed list of something else yields an empty list, not failure.
    if (plist_get_node_type(root.get()) != PLIST_ARRAY) {
        return entries;
    }
    const uint32_t count = plist_array_get_size(root.get());
    for (uint32_t i = 0; i < count; ++i) {
        plist_t item = plist_array_get_item(root.get(), i);
        // One non-string member discards the whole list.
        if (plist_get_node_type(item) != PLIST_STRING) {
            return QStringList();
        }
        // Read with its length: a string holding a NUL byte is data, and
        // libplist's copying getter aborts on it.
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(item, &length);
        // A null pointer reads as an empty entry; otherwise exactly length bytes are copied.
        const QByteArray utf8(text ? text : "", text ? static_cast<qsizetype>(length) : 0);
        if (utf8.contains('\0') || length > static_cast<uint64_t>(kMaxEntryBytes)) {
            return std::nullopt;  // not a list of texts: the attribute's warning applies
        }
        // A fresh stateless decoder per entry, so invalid UTF-8 in one entry is reported for that
        // entry alone.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString entry = decoder.decode(utf8);
        if (decoder.hasError()) {
            return std::nullopt;
        }
        entries.append(entry);
    }
    return entries;
}

namespace {

PrettyAttribute downloadOrigin(const QStringList& entries) {
    const QUrl location(entries.first(), QUrl::StrictMode);
    if (location.isValid() && !location.host().isEmpty()) {
        return PrettyAttribute{
            kDownloadSymbol,
            QCoreApplication::translate("read_xattrs", "From: ") + location.host(),
            entries,
            {}};
    }
    return PrettyAttribute{kDownloadSymbol,
                           QCoreApplication::translate("read_xattrs", "From ") + entries.first(),
                           {},
                           {}};
}

}  // namespace

void FileInfo::readExtendedAttributes(const platform::AttributeDictionary& attributes,
                                      InspectionPlatform& platform) {
    // Without a path the length is -1, which reads as unknown.
    const int64_t length = url ? platform.xattrNameListLength(*url) : -1;
    xattrLength = length;
    xattrs.clear();
    prettyAttrs.clear();
    attributeValues.clear();
    // For example, a length of 40 gives hasXattrs, 0 gives noXattrs, and -1 gives unknown.
    xattrsStatus = length >= 1   ? FileXattrStatus::hasXattrs
                   : length == 0 ? FileXattrStatus::noXattrs
                                 : FileXattrStatus::unknown;
    // With no dictionary only the length-based status and the emptied lists remain.
    if (!attributes.extendedAttributes) {
        return;
    }
    const auto& dictionary = *attributes.extendedAttributes;
    // A linear search returning a pointer into the dictionary; it stays valid while attributes
    // lives.
    const auto valueOf = [&](const QString& wanted) -> const std::optional<QByteArray>* {
        for (const auto& [key, value] : dictionary) {
            if (key == wanted)
                return &value;
        }
        return nullptr;
    };
    const auto* origin = valueOf(kOriginUrl);
    // The referrer is hidden only when an origin value exists to carry it as a second line.
    const bool originExplained = origin && origin->has_value();

    for (const auto& [attribute, value] : dictionary) {
        // Every attribute is recorded, even those skipped or explained below, so each one can be
        // removed on its own.
        attributeValues.push_back(attributeValue(attribute, value));
        if (attribute == kQuarantine) {
            continue;
        }
        // Shown with fixed text whatever its value, even an unreadable one.
        if (attribute == kConsent) {
            prettyAttrs.push_back(PrettyAttribute{
                u"lock.shield"_s,
                QCoreApplication::translate("read_xattrs", "Privacy: App Consent tag"),
                {},
                u"This file has been approved to work with certain applications without "
                "asking for permission. Not much is currently available yet."_s});
            continue;
        }
        // An unreadable value is listed by name with "Unknown".
        if (!value) {
            xattrs.emplace_back(attribute, u"Unknown"_s);
            continue;
        }
        if (attribute == kWhereFroms) {
            const auto entries = decodePropertyListTexts(*value);
            // An undecodable list is not listed at all, only warned about.
            if (!entries) {
                warnings.append(QCoreApplication::translate("read_xattrs", "WhereFroms: ") +
                                kNotAPropertyList);
            } else if (entries->isEmpty()) {
                // An empty list, or one holding a non-string, is shown by its size like an unknown
                // attribute.
                xattrs.emplace_back(attribute, attributeSizeText(value->size()));
            } else {
                prettyAttrs.push_back(downloadOrigin(*entries));
            }
        } else if (attribute == kVendor) {
            prettyAttrs.push_back(PrettyAttribute{
                u"building.2.crop.circle"_s,
                QCoreApplication::translate("read_xattrs", "Vendor: ") + QString::fromUtf8(*value),
                {},
                {}});
        } else if (attribute == kOriginUrl) {
            // Browsers on Linux record where a download came from, and the
            // page that linked to it, as two plain-text attributes.
            QStringList entries{QString::fromUtf8(*value)};
            if (const auto* referrer = valueOf(kReferrerUrl); referrer && referrer->has_value()) {
                entries.append(QString::fromUtf8(**referrer));
            }
            prettyAttrs.push_back(downloadOrigin(entries));
        } else if (attribute == kReferrerUrl && originExplained) {
            continue;  // shown as the origin's second line
        } else {
            xattrs.emplace_back(attribute, attributeSizeText(value->size()));
        }
    }
}

}  // namespace gw::inspection
