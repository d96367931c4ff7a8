/*
 * Builds the application's single window: a scroll area around a translucent backdrop that holds
 * the content view, a toolbar with reveal and reset buttons, the menus, and the progress, owner
 * and preview sheets. The reset controller drives it. Its info and detail signals retitle the
 * window and enable or disable commands, its progress signals open or hide the progress panel, and
 * its preview URL replaces the preview window. Layout requests from the backdrop and changes of
 * width all restart one zero-interval single-shot timer, so several changes in one pass of the
 * event loop refit the window's height only once. The controller gets this window as the parent
 * for its alerts, and the destructor clears it; activation re-reads the update badge, and closing
 * the window quits.
 */
#include "app/ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/controller/owner_change_sheet.h"
#include "app/controller/reset_controller.h"
#include "app/ui/content_view_gw2.h"
#include "app/ui/hosting_window.h"
#include "app/ui/owner_sheet_dialog.h"
#include "app/ui/quick_look_window.h"
#include "app/ui/rounded_panel.h"
#include "app/ui/simple_progress_panel.h"
#include "app/ui/symbols.h"
#include "app/ui/theme.h"
#include "app/ui/translucent_background.h"
#include "basalt/desktop/desktop_utilities.h"
#include "basalt/update/vexa_lite.h"

using namespace Qt::StringLiterals;

namespace gw::ui {

// The owner-change sheet is created in the initializer list, so it exists before the body hands
// references to it to the content view and the owner dialog; the window owns it for its whole
// life.
MainWindow::MainWindow(controller::ResetController& controller,
                       basalt::AMRecentItemController& recentItems, QSettings& settings,
                       MainWindowHooks hooks)
    : controller_(controller),
      recentItems_(recentItems),
      settings_(settings),
      hooks_(std::move(hooks)),
      ownerSheet_(std::make_unique<controller::OwnerChangeSheet>(controller)) {
    setWindowTitle(u"Grantwell"_s);
    setObjectName(u"mainWindow"_s);
    setUnifiedTitleAndToolBarOnMac(true);

    // This scroll area becomes the central widget, and fitToContent casts centralWidget() back to
    // QScrollArea, so that must stay true.
    auto* scroll = new QScrollArea(this);
    // A resizable widget with no horizontal bar gives the backdrop the viewport's width, so long
    // text wraps to the window instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a Tab stop of its own: an unnamed stop between the controls.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* backdrop = new TranslucentBackground;
    // Kept so eventFilter can pick out this widget's layout requests from any others.
    backdrop_ = backdrop;
    auto* stack = new QVBoxLayout(backdrop);
    stack->setContentsMargins(0, 0, 0, 0);
    content_ = new ContentViewGW2(controller_, *ownerSheet_, backdrop);
    stack->addWidget(content_);
    scroll->setWidget(backdrop);
    setCentralWidget(scroll);
    // As wide as the person makes it: long paths, access lists and "why"
    // sentences wrap less.
    setMinimumWidth(350);
    // The hook may be empty, so it is checked before each call.
    connect(content_, &ContentViewGW2::updateCheckRequested, this, [this]() {
        if (hooks_.checkForUpdates) {
            hooks_.checkForUpdates();
        }
    });

    // Both are children of the window and are deleted with it; the progress panel is shown only
    // through showProgressSheet.
    progress_ = new SimpleProgressPanel(controller_, this);
    ownerDialog_ = new OwnerSheetDialog(*ownerSheet_, this);

    // Must run before refreshCommands below, which dereferences reveal_ and reset_ and reads the
    // lists and openOriginal_ that buildMenus fills.
    buildToolbar();
    buildMenus();

    // The controller's alerts attach to whatever window hosts the content.
    reportHostingWindow(content_, [this](QWidget* window) { controller_.setParentWindow(window); });
    // The window itself is also set as the alert parent; the destructor sets it back to nullptr.
    controller_.setParentWindow(this);

    using RC = controller::ResetController;
    // Showing or hiding the file details, and any change to the item, both change the title and
    // which commands are enabled.
    connect(&controller_, &RC::fileDetailsShowChanged, this, &MainWindow::refreshCommands);
    connect(&controller_, &RC::infoChanged, this, &MainWindow::refreshCommands);
    connect(&controller_, &RC::progressShowChanged, this,
            [this]() { showProgressSheet(controller_.progressShow()); });
    // While the new-location panel is up, the progress sheet stays hidden even if progress is on;
    // once the panel goes, it comes back if progressShow is still true.
    connect(&controller_, &RC::newLocationPanelShown, this, [this](bool panelShown) {
        showProgressSheet(!panelShown && controller_.progressShow());
    });
    connect(&controller_, &RC::quickLookURLChanged, this, &MainWindow::showQuickLook);
    // Whatever changes the content's layout (another item, a section shown
    // or hidden after a reset, a wrapped line) refits the window once.
    backdrop->installEventFilter(this);
    // With a zero interval the fit runs when control returns to the event loop, after pending
    // layout work. Each start() on the running timer restarts it, so a burst of requests ends in a
    // single fit.
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(0);
    connect(&fitTimer_, &QTimer::timeout, this, &MainWindow::fitToContent);
    refreshCommands();
    refreshUpdateBadge();
    // A small starting height; the queued fit then sets the height from the content, and the width
    // stays 400 unless the content needs more.
    resize(400, 10);
    fitTimer_.start();
}

MainWindow::~MainWindow() {
    // The controller must not keep an alert parent that is about to be destroyed.
    controller_.setParentWindow(nullptr);
}

void MainWindow::buildToolbar() {
    // Fixed in place, with no context menu from which it could be hidden.
    auto* bar = addToolBar(u"Grantwell"_s);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(18, 18));
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* title = new QLabel(u"Grantwell"_s);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    title->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(title);
    // The expanding spacer pushes the buttons that follow to the toolbar's right edge.
    auto* spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    reveal_ = new QToolButton;
    reveal_->setIcon(symbolIcon(u"magnifyingglass.circle.fill"_s, colors::primary()));
    reveal_->setToolTip(
        QCoreApplication::translate("main_window", "Shows the current file in the file manager"));
    reveal_->setAutoRaise(true);
    // An icon alone says nothing to a screen reader.
    reveal_->setAccessibleName(QCoreApplication::translate("main_window", "Show in File Manager"));
    // Does nothing without an item; refreshCommands enables it only while the file details are
    // shown.
    connect(reveal_, &QToolButton::clicked, this, [this]() {
        if (controller_.info().url) {
            basalt::revealInFinder(*controller_.info().url);
        }
    });
    bar->addWidget(reveal_);

