/*
 * Makes a copy of the item at a place the user picks in a save panel, so the copy can be reset in
 * place of the item. chooseNewLocation stores the two reset options, fills the panel request and
 * hands control to the panel. The panel's answer reaches copyToNewLocation, which turns down a
 * cancelled, empty or overlapping choice, runs the copy program in the background and then removes
 * or copies the quarantine attribute. copyFinished turns the child's outcome into copied() or
 * failed(). panelShown(true) and panelShown(false) bracket the time the panel is open, and every
 * answer the panel gives ends in exactly one of the two result signals.
 */
#include "app/controller/new_location_reset.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/controller/background.h"
#include "app/controller/copy_arguments.h"
#include "app/controller/helper_output.h"
#include "platform/item.h"
#include "platform/path_text.h"
#include "platform/xattr_view.h"

using namespace Qt::StringLiterals;

namespace gw::controller {

namespace {

// Where the panel opens: never the item's own folder, where the obvious
// answer (the same name) is the item itself.
std::string startingFolder() {
    // The Documents folder is used only when it is known and really is a folder; otherwise the
    // home folder is used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // encodeName gives the local 8-bit file-system form of the path, which the panel request holds
    // as a std::string.
    return QFile::encodeName(folder).toStdString();
}

// The chosen place is the item, or lies inside it: copying there would
// overwrite or nest the item in itself.
bool isTheItemOrInside(const std::string& chosen, const std::string& item) {
    // Both paths are compared with their folders resolved. For example, with the item at /a/b,
    // choosing /a/b/c matches the prefix "/a/b/", while /a/bc does not, because the slash is part
    // of the prefix.
    const std::string place = platform::withFoldersResolved(chosen);
    const std::string original = platform::withFoldersResolved(item);
    if (place == original || place.rfind(original + "/", 0) == 0)
        return true;
    // When the text comparison misses, a matching device and inode pair still catches the same
    // object under another name. lstat does not follow a final symbolic link, and a path that does
    // not exist yet fails lstat and counts as elsewhere.
    struct stat a {
    }, b{};
    return ::lstat(chosen.c_str(), &a) == 0 && ::lstat(item.c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

void NewLocationReset::chooseNewLocation(const std::string& url, QObject* window, bool resetACLs,
                                         bool resetAttributes) {
    // Both options are kept in members because copyToNewLocation reads them later, after the panel
    // answers.
    resetACLs_ = resetACLs;
    resetAttributes_ = resetAttributes;
    platform::SavePanelRequest request;
    request.message =
        u"Grantwell wasn't able to reset the permissions at that location, please choose a "
        "different location or file name."_s;
    request.prompt = QCoreApplication::translate("new_location", "Choose");
    request.name = QFile::decodeName(QByteArray::fromStdString(platform::lastPathComponent(url)));
    request.folder = startingFolder();
    const QString extension =
        QFile::decodeName(QByteArray::fromStdString(platform::pathExtension(url)));
    // Only an extension some type claims restricts the choice.
    if (!extension.isEmpty() && services_.inspection.kindForExtension(extension)) {
        request.requiredExtension = extension;
    }
    Q_EMIT panelShown(true);
    // Without a window the panel is application-modal rather than a sheet.
    QPointer<NewLocationReset> self(this);
    // The guarded pointer makes the callback do nothing if this object is destroyed while the
    // panel is open. url is captured by value, so it outlives the caller's argument.
    services_.panels.chooseSaveLocation(window, request,
                                        [self, url](const std::optional<std::string>& newLocation) {
                                            if (self) {
                                                self->copyToNewLocation(newLocation, url);
                                            }
                                        });
}

void NewLocationReset::copyToNewLocation(const std::optional<std::string>& newLocation,
                                         const std::string& url) {
    // Every answer closes the panel, so panelShown(false) is sent first, before any failure is
    // reported.
    Q_EMIT panelShown(false);
    if (!newLocation) {
        Q_EMIT failed(QCoreApplication::translate("new_location", "Cancelled by customer"));
        return;
    }
    if (newLocation->empty()) {
        Q_EMIT failed(QCoreApplication::translate("new_location", "File is invalid"));
        return;
    }
    if (isTheItemOrInside(*newLocation, url)) {
        Q_EMIT failed(QCoreApplication::translate(
            "new_location",
            "The copy can't be made there: that place is the item itself, or inside it"));
        return;
    }
    const auto argv =
        copyToolArguments(services_.copyProgram, resetACLs_, resetAttributes_, url, *newLocation);
    // cp carries all attributes or none: the quarantine record is then
    // taken from the copy, or given to it, as the ACL setting says.
    const bool keepQuarantine = copyKeepsQuarantine(resetACLs_);
    // At most one of these two flags is true. Removing needs attributes kept and keepQuarantine
    // false; adding needs both to be true. The two mixed cases leave the copy as cp made it.
    const bool stripQuarantine = !resetAttributes_ && !keepQuarantine;
    const bool addQuarantine = resetAttributes_ && keepQuarantine;
    engineLog("Copying file to new location...");
    runInBackground(
        this,
        [argv, stripQuarantine, addQuarantine, from = url, to = *newLocation]() {
            // The two output streams are merged, so a single output string carries everything the
            // copy program printed.
            auto task = platform::runChild(argv, {.mergeOutput = true, .background = true});
            // The quarantine steps run only after a zero exit. A failure in either step sets
            // exitStatus to 1 and appends the reason to the output, so copyFinished reports it
            // like a failed copy.
            if (task.exitStatus == 0 && stripQuarantine) {
                if (const auto removed =
                        platform::removeAttributeThroughout(to, platform::kQuarantineAttribute);
                    removed.failed()) {
                    task.exitStatus = 1;
                    task.output += "The quarantine record could not be removed from the copy: " +
                                   removed.error().description + '\n';
                }
            }
            if (task.exitStatus == 0 && addQuarantine) {
                if (const auto copied =
                        platform::copyAttributeThroughout(from, to, platform::kQuarantineAttribute);
                    copied.failed()) {
                    task.exitStatus = 1;
                    task.output += "The quarantine record could not be given to the copy: " +
                                   copied.error().description + '\n';
                }
            }
            return task;
        },
        [this, to = *newLocation](const platform::ChildOutcome& task) {
            // startError is checked first: the program never ran, so its exit status and output
            // mean nothing.
            if (task.startError) {
                Q_EMIT failed(
                    QCoreApplication::translate("new_location", "Failed to reset new file: ") +
                    QString::fromLocal8Bit(task.startError->description));
                return;
            }
            copyFinished(task, to);
        });
}

void NewLocationReset::copyFinished(const platform::ChildOutcome& task,
                                    const std::string& newLocation) {
    // Any non-zero status, including the 1 set by a failed quarantine step, is logged and ends in
    // failed().
    if (task.exitStatus != 0) {
        const QString reason = failureReason(task);
        engineLog((u"New location reset failed: "_s + reason).toStdString());
        Q_EMIT failed(reason);
        return;
    }
    engineLog("File copied to new location");
    Q_EMIT copied(newLocation);
}

}  // namespace gw::controller
