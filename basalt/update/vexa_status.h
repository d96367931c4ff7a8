#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QUrl>
#include <QVariantMap>

namespace basalt {

enum class VEXALiteStatus {
    idle,
    busy,
    cancel,
    error,
    upToDate,
    updateAvailable,
    noUpdateForThisMac,
    noUpdateAtThisTime,
    formatInvalid,
    maintenance,
};

// This build and this system as the update page knows them. What can't be
// read is left empty and named in `error`; what comes after it is not read.
struct RunningBuild {
    int64_t appVersion = 0;
    QString bundleIdentifier;
    QString OSVersionText;  // the kernel's major.minor
    double OSVersion = 0;
    QString architecture;  // "ass" for ARM, "x86" otherwise
    std::optional<QString> error;
};
RunningBuild runningBuild();

// An address a page can be fetched from: valid, with a scheme and a host.
bool isPageAddress(const QUrl& url);

// Update details as the log prints them.
QString detailsText(const QVariantMap& details);

// The "state" query value the update page receives for a status.
QString stateCode(VEXALiteStatus status);
QString statusName(VEXALiteStatus status);

}  // namespace basalt
