#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QObject>

namespace gw::controller {

// For a folder: how many entries a reset with "Include enclosed items"
// touches, the folder included, counted in the background (at most kLimit);
// none while counting and for anything else.
class EnclosedItemCount : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;
    static constexpr quint64 kLimit = 1000000;

    // The folder shown now (none for anything else). The same folder again
    // keeps its count.
    void count(const std::optional<std::string>& folder);
    std::optional<quint64> value() const { return value_; }

  Q_SIGNALS:
    void changed();

  private:
    std::optional<std::string> folder_;
    std::optional<quint64> value_;
};

}  // namespace gw::controller
