// The window offscreen, driven with QTest input, on real files.
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <sys/stat.h>

#include <fstream>

#include "app/controller/reset_controller.h"
#include "app/ui/content_view_gw2.h"
#include "app/ui/file_details_view.h"
#include "app/ui/main_window.h"
#include "app/ui/permissions_view.h"
#include "app/ui/simple_progress_panel.h"
#include "app/ui/status_check_box.h"
#include "app/ui/top_panel.h"
#include "basalt/desktop/recent_items.h"
#include "basalt/desktop/translations.h"
#include "platform/desktop/linux_inspection_platform.h"
#include "platform/desktop/recent_documents.h"
#include "platform/item_changes.h"
#include "support/controller_fixture.h"
#include "support/recording_alerts.h"
#include "support/scripted_panels.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

using gw::controller::controllerProgressState;
using gw::controller::ResetController;
using gw::ui::MainWindow;

namespace {

// Delivers a drag to the centre of target by sending a drag-enter and then a drop, both
// synchronously and with one shared payload, so the widget sees the order a real drag produces. An
// empty URL list or empty text is left out of the payload rather than set empty, so the target
// sees no such format at all.
void drop(QWidget* target, const QList<QUrl>& urls, const QString& text = {}) {
    auto* data = new QMimeData;
    if (!urls.isEmpty()) {
        data->setUrls(urls);
    }
    if (!text.isEmpty()) {
        data->setText(text);
    }
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
    // Both sendEvent calls have returned by now, so the payload is no longer needed when it is
    // freed here.
    delete data;
}

// Turns a sandbox path into the file URL form that a file manager puts into a drag.
QUrl fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

// init() builds each test's stack from nothing: fresh settings, a sandbox of real files, a
// recent-documents store inside the temporary directory, a controller whose helper is a slow shell
// script, and a window whose quit and share-dialog hooks only record what they were asked to do.
class MainWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;
    gw::test::ControllerFixture fixture_;
    QSettings* settings_ = nullptr;
    gw::test::RecordingAlerts alerts_;
    std::unique_ptr<gw::platform::XbelRecentDocuments> documents_;
    std::unique_ptr<basalt::AMRecentItemController> recent_;
    std::unique_ptr<ResetController> controller_;
    // The window is built over controller_, recent_ and settings_. Because it is declared after
    // them it is destroyed before them, and cleanup() resets it first as well.
    std::unique_ptr<MainWindow> window_;
    std::unique_ptr<gw::test::Sandbox> sandbox_;
    // quits_ counts calls to the quit hook. shareRequests_ keeps, in order, the quitAfterwards
    // flag of each share-dialog request, so a test can tell a direct quit from a detour through
    // the dialog.
    int quits_ = 0;
    std::vector<bool> shareRequests_;

    gw::ui::ContentViewGW2* content() const { return window_->content(); }

