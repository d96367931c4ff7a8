#pragma once

#include <optional>
#include <string>

#include <QObject>
#include <QString>
#include <QStringList>

#include "app/inspection/access_explanation.h"
#include "app/inspection/access_plan.h"
#include "app/inspection/consistency.h"
#include "platform/access_facts.h"
#include "platform/item_changes.h"
#include "platform/system_places.h"

namespace gw::controller {

// What the user may do with the item shown and why not, judged anew with
// each record, and the same for any other account on demand.
class ItemExplanation : public QObject {
    Q_OBJECT

  public:
    // Without facts nothing is explained; `changes` tells whose the item is.
    ItemExplanation(platform::AccessFacts* facts, platform::ItemChanges& changes,
                    QObject* parent = nullptr);

    // The item shown now, or none.
    void judge(const std::optional<std::string>& url);
    const std::optional<inspection::AccessExplanation>& current() const { return current_; }
    std::optional<inspection::AccessExplanation> explainFor(const QString& account) const;
    // The smallest access-list change that lets ACCOUNT do ACTION here.
    std::optional<inspection::AccessPlan> planFor(const QString& account,
                                                  inspection::AccessAction action) const;
    platform::AccessFacts* facts() const { return facts_; }
    QStringList accountNames() const;
    // What a new file and a new folder inside the folder shown would get
    // when ACCOUNT (the user where empty) makes them with UMASK (the
    // account's session umask where none), in sentences; none where the
    // item is not a folder that could be looked at or there is no such
    // account.
    struct NewItems {
        QString account;
        unsigned umask = 0;
        QStringList sentences;
    };
    std::optional<NewItems> newItemsFor(const QString& account,
                                        std::optional<unsigned> umask) const;
    // False on a disk that stores no permissions: its rights come from the
    // mount options, and changing bits, owner or lock can't hold there.
    bool permissionsAreStored() const { return !current_ || !current_->noPermissionSupport; }
    // Why, when they are not stored.
    QString notStoredReason() const {
        return current_ ? current_->noPermissionSupport.value_or(QString()) : QString();
    }
    // Why the item is the system's, in one sentence: then it is not reset,
    // given away or locked, by anyone. None for anything else.
    const std::optional<QString>& systemReason() const { return systemReason_; }
    // What a reset or a new owner would take from a program (its set-id
    // bits, its capabilities), said before it is done; none otherwise.
    const std::optional<QString>& specialRightsWarning() const { return specialRights_; }
    // Rights that rarely mean what their owner wanted, each with its fix.
    const std::vector<inspection::ConsistencyWarning>& consistency() const { return consistency_; }

  private:
    platform::AccessFacts* facts_;
    platform::ItemChanges& changes_;
    const platform::SystemPlaces& places();
    std::optional<platform::SystemPlaces> places_;
    std::optional<std::string> home_;
    std::optional<std::string> url_;
    std::optional<inspection::AccessExplanation> current_;
    std::optional<QString> systemReason_;
    std::optional<QString> specialRights_;
    std::vector<inspection::ConsistencyWarning> consistency_;
    // The item's walk, looked at once per judgement: the warnings and the
    // new-items forecast (asked again at each umask typed) both read it.
    std::vector<platform::PathStep> steps_;
};

}  // namespace gw::controller
