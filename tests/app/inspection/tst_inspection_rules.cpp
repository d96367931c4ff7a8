// The inspection's pure rules, and the rules that need values Linux never
// produces, through the scripted platform.
#include <QTest>

#include "app/inspection/file_info.h"
#include "support/scripted_inspection.h"

using namespace Qt::StringLiterals;

using namespace gw::inspection;
using gw::test::ScriptedInspection;

// Registers variableValue with Qt's meta-type system so that QTest::addColumn and QFETCH can carry
// it as a column in the data rows below.
Q_DECLARE_METATYPE(variableValue)

class InspectionRulesTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void attributeValuesAsAPersonReadsThem_data();
    void attributeValuesAsAPersonReadsThem();
    void branchConversions_data();
    void branchConversions();
    void aclLines_data();
    void aclLines();
    void byteCounts_data();
    void byteCounts();
    void typeNames_data();
    void typeNames();
    void accessVerdict_data();
    void accessVerdict();
    void emptyRecord();
    void platformOnlyValues();
    void refreshRules();
};

// Each row gives a mode, the nine letters the three branches are expected to read from it, and the
// value they compose back to. Bits above 0777 do not survive the round trip: 04755 reads as
// rwxr-xr-x and composes to 0755.
void InspectionRulesTest::branchConversions_data() {
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<uint>("composed");
    QTest::newRow("754") << 0754u << u"rwxr-xr--"_s << 0754u;
    QTest::newRow("set-uid drops out") << 04755u << u"rwxr-xr-x"_s << 0755u;
    QTest::newRow("sticky folder") << 01777u << u"rwxrwxrwx"_s << 0777u;
    QTest::newRow("nothing") << 0u << u"---------"_s << 0u;
}

void InspectionRulesTest::branchConversions() {
    QFETCH(uint, mode);
    QFETCH(QString, bits);
    QFETCH(uint, composed);
    // The shift 6 - 3 * i is 6, 3 and 0 for i = 0, 1, 2, so branch 0 reads the top three
    // permission bits. For 0754, shift 6 gives 7 (rwx), shift 3 gives 5 (r-x) and shift 0 gives 4
    // (r--).
    PermissionsBranch branches[3];
    QString seen;
    for (int i = 0; i < 3; ++i) {
        branches[i].apply(mode, 6 - 3 * i);
        seen += QString(branches[i].read ? u'r' : u'-') + (branches[i].write ? u'w' : u'-') +
                (branches[i].execute ? u'x' : u'-');
    }
    QCOMPARE(seen, bits);
    // Starts from zero so the composed value holds only what the three branches give back at the
    // same shifts they were read from. That is why the set-uid and sticky rows compose without
    // their high bit.
    unsigned back = 0;
    for (int i = 0; i < 3; ++i)
        branches[i].addBits(back, 6 - 3 * i);
    QCOMPARE(back, composed);
    QCOMPARE(branches[0].name, u"Unknown"_s);  // apply never touches the name
}

// Rows cover six-field lines (tag:id:name:number:action:properties) and four-field lines
// (tag:id:action:properties). In the four-field rows the name comes from the identifier: one row
// expects a numeric id, and the others expect the first and last four characters joined by "...",
// so "ab" becomes "ab...ab".
void InspectionRulesTest::aclLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("properties");
    const int user = int(aclType::user), group = int(aclType::group),
              unknown = int(aclType::unknown);
    const int allow = int(aclAction::allow), deny = int(aclAction::deny);
    QTest::newRow("six fields, deny")
        << u"user:FFFFEEEE-DDDD-CCCC-BBBB-AAAA000001F5:bob:501:deny:delete,chown"_s << user
        << u"bob"_s << deny << u"delete, chown"_s;
    QTest::newRow("four fields, a Linux id")
        << u"group:ABCDEFAB-CDEF-ABCD-EFAB-CDEF00000FA1:allow:read"_s << group << u"4001"_s << allow
        << u"read"_s;
    QTest::newRow("four fields, another identifier")
        << u"user:12345678-AAAA-BBBB-CCCC-DDDDEEEEFFFF:allow:read"_s << user << u"1234...FFFF"_s
        << allow << u"read"_s;
    QTest::newRow("short identifier")
        << u"user:ab:allow:read"_s << user << u"ab...ab"_s << allow << u"read"_s;
    // Only the exact lowercase "allow" is expected to give allow; the capitalised word is expected
    // to read as deny.
    QTest::newRow("Allow is not allow")
        << u"user:X:n:1:Allow:read"_s << user << u"n"_s << deny << u"read"_s;
    // A five-field line is expected to fall back whole: the name is the entire line, the action
    // allow and the properties a null string.
    QTest::newRow("five fields") << u"user:X:bob::allow:read"_s << user
                                 << u"user:X:bob::allow:read"_s << allow << QString();
    // A tag other than user or group gives the unknown type, and empty entries in the comma list
    // are dropped before the rest are joined with ", ".
    QTest::newRow("other tag") << u"mask:0:mask:0:allow:read,,write,"_s << unknown << u"mask"_s
                               << allow << u"read, write"_s;
    // Inheritance flags are kept among the properties like any other word.
    QTest::newRow("inherited")
        << u"user:X:owner@:0:allow:read,write,file_inherit,directory_inherit"_s << user
        << u"owner@"_s << allow << u"read, write, file_inherit, directory_inherit"_s;
}

