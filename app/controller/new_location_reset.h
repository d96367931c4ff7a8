#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/controller/controller_services.h"
#include "platform/child_process.h"

namespace gw::controller {

// The reset's last resort: a copy of the item at a place the user chooses,
// which the controller then loads and resets with the user's own rights.
// Each pass ends with exactly one of copied() or failed().
class NewLocationReset : public QObject {
    Q_OBJECT

  public:
    explicit NewLocationReset(ControllerServices& services, QObject* parent = nullptr)
        : QObject(parent), services_(services) {}

    // The window the panel attaches to as a sheet; none: application-modal.
    void chooseNewLocation(const std::string& url, QObject* window, bool resetACLs,
                           bool resetAttributes);

  Q_SIGNALS:
    // The panel opens (true) and closes (false).
    void panelShown(bool shown);
    void copied(const std::string& newLocation);
    void failed(const QString& reason);

  private:
    void copyToNewLocation(const std::optional<std::string>& newLocation, const std::string& url);
    void copyFinished(const platform::ChildOutcome& task, const std::string& newLocation);

    ControllerServices& services_;
    bool resetACLs_ = true;
    bool resetAttributes_ = true;
};

}  // namespace gw::controller
