/*
 * Chooses the next step of a silent update check from three values kept in QSettings: the check
 * period, a remembered available update, and the date of the next check. planSilentCheck tests
 * them in that order and returns the first step that applies, with a log line. It only reads the
 * store; acting on the step is the caller's.
 */
#include "basalt/update/check_scheduling.h"

#include <QCoreApplication>
#include <QVariantMap>

#include "basalt/update/update_settings.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

// Period in seconds, used when the stored period is missing or not a number.
constexpr double kDefaultPeriod = 604800;

SilentCheckStep step(SilentCheckStep::Kind kind, double period, QString line) {
    return SilentCheckStep{kind, period, std::move(line)};
}

}  // namespace

// Yields a build only when the stored map is non-empty and its buildNumber converts to an integer.
std::optional<qlonglong> ignoredBuild(const QSettings& store) {
    const QVariantMap ignored = store.value(vexa_key::ignoreVersionInfo).toMap();
    bool isInteger = false;
    const qlonglong build = ignored.value(u"buildNumber"_s).toLongLong(&isInteger);
    if (ignored.isEmpty() || !isInteger) {
        return std::nullopt;
    }
    return build;
}

SilentCheckStep planSilentCheck(const QSettings& store, int64_t appVersion, const QDateTime& now) {
    using Kind = SilentCheckStep::Kind;
    bool isNumber = false;
    double period = store.value(vexa_key::nextUpdateCheckPeriod).toDouble(&isNumber);
    if (!isNumber) {
        period = kDefaultPeriod;
    }
    // Zero switches checks off before anything else is read; any other value, negative included,
    // goes on.
    if (period == 0) {
        return step(Kind::never, period, u"VEXANextUpdateCheckPeriod is set to never."_s);
    }
    const QVariantMap known = store.value(vexa_key::currentUpdateInfo).toMap();
    bool isInteger = false;
    const qlonglong knownBuild = known.value(u"buildNumber"_s).toLongLong(&isInteger);
    // A remembered update decides alone, and the date is not read. If its build is newer than the
    // running one it waits; if it is equal or older it is to be forgotten.
    if (!known.isEmpty() && isInteger) {
        if (appVersion < knownBuild) {
            return step(Kind::updateWaiting, period,
                        u"build:"_s + QString::number(knownBuild) +
                            QCoreApplication::translate("scheduling", " available, we're on ") +
                            QString::number(appVersion));
        }
        return step(
            Kind::forgetKnownUpdate, period,
            u"We're using build:"_s + QString::number(appVersion) +
                QCoreApplication::translate("scheduling", "; update: ") +
                QString::number(knownBuild) +
                QCoreApplication::translate(
                    "scheduling", "; we'll flush the data and next time we'll do a check."));
    }
    const QVariant stored = store.value(vexa_key::nextUpdateCheck);
    // Only a value stored as a QDateTime counts; a string or number leaves next invalid and leads
    // to firstSchedule.
    const QDateTime next =
        stored.metaType().id() == QMetaType::QDateTime ? stored.toDateTime() : QDateTime();
    if (!next.isValid()) {
        return step(Kind::firstSchedule, period,
                    u"No VEXANextUpdateCheck set, so we'll create one"_s);
    }
    // With next 1500 ms after now, remaining is 1.5 and the log reads "Still 1.500 seconds to go".
    // Exactly zero still waits.
    const double remaining = static_cast<double>(now.msecsTo(next)) / 1000.0;
    if (remaining < 0) {
        return step(
            Kind::checkNow, period,
            u"So we've past our check date, let's reset the clock and perform an update check."_s);
    }
    return step(Kind::wait, period,
                u"Still "_s + QString::number(remaining, 'f', 3) +
                    QCoreApplication::translate("scheduling", " seconds to go"));
}

}  // namespace basalt
