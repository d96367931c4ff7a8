#pragma once

#include <optional>

#include <QString>
#include <QVariantMap>

#include "basalt/update/vexa_status.h"

namespace basalt {

// The address the browser is sent to after a manual check, with what the
// page needs to know in its query, and what went wrong composing it. Both
// can be there: the page is still shown without the part that failed.
struct UpdatePageAddress {
    std::optional<QString> show{};
    std::optional<QString> error{};
};

UpdatePageAddress updatePageAddress(const QString& page, const QString& architecture,
                                    VEXALiteStatus status,
                                    const std::optional<QVariantMap>& updateDetails);

// An address a check can fetch: given, valid, with a scheme and a host.
bool validPageAddress(const std::optional<QString>& address);

}  // namespace basalt
