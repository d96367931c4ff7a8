#pragma once

#include <string>

#include <QStringList>

#include "platform/access_facts.h"
#include "platform/acl_changes.h"

namespace gw::inspection {

// What an edit of an item's lists would do, in plain words, before anything
// is written: for each account the edit touches (a named person, the
// members of a named group, the owner, the owning group, everyone else;
// everyone the mask reaches when it changes), the explanation judged with
// the lists as they are and as they would be, and what it gains or loses
// ("bob will be able to open and save report.txt"); then what new items
// inside a folder would start with.
QStringList aclEditEffects(const std::string& path, const platform::AclPair& before,
                           const platform::AclPair& after, platform::AccessFacts& facts);

}  // namespace gw::inspection
