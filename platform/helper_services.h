#pragma once

#include <unistd.h>

#include <optional>
#include <string>

#include "accounts.h"
#include "acl_store.h"
#include "content_types.h"
#include "file_flags.h"
#include "item.h"
#include "system_places.h"
#include "xattr_view.h"

namespace gw::platform {

// Everything the reset helper asks of the system, in one place so that a
// scripted set can stand in for it.
struct HelperServices {
    Accounts& accounts;
    ItemFiles& files;
    FileFlags& flags;
    XattrView& xattrs;
    AclStore& acls;
    ContentTypes& contentTypes;
    // Running as root: paths are opened without links anywhere, and items a
    // user could have pointed at another account's file are refused.
    bool privileged = false;
    // Whether whoever reads the helper's output has gone away (a pipe whose
    // reading end is closed): a long run stops there. None: never asked.
    bool (*readerGone)() = nullptr;
    // The account that asked for a run behind the administrator prompt
    // (pkexec sets PKEXEC_UID and nothing the caller can); none otherwise.
    std::optional<uid_t> requester = std::nullopt;
    // As root: what belongs to the system, and the asking person's home, so
    // that no system item is handed to anyone. None: nothing is the system's.
    const SystemPlaces* systemPlaces = nullptr;
    std::optional<std::string> askerHome = std::nullopt;
};

// PKEXEC_UID, when this process runs as root behind pkexec.
std::optional<uid_t> pkexecRequester();

// Where the helper keeps the snapshots of a run with the user's own rights:
// $XDG_STATE_HOME/grantwell/undo (only an absolute $XDG_STATE_HOME counts),
// else ~/.local/state/grantwell/undo; none without an absolute $HOME.
std::optional<std::string> userSnapshotFolder();

// Where the helper keeps the snapshots of a run as root, whoever asked.
inline constexpr const char* kPrivilegedSnapshotFolder = "/var/lib/grantwell/undo";

// Where a run of the helper by this process's own account keeps them: root
// has no folder of its own apart from every run as root.
std::optional<std::string> ownSnapshotFolder();

// Standard output is a pipe and nobody reads it any more.
bool standardOutputReaderGone();

// The Linux services, owned together.
class LinuxHelperServices {
  public:
    HelperServices services() {
        return HelperServices{accounts_,
                              files_,
                              flags_,
                              xattrs_,
                              acls_,
                              contentTypes_,
                              privileged_,
                              &standardOutputReaderGone,
                              requester_,
                              privileged_ ? &places_ : nullptr,
                              requester_ ? homeFolderOf(*requester_) : std::nullopt};
    }

  private:
    bool privileged_ = ::geteuid() == 0;
    std::optional<uid_t> requester_ = privileged_ ? pkexecRequester() : std::nullopt;
    SystemPlaces places_ = privileged_ ? readSystemPlaces() : SystemPlaces{};
    LinuxAccounts accounts_;
    LinuxItemFiles files_{privileged_ ? LinkPolicy::NoneOnTheWay : LinkPolicy::FinalComponentOnly,
                          requester_};
    LinuxFileFlags flags_;
    LinuxXattrView xattrs_;
    LinuxAclStore acls_;
    LinuxContentTypes contentTypes_;
};

}  // namespace gw::platform
