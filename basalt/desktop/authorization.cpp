/*
 * Runs a command as administrator from one statement in the AppleScript "do shell script" form.
 * The statement is parsed and its command split into words. The first word must be an absolute
 * program path that only root can change. The command then runs through the elevation program
 * (pkexec or a test's substitute) unless this process is root already. The child's exit status,
 * output and standard error become a ScriptOutcome, which authorizationStatus turns into the
 * (status, message) pair callers see. executeWithAuthorization does all of this on a QThreadPool
 * thread and calls the completion once. The elevation program and its trusted owner are
 * process-wide and share one mutex.
 */
#include "authorization.h"

#include <unistd.h>

#include <mutex>
#include <ostream>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "basalt/diagnostics.h"
#include "basalt/shell_quoting.h"
#include "platform/child_process.h"
#include "platform/program_trust.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

// Exit statuses of the elevation program, read only when the run went through it; kUserCancelled
// is the error number reported for a dismissed prompt in place of 126.
constexpr int kDismissed = 126;
constexpr int kNotAuthorized = 127;
constexpr int kUserCancelled = -128;

// Substrings looked for in the elevation program's standard error after a 127, to tell a missing
// agent or a missing authority from a plain refusal.
constexpr auto kNoAgentText = "No authentication agent found";
constexpr auto kNoAuthorityText = "Error getting authority";

constexpr auto kPkexec = "/usr/bin/pkexec";

// Guards programName and trustedOwner together, so a reader never pairs the program of one
// setElevationProgram call with the owner of another.
std::mutex programMutex;
std::string programName = kPkexec;
uid_t trustedOwner = 0;

class StatementParser {
  public:
    explicit StatementParser(std::string_view source) : text_(source) {}

    // Succeeds only if the text ends right after the statement. Each optional clause may appear
    // once, in either order; a repeated clause, an unknown word or trailing text yields nullopt.
    std::optional<ShellScriptStatement> parse() {
        ShellScriptStatement statement;
        if (!words({"do", "shell", "script"})) {
            return std::nullopt;
        }
        auto command = literal();
        if (!command) {
            return std::nullopt;
        }
        statement.command = std::move(*command);
        bool seenPrompt = false;
        while (!atEnd()) {
            if (words({"with", "prompt"}) && !seenPrompt) {
                auto prompt = literal();
                if (!prompt) {
                    return std::nullopt;
                }
                statement.prompt = std::move(*prompt);
                seenPrompt = true;
            } else if (words({"with", "administrator", "privileges"}) &&
                       !statement.withAdministratorPrivileges) {
                statement.withAdministratorPrivileges = true;
            } else {
                return std::nullopt;
            }
        }
        return statement;
    }

  private:
    void skipSpace() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                       text_[pos_] == '\n' || text_[pos_] == '\r')) {
            ++pos_;
        }
    }
    bool atEnd() {
        skipSpace();
        return pos_ == text_.size();
    }
    // Consumes the words when all of them follow; otherwise consumes nothing.
    bool words(std::initializer_list<std::string_view> expected) {
        const size_t start = pos_;
        for (const auto word : expected) {
            skipSpace();
            if (text_.substr(pos_, word.size()) != word) {
                pos_ = start;
                return false;
            }
            pos_ += word.size();
            // A quote also ends a word, so script"ls" with no space still reads as the keyword
            // followed by a literal, while a longer word such as scripts does not match.
            const bool boundary = pos_ == text_.size() || text_[pos_] == ' ' ||
                                  text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                  text_[pos_] == '\r' || text_[pos_] == '"';
            if (!boundary) {
                pos_ = start;
                return false;
            }
        }
        return true;
    }
    // A backslash may only precede another backslash or a quote: the source "a\"b" yields a"b,
    // while "a\n" fails as an unknown escape.
    std::optional<std::string> literal() {
        skipSpace();
        if (pos_ >= text_.size() || text_[pos_] != '"') {
            return std::nullopt;
        }
        ++pos_;
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c == '"') {
                return value;
            }
            if (c == '\\') {
                if (pos_ >= text_.size() || (text_[pos_] != '\\' && text_[pos_] != '"')) {
                    return std::nullopt;
                }
                value += text_[pos_++];
            } else {
                value += c;
            }
        }
        return std::nullopt;  // unterminated
    }

    std::string_view text_;
    size_t pos_ = 0;
};

