// The record gathered from real items through the Linux platform.
#include <plist/plist.h>
#include <sys/acl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <QTest>

#include "app/inspection/file_info.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "support/process_runner.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using namespace gw::inspection;
using gw::test::Sandbox;

namespace {

// Builds a binary property list holding an array of strings with libplist. The buffer from
// plist_to_bin is released with free() once copied, and the explicit length keeps embedded NUL
// bytes in the returned string.
std::string binaryPlist(const std::vector<const char*>& entries) {
    plist_t array = plist_new_array();
    for (const char* entry : entries)
        plist_array_append_item(array, plist_new_string(entry));
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(array, &data, &length);
    std::string bytes(data, length);
    free(data);
    plist_free(array);
    return bytes;
}

// Parses ACL text and applies it to the path as an access or default ACL; false when the text does
// not parse or the set call fails, as on a file system without ACLs.
bool setAcl(const std::string& path, acl_type_t type, const char* text) {
    acl_t acl = acl_from_text(text);
    const bool ok = acl && acl_set_file(path.c_str(), type, acl) == 0;
    acl_free(acl);
    return ok;
}

}  // namespace

// Each case builds FileInfo records from real items in a Sandbox, read through the one Linux
// platform object held as a member.
class FileInfoTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void ordinaryFile();
    void folderLinkAndSpecialFiles();
    void missingItem();
    void aclEntries();
    void explainedAttributes();
    void lockedFile();
    void refreshFollowsTheItem();
    void kindAndVerdictOfRealFiles_data();
    void kindAndVerdictOfRealFiles();
    void specialBitsInWords_data();
    void specialBitsInWords();
    void capabilitiesOfARealProgram();
    void layersNobodyCouldReadAreNeverGuessed();

  private:
    gw::platform::LinuxInspectionPlatform platform_;
};

void FileInfoTest::ordinaryFile() {
    Sandbox box;
    // Five bytes, mode 0640, owned by the effective user: owner rw-, group r--, others nothing,
    // with no ACLs, extended attributes or flags.
    const std::string path = box.file("notes.txt", "hello", 0640);
    const FileInfo info(path, platform_);
    QCOMPARE(info.name, u"notes.txt"_s);
    QCOMPARE(info.url, std::optional<std::string>(path));
    QCOMPARE(info.size, int64_t(5));
    QCOMPARE(info.typeName, u"Plain text document"_s);
    QCOMPARE(info.infoSummary, u"5 bytes, Plain text document"_s);
    QCOMPARE(info.owner.name,
             QString::fromStdString(gw::platform::LinuxAccounts().userName(geteuid())));
    QVERIFY(info.ownedByMe);
    QVERIFY(info.owner.read && info.owner.write && !info.owner.execute);
    QVERIFY(info.group.read && !info.group.write);
    QVERIFY(!info.other.read);
    QCOMPARE(info.other.name, u"Unknown"_s);
    QCOMPARE(info.lockedUser, variableValue::no);
    QCOMPARE(info.lockedSystem, variableValue::no);
    QCOMPARE(info.ACLStatus, FileACLStatus::noACLs);
    QCOMPARE(info.xattrsStatus, FileXattrStatus::noXattrs);
    QCOMPARE(info.accessSummary.second, u"You can open & save changes"_s);
    QVERIFY(info.isDeletable);
    QVERIFY(info.icon.has_value());
    QVERIFY(info.attributesModified.has_value());
    QVERIFY(!info.criticalError);
}

