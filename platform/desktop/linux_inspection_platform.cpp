/*
 * Answers the inspection questions about one Linux item by opening it once and keeping what was
 * learned. beginInspection and endInspection count nested scopes; inside one, look hands back the
 * same Opened for the same path, and its mime type, first bytes and read-only-volume flag are each
 * worked out at most once. Outside a scope every question opens the path afresh. The mime type
 * comes from the item's kind, then its content, then its name or mode, and program detection
 * builds on it, reading the ELF program headers of shared objects.
 */
#include "linux_inspection_platform.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>

#include "platform/file_capabilities.h"
#include "platform/path_text.h"

using namespace Qt::StringLiterals;

namespace gw::platform {
namespace {

// How much of a file's start is read, once, for both the content sniffing and the ELF header
// check.
constexpr qsizetype kSniffBytes = 8192;

// Upper-cases only the first character, so a comment "shell script" becomes "Shell script"; an
// empty text comes back unchanged.
QString capitalised(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// Whole seconds turned into nanoseconds, then the nanosecond part added: {5 s, 250 ns} gives
// 5000000250 ns.
Timestamp timestampOf(const timespec& ts) {
    using namespace std::chrono;
    return Timestamp(duration_cast<nanoseconds>(seconds(ts.tv_sec)) + nanoseconds(ts.tv_nsec));
}

// Reads the start of a regular file without blocking: a FIFO or a /proc
// file that would wait answers with what it has, or nothing. None when the
// content can't be read at all.
std::optional<QByteArray> firstBytes(const Item& item) {
    if (item.kind() != FileKind::Regular || item.ioFd() < 0) {
        return std::nullopt;
    }
    QByteArray data(kSniffBytes, Qt::Uninitialized);
    const ssize_t got = ::pread(item.ioFd(), data.data(), static_cast<size_t>(data.size()), 0);
    if (got < 0) {
        return std::nullopt;
    }
    // Trimmed to what was read: a 100-byte file gives 100 bytes, an empty file an empty array,
    // which still counts as readable content rather than none.
    data.resize(got);
    return data;
}

// Builds T from sizeof(T) bytes at OFFSET, the first byte most significant when bigEndian: bytes
// 01 02 read as uint16_t give 0x0102 big-endian, 0x0201 little-endian. The caller keeps offset +
// sizeof(T) within DATA.
template <class T>
T readAt(const QByteArray& data, qsizetype offset, bool bigEndian) {
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
        const auto byte = static_cast<unsigned char>(data[offset + static_cast<qsizetype>(i)]);
        const auto shift = static_cast<unsigned>(8 * (bigEndian ? sizeof(T) - 1 - i : i));
        value = static_cast<T>(value | (static_cast<T>(byte) << shift));
    }
    return value;
}

// A shared object that asks for a program interpreter is a program (every
// PIE is one); a plain library is not.
bool elfHasInterpreter(const QByteArray& data) {
    constexpr uint32_t kInterpreter = 3;  // PT_INTERP
    // 64 bytes is a 64-bit ELF header, so every header field read below (the last ends at byte 58)
    // is present for either class.
    if (data.size() < 64 || !data.startsWith("\x7f"
                                             "ELF")) {
        return false;
    }
    // ELF class 2 is the 64-bit layout and data encoding 2 big-endian; any other value is read as
    // 32-bit or little-endian.
    const bool wide = data[4] == 2;
    const bool big = data[5] == 2;
    // The program header table's offset, then each entry's size and the entry count, at the
    // offsets of the 64-bit or 32-bit header.
    const auto phoff = wide ? readAt<uint64_t>(data, 32, big) : readAt<uint32_t>(data, 28, big);
    const auto entrySize = readAt<uint16_t>(data, wide ? 54 : 42, big);
    const auto count = readAt<uint16_t>(data, wide ? 56 : 44, big);
    for (uint16_t i = 0; i < count; ++i) {
        // An entry's type is its first four bytes; an entry past the sniffed bytes ends the search
        // as false, so headers lying beyond kSniffBytes make a program look like a library.
        const uint64_t at = phoff + uint64_t{i} * entrySize;
        if (entrySize < 4 || at + 4 > static_cast<uint64_t>(data.size())) {
            return false;
        }
        if (readAt<uint32_t>(data, static_cast<qsizetype>(at), big) == kInterpreter) {
            return true;
        }
    }
    return false;
}

}  // namespace

void LinuxInspectionPlatform::beginInspection() {
    // A look taken outside any scope is already stale: a gathering starts
    // from a fresh one.
    if (scopeDepth_++ == 0) {
        looked_.reset();
    }
}

void LinuxInspectionPlatform::endInspection() {
    // Leaving the outermost scope drops the look, so questions asked afterwards open the item
    // again.
    if (--scopeDepth_ == 0) {
        looked_.reset();
    }
}

LinuxInspectionPlatform::Opened* LinuxInspectionPlatform::look(const std::string& path) {
    // One look is kept at a time: a different path, or any call outside a scope, replaces it. Null
    // when the open or the fact read fails; aclText turns that into an error from errno as it
    // stands then.
    if (scopeDepth_ > 0 && looked_ && looked_->path == path) {
        return &*looked_;
    }
    looked_.reset();
    auto item = files_.open(path);
    if (!item) {
        return nullptr;
    }
    auto facts = readFileFacts(*item);
    if (!facts) {
        return nullptr;
    }
    // The three lazy values start unset and are filled by mimeOf, headOf and readOnlyVolumeOf on
    // first use.
    looked_.emplace(
        Opened{path, std::move(item.value()), *facts, std::nullopt, std::nullopt, std::nullopt});
    return &*looked_;
}

const std::optional<QMimeType>& LinuxInspectionPlatform::mimeOf(Opened& opened) {
    // The outer optional says whether the type was worked out, the inner holds the answer, so a
    // type that can't be told is not looked for again.
    if (!opened.mime) {
        opened.mime = mimeTypeOf(opened);
    }
    return *opened.mime;
}

const std::optional<QByteArray>& LinuxInspectionPlatform::headOf(Opened& opened) {
    if (!opened.head) {
        opened.head = firstBytes(opened.item);
    }
    return *opened.head;
}

const std::optional<bool>& LinuxInspectionPlatform::readOnlyVolumeOf(Opened& opened) {
    if (!opened.readOnlyVolume) {
        const auto readOnly = volumeIsReadOnly(opened.item.descriptorPath());
        // A volume whose state can't be told is kept as none, still marked as looked at.
        opened.readOnlyVolume = readOnly ? std::optional<bool>(*readOnly) : std::nullopt;
    }
    return *opened.readOnlyVolume;
}

QString LinuxInspectionPlatform::loginName() {
    return QString::fromStdString(accounts_.loginName());
}

QString LinuxInspectionPlatform::displayName(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(lastPathComponent(path)));
}