// Removes at most one newline, so output ending in two newlines keeps one.
std::string withoutFinalNewline(std::string text) {
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

QString messageText(const std::string& bytes) {
    return QString::fromLocal8Bit(withoutFinalNewline(bytes));
}

void writeScriptLine(const std::string& script) {
    diagnostics()
        << "executeWithAuthorization(inScript:inPrompt:sender:completionHandler:) script: "
        << script << '\n';
}

}  // namespace

std::optional<ShellScriptStatement> parseDoShellScript(std::string_view source) {
    return StatementParser(source).parse();
}

void setElevationProgram(std::string program, uid_t owner) {
    const std::lock_guard lock(programMutex);
    programName = std::move(program);
    trustedOwner = owner;
}

std::string elevationProgram() {
    const std::lock_guard lock(programMutex);
    return programName;
}

namespace {

ScriptOutcome notStarted(QString message, ElevationResult kind = ElevationResult::notStarted) {
    ScriptOutcome outcome;
    outcome.kind = kind;
    outcome.errorMessage = std::move(message);
    return outcome;
}

}  // namespace

// The split must give at least one word, and the first must start with '/'; a bare program name or
// a failed split is refused before anything runs.
ScriptOutcome runShellScript(const ShellScriptStatement& statement,
                             const std::function<bool(std::string_view line)>& outputLine) {
    auto words = splitQuotedWords(statement.command);
    if (!words || words->empty() || words->front().empty() || words->front().front() != '/') {
        return notStarted(QCoreApplication::translate(
            "authorization", "The command is not one program given by its full path"));
    }
    // Program and owner are copied under the lock, so this run uses one consistent pair even if
    // setElevationProgram is called meanwhile.
    uid_t owner = 0;
    std::string program;
    {
        const std::lock_guard lock(programMutex);
        owner = trustedOwner;
        program = programName;
    }
    // Through pkexec unless this process is root already; a substitute
    // (a test's) is always gone through, so its outcomes can be had as root.
    const bool throughElevation =
        statement.withAdministratorPrivileges && (::geteuid() != 0 || program != kPkexec);
    // The ownership check covers the command's own program whenever privileges are asked for, even
    // when this process is root and runs it directly. The elevation program is put in front only
    // when throughElevation holds.
    if (statement.withAdministratorPrivileges) {
        if (const auto problem = gw::platform::untrustedProgramReason(words->front(), owner)) {
            return notStarted(
                QCoreApplication::translate(
                    "authorization", "Grantwell will not run its helper as administrator: ") +
                    QString::fromLocal8Bit(*problem),
                ElevationResult::untrusted);
        }
        if (throughElevation) {
            words->insert(words->begin(), program);
        }
    }
    auto child = gw::platform::runChild(*words, {.outputLine = outputLine});

    // The start error names the first word, which is the elevation program when it was prepended.
    if (child.startError) {
        return notStarted(
            QString::fromStdString(words->front() + ": " + child.startError->description));
    }
    ScriptOutcome outcome;
    // Kind stays failed and no error number is set, which authorizationStatus turns into -42.
    if (!child.exitStatus) {
        outcome.errorMessage = QCoreApplication::translate(
            "authorization", "The command ended without an exit status.");
        return outcome;
    }
    const int status = *child.exitStatus;
    if (status == 0) {
        outcome.kind = ElevationResult::succeeded;
        outcome.result = withoutFinalNewline(std::move(child.output));
        return outcome;
    }
    // 126 and 127 are read as the elevation program's own answers only when it was used; from a
    // directly run program they are ordinary failures.
    if (throughElevation && status == kDismissed) {
        outcome.kind = ElevationResult::cancelled;
        outcome.errorNumber = kUserCancelled;
        outcome.errorMessage = QCoreApplication::translate("authorization", "User canceled.");
        return outcome;
    }
    // Any other status keeps kind failed unless the refusal test below reclassifies it; a refusal
    // keeps 127 as its error number.
    outcome.errorNumber = status;
    const bool elevationRefused = throughElevation && status == kNotAuthorized;
    if (elevationRefused) {
        outcome.kind = child.errors.find(kNoAgentText) != std::string::npos
                           ? ElevationResult::noAgent
                       : child.errors.find(kNoAuthorityText) != std::string::npos
                           ? ElevationResult::noAuthority
                           : ElevationResult::notAuthorized;
    }
    // Standard error is the message unless it is empty; after a refusal it is used even when
    // empty.
    const std::string& text =
        child.errors.empty() && !elevationRefused ? child.output : child.errors;
    outcome.errorMessage = messageText(text);
    return outcome;
}

