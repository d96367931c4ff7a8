/*
 * Declares the main window and the hooks through which it reaches actions the application
 * supplies, such as update checks, the share dialog, About, settings, feedback and quitting. The
 * window keeps references to the reset controller, the recent-items controller and the settings,
 * so all three must outlive it. It owns the owner-change sheet; the content view and the sheets
 * are Qt children held as raw pointers. The command lists and the fit timer are filled and started
 * by the constructor's build steps and read back by its private refresh and fit methods.
 */
#pragma once

#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>

#include "app/ui/quick_look_window.h"

class QAction;
class QSettings;
class QToolButton;

namespace basalt {
class AMRecentItemController;
}
namespace gw::controller {
class ResetController;
class OwnerChangeSheet;
}  // namespace gw::controller

namespace gw::ui {

class ContentViewGW2;
class SimpleProgressPanel;
class OwnerSheetDialog;
class UndoHistoryDialog;

// What the window asks of the application around it.
struct MainWindowHooks {
    std::function<void()> checkForUpdates;  // a manual update check
    // Called with true from quitSequence, which leaves the quit to the dialog, and with false from
    // the Help menu.
    std::function<void(bool quitAfterwards)> showShareDialog;
    // These hooks may be left empty; the window checks each one before calling it.
    std::function<void()> showAbout;
    std::function<void()> showSettings;
    std::function<void()> sendFeedback;
    // Defaults to quitting the Qt application; quitSequence calls it without checking, so it must
    // not be empty.
    std::function<void()> quit = [] { QCoreApplication::quit(); };
};

// The one window: toolbar, menus, the content, and its sheets.
class MainWindow : public QMainWindow {
    Q_OBJECT
  public:
    MainWindow(controller::ResetController& controller, basalt::AMRecentItemController& recentItems,
               QSettings& settings, MainWindowHooks hooks);
    ~MainWindow() override;

    ContentViewGW2* content() const { return content_; }
    SimpleProgressPanel* progressPanel() const { return progress_; }
    OwnerSheetDialog* ownerSheetDialog() const { return ownerDialog_; }
    QuickLookWindow* quickLook() const { return quickLook_; }
    controller::OwnerChangeSheet& ownerSheet() const { return *ownerSheet_; }
    // Looks a command up by its exact displayed text, or returns nullptr.
    QAction* action(const QString& text) const;
    QToolButton* revealButton() const { return reveal_; }
    QToolButton* resetButton() const { return reset_; }

    // The quit command: at once, or through the sharing dialog.
    void quitSequence();
    void refreshUpdateBadge();

  protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void buildToolbar();
    void buildMenus();
    void refreshCommands();
    void showProgressSheet(bool show);
    void showQuickLook();
    void fitToContent();
    int frameChrome() const;

    controller::ResetController& controller_;
    basalt::AMRecentItemController& recentItems_;
    QSettings& settings_;
    MainWindowHooks hooks_;
    // Owned here; the content view and the owner dialog both hold references into it.
    std::unique_ptr<controller::OwnerChangeSheet> ownerSheet_;
    ContentViewGW2* content_;
    SimpleProgressPanel* progress_;
    OwnerSheetDialog* ownerDialog_;
    // Becomes null by itself once the preview, which deletes itself on close, is gone.
    QPointer<QuickLookWindow> quickLook_;
    QPointer<UndoHistoryDialog> undoHistory_;
    QToolButton* reveal_ = nullptr;
    QToolButton* reset_ = nullptr;
    QList<QAction*> itemCommands_;  // need an item shown
    QList<QAction*> resets_;        // and one that isn't the system's
    // Null until buildMenus creates it.
    QAction* openOriginal_ = nullptr;
    QWidget* backdrop_ = nullptr;  // the scrolled content's own widget
    // Single-shot with a zero interval; every layout or width change restarts it, so fits are
    // coalesced.
    QTimer fitTimer_;
};

}  // namespace gw::ui
