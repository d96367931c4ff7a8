#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QSettings>
#include <QString>

namespace basalt {

// What a silent check does next, from what the store remembers.
struct SilentCheckStep {
    enum class Kind {
        never,              // checks are switched off
        updateWaiting,      // a known newer build waits to be installed: no request
        forgetKnownUpdate,  // the known update is installed: forget it, check next time
        firstSchedule,      // no date yet: set one
        checkNow,           // the date has passed: set the next one and fetch
        wait,               // not yet
    };
    Kind kind = Kind::wait;
    double period = 0;  // seconds between checks
    QString logLine;
};

// The build the user chose to skip, if any.
std::optional<qlonglong> ignoredBuild(const QSettings& store);

SilentCheckStep planSilentCheck(const QSettings& store, int64_t appVersion, const QDateTime& now);

}  // namespace basalt