// Cases are tested in a fixed order: not started, success, no number, cancelled, any other number.
// A cancelled outcome carries -128 as its error number, so it reaches the fourth branch.
std::pair<int, QString> authorizationStatus(const ScriptOutcome& outcome) {
    if (!outcome.started()) {
        // Why an untrusted helper was refused is the user's to know; a
        // program that would not start is only a failure to begin.
        return {-1, outcome.kind == ElevationResult::untrusted
                        ? outcome.errorMessage.value_or(QString())
                        : QCoreApplication::translate("authorization",
                                                      "Failed to begin authorization")};
    }
    if (outcome.succeeded()) {
        // Success is 0: the thread's errno after a run means nothing.
        return {0, QString::fromLocal8Bit(outcome.result)};
    }
    if (!outcome.errorNumber) {
        return {-42, QCoreApplication::translate("authorization", "Unable to get error code")};
    }
    const int number = *outcome.errorNumber;
    if (number == kUserCancelled) {
        return {kUserCancelled,
                QCoreApplication::translate("authorization", "Operation Cancelled")};
    }
    return {number, administratorFailureText(outcome.errorMessage.value_or(u"Unknown"_s), number)};
}

QString administratorFailureText(QString message, std::optional<int> status) {
    if (status == 1) {
        message.prepend(
            QCoreApplication::translate("authorization", "The administrator run failed: "));
    }
    return message;
}

void executeWithAuthorization(const std::string& script, const std::string& prompt,
                              const QPointer<QObject>& sender,
                              const AuthorizationCompletion& completion) {
    // The lambda holds its own copies of script, prompt, sender and completion, so the caller's
    // arguments need not outlive the call. Completion runs on this pool thread for every status
    // except -42.
    QThreadPool::globalInstance()->start([script, prompt, sender, completion]() {
        const std::string source = "do shell script \"" + script + "\" with prompt \"" + prompt +
                                   "\" with administrator privileges";
        // When the joined text does not parse, for instance because the script has a backslash
        // before a letter, the run reports -1 and logs the script.
        const auto statement = parseDoShellScript(source);
        if (!statement) {
            completion(
                -1, QCoreApplication::translate("authorization", "Failed to begin authorization"),
                sender);
            writeScriptLine(script);
            return;
        }
        const ScriptOutcome outcome = runShellScript(*statement);
        // A run that never started logs its reason, and a failed run whose number is not the
        // cancellation logs the script. Success, cancellation and a run without a number log
        // nothing here.
        if (!outcome.started()) {
            diagnostics() << "executeWithAuthorization: "
                          << outcome.errorMessage.value_or(QString()).toStdString() << '\n';
        } else if (!outcome.succeeded() && outcome.errorNumber &&
                   *outcome.errorNumber != kUserCancelled) {
            writeScriptLine(script);
        }
        const auto [status, text] = authorizationStatus(outcome);
        // A copy the queued call can capture (a structured binding can't be).
        const QString message = text;
        if (status == -42) {
            // The run without a number is reported from the main thread.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [completion, sender, message]() { completion(-42, message, sender); },
                    Qt::QueuedConnection);
            }
            return;
        }
        completion(status, message, sender);
    });
}

}  // namespace basalt
