// The one road every change travels, with the system scripted: whose rights
// each kind needs, what the prompt's answers lead to, what is recorded for
// undo, and Cancel in the middle of a walk.
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <QTest>

#include "app/controller/change_runner.h"
#include "app/controller/undo_history.h"

using namespace Qt::StringLiterals;

using gw::controller::Change;
using gw::controller::ChangeOutcome;
using gw::controller::ChangeRunner;
using gw::controller::UndoHistory;
using Result = ChangeOutcome::Result;
using Elevation = basalt::ElevationResult;
namespace platform = gw::platform;

namespace {

// The window's own changes: refused, not holding, or done.
class ScriptedChanges final : public platform::ItemChanges {
  public:
    // When set, each change method below returns a system error with this errno, and it takes
    // precedence over holds; left unset, holds alone decides the outcome.
    std::optional<int> refusal;  // errno of every change
    // False makes every change method report that the change did not hold, with the fixed text the
    // rows expect as their reason. It is only consulted when refusal is unset.
    bool holds = true;
    // Each change method appends a shell-like line here before its outcome is decided, so refused
    // and failed attempts are logged as well as successful ones.
    std::vector<std::string> calls;

    // The item always reads as mode 04755 with owner and group 1000. That is why the undo rows set
    // the mode back to 04755 and the owner and group back to "1000".
    platform::Result<platform::ItemBasics> basics(const std::string&) override {
        return platform::ItemBasics{04755, 1000, 1000, {}};
    }
    platform::Status setPermissions(const std::string& path, mode_t mode) override {
        calls.push_back("chmod " + std::to_string(mode) + " " + path);
        return outcome();
    }
    platform::Status setGroup(const std::string& path, const std::string& group) override {
        calls.push_back("chgrp " + group + " " + path);
        return outcome();
    }
    platform::Result<std::string> aclText(const std::string&, bool defaultAcl) override {
        // The access list is a fixed text and the default list is empty. The undo of an
        // access-list change is expected to replace the list with this same text.
        return std::string(defaultAcl ? "" : "u::rw-,u:alice:r--,g::r--,m::r--,o::---");
    }
    platform::Status changeAcl(const std::string& path, const platform::AclEdit& edit) override {
        calls.push_back("setfacl " + path + (edit.replace ? " --set " + *edit.replace : ""));
        return outcome();
    }
    platform::Result<std::optional<bool>> userImmutable(const std::string&) override {
        // The item always reads as unlocked, so the undo expected for a lock is an unlock.
        return std::optional<bool>(false);
    }
    platform::Status setUserImmutable(const std::string& path, bool locked) override {
        calls.push_back(std::string(locked ? "lock " : "unlock ") + path);
        return outcome();
    }
    // Links resolve to the path itself, so every row acts on kPath unchanged.
    platform::Result<std::string> resolveLinks(const std::string& path) override { return path; }
    platform::Result<std::optional<std::string>> attribute(const std::string&,
                                                           const std::string& name) override {
        // Only the attribute named "origin" has a value. Removing it is expected to be undone by
        // setting that value back, as the attribute row's undo shows.
        return std::optional<std::string>(name == "origin" ? "https://example.com" : "");
    }
    platform::Status setAttribute(const std::string& path, const std::string& name,
                                  const std::optional<std::string>& value) override {
        calls.push_back((value ? "setfattr -n user." + name + " -v " + *value + " "
                               : "setfattr -x user." + name + " ") +
                        path);
        return outcome();
    }