  private Q_SLOTS:
    // Later tests compare user-visible strings such as "(1 item)", so the whole case fails at once
    // if translations can't be installed.
    void initTestCase() { QVERIFY(basalt::installTranslations()); }
    void init() {
        // Default settings for every test; settings_ points into the fixture and is only valid
        // until the next freshSettings().
        fixture_.freshSettings();
        settings_ = &fixture_.settings();
        sandbox_ = std::make_unique<gw::test::Sandbox>();
        documents_ = std::make_unique<gw::platform::XbelRecentDocuments>(
            dir_.filePath(u"recently-used.xbel"_s),
            gw::platform::XbelRecentDocuments::Application{u"Grantwell"_s, u"grantwell %f"_s});
        recent_ =
            std::make_unique<basalt::AMRecentItemController>(*documents_, fixture_.inspection);
        // A helper that takes a moment, so the sheet can be seen working.
        const std::string helper = dir_.filePath(u"slow-helper"_s).toStdString();
        std::ofstream(helper) << "#!/bin/sh\nsleep 0.4\nexit 0\n";
        ::chmod(helper.c_str(), 0755);
        controller_ = std::make_unique<ResetController>(fixture_.services(helper));
        quits_ = 0;
        shareRequests_.clear();
        // The hooks stand in for real quitting and the share dialog, so quit paths can be checked
        // as counts without ending the test process.
        gw::ui::MainWindowHooks hooks;
        hooks.quit = [this]() { ++quits_; };
        hooks.showShareDialog = [this](bool quitAfterwards) {
            shareRequests_.push_back(quitAfterwards);
        };
        window_ =
            std::make_unique<MainWindow>(*controller_, *recent_, *settings_, std::move(hooks));
        // Window shortcuts such as Ctrl+Q, Ctrl+B and Delete need the window to be active, so
        // init() waits for activation and fails the test if it never comes.
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    // The window goes before the controller it was built on. The remaining members are replaced by
    // the next init().
    void cleanup() {
        window_.reset();
        controller_.reset();
    }

    // With no item loaded, only the choose button is offered. Reset and reveal are disabled,
    // makeContextMenu returns null, and the window opens between 350 and 500 pixels wide.
    void emptyWindow() {
        QCOMPARE(window_->windowTitle(), u"Grantwell"_s);
        QCOMPARE(content()->topPanel()->findChild<QLabel*>(u"mainString"_s)->text(),
                 u"Grantwell 3"_s);
        QVERIFY(content()->topPanel()->chooseButton()->isVisible());
        QVERIFY(!content()->details()->isVisible());
        QVERIFY(!window_->resetButton()->isEnabled());
        QVERIFY(!window_->revealButton()->isEnabled());
        QVERIFY(!content()->makeContextMenu(window_.get()));
        QVERIFY(window_->width() >= 350 && window_->width() <= 500);
    }

    // A web URL with text is ignored. Of two dropped files only the first is loaded. The menu's
    // Open Original entry is enabled only once the item is a symbolic link.
    void droppingShowsTheFirstItem() {
        const std::string first = sandbox_->file("first.txt", "x", 0644);
        const std::string second = sandbox_->file("second.txt", "x", 0644);
        drop(content(), {QUrl(u"https://example.com/page"_s)}, u"just text"_s);
        // The short wait gives a queued load the chance to happen, so the check that nothing was
        // loaded means something.
        QTest::qWait(20);
        QVERIFY(!controller_->info().url);
        drop(content(), {fileUrl(first), fileUrl(second)});
        // Loading is asynchronous, so the result is polled rather than read straight after the
        // drop.
        QTRY_COMPARE(controller_->info().url, std::optional<std::string>(first));
        QTRY_VERIFY(content()->details()->isVisible());
        QVERIFY(!content()->topPanel()->chooseButton()->isVisible());
        QVERIFY(window_->resetButton()->isEnabled());
        QCOMPARE(content()->details()->verdictText()->text(), u"You can open & save changes"_s);
        QVERIFY(!content()->dropHappening());

        std::unique_ptr<QMenu> menu(content()->makeContextMenu(window_.get()));
        QVERIFY(menu);
        // Separators are skipped so that only the labelled entries are compared, in menu order.
        QStringList labels;
        for (QAction* action : menu->actions()) {
            if (!action->isSeparator()) {
                labels << action->text();
            }
        }
        QCOMPARE(labels, (QStringList{u"Show In File Manager"_s, u"Quick Look"_s,
                                      u"Open Original"_s, u"Refresh"_s, u"Close Item"_s}));
        QVERIFY(!menu->actions()[4]->isEnabled());  // Open Original, for a plain file
        QVERIFY(!window_->action(u"Open Original"_s)->isEnabled());

        // Dropping a link to the first file replaces the loaded item, and the same menu is then
        // rebuilt for it.
        drop(content(), {fileUrl(sandbox_->link("link", first))});
        QTRY_VERIFY(controller_->info().typeIsSymbolicLink);
        menu.reset(content()->makeContextMenu(window_.get()));
        QVERIFY(menu->actions()[4]->isEnabled());
        QVERIFY(window_->action(u"Open Original"_s)->isEnabled());
    }

    // Delete clears the controller's item at once, within the key press, but the details view
    // hides only later, hence the polled check after the direct one.
    void deleteReturnsToTheEmptyWindow() {
        controller_->loadFile(sandbox_->file("gone.txt"));
        QTRY_VERIFY(content()->details()->isVisible());
        QTest::keyClick(window_.get(), Qt::Key_Delete);
        QVERIFY(!controller_->info().url);
        QTRY_VERIFY(!content()->details()->isVisible());
        QVERIFY(content()->topPanel()->chooseButton()->isVisible());
    }

    // The file starts at 0640, so group write is off and cell (1, 1) shows the lock. Clicking it
    // sets that bit on disk: 0640 | 0020 = 0660. The symbol catches up asynchronously.
    void clickingACellTogglesItsBit() {
        const std::string path = sandbox_->file("grid.txt", "x", 0640);
        controller_->loadFile(path);
        QTRY_VERIFY(content()->details()->isVisible());
        gw::ui::StatusCheckBox* groupWrite = content()->details()->permissions()->cell(1, 1);
        QCOMPARE(groupWrite->symbol(), u"lock.circle.fill"_s);
        QTest::mouseClick(groupWrite, Qt::LeftButton);
        QCOMPARE(gw::test::modeOf(path), 0660U);
        QTRY_COMPARE(groupWrite->symbol(), u"checkmark.circle.fill"_s);
    }

    // A count reads as a person writes it: "1 item", "2 items".
    void countsAreSaidInWords() {
        // An empty folder already reads "1 item", and one holding a single file reads "2 items",
        // so the folder itself is counted.
        const std::string folder = sandbox_->folder("empty");
        controller_->loadFile(folder);
        // The same checkbox is checked after the second load, so the view relabels its existing
        // widget rather than making a new one.
        auto* nested = content()->details()->findChild<QCheckBox*>(u"includeEnclosedItems"_s);
        QVERIFY(nested);
        QTRY_COMPARE(nested->text(), u"Include enclosed items (1 item)"_s);
        sandbox_->folder("two");
        sandbox_->file("two/one", "x", 0644);
        controller_->loadFile(sandbox_->path("two"));
        QTRY_COMPARE(nested->text(), u"Include enclosed items (2 items)"_s);
    }

    // Rights nobody could read are drawn as unknown, not as refused, and
    // can't be flipped.
    void unknownRightsAreNotRefusals() {
        // Nothing can be read from a path that does not exist, so every cell shows unknown,
        // partially checked and disabled.
        controller_->loadFile("/no/such/item");
        QTRY_VERIFY(content()->details()->isVisible());
        gw::ui::StatusCheckBox* ownerRead = content()->details()->permissions()->cell(0, 0);
        QCOMPARE(ownerRead->symbol(), u"questionmark.circle"_s);
        QCOMPARE(ownerRead->checkState(), Qt::PartiallyChecked);
        QVERIFY(!ownerRead->isEnabled());
    }

    // The person may make the window wider than it opens, and narrower again.
    void theWindowTakesTheWidthItIsGiven() {
        // After widening to 900, a later refit must not pull the window back, and narrowing to 400
        // must still be allowed.
        controller_->loadFile(sandbox_->file("wide.txt", "x", 0644));
        QTRY_VERIFY(content()->details()->isVisible());
        window_->resize(900, window_->height());
        QTRY_COMPARE(window_->width(), 900);
        QTest::qWait(50);  // the refit after the new width
        QCOMPARE(window_->width(), 900);
        window_->resize(400, window_->height());
        QTRY_COMPARE(window_->width(), 400);
    }

    // Both switches start checked. Each click writes its key at once, and the controller reads the
    // same key, as the final check shows.
    void resetSwitchesWriteTheirKeys() {
        controller_->loadFile(sandbox_->folder("with acl"));
        QTRY_VERIFY(content()->details()->isVisible());
        QCheckBox* acl = content()->details()->aclSwitch();
        QCheckBox* attributes = content()->details()->attributesSwitch();
        QVERIFY(acl->isChecked() && attributes->isChecked());
        acl->click();
        QCOMPARE(settings_->value(u"ResetController.resetACLs"_s).toBool(), false);
        attributes->click();
        QCOMPARE(settings_->value(u"ResetController.resetAttributes"_s).toBool(), false);
        QVERIFY(!controller_->resetACLs());
    }

    // The reset runs the 0.4 s helper. The panel button reads "Cancel" while working and "Done"
    // once complete, within a 5 s allowance. Clicking "Done" clears progressShow and hides the
    // panel.
    void progressButtonReadsCancelOnlyWhileWorking() {
        controller_->loadFile(sandbox_->file("reset me"));
        QTRY_VERIFY(window_->resetButton()->isEnabled());
        window_->resetButton()->click();
        QTRY_VERIFY(window_->progressPanel()->isVisible());
        QCOMPARE(controller_->progressState(), controllerProgressState::working);
        QCOMPARE(window_->progressPanel()->button()->text(), u"Cancel"_s);
        QTRY_COMPARE_WITH_TIMEOUT(window_->progressPanel()->button()->text(), u"Done"_s, 5000);
        QCOMPARE(controller_->progressState(), controllerProgressState::complete);
        window_->progressPanel()->button()->click();
        QVERIFY(!controller_->progressShow());
        QTRY_VERIFY(!window_->progressPanel()->isVisible());
    }

    // The first Ctrl+Q asks for the share dialog with quitAfterwards set and does not quit. Once
    // shareSheetIgnoreOnClose is set, the next Ctrl+Q quits directly with no new request, so the
    // key is read at each quit.
    void quitGoesThroughTheSharingDialogUnlessTurnedOff() {
        QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(shareRequests_, std::vector<bool>{true});
        QCOMPARE(quits_, 0);
        settings_->setValue(u"shareSheetIgnoreOnClose"_s, true);
        QTest::keyClick(window_.get(), Qt::Key_Q, Qt::ControlModifier);
        QCOMPARE(quits_, 1);
        QCOMPARE(shareRequests_.size(), 1U);
    }

    // Ctrl+B does nothing with no item loaded. After a load the Reset action is enabled, and the
    // same keys start a reset that runs to completion.
    void resetShortcutNeedsAnItem() {
        QTest::keyClick(window_.get(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(!controller_->progressShow());
        controller_->loadFile(sandbox_->file("shortcut"));
        QTRY_VERIFY(window_->action(u"Reset"_s)->isEnabled());
        QTest::keyClick(window_.get(), Qt::Key_B, Qt::ControlModifier);
        QVERIFY(controller_->progressShow());
        QTRY_COMPARE_WITH_TIMEOUT(controller_->progressState(), controllerProgressState::complete,
                                  5000);
    }

    // The badge follows the setting only when refreshUpdateBadge() is called. Its text carries a
    // space on each side.
    void updateBadgeFollowsTheSetting() {
        QVERIFY(!content()->updateButton()->isVisible());
        settings_->setValue(u"VEXAUpdateAvailable"_s, true);
        window_->refreshUpdateBadge();
        QVERIFY(content()->updateButton()->isVisible());
        QCOMPARE(content()->updateButton()->text(), u" Update Available "_s);
    }
};

// QTEST_MAIN creates a full QApplication here, since the test drives widgets.
QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
