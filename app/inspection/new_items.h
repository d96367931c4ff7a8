#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/access_facts.h"

namespace gw::inspection {

// What an ordinary program creating an item in a folder (open with
// O_CREAT and mode 0666, mkdir with 0777) gets from the kernel.
struct NewItem {
    uid_t owner = 0;
    gid_t group = 0;
    unsigned mode = 0;  // 07777
    // The access ACL it is created with; empty where only the mode is kept.
    std::vector<platform::AclEntryFacts> acl;
    // A folder's default ACL, inherited whole; empty for a file.
    std::vector<platform::AclEntryFacts> defaultAcl;
    bool operator==(const NewItem&) const = default;
};

struct NewItemsForecast {
    unsigned umask = 022;
    NewItem file;
    NewItem folder;
    // What people don't expect, in words ("New files lose group write: the
    // default ACL's mask is r-x").
    QStringList surprises;
};

using GroupNames = std::function<std::string(gid_t)>;

// The folder a walk (AccessFacts::walk) ended on: its facts, or none where
// the walk stopped short or ended on anything but a folder.
const platform::StepFacts* walkedFolder(const std::vector<platform::PathStep>& steps);

// The kernel's rules, for FOLDER (its mode, group and default ACL), the
// account creating the items and its umask: the owner is the account; the
// group is the folder's where it has the setgid bit (and a new folder keeps
// that bit), else the account's primary group; with a default ACL the umask
// plays no part and the requested mode is masked by the ACL's owner, mask
// (or group) and other entries; without one, the umask takes its bits away.
NewItemsForecast forecastNewItems(const platform::StepFacts& folder,
                                  const platform::AccountFacts& account, unsigned umask,
                                  const GroupNames& groupName);

// The entries as getfacl prints them ("user::rw-", "group:team:rwx"), each
// with PREFIX ("default:") in front.
QStringList aclEntryTexts(const std::vector<platform::AclEntryFacts>& entries,
                          const std::function<std::string(uid_t)>& userName,
                          const GroupNames& groupName, const QString& prefix = QString());

// The forecast in sentences: one for the new file, one for the new folder
// (each with its access list where it gets one), then the surprises.
QStringList describeNewItems(const NewItemsForecast& forecast,
                             const std::function<std::string(uid_t)>& userName,
                             const GroupNames& groupName);

// "rwxr-xr-x" for the low nine bits, with s, S, t and T for the special ones.
QString symbolicMode(unsigned mode);

}  // namespace gw::inspection