    reset_ = new QToolButton;
    reset_->setIcon(symbolIcon(u"arrow.clockwise"_s, colors::primary()));
    reset_->setText(QCoreApplication::translate("main_window", "Reset"));
    reset_->setToolTip(
        QCoreApplication::translate("main_window", "Reset the permissions to plain defaults"));
    reset_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Whether the button can be pressed is decided in refreshCommands, from the item and its
    // system reason.
    connect(reset_, &QToolButton::clicked, this, [this]() { controller_.resetPermissions(); });
    bar->addWidget(reset_);

    // Return resets the item shown; without one it opens the chooser.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this, [this]() {
            if (controller_.info().url) {
                controller_.resetPermissions();
            } else {
                controller_.chooseFile();
            }
        });
    }
}

// Linear search over every QAction below the window, menus included, by exact displayed text; the
// first match is returned, or nullptr. The undo action's text follows controller_.undoTitle(), so
// it is found only under its current title.
QAction* MainWindow::action(const QString& text) const {
    for (QAction* candidate : findChildren<QAction*>()) {
        if (candidate->text() == text) {
            return candidate;
        }
    }
    return nullptr;
}

void MainWindow::refreshCommands() {
    const bool shown = controller_.fileDetailsShow();
    // Which item, and where: a copy made by "Reset to..." has the same name.
    const auto& url = controller_.info().url;
    // For example, an item named "report.pdf" gives "report.pdf — " followed by itemFolder's text
    // for its URL; with no item, the application's name is used.
    setWindowTitle(url ? controller_.info().name + u" — "_s + itemFolder(*url) : u"Grantwell"_s);
    reveal_->setEnabled(shown);
    // The system's items are reset by nobody.
    const bool resettable = url.has_value() && !controller_.systemItemReason();
    reset_->setEnabled(resettable);
    // Every item command needs the details shown; those also listed in resets_ need the item to be
    // resettable as well. So for a system item, Show in File Manager stays enabled while Reset is
    // disabled.
    for (QAction* command : itemCommands_) {
        command->setEnabled(shown && (!resets_.contains(command) || resettable));
    }
    // Null until buildMenus has set it. Its state depends only on whether the type can be
    // resolved, not on the details being shown.
    if (openOriginal_) {
        openOriginal_->setEnabled(controller_.info().typeIsResolvable);
    }
}

void MainWindow::showProgressSheet(bool show) {
    // Acts only on a change of state, so repeated signals neither reopen an open panel nor hide a
    // hidden one.
    if (show && !progress_->isVisible()) {
        progress_->open();
    } else if (!show && progress_->isVisible()) {
        progress_->hide();
    }
}

