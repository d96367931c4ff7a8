#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include <QJsonObject>
#include <QJsonValue>

#include "app/inspection/access_explanation.h"
#include "app/inspection/file_info.h"

namespace gw::shell {

// The record as JSON, keyed by the record's field names.
QJsonObject reportJson(const inspection::FileInfo& info);
// The record as the window would tell it, in lines of text.
std::string reportText(const inspection::FileInfo& info);

// The "why" object: one key per action, each with its verdict and blockers.
QJsonObject whyJson(const inspection::AccessExplanation& explanation);
// The same in sentences, one per action.
std::string whyText(const inspection::AccessExplanation& explanation);

// Whom the report's "why" is judged for.
struct ReportAccount {
    platform::AccessFacts& facts;
    platform::AccountFacts account;
    bool isCaller = true;
    // For what new items in a folder get: the account's session umask
    // unless given ("--umask OCTAL").
    std::optional<unsigned> umask;
};

// What new items in the folder at PATH get, for the account: `newItems`.
// Null where PATH is not a folder that could be looked at.
QJsonValue newItemsJson(const std::string& path, const ReportAccount& account);

// `grantwell --report [--json] [--as USER] PATH...`: one record per path on
// standard output. Exit status 1 when any path could not be reached, else 0.
// With an account, each record also says what it may do and why not.
int runReport(const std::vector<std::string>& paths, bool json,
              platform::InspectionPlatform& platform, std::ostream& out,
              const ReportAccount* why = nullptr);

// `grantwell --report --as USER --plan ACTION PATH`: the smallest
// access-list change that lets the account do the action ("open", "save",
// "run", "list", "create", "delete"), each step with the setfacl line for
// it; nothing is changed. Exit status 0 with a plan or where it is already
// allowed, 1 where no access list can do it, 2 for an unknown action.
int runPlan(const std::string& path, const std::string& action, const ReportAccount& account,
            std::ostream& out);

}  // namespace gw::shell
