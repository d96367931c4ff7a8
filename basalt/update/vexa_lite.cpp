/*
 * Runs update checks and keeps their outcome: the status, the log, the error and any update found.
 * A check starts from performSilentCheck() or performManualCheck(); both reset state and go
 * through checkURL() to a PageFetch. pageArrived() then hands the page to processHTML(), which
 * checks the head and the signature and scans the body's entries until the status leaves busy. A
 * finished check ends in signalCompletion(), which runs beforeCompletion_ once and emits
 * completed() on a later event-loop turn. Preferences persist the update found, the next check
 * time and the maintenance choice.
 */
#include "basalt/update/vexa_lite.h"

#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QUrl>

#include "basalt/bundle_info.h"
#include "basalt/desktop/alerts.h"
#include "basalt/desktop/desktop_utilities.h"
#include "basalt/update/check_scheduling.h"
#include "basalt/update/entry_selection.h"
#include "basalt/update/page_fetch.h"
#include "basalt/update/page_heads.h"
#include "basalt/update/page_nodes.h"
#include "basalt/update/update_page_address.h"
#include "platform/desktop/xml_tree.h"

using namespace Qt::StringLiterals;

namespace basalt {

std::optional<QString> VEXALite::pageURL;
UpdateKey VEXALite::publicKey;
std::function<QDateTime()> VEXALite::clock = []() { return QDateTime::currentDateTimeUtc(); };
VEXAProgressPresenter* VEXALite::progressPresenter = nullptr;

namespace {

using gw::platform::XmlNode;

const QString kAlertTitle = QCoreApplication::translate("scheduling", "Unable to check for update");

QString cachePolicyText(QNetworkRequest::CacheLoadControl policy) {
    // Only two policy names appear in the log; any policy other than AlwaysNetwork is logged as
    // the protocol policy.
    return policy == QNetworkRequest::AlwaysNetwork ? u"reloadIgnoringLocalCacheData"_s
                                                    : u"useProtocolCachePolicy"_s;
}

}  // namespace

VEXALite::VEXALite(QSettings* standardStore, QObject* parent)
    : QObject(parent), standardStore_(standardStore) {
    const RunningBuild running = runningBuild();
    appVersion = running.appVersion;
    bundleIdentifier = running.bundleIdentifier;
    OSVersionText = running.OSVersionText;
    OSVersion = running.OSVersion;
    architecture = running.architecture;
    // The error is logged and kept, but no completion is signalled, since no check is running yet.
    if (running.error) {
        recordError(*running.error, false);
    }
}

VEXALite::~VEXALite() = default;

void VEXALite::resetState() {
    // The scan goes on only while the status stays busy.
    status = VEXALiteStatus::busy;
    cancelled = false;
    errorMessage.reset();
    updateDetails.reset();
    maintenanceMode = false;
    log.clear();
}

void VEXALite::recordError(const QString& text, bool finish) {
    log.append(u"Error: "_s + text);
    errorMessage = text;
    status = VEXALiteStatus::error;
    // Errors found while reading the page pass false, because pageArrived() signals completion
    // once afterwards.
    if (finish) {
        signalCompletion();
    }
}

void VEXALite::signalCompletion() {
    // Queued on the application object, so completed() comes after the current call returns, and
    // not at all if this object is gone by then.
    QPointer<VEXALite> self(this);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self]() {
            if (!self) {
                return;
            }
            // Taken out first: the closing step may start another fetch.
            if (auto closing = std::exchange(self->beforeCompletion_, {})) {
                closing();
            }
            // Checked again because the closing step may delete this object.
            if (self) {
                Q_EMIT self->completed();
            }
        },
        Qt::QueuedConnection);
}

QSettings* VEXALite::preferences() {
    // The running build uses the given store, or else a default QSettings; another bundle gets a
    // store named by organization and that identifier; with no identifier there is no store.
    if (bundleIdentifier == QString::fromLatin1(bundle::kIdentifier)) {
        if (standardStore_) {
            return standardStore_;
        }
        if (!ownedStore_) {
            ownedStore_ = std::make_unique<QSettings>();
        }
        return ownedStore_.get();
    }
    if (bundleIdentifier.isEmpty()) {
        return nullptr;
    }
    if (!ownedStore_) {
        ownedStore_ = std::make_unique<QSettings>(QString::fromLatin1(bundle::kOrganization),
                                                  bundleIdentifier);
    }
    return ownedStore_.get();
}

