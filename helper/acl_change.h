#pragma once

#include "item_reset.h"
#include "platform/acl_changes.h"
#include "platform/helper_services.h"

namespace vosker {

// The "acl" command on one entry: the edit applied to its lists as setfacl
// would, written only where something differs, then read back. TOP is the
// item the command names, which must take every entry of the edit (a
// default entry on a file is an error); inside a tree a file takes the
// entries that apply to it, and links, devices, pipes and sockets are left
// as they are.
ResetOutcome changeAcl(const gw::platform::Item& item, const gw::platform::AclChangeSet& edit,
                       bool top, const gw::platform::HelperServices& services);

// Whether an entry inside a tree already has what the edit would give it.
bool aclAlreadySet(const gw::platform::Item& item, const gw::platform::AclChangeSet& edit,
                   const gw::platform::HelperServices& services);

}  // namespace vosker