void InspectionRulesTest::aclLines() {
    QFETCH(QString, line);
    QFETCH(int, type);
    QFETCH(QString, name);
    QFETCH(int, action);
    QFETCH(QString, properties);
    const PrettyACLItem item = parseACLLine(line);
    // The id is expected to be the raw line in every row, including lines that do not parse.
    QCOMPARE(item.id, line);
    QCOMPARE(int(item.type), type);
    QCOMPARE(item.name, name);
    QCOMPARE(int(item.action), action);
    QCOMPARE(item.properties, properties);
}

// The two texts differ only from 2 to 999 bytes, where the attribute form writes "b"; zero reads
// "Zero KB" and one byte is singular. Units step by 1000 and KB shows no decimals, so 1500 gives
// "2 KB". 999999 rounds up into the next unit as "1 MB", while 1234567890 keeps two decimals as
// "1.23 GB".
void InspectionRulesTest::byteCounts_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attributeText");
    QTest::newRow("zero") << 0ll << u"Zero KB"_s << u"Zero KB"_s;
    QTest::newRow("one") << 1ll << u"1 byte"_s << u"1 byte"_s;
    QTest::newRow("42") << 42ll << u"42 bytes"_s << u"42 b"_s;
    QTest::newRow("999") << 999ll << u"999 bytes"_s << u"999 b"_s;
    QTest::newRow("1.5 KB rounds") << 1500ll << u"2 KB"_s << u"2 KB"_s;
    QTest::newRow("2 KB") << 2000ll << u"2 KB"_s << u"2 KB"_s;
    QTest::newRow("rounds into MB") << 999999ll << u"1 MB"_s << u"1 MB"_s;
    QTest::newRow("1.5 MB") << 1500000ll << u"1.5 MB"_s << u"1.5 MB"_s;
    QTest::newRow("GB") << 1234567890ll << u"1.23 GB"_s << u"1.23 GB"_s;
}

void InspectionRulesTest::byteCounts() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QFETCH(QString, attributeText);
    QCOMPARE(byteCountText(bytes), text);
    QCOMPARE(attributeSizeText(bytes), attributeText);
}

// A current kind other than "Unknown" stands even for a link. Flags 6 (resolvable and link) give
// "Symbolic Link" even when the extension has a kind, and resolvable alone gives "Alias". With no
// flags the extension decides: ".app" gives "Application" and an extension with no kind gives
// "Unknown File Type".
void InspectionRulesTest::typeNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("flags");  // 1 folder, 2 resolvable, 4 link
    QTest::addColumn<QString>("extensionKind");
    QTest::addColumn<QString>("expected");
    QTest::newRow("kind stands") << u"/a/x.txt"_s << u"Plain text"_s << 4 << QString()
                                 << u"Plain text"_s;
    QTest::newRow("folder") << u"/a/x"_s << u"Unknown"_s << 1 << QString() << u"Folder"_s;
    QTest::newRow("alias") << u"/a/x"_s << u"Unknown"_s << 2 << QString() << u"Alias"_s;
    QTest::newRow("link, no extension")
        << u"/a/x"_s << u"Unknown"_s << 6 << QString() << u"Symbolic Link"_s;
    QTest::newRow("link with known extension")
        << u"/a/x.txt"_s << u"Unknown"_s << 6 << u"Plain text"_s << u"Symbolic Link"_s;
    QTest::newRow("plain, no extension")
        << u"/a/x"_s << u"Unknown"_s << 0 << QString() << u"Unknown File Type"_s;
    QTest::newRow("known extension")
        << u"/a/x.png"_s << u"Unknown"_s << 0 << u"PNG image"_s << u"PNG image"_s;
    QTest::newRow("app") << u"/a/X.app"_s << u"Unknown"_s << 0 << QString() << u"Application"_s;
    QTest::newRow("unknown extension")
        << u"/a/x.zzq"_s << u"Unknown"_s << 0 << QString() << u"Unknown File Type"_s;
}