void VEXALite::checkURL(const QString& inURLString, const std::optional<QString>& sender) {
    // Silent and manual checks reset state themselves and pass a sender; only a direct call resets
    // here.
    if (!sender) {
        resetState();
    }
    log.append(u"--- checkURL(inURLString:sender:); cachePolicy:."_s +
               cachePolicyText(cachePolicy));
    const QUrl url(inURLString, QUrl::StrictMode);
    // Rejected before any request, with completion signalled right away.
    if (!isPageAddress(url)) {
        recordError(QCoreApplication::translate("vexa_lite", "URL is invalid"), true);
        return;
    }
    log.append(u"Connecting to "_s + url.toString(QUrl::FullyEncoded) + u"..."_s);
    // Made and connected once, so repeated checks share one fetch and one connection.
    if (!fetch_) {
        fetch_ = new PageFetch(this);
        connect(fetch_, &PageFetch::finished, this, &VEXALite::pageArrived);
    }
    // Kept for pageArrived(), which hands it on to processHTML().
    sender_ = sender;
    fetch_->start(url, cachePolicy, {timeoutMs, deadlineMs, kMaximumPageBytes});
}

void VEXALite::pageArrived(const PageResponse& response) {
    // The page of a cancelled check is ignored, and no completion is signalled for it.
    if (cancelled) {
        return;
    }
    if (!response.logLine.isEmpty()) {
        log.append(response.logLine);
    }
    if (!response.body) {
        recordError(response.error, true);
        return;
    }
    processHTML(*response.body, sender_);
    // processHTML() records its errors without finishing, so completion is signalled exactly once,
    // here.
    signalCompletion();
}

void VEXALite::cancel() {
    cancelled = true;
    if (fetch_) {
        fetch_->abort();
    }
}

// Reading the update page: the head's checks and the signature.

bool VEXALite::readHeads(const XmlNode& root, std::optional<QString>& signature,
                         bool& productMatches) {
    QSettings* store = preferences();
    // Without preferences the maintenance notice is never ignored.
    const bool ignoreMaintenance =
        store && store->value(vexa_key::ignoreMaintenance, false).toBool();
    const PageHeads heads = readPageHeads(root, bundleIdentifier, ignoreMaintenance);
    // Kept on the object, because headsProblem() reads the format from dataFormat below.
    if (heads.format) {
        dataFormat = heads.format;
    }
    if (heads.maintenance) {
        status = VEXALiteStatus::maintenance;
        maintenanceMode = true;
        log.append(u"VEXAMaintenance: Page is in maintenance mode"_s);
        // A page under maintenance ends the check without an error, and the next check is set for
        // one second from now.
        if (!ignoreMaintenance) {
            scheduleNextCheck(1);
            return false;
        }
    }
    // When the user ignores maintenance and a later field can't be read, the error replaces the
    // maintenance status.
    if (heads.invalid) {
        recordError(*heads.invalid, false);
        return false;
    }
    signature = heads.signature;
    productMatches = heads.productMatches;
    return true;
}

