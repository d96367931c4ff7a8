/*
 * Judges whether a path belongs to the system or to a person's account before root changes it.
 * readSystemPlaces reads the first person UID from /etc/login.defs and the home folders of person
 * accounts from the account database. systemItemReason and homesBelow then compare paths against
 * those places, after every path has gone through foldedPath so that the prefix tests in isInside
 * line up. systemItemReason tests in a fixed order: the system folders, then exact home folders,
 * then ownership by a system account outside the temporary folders and the asker's home.
 */
#include "system_places.h"

#include <pwd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace gw::platform {

namespace {

bool isInside(const std::string& path, const std::string& folder) {
    // The character after the prefix must be '/', so "/tmpx" is not inside "/tmp". An empty folder
    // string puts every longer absolute path inside it.
    return path == folder ||
           (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
            path[folder.size()] == '/');
}

// The folder below "/" the path starts with ("/usr/local/x" gives "usr").
std::string topFolder(const std::string& path) {
    // For "/" the answer is empty.
    const size_t end = path.find('/', 1);
    return path.substr(1, end == std::string::npos ? std::string::npos : end - 1);
}

}  // namespace

std::string foldedPath(const std::string& path) {
    std::string folded;
    std::istringstream parts(path);
    // Empty parts (from "//" or the leading slash) and "." parts are dropped: "usr//./local/"
    // folds to "/usr/local".
    for (std::string part; std::getline(parts, part, '/');) {
        if (part.empty() || part == ".")
            continue;
        folded += "/" + part;
    }
    // Nothing left means the root.
    return folded.empty() ? std::string("/") : folded;
}

SystemPlaces readSystemPlaces() {
    SystemPlaces places;
    std::ifstream defs("/etc/login.defs");
    for (std::string line; std::getline(defs, line);) {
        std::istringstream words(line);
        std::string key;
        long value = 0;
        // A missing file or key leaves the default of 1000, and a zero or negative value is
        // ignored. When the key appears twice, the last valid line wins.
        if (words >> key && key == "UID_MIN" && words >> value && value > 0)
            places.firstPersonUid = static_cast<uid_t>(value);
    }
    ::setpwent();
    while (const passwd* entry = ::getpwent()) {
        // nobody is no person, whatever its number.
        if (entry->pw_uid >= places.firstPersonUid && entry->pw_uid != 65534 && entry->pw_dir &&
            entry->pw_dir[0] == '/')
            places.homes.push_back({foldedPath(entry->pw_dir), entry->pw_name});
    }
    ::endpwent();
    return places;
}

std::optional<std::string> homeFolderOf(uid_t uid) {
    passwd entry{};
    passwd* found = nullptr;
    // A fixed 16 KiB buffer: an entry larger than that makes getpwuid_r fail, which gives no home.
    std::string buffer(16384, '\0');
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir || found->pw_dir[0] != '/')
        return std::nullopt;
    return foldedPath(found->pw_dir);
}

std::optional<std::string> systemItemReason(const std::string& path, uid_t owner,
                                            const SystemPlaces& places,
                                            const std::optional<std::string>& askerHome,
                                            const std::string& verb) {
    const std::string item = foldedPath(path);
    const std::string becauseSystem =
        item + " belongs to the system: " + verb + " it could stop the computer from working";
    if (item == "/" || item == "/srv")
        return becauseSystem;
    const std::string top = topFolder(item);
    // Matched against the first component only, so "/usr/local/bin/x" is caught by "usr".
    static const char* const kSystemFolders[] = {"bin",  "boot", "etc",  "opt", "proc",
                                                 "root", "run",  "sbin", "sys", "usr"};
    for (const char* folder : kSystemFolders) {
        if (top == folder)
            return becauseSystem;
    }
    // /dev/shm is a temporary folder like /tmp; the rest of /dev is devices.
    if (top == "dev" && !isInside(item, "/dev/shm"))
        return becauseSystem;
    if (top.rfind("lib", 0) == 0)  // lib, lib32, lib64, libx32
        return becauseSystem;
    if (top == "var" && !isInside(item, "/var/tmp") && !isInside(item, "/var/www"))
        return becauseSystem;
    for (const auto& home : places.homes) {
        // Only the home folder itself matches here; items inside a home fall through to the owner
        // test.
        if (item == home.folder) {
            std::string reason = item;
            reason += " is " + home.owner + "'s home folder: ";
            reason += verb + " it could lock " + home.owner + " out";
            return reason;
        }
    }
    const bool temporary =
        isInside(item, "/tmp") || isInside(item, "/var/tmp") || isInside(item, "/dev/shm");
    // An asker whose home is "/" gets no exemption, since everything would lie inside it.
    const bool asker = askerHome && *askerHome != "/" && isInside(item, *askerHome);
    // For example, a file owned by UID 0 under /tmp passes, while the same owner under /home/x,
    // outside the asker's home, is refused.
    if (owner < places.firstPersonUid && !temporary && !asker)
        return becauseSystem;
    return std::nullopt;
}

bool homesBelow(const std::string& folder, const SystemPlaces& places,
                const std::optional<std::string>& askerHome) {
    const std::string top = foldedPath(folder);
    const auto below = [&](const std::string& place) {
        const std::string folded = foldedPath(place);
        // Strictly below: a home equal to the folder does not count. For the root, the empty
        // prefix makes every other absolute home count as below.
        return folded != top && isInside(folded, top == "/" ? std::string() : top);
    };
    return std::any_of(places.homes.begin(), places.homes.end(),
                       [&](const auto& home) { return below(home.folder); }) ||
           (askerHome && below(*askerHome));
}

}  // namespace gw::platform