void MainWindow::showQuickLook() {
    // Any open preview is closed first, so at most one exists; WA_DeleteOnClose makes that close
    // delete it, and the QPointer then reads null.
    if (quickLook_) {
        quickLook_->close();
    }
    const auto& url = controller_.quickLookURL();
    // An empty URL only closes the preview.
    if (!url) {
        return;
    }
    quickLook_ = new QuickLookWindow(*url, this);
    quickLook_->setAttribute(Qt::WA_DeleteOnClose);
    connect(quickLook_, &QObject::destroyed, this, [this]() {
        if (!quickLook_) {
            controller_.setQuickLookURL(std::nullopt);
        }
    });
    // When the dialog finishes, the empty URL is handed back to the controller, so its preview
    // state matches a closed window.
    connect(quickLook_, &QDialog::finished, this,
            [this]() { controller_.setQuickLookURL(std::nullopt); });
    quickLook_->show();
}

void MainWindow::fitToContent() {
    // Height by content at the width the content has, as far as the screen
    // allows; no narrower than the content can be.
    auto* scroll = static_cast<QScrollArea*>(centralWidget());
    // Forces any pending layout now, so the size hints read below are current.
    QWidget* inner = scroll->widget();
    inner->layout()->activate();
    // The content's own minimum width, kept between 350 and 500: a hint of 620 gives 500, and a
    // hint of 280 gives 350.
    const int minimum = std::clamp(inner->minimumSizeHint().width(), 350, 500);
    setMinimumWidth(minimum);
    // The width is only ever raised to the minimum, never lowered: what the person chose is kept.
    const int width = std::max(this->width(), minimum);
    // Whatever the scroll area adds around its viewport. With a window 400 wide and a viewport 385
    // wide, this is 15, so a width of 400 leaves 385 for the content.
    const int chromeWidth = this->width() - scroll->viewport()->width();
    const int innerWidth = width - chromeWidth;
    // Height-for-width measures wrapped text at the width it will actually have; otherwise the
    // plain size hint is used.
    const int content =
        inner->hasHeightForWidth() ? inner->heightForWidth(innerWidth) : inner->sizeHint().height();
    // Toolbar, menu bar and other height outside the viewport, taken from the current window.
    const int chrome = height() - scroll->viewport()->height();
    // The screen's usable height minus the frame caps the window. With no screen there is no cap.
    const int available =
        screen() ? screen()->availableGeometry().height() - frameChrome() : content + chrome;
    // For example, content 600 with chrome 60 on a screen allowing 500 gives 500, and the rest
    // scrolls.
    resize(width, std::min(content + chrome, available));
}

int MainWindow::frameChrome() const {
    // The window manager's title bar and borders, which the screen must hold too.
    const int frame = frameGeometry().height() - geometry().height();
    // When the frame adds no height, as before a window manager has framed the window, 40 is
    // assumed instead.
    return frame > 0 ? frame : 40;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Only the backdrop's layout requests refit. Every event is still passed on, and none is
    // swallowed.
    if (event->type() == QEvent::LayoutRequest && watched == backdrop_) {
        fitTimer_.start();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Another width wraps the text anew.
    if (event->oldSize().width() != event->size().width()) {
        fitTimer_.start();
    }
}

void MainWindow::refreshUpdateBadge() {
    // The flag is read from settings on every call; a missing key counts as false.
    content_->setUpdateAvailable(settings_.value(basalt::updateAvailableKey, false).toBool());
}

void MainWindow::changeEvent(QEvent* event) {
    // ActivationChange comes both when the window gains activation and when it loses it, so both
    // re-check.
    if (event->type() == QEvent::ActivationChange) {
        // Without a monitor (folders, unreadable items) activation stands in.
        if (!controller_.hasFileTracker() && controller_.attributesHaveChanged()) {
            controller_.scheduleRefresh();
        }
        refreshUpdateBadge();
    }
    QMainWindow::changeEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing the window ends the application, without the sharing dialog.
    event->accept();
    // The quit is queued with a zero timer, so this close event finishes first; quitSequence and
    // its sharing dialog are bypassed.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void MainWindow::quitSequence() {
    // The setting or a missing share hook quits at once through hooks_.quit. Otherwise the share
    // dialog is told to quit afterwards, and the quit is left to it.
    if (settings_.value(u"shareSheetIgnoreOnClose"_s, false).toBool() || !hooks_.showShareDialog) {
        hooks_.quit();
        return;
    }
    hooks_.showShareDialog(true);
}

}  // namespace gw::ui
