/*
 * Composes the address the browser opens after a manual check: the page's own address with the
 * architecture, application and system versions and the check's state in its query, plus the
 * update's group and display version when an update is available. When a part can't be had, the
 * result either still shows the plain page with an error or drops only the update part.
 */
#include "basalt/update/update_page_address.h"

#include <QCoreApplication>
#include <QUrl>

#include "basalt/bundle_info.h"
#include "platform/system_version.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

// Only letters and digits stay as they are; points become %2E.
std::optional<QString> queryValue(const QString& text) {
    // Empty text gives none, which callers treat as a failure.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    // The empty exclude list and the include list make even "-._~" percent-encoded: "1.2" becomes
    // "1%2E2".
    return QString::fromLatin1(QUrl::toPercentEncoding(text, QByteArray(), "-._~"));
}

}  // namespace

UpdatePageAddress updatePageAddress(const QString& inURLString, const QString& architecture,
                                    VEXALiteStatus status,
                                    const std::optional<QVariantMap>& updateDetails) {
    const QUrl page(inURLString, QUrl::StrictMode);
    if (!page.isValid() || page.scheme().isEmpty()) {
        // Without a usable page address nothing is shown.
        return {.error = QCoreApplication::translate("scheduling", "Invalid URL ") + inURLString};
    }
    const auto systemVersion =
        queryValue(QString::fromStdString(gw::platform::kernelVersionNumbers()));
    if (!systemVersion) {
        return {.show = page.toString(QUrl::FullyEncoded),
                .error =
                    QCoreApplication::translate("scheduling", "Failed to get the system version.")};
    }
    const auto applicationVersion = queryValue(QString::fromLatin1(bundle::kShortVersion));
    if (!applicationVersion) {
        return {.show = page.toString(QUrl::FullyEncoded),
                .error = QCoreApplication::translate("scheduling",
                                                     "Failed to get the application version")};
    }
    // The architecture goes into the query as it stands, without encoding.
    QString composed = page.toString(QUrl::FullyEncoded) + u"?arc="_s + architecture +
                       u"&appver="_s + *applicationVersion + u"&macos="_s + *systemVersion +
                       u"&state="_s + stateCode(status);
    UpdatePageAddress address;
    if (status == VEXALiteStatus::updateAvailable) {
        const auto text = [&](const char* key) {
            const QVariant value =
                updateDetails ? updateDetails->value(QString::fromLatin1(key)) : QVariant();
            // A missing or non-string value reads as "Unknown", which is then encoded like any
            // other query value.
            return value.metaType().id() == QMetaType::QString ? value.toString() : u"Unknown"_s;
        };
        const auto group = queryValue(text("groupID"));
        // An empty display version is a value like any other: newver= stays.
        const QString displayVersion = text("displayVersion");
        const auto version = displayVersion.isEmpty() ? std::optional<QString>(QString())
                                                      : queryValue(displayVersion);
        // On failure the page is still shown with the state, but without groupid and newver.
        if (!updateDetails || !group || !version) {
            address.error =
                QCoreApplication::translate("scheduling", "Failed to get update details");
        } else {
            composed += u"&groupid="_s + *group + u"&newver="_s + *version;
        }
    }
    const QUrl url(composed, QUrl::StrictMode);
    // A composed address that no longer parses strictly shows nothing at all, unlike the failures
    // above.
    if (!url.isValid()) {
        return {.error = QCoreApplication::translate("scheduling", "Invalid URL ") + composed};
    }
    address.show = composed;
    return address;
}

bool validPageAddress(const std::optional<QString>& address) {
    if (!address) {
        return false;
    }
    return isPageAddress(QUrl(*address, QUrl::StrictMode));
}

}  // namespace basalt
