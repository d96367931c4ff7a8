/*
 * Describes the running build to the update check and turns a check's status into the forms others
 * read: the page's query value, a name for logs and printed update details. runningBuild reads the
 * build number, then the system version, then the machine, and stops at the first it cannot read,
 * leaving the rest empty and the reason in error.
 */
#include "basalt/update/vexa_status.h"

#include <QCoreApplication>
#include <QStringList>

#include "basalt/bundle_info.h"
#include "platform/system_version.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

// One name per VEXALiteStatus, in the enum's order: statusName indexes this list by the
// enumerator's value, so the two must change together.
const char* const kStatusNames[] = {"idle",
                                    "busy",
                                    "cancel",
                                    "error",
                                    "upToDate",
                                    "updateAvailable",
                                    "noUpdateForThisMac",
                                    "noUpdateAtThisTime",
                                    "formatInvalid",
                                    "maintenance"};

}  // namespace

RunningBuild runningBuild() {
    RunningBuild running;
    bool numeric = false;
    running.appVersion = QString::fromLatin1(bundle::kBuildNumber).toLongLong(&numeric);
    // A build number that is not a whole number, such as "1.2", fails here; the version is zeroed
    // and nothing further is read.
    if (!numeric) {
        running.appVersion = 0;
        running.error =
            QCoreApplication::translate("vexa_lite", "Unable to get application's CFBundleVersion");
        return running;
    }
    running.bundleIdentifier = QString::fromLatin1(bundle::kIdentifier);
    // On Linux the system's version is the kernel's: major.minor as a number.
    const QStringList parts =
        QString::fromStdString(gw::platform::kernelVersionNumbers()).split(u'.');
    bool parsed = false;
    // Only the first two parts are kept: "6.8.0" gives the text "6.8" and the number 6.8. Fewer
    // than two parts leaves parsed false.
    if (parts.size() >= 2) {
        running.OSVersionText = parts[0] + u'.' + parts[1];
        running.OSVersion = running.OSVersionText.toDouble(&parsed);
    }
    if (!parsed) {
        running.OSVersion = 0;
        running.error =
            QCoreApplication::translate("vexa_lite", "Unable to get the system version");
        return running;
    }
    running.architecture = gw::platform::machineName() == "aarch64" ? u"ass"_s : u"x86"_s;
    return running;
}

QString stateCode(VEXALiteStatus status) {
    switch (status) {
        case VEXALiteStatus::error:
            return u"0"_s;
        case VEXALiteStatus::upToDate:
            return u"1"_s;
        case VEXALiteStatus::updateAvailable:
            return u"2"_s;
        case VEXALiteStatus::noUpdateForThisMac:
            return u"3"_s;
        case VEXALiteStatus::formatInvalid:
            return u"5"_s;
        case VEXALiteStatus::maintenance:
            return u"6"_s;
        // idle, busy, cancel and noUpdateAtThisTime all share this value.
        default:
            return u"4"_s;
    }
}

bool isPageAddress(const QUrl& url) {
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

QString detailsText(const QVariantMap& details) {
    return QCoreApplication::translate(
               "vexa_lite", "{buildNumber = %1; displayVersion = \"%2\"; groupID = \"%3\";}")
        .arg(details.value(u"buildNumber"_s).toLongLong())
        .arg(details.value(u"displayVersion"_s).toString(), details.value(u"groupID"_s).toString());
}

QString statusName(VEXALiteStatus status) {
    return QString::fromLatin1(kStatusNames[static_cast<int>(status)]);
}

}  // namespace basalt