bool LinuxInspectionPlatform::isDeletable(const std::string& path) {
    return gw::platform::isDeletable(path);
}

std::optional<QMimeType> LinuxInspectionPlatform::mimeTypeOf(Opened& opened) {
    const Item& item = opened.item;
    const FileFacts& facts = opened.facts;
    const QString name =
        QFile::decodeName(QByteArray::fromStdString(lastPathComponent(item.path())));
    // Kinds other than regular files are typed by kind alone, without reading; links get no type.
    switch (facts.kind) {
        case FileKind::SymbolicLink:
            return std::nullopt;
        case FileKind::Directory:
            return mimeDatabase_.mimeTypeForName(u"inode/directory"_s);
        case FileKind::Fifo:
            return mimeDatabase_.mimeTypeForName(u"inode/fifo"_s);
        case FileKind::Socket:
            return mimeDatabase_.mimeTypeForName(u"inode/socket"_s);
        case FileKind::CharDevice:
            return mimeDatabase_.mimeTypeForName(u"inode/chardevice"_s);
        case FileKind::BlockDevice:
            return mimeDatabase_.mimeTypeForName(u"inode/blockdevice"_s);
        case FileKind::Regular:
        case FileKind::Other:
            break;
    }
    // Read even when the size says 0: /proc files have content all the same.
    if (const auto& head = headOf(opened)) {
        return mimeDatabase_.mimeTypeForFileNameAndData(name, *head);
    }
    // The content can't be read: the name tells, or the mode does (an
    // execute bit on a name without extension is a program), or nothing.
    const QMimeType byName = mimeDatabase_.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!byName.isDefault()) {
        return byName;
    }
    // Any execute bit counts: mode 0744 on an unreadable "run" is a program, while "run.sh" with
    // an unknown extension gives none.
    if ((facts.mode & 0111) != 0 && pathExtension(item.path()).empty()) {
        return mimeDatabase_.mimeTypeForName(u"application/x-executable"_s);
    }
    return std::nullopt;
}

