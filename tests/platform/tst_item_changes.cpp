// The window's own changes on real files: each access-list edit must leave
// exactly what setfacl leaves for the same words, and what can't be read,
// or would reach past the item, changes nothing.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <QTest>

#include "platform/item_changes.h"
#include "support/process_runner.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;
using gw::platform::AclEdit;
using gw::test::Sandbox;

namespace {

// --omit-header drops the comment lines that name the file, so two files with different names can
// be compared as plain text. --numeric prints ids instead of account names.
std::string getfacl(const std::string& path, bool defaultAcl) {
    std::vector<std::string> argv{"getfacl", "--omit-header", "--numeric"};
    if (defaultAcl)
        argv.emplace_back("--default");
    argv.push_back(path);
    return gw::test::runProcess(argv).output;
}

// setfacl's own words for an edit.
std::vector<std::string> setfaclFor(const AclEdit& edit, const std::string& path) {
    std::vector<std::string> argv{"setfacl"};
    // A defaults edit that replaces with empty text means removing the default list, which setfacl
    // spells as -k.
    if (edit.replace && edit.defaultAcl && edit.replace->empty())
        return {"setfacl", "-k", path};
    // -d must come before --set, -m and -x so that all of them act on the default list.
    if (edit.defaultAcl)
        argv.emplace_back("-d");
    const auto joined = [](const std::vector<std::string>& entries) {
        std::string text;
        for (const auto& entry : entries)
            text += (text.empty() ? "" : ",") + entry;
        return text;
    };
    // Options go in the order --set, -m, -x, so a replacement is applied before any modifications
    // and removals.
    if (edit.replace)
        argv.insert(argv.end(), {"--set", *edit.replace});
    if (!edit.modify.empty())
        argv.insert(argv.end(), {"-m", joined(edit.modify)});
    if (!edit.remove.empty())
        argv.insert(argv.end(), {"-x", joined(edit.remove)});
    argv.push_back(path);
    return argv;
}

}  // namespace

// changes_ is one shared instance used by every test function, so it must carry no state from one
// call to the next.
class ItemChangesTest : public QObject {
    Q_OBJECT
    gw::platform::LinuxItemChanges changes_;