  private:
    // This is the shared result of every change method. A refusal is returned as that errno's
    // system error, a failed hold as a fixed text, and otherwise an empty status.
    platform::Status outcome() const {
        if (refusal)
            return platform::SysError::fromErrno(*refusal);
        if (!holds)
            return platform::SysError::withText("The change did not hold: it is still 644");
        return {};
    }
};

// One row: what the system answers, and what the road must make of it.
struct Row {
    const char* name = "";
    // This is the change handed to the runner; the outcome is expected to carry back an equal
    // change.
    Change change{};
    std::optional<int> refusal{};  // the window's own change
    bool holds = true;
    // This is the exit status of the scripted helper child. Rows that expect a helper-run kind to
    // reach the prompt set it to 1.
    int helperStatus = 0;  // Vosker with the user's rights
    // This is the helper's output. Its first line is also passed to the runner's progress reader,
    // as a refused helper would print it.
    std::string helperOutput{};
    std::optional<Elevation> prompt{};  // the administrator's run: none, never asked
    // The default is done with an empty reason, so each row lists only what differs from a plain
    // success.
    Result result = Result::done;
    QString reason{};
    std::optional<Change> undo{};  // recorded in the history when done
};

// Every row acts on this one path; the scripted change methods ignore the path except when logging
// calls.
const std::string kPath = "/home/u/item";
// newSnapshotName always returns this name. The test looks for it among the helper's arguments to
// show the state was recorded before the helper changed anything.
const std::string kSnapshot = "snap-1";

// With deep set, the reset reaches everything inside the folder. The cancel tests rely on this to
// get a walk with progress lines.
Change resetChange(bool deep = false) {
    return Change::resetTo(kPath, std::nullopt, "u", {.deep = deep});
}

// The table is rebuilt on every call. The data function only registers each row's position, and
// the test fetches its row by that index from a fresh table.
std::vector<Row> rows() {
    // This is the reason text an EPERM refusal is expected to surface as, in the local encoding.
    // It is used where nobody is asked for administrator rights.
    const QString eperm = QString::fromLocal8Bit(::strerror(EPERM));
    // With no authentication agent, the expected reason is this library constant, not the message
    // elevationOutcome puts in the outcome.
    const QString noAgent = QString::fromLatin1(basalt::kNoAgentMessage);
    // The change sets 0644 under the full mask 07777. Behind the prompt it is expected as "-set
    // 644 -clear 7133", because 07133 is the bits of 07777 not in 0644.
    const Change mode = Change::modeBits(kPath, std::nullopt, 0644, 07777);
    const Change lock = Change::lock(kPath, std::nullopt, true);
    const Change owner = Change::owner(kPath, std::nullopt, "nobody");
    // This restore is administrator-run from the start. Its row expects one prompt, a done result
    // and no undo entry.
    const Change restoreAsAdmin = Change::restore(kPath, std::nullopt, "old", true);
    const Change backToMode = Change::modeBits(kPath, std::nullopt, 04755, 07777);
    const Change unlock = Change::lock(kPath, std::nullopt, false);
    const Change backToOwner = Change::owner(kPath, std::nullopt, "1000");
    // These two restores from kSnapshot are the undo expected after any helper run. The elevated
    // one is expected when the helper ran behind the prompt.
    const Change restoreOwn = Change::restore(kPath, std::nullopt, kSnapshot, false);
    const Change restoreElevated = Change::restore(kPath, std::nullopt, kSnapshot, true);
    const Change group = Change::group(kPath, std::nullopt, "staff");
    const Change backToGroup = Change::group(kPath, std::nullopt, "1000");
    const Change acl = Change::accessList(kPath, std::nullopt, {.modify = {"u:bob:rw-"}});
    // Putting the list back whole is what the undo of an access-list change looks like. Its own
    // row shows such a replacement, refused with EPERM, fails without a prompt.
    const Change backToAcl = Change::accessList(
        kPath, std::nullopt, {.replace = "u::rw-,u:alice:r--,g::r--,m::r--,o::---"});
    // In these rows, an EPERM refusal plus a scripted answer sends the change behind the prompt,
    // while EROFS or a change that did not hold fails with no prompt. Owner rows prompt with no
    // refusal at all, and helper-run rows reach the prompt through helperStatus 1 instead of an
    // errno.
    return {
        {.name = "mode, own rights", .change = mode, .undo = backToMode},
        {.name = "mode, not the owner: the prompt",
         .change = mode,
         .refusal = EPERM,
         .prompt = Elevation::succeeded,
         .undo = backToMode},
        {.name = "mode, prompt dismissed",
         .change = mode,
         .refusal = EPERM,
         .prompt = Elevation::cancelled,
         .result = Result::dismissed,
         .reason = u"Cancelled by customer"_s},
        {.name = "mode, other refusal: no prompt",
         .change = mode,
         .refusal = EROFS,
         .result = Result::failed,
         .reason = QString::fromLocal8Bit(::strerror(EROFS))},
        {.name = "mode, did not hold",
         .change = mode,
         .holds = false,
         .result = Result::failed,
         .reason = u"The change did not hold: it is still 644"_s},
        {.name = "group, own rights", .change = group, .undo = backToGroup},
        {.name = "group not the user's: the prompt",
         .change = group,
         .refusal = EPERM,
         .prompt = Elevation::succeeded,
         .undo = backToGroup},
        {.name = "group, prompt dismissed",
         .change = group,
         .refusal = EPERM,
         .prompt = Elevation::cancelled,
         .result = Result::dismissed,
         .reason = u"Cancelled by customer"_s},
        {.name = "group, other refusal: no prompt",
         .change = group,
         .refusal = EROFS,
         .result = Result::failed,
         .reason = QString::fromLocal8Bit(::strerror(EROFS))},
        {.name = "access list, own rights", .change = acl, .undo = backToAcl},
        {.name = "access list of someone else's: Vosker behind the prompt, recorded",
         .change = acl,
         .refusal = EPERM,
         .prompt = Elevation::succeeded,
         .undo = restoreElevated},
        {.name = "access list put back whole, someone else's: nobody to ask",
         .change = backToAcl,
         .refusal = EPERM,
         .result = Result::failed,
         .reason = eperm},
        {.name = "both lists from the editor: Vosker with the user's rights, recorded",
         .change = Change::accessEntries(kPath, std::nullopt, "u:bob:rw-,-g:devs,d:u:bob:rwx"),
         .undo = restoreOwn},
        {.name = "a plan through a folder closed to the user: behind the prompt, recorded",
         .change = Change::accessPlan(kPath, std::nullopt, {{"/srv", "u:bob:--x"}}, "u:bob:r--"),
         .helperStatus = 1,
         .helperOutput = "error: Unable to change the access list: Operation not permitted\n",
         .prompt = Elevation::succeeded,
         .undo = restoreElevated},
        {.name = "access list on everything inside: Vosker's walk, recorded",
         .change = Change::accessList(kPath, std::nullopt, {.modify = {"u:bob:rwX"}}, true),
         .undo = restoreOwn},
        {.name = "access list on everything inside, refused: the prompt",
         .change = Change::accessList(kPath, std::nullopt, {.modify = {"u:bob:rwX"}}, true),
         .helperStatus = 1,
         .helperOutput = "error: Unable to change the access list: Operation not permitted\n",
         .prompt = Elevation::succeeded,
         .undo = restoreElevated},
        {.name = "attribute removed, its bytes kept for undo",
         .change = Change::attribute(kPath, std::nullopt, "origin", std::nullopt),
         .undo = Change::attribute(kPath, std::nullopt, "origin", "https://example.com")},
        {.name = "attribute of someone else's: nobody to ask",
         .change = Change::attribute(kPath, std::nullopt, "origin", std::nullopt),
         .refusal = EPERM,
         .result = Result::failed,
         .reason = eperm},
        {.name = "access list, did not hold",
         .change = acl,
         .holds = false,
         .result = Result::failed,
         .reason = u"The change did not hold: it is still 644"_s},
        {.name = "lock, own rights", .change = lock, .undo = unlock},
        {.name = "lock, prompt",
         .change = lock,
         .refusal = EPERM,
         .prompt = Elevation::succeeded,
         .undo = unlock},
        {.name = "lock, prompt dismissed",
         .change = lock,
         .refusal = EPERM,
         .prompt = Elevation::cancelled,
         .result = Result::dismissed,
         .reason = u"Cancelled by customer"_s},
        {.name = "lock, no agent",
         .change = lock,
         .refusal = EPERM,
         .prompt = Elevation::noAgent,
         .result = Result::failed,
         .reason = noAgent},
        {.name = "lock, other refusal: no prompt",
         .change = lock,
         .refusal = EROFS,
         .result = Result::failed,
         .reason = QString::fromLocal8Bit(::strerror(EROFS))},
        {.name = "owner, prompt",
         .change = owner,
         .prompt = Elevation::succeeded,
         .undo = backToOwner},
        {.name = "owner, prompt dismissed",
         .change = owner,
         .prompt = Elevation::cancelled,
         .result = Result::dismissed,
         .reason = u"Cancelled by customer"_s},
        {.name = "owner, did not hold",
         .change = owner,
         .prompt = Elevation::failed,
         .result = Result::failed,
         .reason = u"The administrator run failed: error: The change did not hold"_s},
        {.name = "reset, own rights", .change = resetChange(), .undo = restoreOwn},
        {.name = "reset, prompt",
         .change = resetChange(),
         .helperStatus = 1,
         .helperOutput = "error: Permissions Error: Operation not permitted\n",
         .prompt = Elevation::succeeded,
         .undo = restoreElevated},
        {.name = "reset, prompt dismissed",
         .change = resetChange(),
         .helperStatus = 1,
         .prompt = Elevation::cancelled,
         .result = Result::dismissed,
         .reason = u"Cancelled by customer"_s},
        {.name = "reset, no agent",
         .change = resetChange(),
         .helperStatus = 1,
         .prompt = Elevation::noAgent,
         .result = Result::failed,
         .reason = noAgent},
        {.name = "reset, the administrator fails too",
         .change = resetChange(),
         .helperStatus = 1,
         .prompt = Elevation::failed,
         .result = Result::newLocationWanted,
         .reason = u"The administrator run failed: error: The change did not hold"_s},
        {.name = "reset, not recorded: nothing to undo",
         .change = resetChange(),
         .helperOutput = "Not recorded for undo: no state folder\n"},
        {.name = "restore as administrator",
         .change = restoreAsAdmin,
         .prompt = Elevation::succeeded},
    };
}

// This builds what the administrator run returns for a scripted answer. Succeeded and notStarted
// carry only the kind.
basalt::ScriptOutcome elevationOutcome(Elevation kind) {
    basalt::ScriptOutcome outcome;
    outcome.kind = kind;
    if (kind == Elevation::failed) {
        outcome.errorNumber = 1;
        // The failed rows expect the reason "The administrator run failed: " followed by this
        // message.
        outcome.errorMessage = u"error: The change did not hold"_s;
    } else if (kind == Elevation::cancelled) {
        outcome.errorNumber = -128;
    } else if (kind == Elevation::noAgent) {
        // The noAgent rows expect the library's no-agent text as their reason, not this message.
        outcome.errorNumber = 127;
        outcome.errorMessage = u"No authentication agent found."_s;
    }
    return outcome;
}

// Progress lines as Vosker writes them, until the reader stops listening
// (false) or ten seconds pass (true: it was never stopped).
bool streamUntilStopped(const std::function<bool(std::string_view)>& outputLine) {
    // The ten-second deadline ends the stream when the runner never stops reading, so a broken
    // cancel fails the test instead of hanging it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The count starts at 1 and each line reports 1000 as the total. A reader that stops after its
    // third line therefore leaves done between 3 and 1000.
    for (int done = 1; std::chrono::steady_clock::now() < deadline; ++done) {
        // A false return from the reader ends the stream at once, as a helper stopped between two
        // entries would.
        if (!outputLine("progress " + std::to_string(done) + " 1000"))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Runs the scripted system and records what the road asked of it. The
// records are written on the pool thread before the outcome is handed back.
struct ScriptedSystem {
    // These are the window's own change methods, handed to the runner by reference, so the row
    // settings made on them after construction still apply.
    ScriptedChanges changes;
    // The runner records undo entries here; the tests read its entries after the outcome.
    UndoHistory history;
    // This holds the argument list of each helper child run with the user's rights, in order.
    std::vector<std::vector<std::string>> children;
    // This holds each administrator run: the helper path first, then its arguments, so the tests
    // can search one vector for a command's words.
    std::vector<std::vector<std::string>> prompts;
    int helperStatus = 0;
    std::string helperOutput;
    std::optional<Elevation> prompt;
    // A walk's progress lines, streamed until the reader stops listening:
    // by the user's run, or behind the prompt.
    bool walk = false;
    bool walkBehindThePrompt = false;

    // The lambdas capture this, so the ScriptedSystem must outlive every run. Each test declares
    // it before the runner and keeps it for the runner's whole life.
    ChangeRunner::Platform platform() {
        return {.runChild =
                    [this](const std::vector<std::string>& argv,
                           const platform::ChildOptions& options) {
                        // The argument list is recorded before the outcome is built, so a refused
                        // or stopped child is still counted.
                        children.push_back(argv);
                        platform::ChildOutcome outcome;
                        outcome.exitStatus = helperStatus;
                        outcome.output = helperOutput;
                        // The first output line reaches the reader as a progress or error line
                        // would. An empty output sends nothing.
                        if (!helperOutput.empty() && options.outputLine)
                            options.outputLine(helperOutput.substr(0, helperOutput.find('\n')));
                        // A walk streams progress lines after that. A reader that stops early
                        // turns the exit status into 1, whatever helperStatus said.
                        if (walk && !streamUntilStopped(options.outputLine))
                            outcome.exitStatus = 1;  // Vosker: stopped before the end
                        return outcome;
                    },
                .runAsAdministrator =
                    [this](const std::string& helper, const std::vector<std::string>& arguments,
                           const char*, const std::function<bool(std::string_view)>& outputLine) {
                        std::vector<std::string> line{helper};
                        line.insert(line.end(), arguments.begin(), arguments.end());
                        prompts.push_back(line);
                        // A walk behind the prompt that is stopped early reports a failed
                        // administrator run.
                        if (walkBehindThePrompt && !streamUntilStopped(outputLine))
                            return elevationOutcome(Elevation::failed);
                        // A row that scripts no answer gets notStarted, and such rows also expect
                        // no prompt to be recorded.
                        return elevationOutcome(prompt.value_or(Elevation::notStarted));
                    },
                .newSnapshotName = [] { return kSnapshot; }};
    }
};

// The finished handler is connected before run is called, so a result delivered during or after
// run is not missed. A refused run or a ten-second timeout returns a default outcome, which then
// fails the comparisons.
ChangeOutcome runToTheEnd(ChangeRunner& runner, const Change& change) {
    std::optional<ChangeOutcome> outcome;
    QObject::connect(&runner, &ChangeRunner::finished, &runner,
                     [&outcome](const ChangeOutcome& ended) { outcome = ended; });
    // qWaitFor keeps the event loop turning, which lets a queued finished signal from the pool
    // thread be delivered.
    if (!runner.run(change) || !QTest::qWaitFor([&] { return outcome.has_value(); }, 10000))
        return {};
    return *outcome;
}

}  // namespace

class ChangeRunnerTest : public QObject {
    Q_OBJECT

  private Q_SLOTS:
    void eachKindTakesItsRoad_data() {
        // Only the row's position is stored; the test rebuilds the table and picks the Row by this
        // index.
        QTest::addColumn<int>("row");
        const auto table = rows();
        for (size_t i = 0; i < table.size(); ++i)
            QTest::newRow(table[i].name) << static_cast<int>(i);
    }

    void eachKindTakesItsRoad() {
        QFETCH(int, row);
        // The row is copied from a fresh table, so nothing the test changes leaks into another
        // row.
        const Row expected = rows()[static_cast<size_t>(row)];
        ScriptedSystem system;
        system.changes.refusal = expected.refusal;
        system.changes.holds = expected.holds;
        system.helperStatus = expected.helperStatus;
        system.helperOutput = expected.helperOutput;
        system.prompt = expected.prompt;
        // Helper children and prompts are served by the scripted platform; "/bin/true" only stands
        // at the head of the helper's commands.
        ChangeRunner runner(system.changes, "/bin/true", system.platform(), system.history);

        const ChangeOutcome outcome = runToTheEnd(runner, expected.change);
        QCOMPARE(outcome.result, expected.result);
        QCOMPARE(outcome.reason, expected.reason);
        QCOMPARE(outcome.change, expected.change);
        // Once finished has been delivered, the runner must no longer report itself as running.
        QVERIFY(!runner.running());

        // Asked for the administrator exactly when the row scripts an answer.
        QCOMPARE(system.prompts.size(), expected.prompt ? 1U : 0U);
        // An elevated outcome must match exactly the rows that script a prompt answer.
        QCOMPARE(outcome.elevated, expected.prompt.has_value());
        // These kinds go through the helper child: a reset, anything reaching inside, entries from
        // the editor, and a plan of steps. The other kinds use the window's own change methods,
        // and a refused helper run still counts as one child before any prompt.
        const bool helperRun =
            expected.change.kind == Change::Kind::reset || expected.change.reachesInside() ||
            !expected.change.aclEntries.empty() || !expected.change.aclSteps.empty();
        QCOMPARE(system.children.size(), helperRun ? 1U : 0U);
        // What the helper changes is recorded first, behind the prompt too.
        for (const auto& line : system.children)
            QVERIFY(std::find(line.begin(), line.end(), kSnapshot) != line.end());
        // A helper run that went behind the prompt must name the snapshot in the elevated command
        // too.
        if (expected.prompt && helperRun) {
            const auto& line = system.prompts.front();
            QVERIFY(std::find(line.begin(), line.end(), kSnapshot) != line.end());
        }
        // Behind the prompt a mode is Vosker's own command, bits on and
        // off, a group its group command, an access list its acl command,
        // recorded.
        if (expected.prompt && (expected.change.kind == Change::Kind::mode ||
                                expected.change.kind == Change::Kind::group ||
                                expected.change.kind == Change::Kind::accessList)) {
            // These are the words each kind is expected to pass behind the prompt. For the mode
            // row, 07777 with the 0644 bits taken out gives the 7133 to clear.
            const std::vector<std::string> words =
                expected.change.kind == Change::Kind::mode
                    ? std::vector<std::string>{"mode", "-set", "644", "-clear", "7133"}
                : expected.change.kind == Change::Kind::group
                    ? std::vector<std::string>{"group", "-groupname", "staff"}
                : expected.change.aclInside
                    ? std::vector<std::string>{"acl",       "-deep",     "-progress", "-set",
                                               "u:bob:rwX", "-snapshot", kSnapshot}
                : !expected.change.aclSteps.empty()
                    ? std::vector<std::string>{"acl",  "-set",      "u:bob:--x", "/srv",
                                               "-set", "u:bob:r--", "-snapshot", kSnapshot}
                    : std::vector<std::string>{"acl", "-set", "u:bob:rw-", "-snapshot", kSnapshot};
            const auto& line = system.prompts.front();
            // std::search matches the words as one contiguous run, so both their order and their
            // adjacency in the command are checked.
            QVERIFY(std::search(line.begin(), line.end(), words.begin(), words.end()) !=
                    line.end());
        }

        // What can be taken back, and only what was done, is in the history.
        const bool recorded = outcome.result == Result::done && expected.undo;
        QCOMPARE(system.history.entries().size(), recorded ? 1U : 0U);
        if (recorded) {
            QCOMPARE(system.history.entries().front().done, expected.change);
            QCOMPARE(system.history.entries().front().undo, *expected.undo);
        }
    }

    // Cancel in the middle of a walk, with the user's rights or behind the
    // prompt: the helper stops between two entries, the outcome says how far
    // it came, and nothing is offered for undo.
    void cancelStopsAWalk_data() {
        // Each case runs the walk on one side only: the user's child, or the administrator run.
        QTest::addColumn<bool>("elevated");
        QTest::newRow("the user's run") << false;
        QTest::newRow("behind the prompt") << true;
    }

    void cancelStopsAWalk() {
        QFETCH(bool, elevated);
        ScriptedSystem system;
        system.walk = !elevated;
        system.walkBehindThePrompt = elevated;
        // When elevated, the user's child exits 1 without streaming, which sends the runner to the
        // prompt where the walk then streams.
        system.helperStatus = elevated ? 1 : 0;
        system.prompt = Elevation::succeeded;
        ChangeRunner runner(system.changes, "/bin/true", system.platform(), system.history);
        // When three entries are counted, cancel is called; the reader then returns false on the
        // next line and the scripted helper stops.
        connect(&runner, &ChangeRunner::counted, &runner, [&runner](quint64 done, quint64) {
            if (done >= 3)
                runner.cancel();
        });
        // A deep reset is the change that walks, and the one whose command carries "-progress".
        const ChangeOutcome outcome = runToTheEnd(runner, resetChange(true));
        QCOMPARE(outcome.result, Result::stopped);
        QCOMPARE(outcome.elevated, elevated);
        // The total comes from the "1000" in every progress line.
        QCOMPARE(outcome.total, 1000U);
        // At least three entries were done before the cancel, and fewer than all of them, so the
        // walk stopped in the middle.
        QVERIFY(outcome.done >= 3 && outcome.done < 1000);
        QCOMPARE(system.prompts.size(), elevated ? 1U : 0U);
        // As far as it went, it is taken back from its snapshot.
        QCOMPARE(system.history.entries().size(), 1U);
        QCOMPARE(system.history.entries().front().undo.kind, Change::Kind::restore);
        QCOMPARE(system.history.entries().front().undo.asAdministrator, elevated);
        const auto& line = elevated ? system.prompts.front() : system.children.front();
        // Whichever run walked must have been asked for progress lines.
        QVERIFY(std::find(line.begin(), line.end(), "-progress") != line.end());
    }

    // One change at a time; an undo is not itself recorded.
    void oneAtATimeAndUndoIsNotRecorded() {
        ScriptedSystem system;
        system.walk = true;
        ChangeRunner runner(system.changes, "/bin/true", system.platform(), system.history);
        // A long walk keeps the runner busy, so the second run below must be refused while it
        // lasts.
        QVERIFY(runner.run(resetChange(true)));
        QVERIFY(!runner.run(Change::modeBits(kPath, std::nullopt, 0600, 07777)));
        runner.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(!runner.running(), 10000);
        // This is taken as a baseline, whatever the cancelled walk left in the history.
        const size_t recorded = system.history.entries().size();

        // The walk is switched off so later helper runs end at once.
        system.walk = false;
        std::optional<ChangeOutcome> outcome;
        connect(&runner, &ChangeRunner::finished, &runner,
                [&outcome](const ChangeOutcome& ended) { outcome = ended; });
        QVERIFY(
            runner.run(Change::modeBits(kPath, std::nullopt, 0600, 07777), {.undoable = false}));
        QTRY_VERIFY(outcome.has_value());
        QCOMPARE(outcome->result, Result::done);
        QVERIFY(!outcome->undo);
        QCOMPARE(system.history.entries().size(), recorded);
    }

    // The value says itself in words and as the commands a person would type.
    void aChangeSaysWhatItDoes_data() {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("command");
        const auto add = [](const char* name, int which, const QString& words,
                            const QString& command) {
            QTest::newRow(name) << which << words << command;
        };
        // 0640 written out is rw-r----- for owner, group and others.
        add("whole mode", 0, u"Set the permissions to 640 (rw-r-----)"_s, u"chmod 640 '/a b'"_s);
        add("special bits", 1, u"Set the permissions to 4755 (rwsr-xr-x)"_s,
            u"chmod 4755 '/a b'"_s);
        add("some bits", 2, u"Change the permissions: g+w,o-r"_s, u"chmod g+w,o-r '/a b'"_s);
        add("owner", 3, u"Give the item to nobody"_s, u"sudo chown nobody '/a b'"_s);
        add("lock", 4, u"Lock the item"_s, u"sudo chattr +i '/a b'"_s);
        // Only the first command is compared: for a deep reset it is the recursive unlock.
        add("deep reset", 5, u"Reset the folder and everything inside it to plain defaults"_s,
            u"chattr -R -i '/a b'"_s);
        add("group", 6, u"Give the item to the group staff"_s, u"chgrp staff '/a b'"_s);
        add("access list", 7, u"Change the access list: give u:alice:rw-; remove g:staff"_s,
            u"setfacl -m u:alice:rw- '/a b'"_s);
        // Replacing the default list with an empty text is shown as removing every entry, and as
        // setfacl -k.
        add("no more defaults", 8, u"Change what new items inside get: remove every entry"_s,
            u"setfacl -k '/a b'"_s);
        add("access list inside", 9,
            u"Change what new items inside get: give u:bob:rwX, on the folder and everything "
            u"inside it"_s,
            u"setfacl -R -d -m u:bob:rwX '/a b'"_s);
        add("both lists from the editor", 10,
            u"Change who may use the item: u:bob:rw-,-g:devs,d:u:bob:rwx"_s,
            u"setfacl -m u:bob:rw- -x g:devs -m d:u:bob:rwx '/a b'"_s);
        // The "-d" in the entries becomes -k, placed between the removal and the new default entry
        // in the order they were given.
        add("the default list replaced", 11,
            u"Change who may use the item: -g:devs,-d,d:u:bob:rwx"_s,
            u"setfacl -x g:devs -k -m d:u:bob:rwx '/a b'"_s);
        // With its last argument true, the plan's first command is the administrator unlock of the
        // item, before any access-list step.
        add("a plan that unlocks the item first", 12,
            u"Change who may use the item and the folders on its way"_s,
            u"sudo chattr -i '/a b'"_s);
    }

    void aChangeSaysWhatItDoes() {
        QFETCH(int, which);
        QFETCH(QString, words);
        QFETCH(QString, command);
        // The path holds a space, so every expected command quotes it.
        const std::string path = "/a b";
        const std::vector<Change> changes{
            Change::modeBits(path, std::nullopt, 0640, 07777),
            Change::modeBits(path, std::nullopt, 04755, 07777),
            Change::modeBits(path, std::nullopt, 0020, 0004),
            Change::owner(path, std::nullopt, "nobody"),
            Change::lock(path, std::nullopt, true),
            Change::resetTo(path, std::nullopt, "u", {.deep = true}),
            Change::group(path, std::nullopt, "staff"),
            Change::accessList(path, std::nullopt,
                               {.modify = {"u:alice:rw-"}, .remove = {"g:staff"}}),
            Change::accessList(path, std::nullopt, {.defaultAcl = true, .replace = ""}),
            Change::accessList(path, std::nullopt, {.defaultAcl = true, .modify = {"u:bob:rwX"}},
                               true),
            Change::accessEntries(path, std::nullopt, "u:bob:rw-,-g:devs,d:u:bob:rwx"),
            Change::accessEntries(path, std::nullopt, "-g:devs,-d,d:u:bob:rwx"),
            Change::accessPlan(path, std::nullopt, {{"/srv", "u:bob:--x"}}, "", true),
        };
        const Change& change = changes[static_cast<size_t>(which)];
        QCOMPARE(change.words(), words);
        QCOMPARE(QString::fromStdString(change.commands().front()), command);
        // Only the deep reset and the access list applied inside reach into the folder; all other
        // changes act on the item alone.
        QCOMPARE(change.reachesInside(), which == 5 || which == 9);
    }
};

// The test needs an event loop but no widgets, hence the GUI-less main.
QTEST_GUILESS_MAIN(ChangeRunnerTest)
#include "tst_change_runner.moc"
