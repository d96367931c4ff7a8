#include "app/controller/item_explanation.h"

namespace gw::controller {

void ItemExplanation::judge(const std::optional<std::string>& url) {
    url_ = url;
    current_.reset();
    if (facts_ && url_)
        current_ = inspection::explainAccess(*url_, facts_->caller(), true, *facts_);
}

std::optional<inspection::AccessExplanation> ItemExplanation::explainFor(
    const QString& account) const {
    if (!facts_ || !url_)
        return std::nullopt;
    const auto facts = facts_->account(account.trimmed().toStdString());
    if (!facts)
        return std::nullopt;
    return inspection::explainAccess(*url_, *facts, facts->uid == facts_->caller().uid, *facts_);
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