  private Q_SLOTS:
    // which selects an entry in the edits vector in anEditLeavesWhatSetfaclLeaves, so rows and
    // vector entries must stay in the same order. A non-empty start is applied with setfacl -m to
    // both items before the edit.
    void anEditLeavesWhatSetfaclLeaves_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("start");  // an access list to begin with, or none
        QTest::addColumn<int>("which");
        const auto add = [](const char* name, bool folder, const char* start, int which) {
            QTest::newRow(name) << folder << QString::fromLatin1(start) << which;
        };
        add("a named user on a plain file", false, "", 0);
        add("a named group next to a user", false, "u:65534:r--", 1);
        add("an entry changed in place", false, "u:65534:r--", 2);
        add("a named user removed", false, "u:65534:rw-,g:65534:r--", 3);
        add("a mask set by hand", false, "u:65534:rwx", 4);
        add("the list replaced", false, "u:65534:rwx,g:65534:rw-", 5);
        add("defaults begun on a folder", true, "", 6);
        add("defaults removed", true, "", 7);
    }

    void anEditLeavesWhatSetfaclLeaves() {
        QFETCH(bool, folder);
        QFETCH(QString, start);
        QFETCH(int, which);
        // The index of each entry is the which value in the matching data row. Entry 7 is the
        // defaults removal that the which == 7 branch prepares for.
        const std::vector<AclEdit> edits{
            {.modify = {"u:65534:rw-"}},
            {.modify = {"g:65534:r-x"}},
            {.modify = {"u:65534:rwx"}},
            {.remove = {"u:65534"}},
            {.modify = {"u:65534:rwx", "m::r--"}},
            {.replace = "u::rw-,g::---,o::---,u:65534:r--,m::r--"},
            {.defaultAcl = true, .modify = {"u:65534:rwx"}},
            {.defaultAcl = true, .replace = ""},
        };
        const AclEdit& edit = edits[static_cast<size_t>(which)];
        // Both items are made with the same content and mode, so any difference afterwards comes
        // only from the two ways the edit was applied.
        Sandbox box;
        std::string ours, theirs;
        if (folder) {
            ours = box.folder("ours", 0750);
            theirs = box.folder("theirs", 0750);
        } else {
            ours = box.file("ours", "x", 0640);
            theirs = box.file("theirs", "x", 0640);
        }
        // Without a default list already present, removing defaults would have nothing to act on,
        // so both folders are given one first.
        if (which == 7) {  // a folder that has defaults to remove
            for (const auto& path : {ours, theirs})
                QCOMPARE(gw::test::runProcess({"setfacl", "-d", "-m", "u:65534:r-x", path}).status,
                         0);
        }
        if (!start.isEmpty()) {
            for (const auto& path : {ours, theirs})
                QCOMPARE(gw::test::runProcess({"setfacl", "-m", start.toStdString(), path}).status,
                         0);
        }
        // ours is changed by the code under test and theirs by setfacl, then both are compared.
        const auto done = changes_.changeAcl(ours, edit);
        // error() is read only when the change failed; otherwise the message is an empty string.
        QVERIFY2(done.ok(), done.ok() ? "" : done.error().description.c_str());
        const auto tool = gw::test::runProcess(setfaclFor(edit, theirs));
        QVERIFY2(tool.status == 0, tool.errors.c_str());
        QCOMPARE(getfacl(ours, false), getfacl(theirs, false));
        if (folder)
            QCOMPARE(getfacl(ours, true), getfacl(theirs, true));
        // Comparing modes catches mask differences, since setting a mask also changes the group
        // permission bits.
        QCOMPARE(gw::test::modeOf(ours), gw::test::modeOf(theirs));
        // What it reads back is what it can be put back from.
        const auto text = changes_.aclText(ours, edit.defaultAcl);
        QVERIFY(text.ok());
        Sandbox again;
        const std::string copy =
            folder ? again.folder("copy", 0750) : again.file("copy", "x", 0640);
        if (!text->empty()) {
            QVERIFY(
                changes_.changeAcl(copy, {.defaultAcl = edit.defaultAcl, .replace = *text}).ok());
            QCOMPARE(getfacl(copy, edit.defaultAcl), getfacl(ours, edit.defaultAcl));
        }
    }

    // Words setfacl would not take, or that reach past the item, change
    // nothing and say why.
    void whatCantBeDoneChangesNothing_data() {
        // which indexes the cases vector in whatCantBeDoneChangesNothing. An empty says value
        // accepts any error message.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("says");
        QTest::newRow("two entries in one word") << 0 << u"is not an entry setfacl takes"_s;
        QTest::newRow("a newline") << 1 << u"is not an entry setfacl takes"_s;
        QTest::newRow("nobody of that name") << 2 << u"is not an entry setfacl takes"_s;
        QTest::newRow("the owner's own entry removed") << 3 << u"only named entries can"_s;
        QTest::newRow("defaults on a file") << 4 << QString();
        QTest::newRow("a link, not its target") << 5 << QString();
        QTest::newRow("a list that can't be read") << 6 << u"is not an entry setfacl takes"_s;
    }

    // Each case must fail, and the file's access list and its mode of 0640 must both stay as they
    // were.
    void whatCantBeDoneChangesNothing() {
        QFETCH(int, which);
        QFETCH(QString, says);
        Sandbox box;
        // The link points at the file, so the link case proves an edit aimed at the link does not
        // reach its target.
        const std::string file = box.file("item", "x", 0640);
        const std::string link = box.link("link", file);
        const std::vector<std::pair<std::string, AclEdit>> cases{
            {file, {.modify = {"u:65534:rw-,g:65534:r--"}}},
            {file, {.modify = {"u:65534:rw-\nu:0:rwx"}}},
            {file, {.modify = {"u:no-such-account-here:rw-"}}},
            {file, {.remove = {"u:"}}},
            {file, {.defaultAcl = true, .modify = {"u:65534:rw-"}}},
            {link, {.modify = {"u:65534:rw-"}}},
            {file, {.replace = "u::rw-,g::r--,o::---,$(id)"}},
        };
        const auto& [path, edit] = cases[static_cast<size_t>(which)];
        // The snapshot is always taken of the file itself, even when the edit is aimed at the
        // link.
        const std::string before = getfacl(file, false);
        const auto done = changes_.changeAcl(path, edit);
        QVERIFY(done.failed());
        if (!says.isEmpty())
            QVERIFY2(QString::fromStdString(done.error().description).contains(says),
                     done.error().description.c_str());
        QCOMPARE(getfacl(file, false), before);
        // A mask added by an ACL change would show in the group bits, so an unchanged 0640 also
        // shows that no ACL was written.
        QCOMPARE(gw::test::modeOf(file), 0640U);
    }

    // chgrp's rules: a group by name or number, read back; an unknown name
    // changes nothing.
    void theGroupByNameOrNumber() {
        // Sets the group first by the number of the file's current group, which needs no
        // privilege, and then tries an unknown name, which must fail with an exact message.
        Sandbox box;
        const std::string file = box.file("item", "x", 0640);
        struct stat st {};
        ::lstat(file.c_str(), &st);
        const gid_t mine = st.st_gid;
        QVERIFY(changes_.setGroup(file, std::to_string(mine)).ok());
        const auto unknown = changes_.setGroup(file, "no-such-group-here");
        QVERIFY(unknown.failed());
        QCOMPARE(unknown.error().description,
                 std::string("There is no group named \"no-such-group-here\""));
        // Handing the file to a group the process does not belong to needs root, so that part is
        // skipped for other users.
        if (::geteuid() != 0)
            QSKIP("giving a file to another group needs root here");
        // The test expects the name nogroup to resolve to id 65534 here, and checks the id both
        // with lstat and through basics().
        QVERIFY(changes_.setGroup(file, "nogroup").ok());
        ::lstat(file.c_str(), &st);
        QCOMPARE(st.st_gid, gid_t{65534});
        QCOMPARE(changes_.basics(file)->group, gid_t{65534});
    }
};

QTEST_GUILESS_MAIN(ItemChangesTest)
#include "tst_item_changes.moc"
