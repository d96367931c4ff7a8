#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include "platform/desktop/xml_tree.h"

namespace basalt {

// What an update entry is judged against: this build and this system.
struct UpdateEnvironment {
    int64_t appVersion = 0;
    double OSVersion = 0;
    // The same version as written ("6.18"); when it no longer reads as
    // OSVersion (or is empty), OSVersion's printed form stands in.
    QString OSVersionText;
    QString architecture;
    std::optional<qlonglong> ignoredBuild;  // the build the user chose to skip
};

// One entry of the page's body, judged.
struct EntryVerdict {
    enum class Kind {
        passed,    // not for this build or system: the scan goes on
        invalid,   // the entry can't be read: the check fails
        upToDate,  // this very build
        update,    // a newer build for this system
    };
    Kind kind = Kind::passed;
    QString invalid;     // the error, for an invalid entry
    QVariantMap update;  // groupID, displayVersion, buildNumber
};

// An element the page marks as one version's entry ("VEXAGroup").
bool isUpdateGroup(const gw::platform::XmlNode& node);

// Judges one entry, writing its lines to the log; `otherSystem` becomes true
// when the entry was only for another system or processor.
EntryVerdict examineEntry(const gw::platform::XmlNode& entry, const UpdateEnvironment& environment,
                          QStringList& log, bool& otherSystem);

}  // namespace basalt