void FileInfoTest::folderLinkAndSpecialFiles() {
    Sandbox box;
    const FileInfo folder(box.folder("dir", 0755), platform_);
    QVERIFY(folder.typeIsFolder);
    QCOMPARE(folder.typeName, u"Folder"_s);
    QVERIFY(folder.accessSummary.second.startsWith(u"You can open & save files in this folder"_s));

    // A link to an existing file: the kind stays Symbolic Link while it is also marked resolvable.
    const FileInfo link(box.link("link.txt", box.file("t.txt", "x")), platform_);
    QVERIFY(link.typeIsSymbolicLink && link.typeIsResolvable);
    QCOMPARE(link.typeName, u"Symbolic Link"_s);
    QCOMPARE(link.ACLStatus, FileACLStatus::noACLs);

    // A link to a missing target is still a link, but the access verdict says the item can't be
    // opened.
    const FileInfo dangling(box.link("dangling", box.path("gone")), platform_);
    QVERIFY(dangling.typeIsSymbolicLink);
    QCOMPARE(dangling.accessSummary.second, u"Not able to open item"_s);
    // A link pointing at its own path never resolves; only its kind is checked, and building the
    // record must return.
    const FileInfo loop(box.link("loop", box.path("loop")), platform_);
    QVERIFY(loop.typeIsSymbolicLink);

    // Never opened for reading: none of these may block.
    const FileInfo fifo(box.fifo("pipe"), platform_);
    QCOMPARE(fifo.typeName, u"Pipe"_s);
    const FileInfo device(std::string("/dev/zero"), platform_);
    QCOMPARE(device.typeName, u"Character device"_s);
    // Binding creates the socket file at the path; snprintf keeps the path within sun_path. The
    // record is built while the socket is bound, then the descriptor is closed.
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = box.path("sock");
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath.c_str());
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const FileInfo socketInfo(socketPath, platform_);
    ::close(sock);
    QCOMPARE(socketInfo.typeName, u"Socket"_s);
    // /proc/self/status gets the yesButAlso verdict, not a plain yes.
    const FileInfo proc(std::string("/proc/self/status"), platform_);
    QCOMPARE(proc.accessSummary.first, variableValue::yesButAlso);

    // The root folder keeps "/" as its name and gets a critical error instead of being offered a
    // reset.
    const FileInfo root(std::string("/"), platform_);
    QCOMPARE(root.name, u"/"_s);
    QCOMPARE(root.criticalError, std::optional<QString>(u"Will not reset a volume"_s));
}

// A missing item gives Unknown owner, unknown lock and ACL states, and an error verdict rather
// than zero-like defaults.
void FileInfoTest::missingItem() {
    const FileInfo info(std::string("/no/such/item"), platform_);
    QCOMPARE(info.owner.name, u"Unknown"_s);
    QCOMPARE(info.lockedUser, variableValue::unknown);
    QCOMPARE(info.ACLStatus, FileACLStatus::unknown);
    QCOMPARE(info.accessSummary.first, variableValue::error);
    QVERIFY(!info.ownedByMe);
    // Nothing could look at it: its size and rights are unknown, not zero
    // and not refused.
    QVERIFY(info.infoSummary.startsWith(u"Size unknown, "_s));
    QVERIFY(!info.sizeKnown && !info.permissionsKnown);
    // Contrast: a readable empty file has a known size of zero and known permissions.
    Sandbox box;
    const FileInfo empty(box.file("empty", "", 0600), platform_);
    QVERIFY(empty.infoSummary.startsWith(u"Zero KB, "_s));
    QVERIFY(empty.permissionsKnown);
}