void VEXALite::processHTML(const QByteArray& data, const std::optional<QString>&) {
    log.append(u"--- processHTML(_:sender:)"_s);
    log.append(u"--- Application Information"_s);
    log.append(u"build: "_s + QString::number(appVersion) +
               QCoreApplication::translate("page_processing", "; system: ") +
               page::printedNumber(OSVersion) +
               QCoreApplication::translate("page_processing", "; processor: ") + architecture +
               u"; "_s + bundleIdentifier);
    log.append(u"--- XML"_s);
    QString parseError;
    // Parsed with declarations disallowed; a parse failure ends the check with the parser's text.
    auto document = gw::platform::parseXml(data, &parseError, {.allowDeclarations = false});
    if (!document) {
        recordError(QCoreApplication::translate("page_processing", "XML: ") + parseError, false);
        return;
    }
    log.append(u"--- HTML"_s);
    const XmlNode* root = document->root();
    if (!root) {
        recordError(QCoreApplication::translate("page_processing", "HTML: Missing 'head' element"),
                    false);
        return;
    }
    std::optional<QString> signature;
    bool productMatches = false;
    if (!readHeads(*root, signature, productMatches)) {
        return;
    }
    // For a too-new format the error is recorded first; its status is then replaced by
    // formatInvalid, and updateAvailable is stored as true.
    if (const auto problem = headsProblem(dataFormat, productMatches, bundleIdentifier,
                                          static_cast<bool>(publicKey), signature.has_value())) {
        recordError(problem->text, false);
        if (problem->tooNew) {
            status = VEXALiteStatus::formatInvalid;
            if (QSettings* store = preferences()) {
                store->setValue(vexa_key::updateAvailable, true);
            }
        }
        return;
    }
    // Verified over the raw bytes, not the parsed tree; the signature is present here because
    // headsProblem() returned none.
    if (const auto failure = signatureFailure(data, *signature, publicKey)) {
        recordError(*failure, false);
        return;
    }
    // Set by the entry checks when an entry was only for another system or processor.
    bool flag = false;
    for (const auto& body : root->children) {
        if (!isElement(body, u"body")) {
            continue;
        }
        scanNode(body, flag);
        // The first body whose entries settle the status ends the scan; later bodies are not read.
        if (status != VEXALiteStatus::busy) {
            break;
        }
    }
    if (status == VEXALiteStatus::busy) {
        // No entry settled the status: entries only for other systems give noUpdateForThisMac, and
        // no such entry gives noUpdateAtThisTime.
        status = flag ? VEXALiteStatus::noUpdateForThisMac : VEXALiteStatus::noUpdateAtThisTime;
    }
    log.append(u"Scan complete. Status: "_s + statusName(status));
    if (updateDetails) {
        log.append(detailsText(*updateDetails));
    }
}

// Choosing the update among the page body's version entries.

void VEXALite::scanNode(const XmlNode& node, bool& flag) {
    // A version entry is judged as a whole; its children are not scanned.
    if (isUpdateGroup(node)) {
        examineEntry(node, flag);
        return;
    }
    for (const auto& child : node.children) {
        // Depth-first in page order; the first entry that settles the status stops the walk.
        if (status != VEXALiteStatus::busy) {
            return;
        }
        scanNode(child, flag);
    }
}

void VEXALite::examineEntry(const XmlNode& entry, bool& flag) {
    QSettings* store = preferences();
    // Built for each entry, reading the skipped build from preferences each time.
    const UpdateEnvironment environment{appVersion, OSVersion, OSVersionText, architecture,
                                        store ? ignoredBuild(*store) : std::nullopt};
    const EntryVerdict verdict = basalt::examineEntry(entry, environment, log, flag);
    switch (verdict.kind) {
        // An entry not for this build leaves the status busy, so the scan continues.
        case EntryVerdict::Kind::passed:
            return;
        case EntryVerdict::Kind::invalid:
            recordError(verdict.invalid, false);
            return;
        case EntryVerdict::Kind::upToDate:
            // This very build, after entries meant only for other systems, reads as
            // noUpdateForThisMac; in either case the update details are cleared.
            status = flag ? VEXALiteStatus::noUpdateForThisMac : VEXALiteStatus::upToDate;
            updateDetails.reset();
            return;
        case EntryVerdict::Kind::update:
            recordUpdate(verdict.update);
            return;
    }
}

void VEXALite::recordUpdate(const QVariantMap& details) {
    status = VEXALiteStatus::updateAvailable;
    updateDetails = details;
    QSettings* store = preferences();
    // The status and details are kept even without preferences; only storing them is skipped.
    if (!store) {
        log.append(u"Failed to get the prefs for "_s + bundleIdentifier);
        return;
    }
    store->setValue(vexa_key::currentUpdateInfo, details);
    store->setValue(vexa_key::updateAvailable, true);
    log.append(u"Update Available: "_s + detailsText(details));
}

// When checks run, what they remember, and what the user sees of them.