void InspectionRulesTest::typeNames() {
    QFETCH(QString, path);
    QFETCH(QString, current);
    QFETCH(int, flags);
    QFETCH(QString, extensionKind);
    QFETCH(QString, expected);
    ScriptedInspection platform;
    // The platform is given an extension kind only when the row names one; a null column leaves
    // the scripted platform as it starts.
    if (!extensionKind.isNull())
        platform.extensionKind = extensionKind;
    FileInfo info;
    info.typeIsFolder = flags & 1;
    info.typeIsResolvable = flags & 2;
    info.typeIsSymbolicLink = flags & 4;
    // The path goes in as std::string beside the already known kind, and the platform supplies any
    // kind looked up by extension.
    QCOMPARE(info.resolveTypeName(path.toStdString(), current, platform), expected);
}

void InspectionRulesTest::accessVerdict_data() {
    // Letters: A application, D directory, P package, X executable,
    // R readable, W writable, V read-only volume, L locked.
    QTest::addColumn<QString>("facts");
    QTest::addColumn<QString>("path");
    QTest::addColumn<variableValue>("value");
    QTest::addColumn<QString>("text");
    using V = variableValue;
    // A path in a home folder keeps the system-path rule out of the numbered rows.
    const QString file = u"/home/mia/doc"_s;
    QTest::newRow("1 app, not executable")
        << u"AR"_s << file << V::error << u"Not able to run Kind"_s;
    QTest::newRow("2 app, runs but can't be read")
        << u"AX"_s << file << V::yesButAlso << u"You can run this Kind, but not read it"_s;
    QTest::newRow("3 app") << u"AXR"_s << file << V::yes << u"You can use this Kind"_s;
    QTest::newRow("4 folder, no enter")
        << u"DRW"_s << file << V::error << u"Not able to open Kind"_s;
    QTest::newRow("5 folder, unreadable")
        << u"DXW"_s << file << V::error << u"Not able to see inside Kind"_s;
    QTest::newRow("6 folder, unwritable")
        << u"DXR"_s << file << V::error << u"Not able to save files in Kind"_s;
    QTest::newRow("7 folder, disk locked")
        << u"DXRWV"_s << file << V::error << u"Disk locked, can't save to Kind"_s;
    // A read-only volume is reported before writability, so the text is the same whether or not W
    // is set.
    QTest::newRow("7 folder, disk locked, so not writable")
        << u"DXRV"_s << file << V::error << u"Disk locked, can't save to Kind"_s;
    QTest::newRow("8 folder") << u"DXRW"_s << file << V::yes
                              << u"You can open & save files in Kind"_s;
    QTest::newRow("9 file, unreadable") << u"W"_s << file << V::error << u"Not able to open item"_s;
    QTest::newRow("10 disk locked, also locked")
        << u"RVL"_s << file << V::error << u"Disk locked, can't save changes"_s;
    QTest::newRow("11 file") << u"RW"_s << file << V::yes << u"You can open & save changes"_s;
    QTest::newRow("12 locked") << u"RL"_s << file << V::error << u"Locked, can't save changes"_s;
    QTest::newRow("13 not writable") << u"R"_s << file << V::error << u"Not able to save changes"_s;
    // A package is judged as a file, not as a folder, even though D is set.
    QTest::newRow("package is a file")
        << u"DPRW"_s << file << V::yes << u"You can open & save changes"_s;
    // Under /System/ the value becomes yesButAlso and a sentence about permissions is appended to
    // the usual text.
    QTest::newRow("system app")
        << u"AXR"_s << u"/System/Applications/X.app"_s << V::yesButAlso
        << u"You can use this Kind, may not be able to adjust permissions."_s;
    // The system rule turns even an unreadable item's error into yesButAlso.
    QTest::newRow("system, unreadable")
        << u""_s << u"/usr/share/doc/x"_s << V::yesButAlso
        << u"Not able to open item, may not be able to adjust permissions."_s;
    // /usr/local/ is excluded from the system paths, so the plain file verdict stands.
    QTest::newRow("/usr/local is the user's")
        << u"R"_s << u"/usr/local/x"_s << V::error << u"Not able to save changes"_s;
    // The system rule is expected to apply only to paths below /System, not to the folder itself.
    QTest::newRow("/System alone")
        << u"RW"_s << u"/System"_s << V::yes << u"You can open & save changes"_s;
    // With no access facts at all the result is an error whatever the path, including a system
    // path.
    QTest::newRow("no values") << u"?"_s << u"/System/x"_s << V::error
                               << u"Unable to determine access"_s;
}

