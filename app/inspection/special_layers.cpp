/*
 * Turns an item's mode bits and its security extended attributes into plain sentences for display.
 * readSpecialLayers picks the setuid, setgid and sticky bits out of the mode and puts each one
 * into words. It then walks the attributes: the capability attribute is decoded by the platform's
 * decoder and shown both in getcap form and as a sentence from capabilitySentence. Any other
 * readable attribute with printable text becomes a label. Capability words come from a table
 * indexed by capability number, and listOf joins the set bits of a mask into one translated
 * phrase.
 */
#include "app/inspection/special_layers.h"

#include <array>
#include <bit>
#include <span>

#include <QCoreApplication>

#include "app/inspection/attribute_value.h"
#include "platform/file_capabilities.h"

using namespace Qt::StringLiterals;

namespace gw::inspection {

namespace {

// What each capability lets a program do, in words a person reads at a
// glance; by the kernel's numbering.
QString capabilityWords(unsigned capability) {
    // Entries are only marked for translation here and stored untranslated; translate looks each
    // one up at call time. Entry N must stay the words for capability number N.
    static const std::array<const char*, 41> kWords = {
        QT_TRANSLATE_NOOP("special_layers", "change the owner of any file"),
        QT_TRANSLATE_NOOP("special_layers", "read, write and run any file, whatever its rights"),
        QT_TRANSLATE_NOOP("special_layers", "read any file and list any folder"),
        QT_TRANSLATE_NOOP("special_layers", "change the rights of any file"),
        QT_TRANSLATE_NOOP("special_layers", "keep setuid and setgid bits while changing files"),
        QT_TRANSLATE_NOOP("special_layers", "stop or signal anyone's programs"),
        QT_TRANSLATE_NOOP("special_layers", "act as any group"),
        QT_TRANSLATE_NOOP("special_layers", "act as any user"),
        QT_TRANSLATE_NOOP("special_layers", "hand its rights to other programs"),
        QT_TRANSLATE_NOOP("special_layers", "lock and unlock files"),
        QT_TRANSLATE_NOOP("special_layers", "listen on network ports below 1024"),
        QT_TRANSLATE_NOOP("special_layers", "send network broadcasts"),
        QT_TRANSLATE_NOOP("special_layers", "change the network's configuration"),
        QT_TRANSLATE_NOOP("special_layers", "use raw network sockets"),
        QT_TRANSLATE_NOOP("special_layers", "lock memory"),
        QT_TRANSLATE_NOOP("special_layers", "reach other users' shared memory"),
        QT_TRANSLATE_NOOP("special_layers", "load code into the kernel"),
        QT_TRANSLATE_NOOP("special_layers", "read and write devices and memory directly"),
        QT_TRANSLATE_NOOP("special_layers", "change its root folder"),
        QT_TRANSLATE_NOOP("special_layers", "inspect and control anyone's programs"),
        QT_TRANSLATE_NOOP("special_layers", "switch process accounting on and off"),
        QT_TRANSLATE_NOOP("special_layers",
                          "administer the system (nearly everything root can do)"),
        QT_TRANSLATE_NOOP("special_layers", "restart the computer"),
        QT_TRANSLATE_NOOP("special_layers", "raise any program's priority"),
        QT_TRANSLATE_NOOP("special_layers", "go past the system's resource limits"),
        QT_TRANSLATE_NOOP("special_layers", "set the system clock"),
        QT_TRANSLATE_NOOP("special_layers", "configure terminals"),
        QT_TRANSLATE_NOOP("special_layers", "create device files"),
        QT_TRANSLATE_NOOP("special_layers", "take leases on any file"),
        QT_TRANSLATE_NOOP("special_layers", "write to the audit log"),
        QT_TRANSLATE_NOOP("special_layers", "configure auditing"),
        QT_TRANSLATE_NOOP("special_layers", "give files capabilities"),
        QT_TRANSLATE_NOOP("special_layers", "override the security policy"),
        QT_TRANSLATE_NOOP("special_layers", "change the security policy"),
        QT_TRANSLATE_NOOP("special_layers", "read and clear the kernel's log"),
        QT_TRANSLATE_NOOP("special_layers", "wake the computer with alarms"),
        QT_TRANSLATE_NOOP("special_layers", "keep the computer from sleeping"),
        QT_TRANSLATE_NOOP("special_layers", "read the audit log"),
        QT_TRANSLATE_NOOP("special_layers", "measure the performance of the whole system"),
        QT_TRANSLATE_NOOP("special_layers", "load programs into the kernel (BPF)"),
        QT_TRANSLATE_NOOP("special_layers", "checkpoint and restore programs")};
    // Capability numbers past the end of the table still get words, by number.
    if (capability < kWords.size())
        return QCoreApplication::translate("special_layers", kWords[capability]);
    return QCoreApplication::translate("special_layers", "use capability %1").arg(capability);
}

QString listOf(uint64_t capabilities) {
    QStringList words;
    // All 64 bits are tried, so bits beyond the named ones appear through the fallback. For
    // example, a mask of 0x2001 has bits 0 and 13 and gives "change the owner of any file and use
    // raw network sockets".
    for (unsigned cap = 0; cap < 64; ++cap) {
        if (capabilities & (uint64_t{1} << cap))
            words << capabilityWords(cap);
    }
    // "a", "a and b", "a, b and c": the same in every locale the
    // program ships, where the system's locale may be "C".
    const QString last = words.takeLast();
    return words.isEmpty() ? last
                           : words.join(u", "_s) +
                                 QCoreApplication::translate("special_layers", " and ") + last;
}

// A label is text the kernel ends with a NUL; shown only when it is
// printable text, never as raw bytes.
std::optional<QString> labelText(const QByteArray& value) {
    // Every trailing NUL is stripped, not just one, before the bytes are checked as text.
    QByteArray bytes = value;
    while (bytes.endsWith('\0'))
        bytes.chop(1);
    auto text = printableText(bytes, false);
    // An empty or unprintable label gives nullopt, and the caller then adds no label row at all.
    return text && !text->isEmpty() ? text : std::nullopt;
}

}  // namespace

// Any bit other than the three special ones gives an empty string.
QString specialBitSentence(unsigned bit, bool isFolder) {
    switch (bit) {
        case kSetUserId:
            return QCoreApplication::translate("special_layers",
                                               "Runs with the owner's rights (setuid)");
        case kSetGroupId:
            // Setgid means different things on a folder and on a file, so its wording depends on
            // isFolder; the same holds for sticky.
            return isFolder
                       ? QCoreApplication::translate(
                             "special_layers", "New items inside get this folder's group (setgid)")
                       : QCoreApplication::translate("special_layers",
                                                     "Runs with the group's rights (setgid)");
        case kSticky:
            return isFolder ? QCoreApplication::translate(
                                  "special_layers",
                                  "Only an item's owner can delete or rename it here (sticky)")
                            : QCoreApplication::translate(
                                  "special_layers",
                                  "Marked sticky, which does nothing on a file (sticky)");
        default:
            return {};
    }
}

QString capabilitySentence(uint64_t permitted, uint64_t inheritable, uint32_t rootId) {
    QStringList sentences;
    if (permitted != 0) {
        // has_single_bit picks the singular or plural wording: one permitted capability reads "the
        // right to", more read "the rights to".
        sentences << (std::has_single_bit(permitted)
                          ? QCoreApplication::translate(
                                "special_layers", "This program gets the right to %1 when it runs.")
                          : QCoreApplication::translate(
                                "special_layers",
                                "This program gets the rights to %1 when it runs."))
                         .arg(listOf(permitted));
    }
    // Inheritable bits that are already permitted are dropped so no right is named twice; for
    // example, permitted 0x1 and inheritable 0x3 leave only bit 1 for this sentence.
    if (const uint64_t onlyInherited = inheritable & ~permitted; onlyInherited != 0) {
        sentences << QCoreApplication::translate(
                         "special_layers",
                         "It can also keep the right to %1, from a program that starts it and "
                         "has that right to give.")
                         .arg(listOf(onlyInherited));
    }
    // With neither set, the text still states that no rights are given instead of staying empty.
    if (sentences.isEmpty()) {
        sentences << QCoreApplication::translate("special_layers",
                                                 "The record gives this program no rights.");
    }
    // With a root ID of zero, no container sentence is added.
    if (rootId != 0) {
        sentences << QCoreApplication::translate("special_layers",
                                                 "These rights hold only inside the container "
                                                 "whose root is the account with ID %1.")
                         .arg(rootId);
    }
    return sentences.join(u' ');
}

SpecialLayers readSpecialLayers(unsigned mode, bool isFolder,
                                const platform::AttributeDictionary::Xattrs& security) {
    SpecialLayers layers;
    // Only the three special bits are kept; the nine rights and the file-type bits are masked off.
    layers.bits = mode & (kSetUserId | kSetGroupId | kSticky);
    // The fixed order setuid, setgid, sticky sets the order of the sentences regardless of how the
    // attributes are stored.
    for (const unsigned bit : {kSetUserId, kSetGroupId, kSticky}) {
        if (layers.bits & bit)
            layers.bitSentences << specialBitSentence(bit, isFolder);
    }
    for (const auto& [name, value] : security) {
        if (!value)
            continue;  // present but not readable: nothing is claimed
        if (name == QLatin1String(platform::kCapabilityAttribute)) {
            // The decoder sees the attribute's own bytes through an unsigned span over its buffer.
            const auto caps = platform::decodeFileCapabilities(
                std::span(reinterpret_cast<const unsigned char*>(value->constData()),
                          static_cast<size_t>(value->size())));
            // A record that fails to decode still sets capabilities, so the item shows that
            // something is there, and the loop moves on to the next attribute.
            if (!caps) {
                layers.capabilities =
                    QCoreApplication::translate("special_layers", "unreadable capabilities");
                layers.capabilitySentence = QCoreApplication::translate(
                    "special_layers",
                    "The program's capability record is damaged: the system won't read it, and "
                    "may refuse to start the program.");
                continue;
            }
            QString text = QString::fromStdString(platform::capabilityText(*caps));
            // The root ID is added to the getcap text only when it is nonzero, matching the
            // condition for the container sentence.
            if (caps->rootId != 0)
                text += u" [rootid=%1]"_s.arg(caps->rootId);
            layers.capabilities = text;
            layers.capabilitySentence =
                capabilitySentence(caps->permitted, caps->inheritable, caps->rootId);
        } else if (const auto text = labelText(*value)) {
            layers.labels.emplace_back(name == u"security.selinux"_s ? u"SELinux"_s : u"Smack"_s,
                                       *text);
        }
    }
    return layers;
}

}  // namespace gw::inspection
