// The menu bar: every command of the window, with its shortcut and symbol.
#include <QCoreApplication>
#include <QMenuBar>

#include "app/controller/reset_controller.h"
#include "app/ui/main_window.h"
#include "app/ui/recent_items_menu.h"
#include "app/ui/symbols.h"
#include "app/ui/theme.h"
#include "app/ui/undo_history_dialog.h"
#include "app/ui/web_addresses.h"
#include "basalt/desktop/desktop_utilities.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

namespace {

// Menu icons are drawn in the theme's primary colour, from a symbol name given in Latin-1.
QIcon menuSymbol(const char* name) {
    return symbolIcon(QString::fromLatin1(name), colors::primary());
}

}  // namespace

// Builds File, Edit, View and Help. It also fills itemCommands_, resets_ and openOriginal_, which
// refreshCommands reads, so it has to run before the first refreshCommands.
void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(u"&File"_s);
    // Open is in none of the lists, so it stays enabled with or without an item.
    file->addAction(u"Open..."_s, QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    [this]() { controller_.chooseFile(); });
    file->addMenu(new RecentItemsMenu(recentItems_, file));
    file->addSeparator();
    // Added to itemCommands_, so it is enabled only while the file details are shown.
    itemCommands_ << file->addAction(
        QCoreApplication::translate("main_window_menus", "Show in File Manager"), this, [this]() {
            if (controller_.info().url) {
                basalt::revealInFinder(*controller_.info().url);
            }
        });
    file->addSeparator();
    // Sets the controller's preview URL; the window's quickLookURLChanged connection then opens
    // the preview.
    itemCommands_ << file->addAction(QCoreApplication::translate("main_window_menus", "Quick Look"),
                                     this, [this]() {
                                         if (controller_.info().url) {
                                             controller_.setQuickLookURL(*controller_.info().url);
                                         }
                                     });
    file->addSeparator();
    // Kept apart, so its enabled state follows only whether the type can be resolved.
    openOriginal_ =
        file->addAction(QCoreApplication::translate("main_window_menus", "Open Original"), this,
                        [this]() { controller_.getOriginalFile(); });
    file->addSeparator();
    // In both lists, so Reset needs the details shown and an item that is not the system's; it
    // matches the toolbar button's rule.
    resets_ << file->addAction(QCoreApplication::translate("main_window_menus", "Reset"),
                               QKeySequence(Qt::CTRL | Qt::Key_B), this,
                               [this]() { controller_.resetPermissions(); });
    itemCommands_ << resets_.back();
    // Only in itemCommands_, so unlike Reset it stays enabled for a system item.
    itemCommands_ << file->addAction(
        QCoreApplication::translate("main_window_menus", "Reset to..."), this,
        [this]() { controller_.resetAtNewLocation(); });
    file->addSeparator();
    // Goes through quitSequence and so may show the sharing dialog, unlike closing the window.
    file->addAction(QCoreApplication::translate("main_window_menus", "Quit"),
                    QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this]() { quitSequence(); });

    QMenu* edit = menuBar()->addMenu(u"&Edit"_s);
    QAction* undo = edit->addAction(QCoreApplication::translate("main_window_menus", "Undo Reset"),
                                    QKeySequence(QKeySequence::Undo), this,
                                    [this]() { controller_.undoReset(); });
    // Run once now and again on each undoAvailableChanged. The undo action is the connection's
    // context, so the connection ends with it.
    const auto showUndo = [this, undo]() {
        undo->setEnabled(controller_.undoAvailable());
        undo->setText(controller_.undoTitle());
    };
    showUndo();
    connect(&controller_, &controller::ResetController::undoAvailableChanged, undo, showUndo);
    // One dialog at a time: created on first use and reused while it exists, then shown, raised
    // and activated, so a hidden or background one comes forward.
    edit->addAction(QCoreApplication::translate("main_window_menus", "Undo History..."), this,
                    [this]() {
                        if (!undoHistory_)
                            undoHistory_ = new UndoHistoryDialog(controller_, this);
                        undoHistory_->show();
                        undoHistory_->raise();
                        undoHistory_->activateWindow();
                    });
    edit->addSeparator();
    QAction* remove =
        edit->addAction(QCoreApplication::translate("main_window_menus", "Close Item"), this,
                        [this]() { controller_.clearFile(); });
    // Both Delete and Backspace close the item.
    remove->setShortcuts({QKeySequence(QKeySequence::Delete), QKeySequence(Qt::Key_Backspace)});
    edit->addSeparator();
    edit->addAction(u"Settings..."_s, QKeySequence(Qt::CTRL | Qt::Key_Comma), this, [this]() {
        if (hooks_.showSettings) {
            hooks_.showSettings();
        }
    });

    QMenu* view = menuBar()->addMenu(u"&View"_s);
    view->addAction(QCoreApplication::translate("main_window_menus", "Refresh"),
                    QKeySequence(Qt::CTRL | Qt::Key_R), this,
                    [this]() { controller_.reloadFile(); });

    QMenu* help = menuBar()->addMenu(u"&Help"_s);
    help->addSeparator();
    help->addAction(menuSymbol("questionmark.circle"),
                    QCoreApplication::translate("main_window_menus",
                                                "Contact Ambrel for support or feedback..."),
                    this, [this]() {
                        if (hooks_.sendFeedback) {
                            hooks_.sendFeedback();
                        }
                    });
    help->addSeparator();
    help->addAction(menuSymbol("safari"),
                    QCoreApplication::translate("main_window_menus", "Visit Ambrel's Website..."),
                    this, []() { basalt::URLShow(web::makerSite); });
    help->addAction(menuSymbol("mail"),
                    QCoreApplication::translate("main_window_menus", "Stay Up To Date..."), this,
                    []() { basalt::URLShow(web::stayUpToDate); });
    help->addSeparator();
    help->addAction(menuSymbol("heart"),
                    QCoreApplication::translate("main_window_menus", "Share the Grantwell love..."),
                    this, [this]() {
                        // False: the share dialog is shown without quitting afterwards.
                        if (hooks_.showShareDialog) {
                            hooks_.showShareDialog(false);
                        }
                    });
    help->addAction(menuSymbol("square.and.pencil"),
                    QCoreApplication::translate("main_window_menus", "Write a Grantwell Review..."),
                    this, []() { basalt::URLShow(web::reviewPage); });
    help->addSeparator();
    help->addAction(QCoreApplication::translate("main_window_menus", "Check for updates..."), this,
                    [this]() {
                        if (hooks_.checkForUpdates) {
                            hooks_.checkForUpdates();
                        }
                    });
    help->addSeparator();
    // With no application name set, a translated "This app" takes its place in the About entry.
    const QString name = QCoreApplication::applicationName().isEmpty()
                             ? QCoreApplication::translate("main_window_menus", "This app")
                             : QCoreApplication::applicationName();
    help->addAction(QCoreApplication::translate("main_window_menus", "About ") + name, this,
                    [this]() {
                        if (hooks_.showAbout) {
                            hooks_.showAbout();
                        }
                    });
}

}  // namespace gw::ui