bool LinuxInspectionPlatform::isProgram(Opened& opened) {
    const auto& mime = mimeOf(opened);
    if (!mime) {
        return false;
    }
    // The type itself, not what it inherits from: shared-mime-info makes
    // scripts, JSON and JavaScript inherit application/x-executable.
    const QString type = mime->name();
    if (type == u"application/x-executable"_s || type == u"application/x-pie-executable"_s ||
        type == u"application/vnd.appimage"_s || type == u"application/x-iso9660-appimage"_s) {
        return true;
    }
    // Position-independent programs are typed as shared libraries, so only the interpreter header
    // tells them apart.
    if (type == u"application/x-sharedlib"_s) {
        const auto& head = headOf(opened);
        return head && elfHasInterpreter(*head);
    }
    return false;
}

std::optional<QString> LinuxInspectionPlatform::iconName(const std::string& path) {
    Opened* opened = look(path);
    if (!opened) {
        return std::nullopt;
    }
    // Checked before the mime type, which links never get.
    if (opened->facts.kind == FileKind::SymbolicLink) {
        return u"emblem-symbolic-link"_s;
    }
    const auto& mime = mimeOf(*opened);
    if (!mime || !mime->isValid()) {
        return std::nullopt;
    }
    return mime->iconName();
}

std::optional<AttributeDictionary> LinuxInspectionPlatform::attributes(const std::string& path) {
    Opened* opened = look(path);
    if (!opened) {
        return std::nullopt;
    }
    const Item* item = &opened->item;
    const FileFacts* facts = &opened->facts;
    AttributeDictionary dictionary;
    dictionary.ownerAccountName = QString::fromStdString(accounts_.userName(facts->uid));
    dictionary.groupOwnerAccountName = QString::fromStdString(accounts_.groupName(facts->gid));
    dictionary.posixPermissions = facts->mode;
    dictionary.immutable = facts->immutable ? 1 : 0;
    dictionary.size = facts->size;
    dictionary.identity = item->identity();
    switch (facts->kind) {
        case FileKind::Directory:
            dictionary.fileType = AttributeDictionary::FileType::Directory;
            break;
        case FileKind::SymbolicLink:
            dictionary.fileType = AttributeDictionary::FileType::SymbolicLink;
            break;
        case FileKind::Regular:
            dictionary.fileType = AttributeDictionary::FileType::Regular;
            break;
        default:
            dictionary.fileType = AttributeDictionary::FileType::Other;
            break;
    }
    // A missing or empty name list leaves extendedAttributes unset; a value that can't be read
    // still gives an entry, with no value.
    if (const auto names = xattrs_.names(*item); names && !names->empty()) {
        AttributeDictionary::Xattrs values;
        for (const auto& name : *names) {
            const auto value = xattrs_.value(*item, name);
            values.emplace_back(QString::fromStdString(name),
                                value ? std::optional<QByteArray>(QByteArray(
                                            value->data(), static_cast<qsizetype>(value->size())))
                                      : std::nullopt);
        }
        dictionary.extendedAttributes = std::move(values);
    }
    // Links carry none of these, and the path of one would name its target.
    if (facts->kind != FileKind::SymbolicLink) {
        for (const char* name : {kCapabilityAttribute, "security.selinux", "security.SMACK64"}) {
            const auto value = readAttribute(*item, name);
            // An attribute the item lacks is skipped; one whose read failed is listed without a
            // value.
            if (value && !value->has_value())
                continue;
            dictionary.securityAttributes.emplace_back(
                QString::fromLatin1(name),
                value ? std::optional<QByteArray>(
                            QByteArray((*value)->data(), static_cast<qsizetype>((*value)->size())))
                      : std::nullopt);
        }
    }
    return dictionary;
}