void InspectionRulesTest::accessVerdict() {
    QFETCH(QString, facts);
    QFETCH(QString, path);
    QFETCH(variableValue, value);
    QFETCH(QString, text);
    ScriptedInspection platform;
    // "?" empties the platform's access facts, so buildAccessSummary has nothing to judge by.
    if (facts == u"?"_s) {
        platform.access.reset();
    } else {
        // Each of the seven facts is set from whether its letter appears, so a missing letter sets
        // that fact false.
        auto& a = *platform.access;
        a.isApplication = facts.contains(u'A');
        a.isDirectory = facts.contains(u'D');
        a.isPackage = facts.contains(u'P');
        a.isExecutable = facts.contains(u'X');
        a.isReadable = facts.contains(u'R');
        a.isWritable = facts.contains(u'W');
        a.volumeIsReadOnly = facts.contains(u'V');
    }
    FileInfo info;
    info.url = path.toStdString();
    // A fixed kind name makes the expected texts show where the kind is inserted.
    info.typeName = u"Kind"_s;
    // L is not a platform fact; it sets the record's own lockedUser.
    info.lockedUser = facts.contains(u'L') ? variableValue::yes : variableValue::no;
    info.buildAccessSummary(platform);
    QCOMPARE(info.accessSummary.first, value);
    QCOMPARE(info.accessSummary.second, text);
}

// A record built from no path is expected to read "Unknown" in every text field, hold no optional
// values and leave every status unknown.
void InspectionRulesTest::emptyRecord() {
    ScriptedInspection platform;
    const FileInfo empty(std::nullopt, platform);
    QCOMPARE(empty.name, u"Unknown"_s);
    QCOMPARE(empty.typeName, u"Unknown"_s);
    QCOMPARE(empty.infoSummary, u"Unknown"_s);
    QCOMPARE(empty.accessSummary.second, u"Unknown"_s);
    QVERIFY(!empty.url && !empty.icon && !empty.criticalError && !empty.attributesModified);
    QCOMPARE(empty.lockedUser, variableValue::unknown);
    QCOMPARE(empty.ACLStatus, FileACLStatus::unknown);
    QCOMPARE(empty.xattrsStatus, FileXattrStatus::unknown);
    // Building from no path is expected never to ask the platform for an icon.
    QCOMPARE(platform.iconFetches, 0);
}