void VEXALite::scheduleNextCheck(double seconds) {
    QSettings* store = preferences();
    if (!store) {
        log.append(u"Failed to get the prefs for "_s + bundleIdentifier);
        return;
    }
    // Seconds become milliseconds added to the clock: 86400 gives a time one day ahead, and 1
    // gives one second ahead.
    const QDateTime next = clock().addMSecs(static_cast<qint64>(seconds * 1000.0));
    store->setValue(vexa_key::nextUpdateCheck, next);
    log.append(u"Set next update check to "_s + next.toString(Qt::ISODate));
}

void VEXALite::performSilentCheck() {
    resetState();
    log.append(u"--- performSilentCheck()"_s);
    if (!validPageAddress(pageURL)) {
        recordError(
            QCoreApplication::translate("scheduling", "Invalid URL ") + pageURL.value_or(u"None"_s),
            true);
        return;
    }
    QSettings* store = preferences();
    if (!store) {
        recordError(
            QCoreApplication::translate("scheduling", "Failed to get the preferences object for ") +
                bundleIdentifier,
            true);
        return;
    }
    // The plan decides from the stored preferences, this build and the clock whether to fetch now.
    const SilentCheckStep next = planSilentCheck(*store, appVersion, clock());
    log.append(next.logLine);
    switch (next.kind) {
        case SilentCheckStep::Kind::updateWaiting:
            // No request while a known update waits to be installed.
            status = VEXALiteStatus::updateAvailable;
            break;
        case SilentCheckStep::Kind::forgetKnownUpdate:
            // The stored update is forgotten, together with the version the user chose to ignore,
            // and the check ends without a request.
            store->remove(vexa_key::currentUpdateInfo);
            store->remove(vexa_key::updateAvailable);
            store->remove(vexa_key::ignoreVersionInfo);
            break;
        case SilentCheckStep::Kind::firstSchedule:
            // The first schedule only sets the next check; no request is made.
            scheduleNextCheck(next.period);
            break;
        case SilentCheckStep::Kind::checkNow:
            scheduleNextCheck(next.period);
            // Completion comes when the fetch ends, so this path returns without signalling.
            checkURL(*pageURL, u"silentUpdateCheck"_s);
            return;
        case SilentCheckStep::Kind::never:
        case SilentCheckStep::Kind::wait:
            break;
    }
    // Every case except checkNow ends here, with completion and without a request.
    signalCompletion();
}

void VEXALite::performManualCheck() {
    resetState();
    log.append(u"--- performManualCheck()"_s);
    if (!validPageAddress(pageURL)) {
        const QString message =
            QCoreApplication::translate("scheduling", "Invalid URL ") + pageURL.value_or(u"None"_s);
        recordError(message, true);
        // The alert is shown directly, because the closing step below is not yet set on this path.
        diagnosticAlert(kAlertTitle, message, QString(), true);
        return;
    }
    const auto rememberedPolicy = cachePolicy;
    const QString address = *pageURL;
    // The address is captured by value, so the page opened is the one that was checked even if
    // pageURL changes in between; the caller's cache policy is restored after the forced network
    // load.
    beforeCompletion_ = [this, rememberedPolicy, address]() {
        if (progressPresenter) {
            progressPresenter->hideProgress();
        }
        if (status == VEXALiteStatus::error) {
            diagnosticAlert(
                kAlertTitle,
                errorMessage.value_or(QCoreApplication::translate("scheduling", "Unknown Error")),
                QString(), true);
        } else if (!cancelled) {
            showUpdatePage(address, u"manualUpdateCheck"_s);
        }
        cachePolicy = rememberedPolicy;
    };
    if (progressPresenter) {
        progressPresenter->showProgress(*this);
    }
    // A manual check always goes to the network and bypasses the cache.
    cachePolicy = QNetworkRequest::AlwaysNetwork;
    checkURL(address, u"manualUpdateCheck"_s);
}

void VEXALite::showUpdatePage(const QString& inURLString, const QString&) {
    const UpdatePageAddress address =
        updatePageAddress(inURLString, architecture, status, updateDetails);
    // An error while composing the address is logged without ending anything, and the page may
    // still be shown.
    if (address.error) {
        recordError(*address.error, false);
    }
    if (address.show) {
        URLShow(*address.show);
    }
}

}  // namespace basalt
