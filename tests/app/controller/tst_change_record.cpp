// The history kept over a restart: every kind of change written and read
// back as it was, hostile records refused, and a change made by hand still
// undoable in the next window.
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "app/controller/change_record.h"
#include "app/controller/undo_history.h"

using gw::controller::Change;
using gw::controller::changeFromRecord;
using gw::controller::changeRecord;
using gw::controller::UndoHistory;
using namespace Qt::StringLiterals;

namespace {

// A path with a space, a newline and a byte that is never valid UTF-8, so records must keep names
// as raw bytes.
const std::string kPath = "/home/ann/odd name\n\xff.txt";
const gw::platform::ItemIdentity kIdentity{2049, 1234567};

}  // namespace

// Lets Change travel through QTest data columns.
Q_DECLARE_METATYPE(Change)

class ChangeRecordTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void everyKindComesBackAsItWas_data() {
        // One row per kind of change, with its options filled in so that every field has to
        // survive the record.
        QTest::addColumn<Change>("change");
        QTest::newRow("mode") << Change::modeBits(kPath, kIdentity, 04020, 0007);
        QTest::newRow("rights inside") << Change::enclosedRights(kPath, kIdentity, 0640, 0750);
        QTest::newRow("owner") << Change::owner(kPath, kIdentity, "bob");
        // Made without an identity, to show that an absent one comes back absent.
        QTest::newRow("group") << Change::group(kPath, std::nullopt, "devs");
        QTest::newRow("lock") << Change::lock(kPath, kIdentity, true);
        QTest::newRow("access list") << Change::accessList(kPath, kIdentity,
                                                           {.defaultAcl = true,
                                                            .modify = {"u:bob:rw-"},
                                                            .remove = {"g:devs"},
                                                            .replace = "u::rw-"});
        QTest::newRow("a plan that unlocks the item")
            << Change::accessPlan(kPath, kIdentity, {}, "", true);
        QTest::newRow("a plan") << Change::accessPlan(kPath, kIdentity, {{"/srv", "u:bob:--x"}},
                                                      "u:bob:r--,m::r--");
        QTest::newRow("both lists from the editor")
            << Change::accessEntries(kPath, kIdentity, "u:bob:rw-,d:g:devs:r-x", true);
        QTest::newRow("access list inside")
            << Change::accessList(kPath, kIdentity, {.modify = {"u:bob:rwX"}}, true);
        // The name and the value hold non-text bytes and a newline, so attribute data must
        // round-trip as bytes.
        QTest::newRow("attribute") << Change::attribute(kPath, kIdentity, "tag\xfe", "v\n\x01");
        QTest::newRow("attribute removed")
            << Change::attribute(kPath, kIdentity, "tag", std::nullopt);
        QTest::newRow("reset") << Change::resetTo(kPath, kIdentity, "ann",
                                                  {.deep = true,
                                                   .keepACLs = true,
                                                   .keepOtherOwners = true,
                                                   .makeReadableByOthers = true});
        QTest::newRow("restore") << Change::restore(kPath, kIdentity, "reset-1.2", true);
    }
    void everyKindComesBackAsItWas() {
        QFETCH(Change, change);
        // Written to a record map and read back; equality must hold over every field.
        const auto back = changeFromRecord(changeRecord(change));
        QVERIFY(back.has_value());
        QVERIFY(*back == change);
    }

    void hostileRecordsGiveNothing_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        // Each row spoils one key of an otherwise valid restore record, and changeFromRecord must
        // refuse the whole record rather than keep the rest.
        QTest::newRow("unknown kind") << u"kind"_s << QVariant(u"format"_s);
        // Paths must be present and absolute.
        QTest::newRow("relative path") << u"path"_s << QVariant(QByteArray("etc/passwd"));
        QTest::newRow("no path") << u"path"_s << QVariant(QByteArray());
        // Snapshot names must be plain names, with no folder part and no dot-dot.
        QTest::newRow("snapshot as a path") << u"snapshot"_s << QVariant(u"../../etc/x"_s);
        QTest::newRow("snapshot dot-dot") << u"snapshot"_s << QVariant(u".."_s);
        QTest::newRow("identity not one") << u"identity"_s << QVariant(u"twelve"_s);
    }
    void hostileRecordsGiveNothing() {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        // The restore kind carries a snapshot name, so each key spoiled here is one it reads.
        QVariantMap record = changeRecord(Change::restore(kPath, kIdentity, "reset-1", false));
        record[key] = value;
        QVERIFY(!changeFromRecord(record).has_value());
    }

    // A bit flipped by hand, then the window closed: the next one still
    // takes it back, and says when and whose rights it took.
    void aChangeByHandOutlivesTheWindow() {
        // A fresh folder for each run keeps the settings file from leaking between tests.
        QTemporaryDir folder;
        QSettings settings(folder.filePath(u"settings.ini"_s), QSettings::IniFormat);
        const Change done = Change::modeBits(kPath, kIdentity, 0020, 0);
        const Change undo = Change::modeBits(kPath, kIdentity, 0, 0020);
        {
            // The first history is destroyed at the end of this block, as when its window closes.
            UndoHistory first;
            first.keepIn(settings);
            // The time, entry count and elevated flag are recorded along with the change and must
            // come back unchanged.
            first.record(done, undo, {.when = 1797000000, .entries = 1, .elevated = true});
        }
        UndoHistory again;
        again.keepIn(settings);
        // Looked up by path and identity in a history that has only read the settings.
        const auto latest = again.latestFor(kPath, kIdentity);
        QVERIFY(latest.has_value());
        QVERIFY(latest->done == done);
        QVERIFY(latest->undo == undo);
        // The extra parentheses keep the braced initializer's commas from splitting the macro's
        // arguments.
        QCOMPARE(latest->facts, (UndoHistory::Facts{1797000000, 1, true}));
    }
};

QTEST_GUILESS_MAIN(ChangeRecordTest)
#include "tst_change_record.moc"