void FileInfoTest::aclEntries() {
    Sandbox box;
    const std::string file = box.file("f", "x", 0640);
    // Uids 4123456 and 4123457 are picked to have no account names, while 65534 is expected to
    // resolve to "nobody".
    if (!setAcl(file, ACL_TYPE_ACCESS,
                "u::rw-,g::r--,u:65534:rw-,g:4123457:r--,u:4123456:---,m::rw-,o::---")) {
        QSKIP("this file system has no ACLs");
    }
    const FileInfo info(file, platform_);
    QCOMPARE(info.ACLStatus, FileACLStatus::hasACLs);
    // Five entries are listed: owner and other are left out, and the order is named users, the
    // owning group, the named group, then the mask, regardless of the order in the text.
    QCOMPARE(info.prettyACLS.size(), size_t(5));
    QCOMPARE(info.prettyACLS[0].name, u"nobody"_s);
    QCOMPARE(info.prettyACLS[0].properties, u"read, write"_s);
    // An id without a name: its decimal number, as the owner field shows it.
    QCOMPARE(info.prettyACLS[1].name, u"4123456"_s);
    // A named entry with no rights (---) is shown as a deny.
    QCOMPARE(info.prettyACLS[1].action, aclAction::deny);
    // The owning group's own entry: the grid's group row is the mask.
    QCOMPARE(info.prettyACLS[2].name, u"group@"_s);
    QCOMPARE(info.prettyACLS[2].properties, u"read"_s);
    QCOMPARE(info.prettyACLS[3].type, aclType::group);
    QCOMPARE(info.prettyACLS[3].name, u"4123457"_s);
    QCOMPARE(info.prettyACLS[4].name, u"mask"_s);
    QVERIFY(hasAccessMask(info.prettyACLS));

    // A mask narrower than an entry: what is left is told beside the rights.
    QVERIFY(setAcl(file, ACL_TYPE_ACCESS, "u::rw-,g::rw-,u:65534:rwx,m::r--,o::---"));
    const FileInfo masked(file, platform_);
    QCOMPARE(masked.prettyACLS[0].effective, u"read"_s);
    QCOMPARE(rightsWithEffect(masked.prettyACLS[0]),
             u"read, write, execute \u2014 effective: read"_s);
    QCOMPARE(masked.prettyACLS[1].name, u"group@"_s);
    QCOMPARE(rightsWithEffect(masked.prettyACLS[1]), u"read, write \u2014 effective: read"_s);
    QCOMPARE(rightsWithEffect(masked.prettyACLS[2]), u"read"_s);  // the mask itself

    // A default ACL alone on a folder counts as having ACLs; three entries are shown, owner@
    // first, and the last one ends with both inheritance flags.
    const std::string dir = box.folder("d", 0755);
    QVERIFY(setAcl(dir, ACL_TYPE_DEFAULT, "u::rwx,g::r-x,o::r-x"));
    const FileInfo folder(dir, platform_);
    QCOMPARE(folder.ACLStatus, FileACLStatus::hasACLs);
    QCOMPARE(folder.prettyACLS.size(), size_t(3));
    QCOMPARE(folder.prettyACLS[0].name, u"owner@"_s);
    QVERIFY(folder.prettyACLS[2].properties.endsWith(u"file_inherit, directory_inherit"_s));
}

