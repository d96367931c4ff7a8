// What new items in a folder get, said in words where people don't expect
// it, and the umask a login gives an account. The modes and ACLs themselves
// are checked against the kernel by the new-items oracle.
#include <QTest>

#include "app/inspection/new_items.h"

using namespace Qt::StringLiterals;
using gw::inspection::forecastNewItems;
using gw::platform::AccountFacts;
using gw::platform::AclEntryFacts;
using gw::platform::StepFacts;
using Tag = AclEntryFacts::Tag;

namespace {

// Name ann, two ids of 1001 and the group list; the primary group ann differs from the team group
// 500 that the folders below use.
const AccountFacts kAnn{"ann", 1001, 1001, {1001, 500}};  // a member of team (500)

// Gives the names the forecast writes into its sentences; any other id is written as its number.
std::string groupName(gid_t gid) {
    return gid == 500 ? "team" : gid == 1001 ? "ann" : std::to_string(gid);
}

// The default ACL is assigned only when entries are given, so an empty list leaves the field as
// StepFacts sets it.
StepFacts folder(unsigned mode, gid_t gid, std::vector<AclEntryFacts> defaultAcl = {}) {
    StepFacts facts;
    facts.kind = gw::platform::FileKind::Directory;
    facts.mode = mode;
    facts.gid = gid;
    if (!defaultAcl.empty())
        facts.defaultAcl = std::move(defaultAcl);
    return facts;
}

}  // namespace

Q_DECLARE_METATYPE(StepFacts)

class NewItemsTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Entries read as tag, id and permission bits (7 rwx, 5 r-x). A setgid team folder with umask
    // 002 needs no words. Dropping setgid loses the group, umask 022 takes group write, and a
    // default mask of r-x does too. A default ACL without a mask makes the umask irrelevant.
    void surprisesInWords_data() {
        QTest::addColumn<StepFacts>("folder");
        QTest::addColumn<unsigned>("umask");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("own folder, nothing to say") << folder(0755, 1001) << 022U << QStringList{};
        QTest::newRow("setgid team folder, umask 002")
            << folder(02775, 500) << 002U << QStringList{};
        QTest::newRow("team folder without setgid")
            << folder(0775, 500) << 002U
            << QStringList{
                   u"New folders won't keep the group team: the folder has no setgid "
                   u"bit, so new items get ann"_s};
        QTest::newRow("setgid team folder, umask 022")
            << folder(02775, 500) << 022U
            << QStringList{u"New files lose group write: the umask is 022"_s};
        QTest::newRow("the mask takes write")
            << folder(02775, 500,
                      {{Tag::userObj, 0, 7},
                       {Tag::groupObj, 0, 7},
                       {Tag::group, 500, 7},
                       {Tag::mask, 0, 5},
                       {Tag::other, 0, 5}})
            << 0U << QStringList{u"New files lose group write: the default ACL's mask is r-x"_s};
        QTest::newRow("the umask plays no part")
            << folder(02775, 500, {{Tag::userObj, 0, 7}, {Tag::groupObj, 0, 7}, {Tag::other, 0, 5}})
            << 022U
            << QStringList{u"The umask 022 plays no part here: the folder's default ACL decides"_s};
    }
    void surprisesInWords() {
        QFETCH(StepFacts, folder);
        QFETCH(unsigned, umask);
        QFETCH(QStringList, said);
        // Only the sentences are compared; the modes themselves are left to the oracle.
        QCOMPARE(forecastNewItems(folder, kAnn, umask, groupName).surprises, said);
    }

    // With nothing set the umask is 022. USERGROUPS_ENAB yes with a group named as the user turns
    // 022 into 002, but not when it is off. A shared group keeps UMASK as written. A value that is
    // not octal, or a commented-out line, falls back to 022.
    void loginUmask_data() {
        QTest::addColumn<QString>("loginDefs");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("group");
        QTest::addColumn<unsigned>("umask");
        QTest::newRow("nothing set") << QString() << u"ann"_s << u"staff"_s << 022U;
        QTest::newRow("Debian's, own group")
            << u"# comment\nUMASK\t\t022\nUSERGROUPS_ENAB yes\n"_s << u"ann"_s << u"ann"_s << 002U;
        QTest::newRow("usergroups off")
            << u"UMASK 027\nUSERGROUPS_ENAB no\n"_s << u"ann"_s << u"ann"_s << 027U;
        QTest::newRow("shared primary group") << u"UMASK 077\n"_s << u"ann"_s << u"staff"_s << 077U;
        QTest::newRow("not octal: the default")
            << u"UMASK 0x22\n"_s << u"ann"_s << u"staff"_s << 022U;
        QTest::newRow("commented out") << u"#UMASK 077\n"_s << u"ann"_s << u"staff"_s << 022U;
    }
    void loginUmask() {
        QFETCH(QString, loginDefs);
        QFETCH(QString, user);
        QFETCH(QString, group);
        QFETCH(unsigned, umask);
        // Both ids are fixed; only the account name and the primary group name passed beside it
        // vary between rows.
        const AccountFacts account{user.toStdString(), 1001, 1001, {1001}};
        QCOMPARE(gw::platform::loginUmask(loginDefs.toStdString(), account, group.toStdString()),
                 umask);
    }

    void symbolicModes() {
        // A special bit replaces the execute letter: lowercase s or t when execute is set, and
        // uppercase S when it is not, as in 04644.
        QCOMPARE(gw::inspection::symbolicMode(02775), u"rwxrwsr-x"_s);
        QCOMPARE(gw::inspection::symbolicMode(04644), u"rwSr--r--"_s);
        QCOMPARE(gw::inspection::symbolicMode(01777), u"rwxrwxrwt"_s);
    }
};

QTEST_GUILESS_MAIN(NewItemsTest)
#include "tst_new_items.moc"
