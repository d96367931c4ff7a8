/*
 * Builds and runs the desktop application. runApplication sets the application's identity, creates
 * the QApplication, installs translations and appearance, and makes one Grantwell object.
 * Grantwell owns the platform services, the controller, the recent-items list and the main window.
 * Its constructor wires the controller to those services and registers global alert and workspace
 * hooks, which its destructor clears. start then configures the update checker, builds the main
 * window with callbacks back into Grantwell, links recent items and the controller in both
 * directions, and loads the first item named on the command line.
 */
#include "app/shell/application.h"

#include <cstdio>
#include <iostream>
#include <ostream>
#include <variant>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>

#include "app/controller/reset_controller.h"
#include "app/shell/helper_location.h"
#include "app/shell/update_key.h"
#include "app/ui/am_large_about_box.h"
#include "app/ui/app_icon.h"
#include "app/ui/content_view_gw2.h"
#include "app/ui/main_window.h"
#include "app/ui/settings_window.h"
#include "app/ui/share_dialog.h"
#include "app/ui/symbols.h"
#include "app/ui/theme.h"
#include "app/ui/vexa_progess_view.h"
#include "app/ui/vexa_settings_view.h"
#include "app/ui/web_addresses.h"
#include "app/ui/widget_alert_presenter.h"
#include "app/ui/widget_file_panels.h"
#include "basalt/bundle_info.h"
#include "basalt/desktop/alerts.h"
#include "basalt/desktop/desktop_utilities.h"
#include "basalt/desktop/feedback.h"
#include "basalt/desktop/recent_items.h"
#include "basalt/desktop/translations.h"
#include "basalt/diagnostics.h"
#include "basalt/update/vexa_lite.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "platform/desktop/recent_documents.h"
#include "platform/desktop/workspace.h"
#include "platform/item_changes.h"

using namespace Qt::StringLiterals;

namespace gw::shell {

namespace {

// Everything the running application owns, created in start-up order.
class Grantwell : public QObject {
  public:
    Grantwell(const StartOptions& options, QDateTime launchDate);
    ~Grantwell() override;
    void start();

  private:
    void configureUpdateChecker();
    void runUpdateCheck(bool manual);
    void showSettings();
    void showShareDialog(bool quitAfterwards);
    basalt::VEXALite* makeChecker();