void FileInfoTest::explainedAttributes() {
    Sandbox box;
    const std::string file = box.file("download.zip", "PK", 0644);
    // The where-from list and the quarantine record become one explained entry labelled with the
    // first address's host and holding both addresses as details; neither appears in the raw list.
    QVERIFY(gw::test::setXattr(
        file, "com.apple.metadata:kMDItemWhereFroms",
        binaryPlist({"https://downloads.example.com/a.zip", "https://example.com/page"})));
    QVERIFY(gw::test::setXattr(file, "com.apple.quarantine", "0081;5e;Safari;"));
    QVERIFY(gw::test::setXattr(file, "tag", std::string(40, 'x')));
    QVERIFY(gw::test::setXattr(file, "big", std::string(3000, 'x')));
    const FileInfo info(file, platform_);
    QCOMPARE(info.xattrsStatus, FileXattrStatus::hasXattrs);
    QCOMPARE(info.prettyAttrs.size(), size_t(1));
    QCOMPARE(info.prettyAttrs[0].label, u"From: downloads.example.com"_s);
    QCOMPARE(info.prettyAttrs[0].details->size(), 2);
    // Only the plain attributes stay in the raw list, with their sizes: 40 bytes as "40 b" and
    // 3000 bytes as "3 KB".
    QCOMPARE(info.xattrs.size(), size_t(2));
    QVERIFY(std::find(info.xattrs.begin(), info.xattrs.end(), std::pair(u"tag"_s, u"40 b"_s)) !=
            info.xattrs.end());
    QVERIFY(std::find(info.xattrs.begin(), info.xattrs.end(), std::pair(u"big"_s, u"3 KB"_s)) !=
            info.xattrs.end());

    // XML property list, a bare word, binary garbage, and the browsers' own.
    const std::string xml = box.file("x", "", 0644);
    // A one-string XML list whose string has no host gives "From word" and no details.
    QVERIFY(gw::test::setXattr(xml, "com.apple.metadata:kMDItemWhereFroms",
                               "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>"
                               "<string>word</string></array></plist>"));
    const FileInfo word(xml, platform_);
    QCOMPARE(word.prettyAttrs.at(0).label, u"From word"_s);
    QVERIFY(!word.prettyAttrs.at(0).details);

    const std::string garbage = box.file("g", "", 0644);
    // An 18-byte value, with explicit length because it holds a NUL, that claims to be a binary
    // property list but is not: nothing is shown, not even the raw attribute, and a single warning
    // is raised.
    QVERIFY(gw::test::setXattr(garbage, "com.apple.metadata:kMDItemWhereFroms",
                               std::string("bplist00\xff\x00\x13garbage", 18)));
    const FileInfo broken(garbage, platform_);
    QVERIFY(broken.prettyAttrs.empty() && broken.xattrs.empty());
    QCOMPARE(broken.warnings.size(), 1);
    QVERIFY(broken.warningsHave);

    // A NUL inside a string (libplist aborts when it is copied out) and text
    // that isn't UTF-8: not a list of addresses, the warning, no crash.
    for (const std::string& inside : {std::string("a\0b", 3), std::string("\xff\xfe")}) {
        const std::string hostile = box.file("h", "", 0644);
        QVERIFY(gw::test::setXattr(hostile, "com.apple.metadata:kMDItemWhereFroms",
                                   "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>" +
                                       inside + "</string></array></plist>"));
        const FileInfo nul(hostile, platform_);
        QVERIFY(nul.prettyAttrs.empty());
        QCOMPARE(nul.warnings.size(), 1);
    }

    const std::string browser = box.file("b", "", 0644);
    // The freedesktop origin and referrer attributes merge into one entry labelled with the
    // origin's host, origin first in the details, and both are kept out of the raw list.
    QVERIFY(gw::test::setXattr(browser, "xdg.origin.url", "https://files.example.net/b"));
    QVERIFY(gw::test::setXattr(browser, "xdg.referrer.url", "https://example.net/"));
    const FileInfo linuxDownload(browser, platform_);
    QCOMPARE(linuxDownload.prettyAttrs.size(), size_t(1));
    QCOMPARE(linuxDownload.prettyAttrs[0].label, u"From: files.example.net"_s);
    QCOMPARE(*linuxDownload.prettyAttrs[0].details,
             (QStringList{u"https://files.example.net/b"_s, u"https://example.net/"_s}));
    QVERIFY(linuxDownload.xattrs.empty());
}

void FileInfoTest::lockedFile() {
    // Setting the immutable flag needs root, and not every file system has it, so the case skips
    // rather than fails.
    if (!gw::test::runningAsRoot())
        QSKIP("setting the immutable flag needs root");
    Sandbox box;
    const std::string file = box.file("locked.txt", "x", 0644);
    if (!gw::test::setImmutable(file, true))
        QSKIP("this file system has no immutable flag");
    const FileInfo info(file, platform_);
    QCOMPARE(info.lockedUser, variableValue::yes);
    QCOMPARE(info.accessSummary.second, u"Locked, can't save changes"_s);
    QVERIFY(!info.isDeletable);
}

// refresh() reads the same path again: the new attribute, the loss of group read from chmod 0600
// and a changed attributesModified must all appear.
void FileInfoTest::refreshFollowsTheItem() {
    Sandbox box;
    const std::string file = box.file("f.txt", "x", 0644);
    FileInfo info(file, platform_);
    const auto before = info.attributesModified;
    QVERIFY(gw::test::setXattr(file, "added", "1"));
    QCOMPARE(::chmod(file.c_str(), 0600), 0);
    info.refresh(platform_);
    QCOMPARE(info.xattrs.size(), size_t(1));
    QVERIFY(!info.group.read);
    QVERIFY(info.attributesModified != before);
    // The item goes away: the refresh keeps the record and marks it.
    QCOMPARE(::unlink(file.c_str()), 0);
    info.refresh(platform_);
    QCOMPARE(info.xattrLength, int64_t(-1));
    QCOMPARE(info.lockedUser, variableValue::unknown);
    QVERIFY(info.xattrs.empty());
    QVERIFY(!info.typeIsFolder);
}

