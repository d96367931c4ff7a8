#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QTimer>

#include "platform/tree_count.h"

namespace gw::controller {

// For a folder: how many entries a reset with "Include enclosed items"
// touches, the folder included, counted in the background (at most kLimit);
// none while counting and for anything else. A count no longer wanted (another
// item loaded, the window closed) stops at once; while it runs, how far it has
// got is told ten times a second.
class EnclosedItemCount : public QObject {
    Q_OBJECT

  public:
    explicit EnclosedItemCount(QObject* parent = nullptr);
    ~EnclosedItemCount() override;
    static constexpr quint64 kLimit = 1000000;

    // The folder shown now (none for anything else), and the account a reset
    // gives items to. The same folder again keeps its count.
    void count(const std::optional<std::string>& folder, const std::string& receiver);
    std::optional<quint64> value() const { return value_; }
    // While counting: the entries counted so far.
    std::optional<quint64> sofar() const;
    // Of those, the entries of other people, and their names.
    quint64 othersEntries() const { return othersEntries_; }
    const std::vector<std::string>& others() const { return others_; }
    // The folder itself can't be listed: nothing inside can be counted, nor
    // reset with the user's rights.
    bool unlistable() const { return unlistable_; }

  Q_SIGNALS:
    void changed();

  private:
    void stopCounting();

    std::shared_ptr<platform::CountWatch> watch_;
    QTimer tick_;
    quint64 told_ = 0;
    std::optional<std::string> folder_;
    std::optional<quint64> value_;
    quint64 othersEntries_ = 0;
    std::vector<std::string> others_;
    bool unlistable_ = false;
};

}  // namespace gw::controller
