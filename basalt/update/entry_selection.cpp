/*
 * Judges one update group element of a parsed page against the running system and build.
 * collectEntryParts walks the entry's children for the version text and the archive links.
 * examineEntry then logs a summary line and applies its checks in a fixed order. It returns an
 * invalid verdict with a reason, upToDate, an update map for the first usable archive, or a
 * default verdict for a rejection. The text parsers accept only text that is wholly a number or a
 * version.
 */
#include "basalt/update/entry_selection.h"

#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QVersionNumber>

#include "basalt/update/page_nodes.h"

using namespace Qt::StringLiterals;

namespace basalt {

namespace {

using gw::platform::XmlNode;

// Uses the first attribute named class and splits it on spaces, dropping empty pieces, so "A  B"
// gives A and B.
QStringList classTokens(const XmlNode& node) {
    for (const auto& attr : node.attributes) {
        if (attr.qualifiedName() == u"class") {
            return attr.value().toString().split(u' ', Qt::SkipEmptyParts);
        }
    }
    return {};
}

bool hasClass(const XmlNode& node, const QString& token) {
    return node.kind == XmlNode::Kind::Element && classTokens(node).contains(token);
}

// The whole text as a number, nothing around it: " 11.0" is no number.
std::optional<double> fullNumber(const std::optional<QString>& text) {
    if (!text || text->isEmpty() || text->front().isSpace() || text->back().isSpace()) {
        return std::nullopt;
    }
    bool ok = false;
    const double value = text->toDouble(&ok);
    if (!ok || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// A version written as numbers and dots ("6.18"), nothing before or after.
std::optional<QVersionNumber> fullVersion(const std::optional<QString>& text) {
    // The text must pass both as a double and as a QVersionNumber that consumes every character:
    // "6.18" passes, "6.18b" fails.
    if (!text || text->isEmpty() || !fullNumber(text)) {
        return std::nullopt;
    }
    qsizetype suffix = 0;
    const QVersionNumber version = QVersionNumber::fromString(*text, &suffix);
    if (version.isNull() || suffix != text->size()) {
        return std::nullopt;
    }
    return version;
}

// A base-10 integer with no surrounding spaces; text that does not fit a qlonglong fails.
std::optional<int64_t> fullInteger(const std::optional<QString>& text) {
    if (!text || text->isEmpty() || text->front().isSpace() || text->back().isSpace()) {
        return std::nullopt;
    }
    bool ok = false;
    const qlonglong value = text->toLongLong(&ok, 10);
    return ok ? std::optional<int64_t>(value) : std::nullopt;
}

// One archive link: a tag from its class tokens and an address from a non-blank href. Either may
// be missing; the loop in examineEntry logs and skips such pairs.
struct ArchivePair {
    std::optional<QString> tag;
    std::optional<QString> address;
};

// Walks elements only, depth first. A vexagroupversion or archive element is taken and not
// descended into, and a later version element overwrites an earlier one.
void collectEntryParts(const XmlNode& node, std::optional<QString>& version,
                       std::vector<ArchivePair>& archives) {
    if (node.kind != XmlNode::Kind::Element) {
        return;
    }
    if (node.localName() == u"vexagroupversion") {
        version = gw::platform::textContent(node);
        return;
    }
    if (hasClass(node, u"VEXAArchive"_s)) {
        ArchivePair pair;
        for (const auto& token : classTokens(node)) {
            // Of the known architecture tokens, the last one in the class list wins.
            if (token == u"ass" || token == u"x86" || token == u"ub") {
                pair.tag = token;
            }
        }
        const auto href = page::attributeOf(node, u"href"_s);
        if (href && !href->trimmed().isEmpty()) {
            pair.address = href;
        }
        archives.push_back(std::move(pair));
        return;
    }
    for (const auto& child : node.children) {
        collectEntryParts(child, version, archives);
    }
}

}  // namespace

bool isUpdateGroup(const XmlNode& node) {
    return hasClass(node, u"VEXAGroup"_s);
}

EntryVerdict examineEntry(const XmlNode& entry, const UpdateEnvironment& environment,
                          QStringList& log, bool& flag) {
    // A missing date or id reads "?" in the log and in the invalid message.
    const QString date = page::attributeOf(entry, u"date"_s).value_or(u"?"_s);
    const QString id = page::attributeOf(entry, u"id"_s).value_or(u"?"_s);
    const auto minOSText = page::attributeOf(entry, u"minOS"_s);
    const auto maxOSText = page::attributeOf(entry, u"maxOS"_s);
    const auto minOS = fullVersion(minOSText);
    const auto maxOS = fullVersion(maxOSText);
    // The text is OSVersion written precisely; a number set on its own wins.
    const QString systemText = !environment.OSVersionText.isEmpty() &&
                                       environment.OSVersionText.toDouble() == environment.OSVersion
                                   ? environment.OSVersionText
                                   : page::printedNumber(environment.OSVersion);
    // OSVersionText is used only when it agrees with OSVersion as a double. Text 6.10 with
    // OSVersion 6.1 keeps version 6.10, whose minor part is 10; text that disagrees is replaced by
    // the printed number.
    const QVersionNumber system = QVersionNumber::fromString(systemText);
    // -1 marks a missing or unreadable build, so the later check treats it as invalid; an
    // attribute reading -1 is treated the same way.
    const int64_t build = fullInteger(page::attributeOf(entry, u"build"_s)).value_or(-1);
    std::optional<QString> version;
    std::vector<ArchivePair> archives;
    for (const auto& child : entry.children) {
        collectEntryParts(child, version, archives);
    }

    // The summary shows -1 for minOS when it is absent or does not parse; maxOS appears only when
    // it parses.
    QString line = u"--- Version "_s + version.value_or(QString()) + u"; "_s + date + u" ("_s +
                   QString::number(build) +
                   QCoreApplication::translate("entry_selection", ") { minOS ") +
                   (minOS ? *minOSText : u"-1"_s);
    if (maxOS) {
        line += QCoreApplication::translate("entry_selection", ", maxOS ") + *maxOSText;
    }
    log.append(line + u" }"_s);

    // The first check that decides returns, in this order: hidden, minOS, maxOS, build, ignored
    // build, equal build, older build, archives.
    if (classTokens(entry).contains(u"hidden"_s)) {
        log.append(u"Reject: hidden"_s);
        return {};
    }
    const auto invalid = [&](const char* what) {
        EntryVerdict verdict;
        verdict.kind = EntryVerdict::Kind::invalid;
        verdict.invalid = QCoreApplication::translate("entry_selection", "Group ") + id +
                          QCoreApplication::translate("entry_selection", " invalid ") +
                          QString::fromLatin1(what);
        return verdict;
    };
    if (!minOS) {
        return invalid("minOS");
    }
    if (system < *minOS) {
        log.append(u"Reject: Requires system "_s + *minOSText);
        // This function only ever sets flag, never clears it. It is raised for a too-old system
        // and for an archive usable on another architecture.
        flag = true;
        return {};
    }
    if (maxOS && system > *maxOS) {
        log.append(u"Reject: incompatible with system "_s + systemText);
        return {};
    }
    if (build == -1) {
        return invalid("build");
    }
    if (environment.ignoredBuild == build) {
        log.append(u"Reject: build "_s + QString::number(build) +
                   QCoreApplication::translate("entry_selection", " is set to be ignored."));
        return {};
    }
    const int64_t appVersion = environment.appVersion;
    // An equal build is reported as upToDate rather than rejected.
    if (build == appVersion) {
        log.append(u"Build "_s + QString::number(build) + u" == appVersion "_s +
                   QString::number(appVersion));
        EntryVerdict verdict;
        verdict.kind = EntryVerdict::Kind::upToDate;
        return verdict;
    }
    if (build < appVersion) {
        log.append(u"Reject: build "_s + QString::number(build) +
                   QCoreApplication::translate("entry_selection", " <  appVersion ") +
                   QString::number(appVersion));
        return {};
    }
    if (archives.empty()) {
        return invalid("VEXAArchive");
    }
    // Archives are tried in document order; the first whose tag is the environment's architecture
    // or ub, and that has an address, wins. Pairs missing either part are logged and skipped.
    for (const auto& pair : archives) {
        if (!pair.address) {
            log.append(u"Error: Archive URL is invalid. Architecture: "_s +
                       pair.tag.value_or(u"?"_s));
            continue;
        }
        if (!pair.tag) {
            log.append(u"Error: Architecture invalid "_s + *pair.address);
            continue;
        }
        if (*pair.tag == environment.architecture || *pair.tag == u"ub") {
            log.append(u"Update: "_s + *pair.tag + u' ' + *pair.address);
            EntryVerdict verdict;
            verdict.kind = EntryVerdict::Kind::update;
            verdict.update = {{u"groupID"_s, id},
                              {u"displayVersion"_s, version.value_or(QString())},
                              {u"buildNumber"_s, QVariant::fromValue<qlonglong>(build)}};
            return verdict;
        }
        flag = true;
    }
    // Nothing usable: a default verdict, as for the rejections above.
    return {};
}

}  // namespace basalt