// What the record says of real files as an ordinary user sees them: a
// script or JSON is a document, only an ELF program is an application, and a
// file whose content can't be read is judged by its name and mode.
void FileInfoTest::kindAndVerdictOfRealFiles_data() {
    // Rows either copy a real file (copyOf) or write the given content. The six script and JSON
    // names, all with a shebang and mode 0755, must still read as editable documents, while a
    // copied ELF program gets the use verdict and a copied shared library, at 0644, does not.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("copyOf");  // else the content written
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("kind");  // empty: not checked
    QTest::addColumn<QString>("verdict");
    const QString mine = u"You can open & save changes"_s;
    for (const char* name :
         {"settings.json", "notes.sh", "tool.py", "conf.pl", "app.js", "m.lua"}) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString() << u"#!/bin/sh\n{}\n"_s
                            << 0755 << QString() << mine;
    }
    QTest::newRow("a program") << u"prog"_s << u"/usr/bin/true"_s << QString() << 0755 << QString()
                               << u"You can use this "_s;
    QTest::newRow("a library is not a program")
        << u"libacl.so.1"_s << u"/usr/lib/x86_64-linux-gnu/libacl.so.1"_s << QString() << 0644
        << QString() << mine;
    // Mode 0111 lets the user run but not read, so the kind comes from the mode as Executable.
    QTest::newRow("a program run but not read")
        << u"runonly"_s << u"/usr/bin/true"_s << QString() << 0111 << u"Executable"_s
        << u"You can run this Executable, but not read it"_s;
    // Mode 0200 blocks reading; the kind then comes from the name alone, or is unknown without a
    // known extension.
    QTest::newRow("unreadable, named") << u"secret.txt"_s << QString() << u"words"_s << 0200
                                       << u"Plain text document"_s << u"Not able to open item"_s;
    QTest::newRow("unreadable, unnamed") << u"secret"_s << QString() << u"words"_s << 0200
                                         << u"Unknown File Type"_s << u"Not able to open item"_s;
}

void FileInfoTest::kindAndVerdictOfRealFiles() {
    // Root would read the 0111 and 0200 files anyway, so as root this case reruns itself as an
    // unprivileged account and fails with that run's output if it exits non-zero.
    if (gw::test::runningAsRoot()) {
        const auto run = gw::test::rerunAsNobody("kindAndVerdictOfRealFiles");
        QVERIFY2(run.status == 0, (run.output + run.errors).c_str());
        return;
    }
    QFETCH(QString, name);
    QFETCH(QString, copyOf);
    QFETCH(QString, content);
    QFETCH(int, mode);
    QFETCH(QString, kind);
    QFETCH(QString, verdict);
    Sandbox box;
    std::string body = content.toStdString();
    // A copied source missing on this machine skips the row instead of failing it.
    if (!copyOf.isEmpty()) {
        QFile source(copyOf);
        if (!source.open(QIODevice::ReadOnly)) {
            QSKIP("no such file on this machine");
        }
        body = source.readAll().toStdString();
    }
    const std::string path = box.file(name.toStdString(), body, static_cast<mode_t>(mode));
    const FileInfo info(path, platform_);
    if (!kind.isEmpty()) {
        QCOMPARE(info.typeName, kind);
    }
    // The verdict is matched by prefix; the failure message shows the kind and full verdict.
    QVERIFY2(info.accessSummary.second.startsWith(verdict),
             qPrintable(info.typeName + u": "_s + info.accessSummary.second));
    // A file the user can read but whose size reads 0 still has a kind.
    const FileInfo status("/proc/self/status", platform_);
    QVERIFY(status.typeName != u"Empty document"_s);
}

void FileInfoTest::specialBitsInWords_data() {
    QTest::addColumn<bool>("folder");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("sentences");
    // 04000, 02000 and 01000 are setuid, setgid and sticky; each set bit gives one sentence in
    // that order, and the setgid sentence differs between a program and a folder.
    QTest::newRow("setuid program")
        << false << 04755 << QStringList{u"Runs with the owner's rights (setuid)"_s};
    QTest::newRow("setuid and setgid program")
        << false << 06755
        << QStringList{u"Runs with the owner's rights (setuid)"_s,
                       u"Runs with the group's rights (setgid)"_s};
    QTest::newRow("shared folder")
        << true << 02775 << QStringList{u"New items inside get this folder's group (setgid)"_s};
    QTest::newRow("sticky folder")
        << true << 01777
        << QStringList{u"Only an item's owner can delete or rename it here (sticky)"_s};
    QTest::newRow("plain") << false << 0755 << QStringList{};
}

