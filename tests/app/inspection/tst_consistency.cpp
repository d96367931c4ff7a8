// Rights that rarely mean what was wanted, and the one change offered for
// each: the fix must be the bit (or default entry) the sentence names.
#include <QTest>

#include "app/inspection/consistency.h"

using namespace Qt::StringLiterals;
using gw::platform::AclEntryFacts;
using gw::platform::FileKind;
using gw::platform::StepFacts;
using Tag = AclEntryFacts::Tag;

// Registers StepFacts so it can be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(StepFacts)

namespace {

// acl and defaultAcl stay nullopt unless passed, which keeps "no default ACL at all" distinct from
// an empty or partial default list.
StepFacts item(FileKind kind, unsigned mode, std::optional<std::vector<AclEntryFacts>> acl = {},
               std::optional<std::vector<AclEntryFacts>> defaultAcl = {}) {
    StepFacts facts;
    facts.kind = kind;
    facts.mode = mode;
    facts.acl = std::move(acl);
    facts.defaultAcl = std::move(defaultAcl);
    return facts;
}

// An access ACL giving uid 1002 rwx behind an rwx mask, so the grant is fully effective; the name
// lookup in the test maps 1002 to "bob", which the expected default entry text uses.
const std::vector<AclEntryFacts> kBobRwx{{Tag::userObj, 0, 7},
                                         {Tag::user, 1002, 7},
                                         {Tag::groupObj, 0, 5},
                                         {Tag::mask, 0, 7},
                                         {Tag::other, 0, 5}};

}  // namespace

class ConsistencyTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Each row gives the item, its parent's mode, the expected fix labels in order, and the first
    // fix's toggle bit and first default-ACL entry; 0 and an empty string stand where the row
    // expects no fix or the fix is not of that sort.
    void warningsAndTheirFixes_data() {
        QTest::addColumn<StepFacts>("item");
        QTest::addColumn<unsigned>("parentMode");
        QTest::addColumn<QStringList>("fixes");
        QTest::addColumn<unsigned>("bit");   // the first fix's bit
        QTest::addColumn<QString>("entry");  // the first fix's default entry
        const auto dir = FileKind::Directory;
        const auto file = FileKind::Regular;
        QTest::newRow("a plain folder")
            << item(dir, 0755) << 0755U << QStringList{} << 0U << QString();
        // 0744 lets group and others list the folder without entering it; two fixes follow, and
        // the first toggles the group's execute bit 010.
        QTest::newRow("listed, not entered")
            << item(dir, 0744) << 0755U
            << QStringList{u"Let the Group Enter"_s, u"Let Others Enter"_s} << 010U << QString();
        // A world-writable folder warns only while the sticky bit 01000 is missing; with 01777
        // nothing is said.
        QTest::newRow("open to all, not sticky")
            << item(dir, 0777) << 0755U << QStringList{u"Make It Sticky"_s} << 01000U << QString();
        QTest::newRow("open to all and sticky")
            << item(dir, 01777) << 0755U << QStringList{} << 0U << QString();
        // 0655 lets group and others run the file but not its owner, so the fix sets the owner's
        // execute bit 0100.
        QTest::newRow("others run, the owner can't")
            << item(file, 0655) << 0755U << QStringList{u"Let the Owner Run It"_s} << 0100U
            << QString();
        // A world-writable file warns with the fix of clearing others' write bit 02, but not under
        // a sticky world-writable parent (01777).
        QTest::newRow("a file anyone may change")
            << item(file, 0666) << 0755U << QStringList{u"Take Write from Others"_s} << 02U
            << QString();
        QTest::newRow("the same in /tmp")
            << item(file, 0666) << 01777U << QStringList{} << 0U << QString();
        // A symbolic link's mode is ignored, so even 0777 gives no warning.
        QTest::newRow("a link's mode means nothing")
            << item(FileKind::SymbolicLink, 0777) << 0755U << QStringList{} << 0U << QString();
        // Bob's rwx on the folder with defaults lacking him, giving him only r--, or no default
        // ACL at all: each offers one fix copying his access entry as the default entry u:bob:rwx,
        // with no bit to toggle.
        QTest::newRow("bob gets the folder, not new items")
            << item(dir, 0775, kBobRwx,
                    std::vector<AclEntryFacts>{
                        {Tag::userObj, 0, 7}, {Tag::groupObj, 0, 5}, {Tag::other, 0, 5}})
            << 0755U << QStringList{u"Give New Items the Same"_s} << 0U << u"u:bob:rwx"_s;
        QTest::newRow("bob gets less in new items")
            << item(dir, 0775, kBobRwx,
                    std::vector<AclEntryFacts>{{Tag::userObj, 0, 7},
                                               {Tag::user, 1002, 4},
                                               {Tag::groupObj, 0, 5},
                                               {Tag::mask, 0, 7},
                                               {Tag::other, 0, 5}})
            << 0755U << QStringList{u"Give New Items the Same"_s} << 0U << u"u:bob:rwx"_s;
        QTest::newRow("no default ACL at all")
            << item(dir, 0775, kBobRwx) << 0755U << QStringList{u"Give New Items the Same"_s} << 0U
            << u"u:bob:rwx"_s;
    }
    // The parent carries only kind and mode. Users resolve 1002 to bob and others to their decimal
    // id, groups always to decimal. Only the first warning's bit, default entry and non-empty
    // sentence are checked; the rest are compared by label alone.
    void warningsAndTheirFixes() {
        QFETCH(StepFacts, item);
        QFETCH(unsigned, parentMode);
        QFETCH(QStringList, fixes);
        QFETCH(unsigned, bit);
        QFETCH(QString, entry);
        StepFacts parent;
        parent.kind = FileKind::Directory;
        parent.mode = parentMode;
        const auto warnings = gw::inspection::consistencyWarnings(
            item, &parent, [](uid_t uid) { return uid == 1002 ? "bob" : std::to_string(uid); },
            [](gid_t gid) { return std::to_string(gid); });
        QStringList labels;
        for (const auto& warning : warnings)
            labels << warning.fixLabel;
        QCOMPARE(labels, fixes);
        if (!warnings.empty()) {
            QCOMPARE(warnings.front().toggleBit, bit);
            QCOMPARE(warnings.front().defaultAclEntries.empty()
                         ? QString()
                         : QString::fromStdString(warnings.front().defaultAclEntries.front()),
                     entry);
            QVERIFY(!warnings.front().sentence.isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(ConsistencyTest)
#include "tst_consistency.moc"
