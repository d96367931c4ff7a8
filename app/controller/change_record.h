#pragma once

#include <optional>

#include <QVariantMap>

#include "app/controller/change.h"

namespace gw::controller {

// A change as the settings keep it, so that the history outlives the
// window: every field, names and paths as bytes. Read back strictly: an
// unknown kind or a field of the wrong shape gives nothing.
QVariantMap changeRecord(const Change& change);
std::optional<Change> changeFromRecord(const QVariantMap& record);

}  // namespace gw::controller
