#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace gw::platform {

// What the system needs left as it is, and whose the accounts are: what
// root must never hand to anyone.
struct SystemPlaces {
    uid_t firstPersonUid = 1000;  // UID_MIN: accounts below it are the system's
    struct Home {
        std::string folder;
        std::string owner;
    };
    std::vector<Home> homes;  // the home folders of people's accounts
};

// From /etc/login.defs and the account database.
SystemPlaces readSystemPlaces();

// The home folder of an account, from the account database.
std::optional<std::string> homeFolderOf(uid_t uid);

// Why an item must not be reset, given away or locked, in one sentence; none
// when it may be. `path` is the item's absolute path with no link and no ".."
// on the way (as root opens it); `owner` its owner; `verb` what was asked
// ("resetting", "changing"). The item belongs to the system when it is "/"
// or "/srv", or lies in one of the system's own folders (/bin, /boot, /dev,
// /etc, /lib*, /opt, /proc, /root, /run, /sbin, /sys, /usr, /var but
// /var/tmp and /var/www), or is a person's home folder itself, or belongs to
// a system account outside the asking person's home and the temporary
// folders.
std::optional<std::string> systemItemReason(const std::string& path, uid_t owner,
                                            const SystemPlaces& places,
                                            const std::optional<std::string>& askerHome,
                                            const std::string& verb);

// Whether a person's home folder lies below `folder` (not at it): only
// then can two entries below it be judged differently by their paths, all
// else about them being equal.
bool homesBelow(const std::string& folder, const SystemPlaces& places,
                const std::optional<std::string>& askerHome);

// The path with "//" and "/./" folded and no trailing "/" (not resolved:
// links and ".." are the caller's to have refused).
std::string foldedPath(const std::string& path);

}  // namespace gw::platform