// What only another system (or a failure) produces.
void InspectionRulesTest::platformOnlyValues() {
    using gw::platform::AttributeDictionary;
    ScriptedInspection platform;
    AttributeDictionary& attributes = *platform.attributeDictionary;
    attributes.fileType = AttributeDictionary::FileType::Regular;
    attributes.hfsTypeCode = 0x616C6973;  // "alis"
    // The attributes report size 0, but the record is expected to take the spotlight size of 1234,
    // shown in the summary as "1 KB".
    attributes.size = 0;
    attributes.immutable = 7;  // not 1: not locked
    // Three recognised names are expected to leave the raw list. WhereFroms that do not parse
    // become a warning, the consent tag becomes a labelled entry with a help tag, and the vendor
    // name's invalid byte becomes U+FFFD. The unreadable "other" is expected to be the only raw
    // entry, shown as "Unknown".
    attributes.extendedAttributes = AttributeDictionary::Xattrs{
        {u"com.apple.metadata:kMDItemWhereFroms"_s, QByteArray("not a plist")},
        {u"com.apple.macl"_s, QByteArray("x")},
        {u"com.apple.appstore.vendor_name"_s, QByteArray("Ambrel \xff")},
        {u"other"_s, std::nullopt}};
    platform.xattrLength = 90;
    platform.spotlightSize = 1234;
    auto& values = *platform.resources;
    values.localizedTypeDescription = u"Alias file"_s;
    values.isSystemImmutable = true;
    values.isAliasFile = false;  // the resource value wins over the type code
    // A volume that is read-only is expected to set lockedVolume and the "Volume locked" critical
    // error.
    values.isVolume = true;
    values.volumeIsReadOnly = true;
    // An ACL text with its first line and no entries is expected to give hasACLdetritus.
    platform.acl = std::optional<std::string>("!#acl 1\n");
    // Only readability is granted; under /System/ this is expected to give yesButAlso.
    platform.access->isReadable = true;
    const FileInfo info(std::string("/System/Library/x"), platform);
    QCOMPARE(info.size, int64_t(1234));
    QCOMPARE(info.typeIsResolvable, false);
    QCOMPARE(info.lockedUser, variableValue::no);
    QCOMPARE(info.lockedSystem, variableValue::yes);
    QCOMPARE(info.criticalError, std::optional<QString>(u"Volume locked"_s));
    QVERIFY(info.lockedVolume);
    QCOMPARE(info.typeName, u"Alias file"_s);
    QCOMPARE(info.infoSummary, u"1 KB, Alias file"_s);
    QCOMPARE(info.ACLStatus, FileACLStatus::hasACLdetritus);
    QCOMPARE(info.xattrsStatus, FileXattrStatus::hasXattrs);
    QCOMPARE(info.warnings.size(), 1);
    QVERIFY(info.warnings[0].startsWith(u"WhereFroms: "_s));
    QVERIFY(info.warningsHave);
    QCOMPARE(info.prettyAttrs.size(), size_t(2));
    QCOMPARE(info.prettyAttrs[0].label, u"Privacy: App Consent tag"_s);
    QVERIFY(info.prettyAttrs[0].helpTag.has_value());
    QCOMPARE(info.prettyAttrs[1].label, u"Vendor: Ambrel \uFFFD"_s);
    QCOMPARE(info.xattrs, (std::vector<std::pair<QString, QString>>{{u"other"_s, u"Unknown"_s}}));
    QCOMPARE(info.accessSummary.first, variableValue::yesButAlso);
    // No owner account name is set here, and the record is expected not to be owned by the running
    // account.
    QVERIFY(!info.ownedByMe);

    // A failed resource request leaves the kind to the type rules, and the
    // "alis" type code then stands.
    platform.resources.reset();
    // A failed ACL read with EACCES is expected to leave the ACL status unknown without raising a
    // critical error.
    platform.acl = gw::platform::SysError::fromErrno(EACCES);
    const FileInfo bare(std::string("/a/b"), platform);
    QCOMPARE(bare.typeName, u"Alias"_s);
    QCOMPARE(bare.ACLStatus, FileACLStatus::unknown);
    QVERIFY(!bare.criticalError);
}

