#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "platform/desktop/inspection_platform.h"

namespace gw::inspection {

// What an item carries beyond its nine rights: the setuid, setgid and
// sticky bits, a program's file capabilities and its security labels.
struct SpecialLayers {
    unsigned bits = 0;  // 04000 setuid, 02000 setgid, 01000 sticky
    // One plain sentence for each bit set.
    QStringList bitSentences;
    // The capabilities as getcap prints them ("cap_net_raw=ep"), with
    // " [rootid=N]" for a namespace's; "unreadable capabilities" where the
    // record is one the kernel would refuse too.
    std::optional<QString> capabilities;
    QString capabilitySentence;
    // Which label ("SELinux", "Smack") and its text, only where present.
    std::vector<std::pair<QString, QString>> labels;

    bool operator==(const SpecialLayers&) const = default;
};

inline constexpr unsigned kSetUserId = 04000;
inline constexpr unsigned kSetGroupId = 02000;
inline constexpr unsigned kSticky = 01000;

SpecialLayers readSpecialLayers(unsigned mode, bool isFolder,
                                const platform::AttributeDictionary::Xattrs& security);

// The plain words for one special bit on a file or a folder.
QString specialBitSentence(unsigned bit, bool isFolder);

// "This program gets the right to use raw network sockets when it runs."
QString capabilitySentence(uint64_t permitted, uint64_t inheritable, uint32_t rootId);

}  // namespace gw::inspection
