/*
 * Holds the judgement of the shown item. judge walks its path once through AccessFacts, explains
 * the caller's access and collects consistency warnings for the last step against its parent. It
 * also checks the item's owner and special bits through ItemChanges. newItemsFor reuses the stored
 * walk, while explainFor and planFor look up another account by name and judge the same path for
 * it. Every query gives none when no facts were given or no item is shown.
 */
#include "app/controller/item_explanation.h"

#include <unistd.h>

#include <QCoreApplication>

#include "app/inspection/new_items.h"
#include "platform/item.h"
#include "platform/item_state.h"

namespace gw::controller {

ItemExplanation::ItemExplanation(platform::AccessFacts* facts, platform::ItemChanges& changes,
                                 QObject* parent)
    : QObject(parent),
      facts_(facts),
      changes_(changes),
      home_(platform::homeFolderOf(::getuid())) {}

// The account database is read when the first item is judged, not at
// start-up: on a machine with a large directory it is not free.
const platform::SystemPlaces& ItemExplanation::places() {
    // Read at the first call and kept for the object's life.
    if (!places_)
        places_ = platform::readSystemPlaces();
    return *places_;
}

void ItemExplanation::judge(const std::optional<std::string>& url) {
    // Every result is cleared first, so a lookup that fails below leaves none rather than the
    // previous item's.
    url_ = url;
    current_.reset();
    systemReason_.reset();
    specialRights_.reset();
    consistency_.clear();
    steps_.clear();
    if (facts_ && url_) {
        steps_ = facts_->walk(*url_, false);
        current_ = inspection::explainAccess(*url_, facts_->caller(), true, *facts_, &steps_);
        // Warnings need the last step's facts. The parent is the step before it, or null when the
        // walk has one step or that step has no facts.
        if (!steps_.empty() && steps_.back().facts) {
            const platform::StepFacts* parent = steps_.size() > 1 && steps_[steps_.size() - 2].facts
                                                    ? &*steps_[steps_.size() - 2].facts
                                                    : nullptr;
            consistency_ = inspection::consistencyWarnings(
                *steps_.back().facts, parent, [this](uid_t uid) { return facts_->userName(uid); },
                [this](gid_t gid) { return facts_->groupName(gid); });
        }
    }
    // Judged where root would act: the folders resolved, the item itself.
    if (!url_)
        return;
    const auto basics = changes_.basics(*url_);
    if (!basics)
        return;
    // Checked on the path with its folders resolved and its last component as it is, against the
    // owner from basics, the cached places and home_.
    if (auto reason = platform::systemItemReason(platform::withFoldersResolved(*url_),
                                                 basics->owner, places(), home_, "resetting"))
        systemReason_ = QString::fromStdString(*reason);
    // Programs lose what makes them work (a folder's set-group-ID bit means
    // something else, and is not counted).
    if (basics->special.any())
        specialRights_ =
            QCoreApplication::translate("item_explanation",
                                        "Resetting it, or giving it to someone else or "
                                        "to another group, removes its special rights: %1")
                .arg(QString::fromStdString(basics->special.words()));
}

std::optional<inspection::AccessExplanation> ItemExplanation::explainFor(
    const QString& account) const {
    if (!facts_ || !url_)
        return std::nullopt;
    const auto facts = facts_->account(account.trimmed().toStdString());
    if (!facts)
        return std::nullopt;
    // The third argument says whether this account is the caller, compared by uid.
    return inspection::explainAccess(*url_, *facts, facts->uid == facts_->caller().uid, *facts_);
}

std::optional<inspection::AccessPlan> ItemExplanation::planFor(
    const QString& account, inspection::AccessAction action) const {
    if (!facts_ || !url_)
        return std::nullopt;
    const auto facts = facts_->account(account.trimmed().toStdString());
    if (!facts)
        return std::nullopt;
    return inspection::planAccess(*url_, *facts, action, *facts_);
}

std::optional<ItemExplanation::NewItems> ItemExplanation::newItemsFor(
    const QString& account, std::optional<unsigned> umask) const {
    if (!facts_ || !url_)
        return std::nullopt;
    // An empty or blank name means the caller.
    const auto who = account.trimmed().isEmpty() ? std::optional(facts_->caller())
                                                 : facts_->account(account.trimmed().toStdString());
    if (!who)
        return std::nullopt;
    // Without a folder in the walk there is no forecast.
    const platform::StepFacts* folder = inspection::walkedFolder(steps_);
    if (!folder)
        return std::nullopt;
    const auto groupName = [this](gid_t gid) { return facts_->groupName(gid); };
    const auto forecast = inspection::forecastNewItems(
        *folder, *who, umask.value_or(facts_->sessionUmask(*who)), groupName);
    return NewItems{QString::fromStdString(who->name), forecast.umask,
                    inspection::describeNewItems(
                        forecast, [this](uid_t uid) { return facts_->userName(uid); }, groupName)};
}

QStringList ItemExplanation::accountNames() const {
    QStringList names;
    if (facts_) {
        for (const auto& name : facts_->accountNames())
            names << QString::fromStdString(name);
    }
    return names;
}

}  // namespace gw::controller