    // Members are constructed in declaration order, so the services and settings exist before
    // recentDocuments_, recentItems_ and controller_, whose constructors are handed them; moving
    // these lines changes that order.
    platform::LinuxInspectionPlatform inspection_;
    platform::LinuxItemChanges changes_;
    platform::LinuxAccessFacts access_;
    platform::LinuxWorkspace workspace_;
    ui::WidgetAlertPresenter alerts_;
    ui::WidgetFilePanels panels_;
    QSettings settings_;
    platform::XbelRecentDocuments recentDocuments_;
    basalt::AMRecentItemController recentItems_;
    controller::ResetController controller_;
    // The window and the progress view are created later, in start and configureUpdateChecker.
    // Being declared after the controller, they are destroyed before it.
    std::unique_ptr<ui::MainWindow> window_;
    std::unique_ptr<ui::VEXAProgessView> progressWindow_;
    // A QPointer, so once the settings window closes and deletes itself the pointer reads null and
    // showSettings builds a fresh one.
    QPointer<ui::SettingsWindow> settingsWindow_;
    StartOptions options_;
    QDateTime launchDate_;
};

controller::ControllerServices servicesFor(platform::InspectionPlatform& inspection,
                                           platform::ItemChanges& changes,
                                           platform::FilePanels& panels, QSettings& settings,
                                           platform::AccessFacts& access) {
    // The icon, display name, helper path and login name are read once, when the controller is
    // built.
    return controller::ControllerServices{
        .inspection = inspection,
        .changes = changes,
        .panels = panels,
        .settings = settings,
        .applicationIcon = ui::applicationIcon(),
        .applicationName = QGuiApplication::applicationDisplayName(),
        .helperPath = helperLocation(),
        .copyProgram = "cp",
        .loginName = inspection.loginName(),
        .iconForName = &ui::fileIcon,
        .access = &access};
}

Grantwell::Grantwell(const StartOptions& options, QDateTime launchDate)
    : recentDocuments_(
          platform::XbelRecentDocuments::defaultFilePath(),
          {u"Grantwell"_s, QCoreApplication::translate("application", "grantwell %f")}),
      recentItems_(recentDocuments_, inspection_),
      controller_(servicesFor(inspection_, changes_, panels_, settings_, access_)),
      options_(options),
      launchDate_(std::move(launchDate)) {
    // These global hooks are set here and cleared in the destructor, so they point at members only
    // while this object lives.
    basalt::setAlertPresenter(&alerts_);
    basalt::setWorkspace(&workspace_);
}

Grantwell::~Grantwell() {
    // Nothing that outlives the application may point into it.
    basalt::VEXALite::progressPresenter = nullptr;
    basalt::setAlertPresenter(nullptr);
    basalt::setWorkspace(nullptr);
}

void Grantwell::configureUpdateChecker() {
    basalt::VEXALite::pageURL = ui::web::updatePage;
    progressWindow_ = std::make_unique<ui::VEXAProgessView>();
    // The progress view is installed before the key import, so it stays in place even when the
    // import fails and returns early; without a key, no automatic check is started.
    basalt::VEXALite::progressPresenter = progressWindow_.get();
    auto key =
        basalt::importKey(QString::fromLatin1(kUpdatePublicKey), basalt::KeyClass::publicKey);
    if (const auto* error = std::get_if<basalt::KeyError>(&key)) {
        basalt::diagnosticAlert(
            QCoreApplication::translate("application", "Couldn't configure update system"),
            error->message, QString(), true);
        return;
    }
    basalt::VEXALite::publicKey = std::get<basalt::UpdateKey>(key);
    // A run that only measures start-up skips the silent check.
    if (!options_.quitWhenShown) {
        runUpdateCheck(false);
    }
}

basalt::VEXALite* Grantwell::makeChecker() {
    // Each checker is parented to Grantwell and deletes itself with deleteLater once it completes,
    // so every check, silent or manual, gets its own checker.
    auto* checker = new basalt::VEXALite(&settings_, this);
    connect(checker, &basalt::VEXALite::completed, this, [this, checker]() {
        // The silent check is started from configureUpdateChecker, before start creates window_,
        // so the window may not exist yet when it completes.
        if (window_) {
            window_->refreshUpdateBadge();
        }
        checker->deleteLater();
    });
    return checker;
}

void Grantwell::showShareDialog(bool quitAfterwards) {
    auto* dialog = new ui::ShareDialog(settings_, quitAfterwards, window_.get());
    // The dialog deletes itself when it closes.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (quitAfterwards) {
        // Whichever way the dialog closes, the quit goes on.
        connect(dialog, &QDialog::finished, this, []() { QCoreApplication::quit(); });
    }
    dialog->open();
}

void Grantwell::runUpdateCheck(bool manual) {
    basalt::VEXALite* checker = makeChecker();
    if (manual) {
        checker->performManualCheck();
    } else {
        checker->performSilentCheck();
    }
}

void Grantwell::showSettings() {
    if (!settingsWindow_) {
        settingsWindow_ = new ui::SettingsWindow(window_.get());
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
        auto* updates = new ui::VEXASettingsView(settings_);
        updates->makeChecker = [this]() { return makeChecker(); };
        settingsWindow_->addTab(updates, QCoreApplication::translate("application", "Updates"));
        // The icon goes on tab 0, which is the Updates tab, the only one added.
        settingsWindow_->tabs()->setTabIcon(
            0, ui::symbolIcon(u"arrow.triangle.2.circlepath"_s, ui::colors::primary()));
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void Grantwell::start() {
    // This runs before window_ exists, which is why the checker's completion handler tests the
    // window.
    configureUpdateChecker();
    ui::MainWindowHooks hooks;
    hooks.checkForUpdates = [this]() { runUpdateCheck(true); };
    hooks.showShareDialog = [this](bool quitAfterwards) { showShareDialog(quitAfterwards); };
    hooks.showAbout = [this]() { ui::AMLargeAboutBox::showShared(window_.get()); };
    hooks.showSettings = [this]() { showSettings(); };
    hooks.sendFeedback = [this]() {
        basalt::sendFeedback(
            QCoreApplication::translate("application", "<appName> Feedback"),
            QCoreApplication::translate("application", "Please enter your message below:\n"),
            launchDate_);
    };
    window_ =
        std::make_unique<ui::MainWindow>(controller_, recentItems_, settings_, std::move(hooks));
    // A chosen recent item is loaded through the controller, and each item the controller loads is
    // added back to the recent list.
    connect(&recentItems_, &basalt::AMRecentItemController::recentItemChosen, this,
            [this](const std::string& path) { controller_.loadFile(path); });
    connect(&controller_, &controller::ResetController::itemLoaded, &recentItems_,
            &basalt::AMRecentItemController::addRecentItem);
    if (!options_.items.empty()) {
        // The desktop hands an item over as the program's argument.
        basalt::diagnostics() << "AppDelegate.application(_:openFile:) path: "
                              << options_.items.front() << '\n';
        // Only the first item is loaded; any further arguments are not used here.
        controller_.loadFile(options_.items.front());
    }
    window_->show();
}

}  // namespace

int runApplication(int& argc, char** argv, const StartOptions& options) {
    QElapsedTimer clock;
    clock.start();
    // Diagnostic lines reach standard output as they happen, not when a
    // buffer fills: a window that is closed hard still leaves its trail.
    std::cout.setf(std::ios::unitbuf);
    // Identity is set before anything reads it, including the QSettings that Grantwell builds
    // later from the organization and application names.
    QApplication::setOrganizationName(QString::fromLatin1(basalt::bundle::kOrganization));
    QApplication::setApplicationName(QString::fromLatin1(basalt::bundle::kName));
    QApplication::setApplicationVersion(QString::fromLatin1(basalt::bundle::kShortVersion));
    QApplication::setDesktopFileName(QString::fromLatin1(basalt::bundle::kIdentifier));
    QApplication app(argc, argv);
    basalt::installTranslations();
    const QDateTime launchDate = QDateTime::currentDateTimeUtc();
    // No display name: Qt would append it to every window title, doubling
    // "Grantwell Updates — Grantwell". The application name says it once.
    QApplication::setWindowIcon(ui::applicationIcon());
    // File icons: the desktop's theme first, then the common GNOME one.
    QIcon::setFallbackThemeName(u"Adwaita"_s);
    ui::applyDarkAppearance(app);

    // Grantwell lives on this stack frame until exec returns, so everything it owns outlives the
    // event loop.
    Grantwell grantwell(options, launchDate);
    grantwell.start();
    if (options.quitWhenShown) {
        // Once the window has been drawn, say how long that took and leave.
        QTimer::singleShot(0, &app, [&clock]() {
            QCoreApplication::processEvents();
            std::printf("shown after %lld ms\n", static_cast<long long>(clock.elapsed()));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    }
    return QApplication::exec();
}

}  // namespace gw::shell
