#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <QString>
#include <QStringList>

#include "platform/child_process.h"

namespace gw::controller {

// Reading what the helper (or the copy tool) said, and saying in the log
// what the reset engine does.

// One diagnostic line: "ResetEngine_v4: " and the text.
void engineLog(std::string_view text);

// A "progress DONE TOTAL" line of the helper's, read.
std::optional<std::pair<quint64, quint64>> parseProgressLine(std::string_view line);
// What a restore left alone: its "Skipped: PATH (why)" lines, without the
// word.
QStringList skippedItems(const QString& output);
// The helper's output without its progress lines.
std::string withoutProgressLines(const std::string& output);
// Why a child failed, as the progress panel shows it: the exit status, a
// space and everything the child printed; or "Unknown reason, code: " and
// the status when its output isn't text.
QString failureReason(const platform::ChildOutcome& task);

}  // namespace gw::controller