void InspectionRulesTest::refreshRules() {
    using gw::platform::AttributeDictionary;
    ScriptedInspection platform;
    AttributeDictionary& attributes = *platform.attributeDictionary;
    attributes.ownerAccountName = u"mia"_s;
    attributes.posixPermissions = 0644;
    attributes.size = 10;
    attributes.fileType = AttributeDictionary::FileType::Regular;
    platform.resources->localizedTypeDescription = u"Text"_s;
    // Owner, mode, size and type are set before the first build so that later refreshes have a
    // baseline to compare against.
    FileInfo info(std::string("/a/b.txt"), platform);
    QVERIFY(info.ownedByMe);
    // Building the record fetches the icon once.
    QCOMPARE(platform.iconFetches, 1);

    // Nothing changed: the icon is not fetched again.
    info.refresh(platform);
    QCOMPARE(platform.iconFetches, 1);

    // A special bit is a change once, and is kept in the record: the next
    // look sees nothing new.
    attributes.posixPermissions = 04644;
    // The first refresh sees the new set-uid bit and fetches the icon again; the second compares
    // against the bit already stored and fetches nothing.
    info.refresh(platform);
    info.refresh(platform);
    QCOMPARE(platform.iconFetches, 2);
    QCOMPARE(info.special.bits, 04000U);

    // The volume became read-only: the refresh never touches those facts.
    platform.resources->volumeIsReadOnly = true;
    platform.resources->isVolume = true;
    // Volume facts are read only when the record is built, so a refresh is expected to leave
    // lockedVolume and criticalError as they were.
    info.refresh(platform);
    QVERIFY(!info.criticalError && !info.lockedVolume);

    // Attributes unreadable, then readable again with the same length.
    const AttributeDictionary saved = *platform.attributeDictionary;
    platform.attributeDictionary.reset();
    // With the attributes unreadable the record drops to -1 and unknown, but the owner name from
    // the earlier look is kept.
    info.refresh(platform);
    QCOMPARE(info.xattrLength, int64_t(-1));
    QCOMPARE(info.lockedUser, variableValue::unknown);
    QCOMPARE(info.owner.name, u"mia"_s);
    platform.attributeDictionary = saved;
    platform.attributeDictionary->extendedAttributes =
        AttributeDictionary::Xattrs{{u"tag"_s, QByteArray(50, 'x')}};
    // The length is 0 even though the value holds 50 bytes. The rereading is expected to follow
    // from the stored length changing from -1 to 0, not from the contents.
    platform.xattrLength = 0;
    info.refresh(platform);
    QCOMPARE(info.xattrLength, int64_t(0));
    QCOMPARE(info.xattrs.size(), size_t(1));  // read again: -1 differed from 0
}

// Text must be valid UTF-8 without control characters. One trailing newline or NUL is dropped, a
// second line is cut to the first plus an ellipsis, and lines over 80 characters are cut to 80
// plus an ellipsis. Anything else is shown as hex in groups of four bytes, and 20 bytes are cut
// after four groups, which is 16 bytes.
void InspectionRulesTest::attributeValuesAsAPersonReadsThem_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("isText");
    QTest::addColumn<bool>("shortened");
    QTest::newRow("text") << QByteArray("blue") << u"blue"_s << true << false;
    QTest::newRow("text ended by a newline") << QByteArray("blue\n") << u"blue"_s << true << false;
    QTest::newRow("text ended by a NUL") << QByteArray("blue", 5) << u"blue"_s << true << false;
    QTest::newRow("two lines") << QByteArray("one\ntwo") << u"one\u2026"_s << true << true;
    QTest::newRow("a long line") << QByteArray(100, 'a') << QString(80, u'a') + u'\u2026' << true
                                 << true;
    QTest::newRow("bytes") << QByteArray("\x01\x02\xff", 3) << u"0102ff"_s << false << false;
    QTest::newRow("not UTF-8") << QByteArray("caf\xe9") << u"636166e9"_s << false << false;
    QTest::newRow("a terminal escape")
        << QByteArray("\x1b[31m") << u"1b5b3331 6d"_s << false << false;
    QTest::newRow("many bytes") << QByteArray(20, '\0')
                                << u"00000000 00000000 00000000 00000000\u2026"_s << false << true;
}

void InspectionRulesTest::attributeValuesAsAPersonReadsThem() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(bool, isText);
    QFETCH(bool, shortened);
    const auto value = gw::inspection::attributeValue(u"tag"_s, bytes);
    QCOMPARE(value.shown, shown);
    QCOMPARE(value.isText, isText);
    QCOMPARE(value.shortened, shortened);
    // The size is the raw byte count even when the shown text is shortened or trimmed.
    QCOMPARE(value.size, bytes.size());
    // An absent value is expected to be marked unreadable.
    QVERIFY(!gw::inspection::attributeValue(u"tag"_s, std::nullopt).readable);
}

QTEST_GUILESS_MAIN(InspectionRulesTest)
#include "tst_inspection_rules.moc"
