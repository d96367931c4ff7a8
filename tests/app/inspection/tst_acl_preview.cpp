// What an access-list edit will do, in words, judged by the explanation
// with the lists as they would be.
#include <QTest>

#include "app/inspection/acl_preview.h"
#include "support/scripted_access_facts.h"

using namespace Qt::StringLiterals;
using gw::platform::AclPair;
using gw::platform::AclRow;
using gw::platform::AclTag;

namespace {

// The item is owned by kAlice and kStaff; kBob and kDevs appear only as ACL entries. None of these
// ids has a name, so the sentences print them as user1001, group60 and group50.
constexpr uid_t kAlice = 1000;
constexpr uid_t kBob = 1001;
constexpr gid_t kStaff = 50;
constexpr gid_t kDevs = 60;

// Every step built here is owned by kAlice and kStaff on an ext4 root, so only mode, kind and the
// ACL lists vary between rows.
gw::platform::StepFacts facts(unsigned mode, gw::platform::FileKind kind) {
    gw::platform::StepFacts item;
    item.kind = kind;
    item.mode = mode;
    item.uid = kAlice;
    item.gid = kStaff;
    item.mount = gw::platform::MountFacts{"/", "ext4", {}};
    return item;
}

// Access entries first, default entries second; the default list is empty unless given, so file
// rows carry no defaults.
AclPair lists(std::vector<AclRow> access, std::vector<AclRow> newItems = {}) {
    return AclPair{std::move(access), std::move(newItems)};
}

}  // namespace

class AclPreviewTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Rows hold AclRow{tag, id, rights} with rights as three rwx bits (6 is rw-, 4 is r--). Named
    // users go right after the owner, named groups right after the owning group, and the mask at
    // the end, keeping the usual entry order.
    void eachTouchedAccountIsJudged_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<AclPair>("before");
        QTest::addColumn<AclPair>("after");
        QTest::addColumn<QStringList>("lines");
        const std::vector<AclRow> plain{
            {AclTag::owner, 0, 6}, {AclTag::owningGroup, 0, 4}, {AclTag::other, 0, 0}};
        std::vector<AclRow> withBob = plain;
        withBob.insert(withBob.begin() + 1, {AclTag::user, kBob, 6});
        withBob.push_back({AclTag::mask, 0, 6});
        std::vector<AclRow> withDevs = plain;
        withDevs.insert(withDevs.begin() + 2, {AclTag::group, kDevs, 6});
        withDevs.push_back({AclTag::mask, 0, 6});
        std::vector<AclRow> devsMasked = withDevs;
        // Mask 6 becomes 5 (r-x): the group's rw- masked by r-x leaves only read, since 6 & 5 = 4,
        // so save is lost while open stays and is not mentioned.
        devsMasked.back().rights = 5;
        // Adding Bob with rw- behind a new rw- mask grants open and save; the added mask is named
        // in the sentence, while the removal row below carries no mask note.
        QTest::newRow("a person added") << false << lists(plain) << lists(withBob)
                                        << QStringList{
                                               u"user1001 will be able to open and save "
                                               u"report.txt (the mask becomes rw-)"_s};
        QTest::newRow("a person removed") << false << lists(withBob) << lists(plain)
                                          << QStringList{
                                                 u"user1001 will no longer be able to "
                                                 u"open and save report.txt"_s};
        QTest::newRow("the mask narrowed for a group")
            << false << lists(withDevs) << lists(devsMasked)
            << QStringList{
                   u"the group group60 will no longer be able to save report.txt (the "
                   u"mask becomes r-x)"_s};
        // Others go from 0 to 4, read only, so the sentence names open alone.
        std::vector<AclRow> othersRead = plain;
        othersRead.back().rights = 4;
        QTest::newRow("everyone else") << false << lists(plain) << lists(othersRead)
                                       << QStringList{
                                              u"everyone else will be able to open "
                                              u"report.txt"_s};
        // Folder rights are 7 and 5; the default list adds Bob after the owner and the mask just
        // before other (end() - 1). One sentence comes per default entry in list order, zero
        // rights read as "nothing", and the owning group is named with its id.
        std::vector<AclRow> folderPlain{
            {AclTag::owner, 0, 7}, {AclTag::owningGroup, 0, 5}, {AclTag::other, 0, 0}};
        std::vector<AclRow> defaults = folderPlain;
        defaults.insert(defaults.begin() + 1, {AclTag::user, kBob, 6});
        defaults.insert(defaults.end() - 1, {AclTag::mask, 0, 7});
        QTest::newRow("defaults begun on a folder")
            << true << lists(folderPlain) << lists(folderPlain, defaults)
            << QStringList{u"New items inside will give the owner read, write and execute"_s,
                           u"New items inside will give user1001 read and write"_s,
                           u"New items inside will give the owning group (group50) read and "
                           u"execute"_s,
                           u"New items inside will give the mask read, write and execute"_s,
                           u"New items inside will give everyone else nothing"_s};
    }

    // place() gets the item facts and the facts of its 0755 parent folder; folder rows use a 0750
    // directory, file rows a 0640 file, at the same report.txt path. The whole returned list is
    // compared, so order and count of sentences matter.
    void eachTouchedAccountIsJudged() {
        QFETCH(bool, folder);
        QFETCH(AclPair, before);
        QFETCH(AclPair, after);
        QFETCH(QStringList, lines);
        gw::test::ScriptedAccessFacts access;
        const std::string path = "/srv/report.txt";
        access.place(path,
                     facts(folder ? 0750 : 0640, folder ? gw::platform::FileKind::Directory
                                                        : gw::platform::FileKind::Regular),
                     facts(0755, gw::platform::FileKind::Directory));
        QCOMPARE(gw::inspection::aclEditEffects(path, before, after, access), lines);
    }
};

QTEST_GUILESS_MAIN(AclPreviewTest)
#include "tst_acl_preview.moc"