void FileInfoTest::specialBitsInWords() {
    QFETCH(bool, folder);
    QFETCH(int, mode);
    QFETCH(QStringList, sentences);
    Sandbox box;
    const std::string path = folder ? box.folder("shared") : box.file("program", "#!/bin/sh\n");
    // chmod after creation so the requested special bits are in place whatever the file was
    // created with.
    QCOMPARE(::chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
    FileInfo info(path, platform_);
    QCOMPARE(info.special.bits, static_cast<unsigned>(mode) & 07000U);
    QCOMPARE(info.special.bitSentences, sentences);
    // Flipping a bit elsewhere is seen on the next look and keeps the
    // special bits in the record.
    QCOMPARE(::chmod(path.c_str(), static_cast<mode_t>(mode) ^ 0020), 0);
    info.refresh(platform_);
    QCOMPARE(info.group.write, (mode & 0020) == 0);
    QCOMPARE(info.special.bits, static_cast<unsigned>(mode) & 07000U);
}

void FileInfoTest::capabilitiesOfARealProgram() {
    // Needs both root and the setcap tool; otherwise the case skips.
    if (geteuid() != 0 || ::access("/usr/sbin/setcap", X_OK) != 0)
        QSKIP("setting file capabilities needs root and setcap");
    Sandbox box;
    const std::string program = box.file("pinger", "#!/bin/sh\n", 0755);
    FileInfo info(program, platform_);
    // A fresh script has no capabilities, so the field is nullopt rather than an empty string.
    QVERIFY(!info.special.capabilities);
    if (gw::test::runProcess({"setcap", "cap_net_raw,cap_net_bind_service=ep", program}).status !=
        0)
        QSKIP("this file system takes no capabilities");
    // Given while the item is shown: the next look sees them.
    info.refresh(platform_);
    // The text is read back with the names in alphabetical order, not in the order setcap was
    // given, and each capability gets a phrase in the sentence.
    QCOMPARE(info.special.capabilities,
             std::optional<QString>(u"cap_net_bind_service,cap_net_raw=ep"_s));
    QCOMPARE(info.special.capabilitySentence,
             u"This program gets the rights to listen on network ports below 1024 and use raw "
             "network sockets when it runs."_s);
    // A newly built record must equal the refreshed one, so construction and refresh read the
    // special layers the same way.
    QCOMPARE(FileInfo(program, platform_).special, info.special);
}

void FileInfoTest::layersNobodyCouldReadAreNeverGuessed() {
    using Xattrs = gw::platform::AttributeDictionary::Xattrs;
    // A record the kernel would refuse is said to be unreadable, never read
    // as rights; a label that is not printable text is not shown.
    const auto layers =
        readSpecialLayers(0755, false,
                          Xattrs{{u"security.capability"_s, QByteArray("\x01\x00\x00\x02\x00", 5)},
                                 {u"security.selinux"_s, QByteArray("\x1b[31mred\0", 9)},
                                 {u"security.SMACK64"_s, QByteArray("User\0", 5)}});
    QCOMPARE(layers.capabilities, std::optional<QString>(u"unreadable capabilities"_s));
    QVERIFY(layers.capabilitySentence.contains(u"damaged"_s));
    QCOMPARE(layers.labels.size(), size_t(1));
    QCOMPARE(layers.labels[0].first, u"Smack"_s);
    QCOMPARE(layers.labels[0].second, u"User"_s);
    // Nothing read: nothing said.
    const auto none = readSpecialLayers(0755, false, Xattrs{{u"security.capability"_s, {}}});
    QCOMPARE(none.capabilities, std::nullopt);
}

// Runs the cases without creating a GUI application object.
QTEST_GUILESS_MAIN(FileInfoTest)
#include "tst_file_info.moc"