std::optional<ResourceValues> LinuxInspectionPlatform::resourceValues(const std::string& path) {
    Opened* opened = look(path);
    if (!opened) {
        return std::nullopt;
    }
    const FileFacts* facts = &opened->facts;
    ResourceValues values;
    if (const auto& mime = mimeOf(*opened); mime && mime->isValid()) {
        values.localizedTypeDescription = capitalised(mime->comment());
    }
    values.isSystemImmutable = facts->appendOnly;
    values.isAliasFile = false;
    values.attributeModificationDate = timestampOf(facts->statusChanged);
    // The mount root, or a path that is its own parent, such as "/".
    values.isVolume = facts->mountRoot || parentPath(path) == path;
    values.volumeIsReadOnly = readOnlyVolumeOf(*opened);
    // Checked on the path with the effective ids, not through the open item.
    values.isReadable = ::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) == 0;
    return values;
}

int64_t LinuxInspectionPlatform::xattrNameListLength(const std::string& path) {
    Opened* opened = look(path);
    // -1 also when the item can't be opened.
    return opened ? xattrs_.nameListLength(opened->item) : -1;
}

Result<std::optional<std::string>> LinuxInspectionPlatform::aclText(const std::string& path) {
    Opened* opened = look(path);
    if (!opened) {
        return SysError::fromErrno(errno);
    }
    return readAclText(opened->item, opened->facts, accounts_);
}

std::optional<QString> LinuxInspectionPlatform::kindForExtension(const QString& extension) {
    const QMimeType mime =
        mimeDatabase_.mimeTypeForFile(u"name."_s + extension, QMimeDatabase::MatchExtension);
    if (!mime.isValid() || mime.isDefault()) {
        return std::nullopt;
    }
    return capitalised(mime.comment());
}

QString LinuxInspectionPlatform::iconNameForFileName(const QString& name) {
    return mimeDatabase_.mimeTypeForFile(name, QMimeDatabase::MatchExtension).iconName();
}

std::optional<AccessValues> LinuxInspectionPlatform::accessValues(const std::string& path) {
    Opened* opened = look(path);
    if (!opened) {
        return std::nullopt;
    }
    const FileFacts* facts = &opened->facts;
    AccessValues values;
    values.isDirectory = facts->kind == FileKind::Directory;
    // Only regular files can be applications; the type decides, with the ELF check for shared
    // objects.
    values.isApplication = facts->kind == FileKind::Regular && isProgram(*opened);
    const AccessJudgement access = judgeAccess(path, facts->appendOnly);
    values.isReadable = access.readable;
    values.isWritable = access.writable;
    values.isExecutable = access.executable;
    values.volumeIsReadOnly = readOnlyVolumeOf(*opened);
    // Only the mount root here, unlike resourceValues, which also counts a path that is its own
    // parent.
    values.isVolume = facts->mountRoot;
    values.isPackage = false;
    return values;
}

}  // namespace gw::platform
