// An editor's draft says, in Vosker's entries, exactly the lists it shows:
// applied as Vosker applies them, the entries give the draft's lists back.
#include <QTest>

#include "app/controller/acl_draft.h"

using namespace Qt::StringLiterals;
using gw::controller::AclDraft;
using gw::platform::AclPair;
using gw::platform::AclRow;
using gw::platform::AclTag;

namespace {

// The ids the fake account database and nameOf agree on; kDevs is the only group.
constexpr unsigned kBob = 1001;
constexpr unsigned kEve = 1002;
constexpr unsigned kDevs = 60;

// Account lookups answered from fixed data, enough for parseAclChanges to resolve the names the
// draft writes. Any uid other than kBob is named as kEve's account, and every gid as the one
// group.
class Names final : public gw::platform::Accounts {
  public:
    std::string loginName() override { return "alice"; }
    std::optional<gw::platform::Account> userNamed(const std::string& name) override {
        if (name == "bob")
            return gw::platform::Account{"bob", kBob, kBob};
        if (name == "eve")
            return gw::platform::Account{"eve", kEve, kEve};
        return std::nullopt;
    }
    std::string userName(uid_t uid) override { return uid == kBob ? "bob" : "eve"; }
    std::string groupName(gid_t) override { return "devs"; }
    std::optional<gid_t> groupNamed(const std::string& name) override {
        return name == "devs" ? std::optional<gid_t>(kDevs) : std::nullopt;
    }
};

// Names rows for draft.entries the same way Names answers lookups, so parsing the text gives back
// the ids the draft started from.
std::string nameOf(AclTag tag, unsigned id) {
    if (tag == AclTag::group)
        return "devs";
    return id == kBob ? "bob" : "eve";
}

// Only the three base rows, so there are no extra entries and no mask.
const std::vector<AclRow> kPlain{
    {AclTag::owner, 0, 7}, {AclTag::owningGroup, 0, 5}, {AclTag::other, 0, 0}};

// One named user with full rights, which needs a mask row; 5 here reads as r-x.
std::vector<AclRow> withEve() {
    return {{AclTag::owner, 0, 7},
            {AclTag::user, kEve, 7},
            {AclTag::owningGroup, 0, 5},
            {AclTag::mask, 0, 5},
            {AclTag::other, 0, 0}};
}

}  // namespace

class AclDraftTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    // Each row pairs an edit number, acted out in the switch below, with the exact entry text the
    // draft must produce. Empty text means no change.
    void entriesMakeWhatTheDraftShows_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("entries");
        QTest::newRow("a person added with read and write") << 0 << u"u:bob:rw-"_s;
        QTest::newRow("a person removed, a group added") << 1 << u"-u:eve,g:devs:r-x"_s;
        QTest::newRow("the mask set: what it cuts stays cut") << 2 << u"u:bob:rwx,m::r--"_s;
        QTest::newRow("defaults copied from the folder's list")
            << 3 << u"d:u::rwx,d:u:eve:rwx,d:g::r-x,d:o::---"_s;
        QTest::newRow("defaults taken away, others opened") << 4 << u"o::r--,-d"_s;
        QTest::newRow("nothing") << 5 << QString();
        QTest::newRow("for everything inside, execute is X") << 6 << u"u:bob:r-X"_s;
        QTest::newRow("every extra entry removed") << 7 << u"-u:eve,-m::"_s;
    }

    void entriesMakeWhatTheDraftShows() {
        QFETCH(int, edit);
        QFETCH(QString, entries);
        // Edits 0, 2 and 6 start from the plain list and the rest from one with an extra user;
        // only edit 4 starts with default entries to clear.
        AclDraft draft(AclPair{edit == 0 || edit == 2 || edit == 6 ? kPlain : withEve(),
                               edit == 4 ? withEve() : std::vector<AclRow>{}},
                       true);
        switch (edit) {
            case 0:
                draft.add(false, AclTag::user, kBob);
                // Rights are three bits: 6 is rw-, 5 r-x, 4 r-- and 7 rwx.
                draft.setRights(false, AclTag::user, kBob, 6);
                break;
            case 1:
                draft.remove(false, AclTag::user, kEve);
                draft.add(false, AclTag::group, kDevs);
                draft.setRights(false, AclTag::group, kDevs, 5);
                break;
            case 2:
                draft.add(false, AclTag::user, kBob);
                draft.setRights(false, AclTag::user, kBob, 7);
                draft.setMask(false, 4);
                // Mask 4 cuts the user's 7 down to 4 in effect, which cutByMask reports.
                QCOMPARE(draft.cutByMask(false, AclTag::user, kBob), std::optional<unsigned>(4));
                break;
            case 3:
                draft.copyAccessToNewItems();
                break;
            case 4:
                draft.setRights(false, AclTag::other, 0, 4);
                draft.clearNewItems();
                break;
            case 6:
                draft.add(false, AclTag::user, kBob);
                draft.setRights(false, AclTag::user, kBob, 5);
                break;
            case 7:
                draft.removeExtras();
                // Three rows are left: the base rows, with the extra user and the mask both gone.
                QCOMPARE(draft.edited().access.size(), 3U);
                break;
            default:
                break;
        }
        // The flag is set only for row 6, where entries meant for everything inside write execute
        // as X.
        const std::string said = draft.entries(nameOf, edit == 6);
        QCOMPARE(QString::fromStdString(said), entries);
        // changed() must agree with whether any entry text came out.
        QCOMPARE(draft.changed(), !said.empty());
        if (said.empty())
            return;
        Names names;
        // A round trip: the text is parsed back and applied to the list read at the start, and the
        // result must equal the edited lists exactly.
        auto parsed = gw::platform::parseAclChanges(said, names);
        QVERIFY(std::holds_alternative<gw::platform::AclChangeSet>(parsed));
        auto applied = gw::platform::applyAclChanges(
            draft.read(), std::get<gw::platform::AclChangeSet>(parsed), true, true);
        QVERIFY(std::holds_alternative<AclPair>(applied));
        QVERIFY(std::get<AclPair>(applied) == draft.edited());
    }
};

QTEST_GUILESS_MAIN(AclDraftTest)
#include "tst_acl_draft.moc"
