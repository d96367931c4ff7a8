/*
 * Turns an access-list edit into readable words, into the one entry list the helper takes, and
 * into the setfacl lines a person would type. Every word that goes into a command line passes
 * through typed, and entry vectors are put together by joined. entryCommands reads such an entry
 * list back into setfacl options, so the helper's form and the shell form describe the same edit.
 */
#include "app/controller/acl_commands.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <QCoreApplication>
#include <QStringList>

#include "basalt/shell_quoting.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

std::string typed(const std::string& word) {
    // A word counts as plain only when it is not empty and every character is a letter, a digit or
    // one of the listed punctuation marks. So "u:bob:rw-" stays bare, while "my file" and the
    // empty word are quoted; quoting the empty word keeps it on the line as an argument.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) ||
               std::string_view("_-./:@%+=,").find(c) != std::string_view::npos;
    });
    return plain ? word : basalt::shellQuoted(word);
}

namespace {

// Joins with a comma before every entry but the first: {"u:bob:rwx", "g:devs:r-x"} gives
// "u:bob:rwx,g:devs:r-x", and an empty vector gives "".
std::string joined(const std::vector<std::string>& entries) {
    std::string text;
    for (const auto& entry : entries)
        text += (text.empty() ? "" : ",") + entry;
    return text;
}

}  // namespace

QString aclWords(const platform::AclEdit& edit) {
    QString what;
    if (edit.replace) {
        // An empty replacement means the list is emptied, so it is worded apart from a list set to
        // new entries.
        what = edit.replace->empty() ? QCoreApplication::translate("change", "remove every entry")
                                     : QCoreApplication::translate("change", "set it to %1")
                                           .arg(QString::fromStdString(*edit.replace));
    } else {
        QStringList parts;
        if (!edit.modify.empty())
            parts << QCoreApplication::translate("change", "give %1")
                         .arg(QString::fromStdString(joined(edit.modify)));
        if (!edit.remove.empty())
            parts << QCoreApplication::translate("change", "remove %1")
                         .arg(QString::fromStdString(joined(edit.remove)));
        // With neither additions nor removals, the parts join to an empty string after the colon.
        what = parts.join(u"; "_s);
    }
    return edit.defaultAcl
               ? QCoreApplication::translate("change", "Change what new items inside get: %1")
                     .arg(what)
               : QCoreApplication::translate("change", "Change the access list: %1").arg(what);
}

std::optional<std::string> aclSpec(const platform::AclEdit& edit) {
    // A replacement of the whole list has no entry form, so callers must fall back to other
    // commands.
    if (edit.replace)
        return std::nullopt;
    std::string spec;
    // On the default list every entry is prefixed: modify {"u:bob:rwx"} and remove {"g:devs"} give
    // "d:u:bob:rwx,-d:g:devs".
    const std::string list = edit.defaultAcl ? "d:" : "";
    for (const auto& entry : edit.modify)
        spec.append(spec.empty() ? "" : ",").append(list).append(entry);
    for (const auto& entry : edit.remove)
        spec.append(spec.empty() ? "-" : ",-").append(list).append(entry);
    // An edit that names no entries yields no spec at all, rather than an empty one.
    if (spec.empty())
        return std::nullopt;
    return spec;
}

std::vector<std::string> entryCommands(const std::string& entries, const std::string& item,
                                       bool inside) {
    std::vector<std::pair<bool, std::string>> runs;  // removal?, entries
    size_t start = 0;
    // The bound includes size() so that the entry after the last comma is also read. For
    // "u:bob:rw-,-g:devs,-d,d:u:bob:rwx" the runs are: add "u:bob:rw-", remove "g:devs,d", add
    // "d:u:bob:rwx". An empty string gives one empty run, which adds no option.
    while (start <= entries.size()) {
        const size_t end = std::min(entries.find(',', start), entries.size());
        std::string entry = entries.substr(start, end - start);
        const bool removal = !entry.empty() && entry.front() == '-';
        if (removal)
            entry.erase(0, 1);
        // Neighbouring entries of the same kind are merged into one run, while the order between
        // additions and removals is kept, so the effect stays as written.
        if (!runs.empty() && runs.back().first == removal)
            runs.back().second += "," + entry;
        else
            runs.emplace_back(removal, entry);
        start = end + 1;
    }
    std::string options = inside ? "setfacl -R" : "setfacl";
    for (const auto& [removal, run] : runs) {
        // "-d" is the whole default list: setfacl's -k, in its place.
        std::string rest;
        for (const auto& entry : QString::fromStdString(run).split(u',')) {
            if (removal && (entry == u"d"_s || entry == u"default"_s)) {
                // Removals collected before "-d" are flushed first, so that -x and -k appear in
                // the order the entries gave. The sample runs above give "setfacl -m u:bob:rw- -x
                // g:devs -k -m d:u:bob:rwx".
                if (!rest.empty())
                    options += " -x " + typed(rest);
                options += " -k";
                rest.clear();
            } else {
                rest += (rest.empty() ? "" : ",") + entry.toStdString();
            }
        }
        if (!rest.empty())
            options += (removal ? " -x " : " -m ") + typed(rest);
    }
    // Every run ends up as options on a single setfacl line, so callers can take front().
    return {options + " " + item};
}

std::vector<std::string> aclCommands(const platform::AclEdit& edit, const std::string& item,
                                     bool inside) {
    const std::string setfacl =
        std::string(inside ? "setfacl -R " : "setfacl ") + (edit.defaultAcl ? "-d " : "");
    if (edit.replace) {
        // An emptied list maps to -k for the default list and to -b for the access list. These
        // lines use bare setfacl, without -R or -d.
        if (edit.replace->empty())
            return {edit.defaultAcl ? "setfacl -k " + item : "setfacl -b " + item};
        return {setfacl + "--set " + typed(*edit.replace) + " " + item};
    }
    std::vector<std::string> lines;
    if (!edit.modify.empty())
        lines.push_back(setfacl + "-m " + typed(joined(edit.modify)) + " " + item);
    if (!edit.remove.empty())
        lines.push_back(setfacl + "-x " + typed(joined(edit.remove)) + " " + item);
    return lines;
}

}  // namespace gw::controller
