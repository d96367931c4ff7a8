// The widget implementations of alerts and panels, offscreen.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include "app/ui/auto_height_text_edit.h"
#include "app/ui/key_down_handler.h"
#include "app/ui/quick_look_window.h"
#include "app/ui/widget_alert_presenter.h"
#include "app/ui/widget_file_panels.h"
#include "support/test_files.h"

using namespace Qt::StringLiterals;

namespace {

// Looks first for a visible top-level dialog of the given type, then falls back to any child of
// that type under window. Returns null when neither is found or window is null.
template <class Dialog>
Dialog* openDialog(QWidget* window) {
    for (auto* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<Dialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return window ? window->findChild<Dialog*>() : nullptr;
}

}  // namespace

class WidgetServicesTest : public QObject {
    Q_OBJECT
  private Q_SLOTS:
    // Given a window, the presenter shows a window-modal message box parented to it, not blocking,
    // so the test can inspect it right away. The title is the application name rather than the
    // message.
    void alertIsASheetOnItsWindow() {
        QWidget window;
        window.show();
        gw::platform::AlertRequest request{u"Unable to toggle file lock"_s,
                                           u"Operation not permitted"_s, true, true, &window};
        gw::ui::WidgetAlertPresenter().present(request);
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        QCOMPARE(box->text(), request.messageText);
        QCOMPARE(box->informativeText(), request.informativeText);
        QCOMPARE(box->icon(), QMessageBox::Critical);
        // The sentence is whole in the box; the narrow title bar names the
        // application, where it would have been cut.
        QCOMPARE(box->windowTitle(), QApplication::applicationName());
        // Closing the box leaves no modal behind for the next test.
        box->accept();
    }

    void alertGoesOnTheSheetOpenOverTheWindow() {
        // A refusal of what was typed into a sheet lands on that sheet, which
        // it blocks; on the window beneath, the sheet would stay open to input.
        QWidget window;
        window.show();
        // open() returns at once, unlike exec(), and the polled check waits until the sheet really
        // is the active modal widget before the alert is presented.
        QDialog sheet(&window);
        sheet.setWindowModality(Qt::WindowModal);
        sheet.open();
        QTRY_COMPARE(QApplication::activeModalWidget(), &sheet);
        gw::platform::AlertRequest request{u"Title"_s, u"Message"_s, true, false, &window};
        gw::ui::WidgetAlertPresenter().present(request);
        auto* box = sheet.findChild<QMessageBox*>();
        QVERIFY(box);
        QVERIFY(box->isVisible());
        QCOMPARE(QApplication::activeModalWidget(), box);
        box->accept();
    }

    // With no window the box is application-modal and present() blocks until it is answered. A
    // zero-delay timer, queued first, fires inside the box's event loop to record it and accept
    // it. If no box appears, modality stays NonModal and the comparison fails.
    void alertWithoutWindowIsApplicationModal() {
        Qt::WindowModality modality = Qt::NonModal;
        QString text;
        QTimer::singleShot(0, [&]() {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                modality = box->windowModality();
                text = box->text();
                box->accept();
            }
        });
        gw::platform::AlertRequest request{u"Title"_s, u"Message"_s, false, false, nullptr};
        gw::ui::WidgetAlertPresenter().present(request);
        QCOMPARE(modality, Qt::ApplicationModal);
        QCOMPARE(text, u"Title"_s);
    }

    // Rows: choose a file, choose a folder, and cancel, which must report no choice.
    void openPanelChoosesAFileOrAFolder_data() {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("accept");
        QTest::newRow("file") << false << true;
        QTest::newRow("folder") << true << true;
        QTest::newRow("cancelled") << false << false;
    }
    void openPanelChoosesAFileOrAFolder() {
        QFETCH(bool, folder);
        QFETCH(bool, accept);
        gw::test::Sandbox sandbox;
        const std::string path = folder ? sandbox.folder("a folder") : sandbox.file("a file.txt");
        QWidget window;
        window.show();
        // The outer optional is empty until the callback runs. The inner one is nullopt when the
        // panel was cancelled.
        std::optional<std::optional<std::string>> chosen;
        gw::ui::WidgetFilePanels().chooseItem(
            &window, [&](std::optional<std::string> choice) { chosen = std::move(choice); });
        auto* dialog = openDialog<QFileDialog>(&window);
        QVERIFY(dialog);
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        // The dialog is pointed at the sandbox so selectFile() resolves the test's item there.
        dialog->setDirectory(QString::fromStdString(sandbox.path("")));
        dialog->selectFile(QString::fromStdString(path));
        if (accept) {
            static_cast<QDialog*>(dialog)->accept();  // the Open button
        } else {
            dialog->reject();
        }
        // The choice may arrive after accept or reject returns, so it is polled.
        QTRY_VERIFY(chosen.has_value());
        QCOMPARE(*chosen, accept ? std::optional<std::string>(path) : std::nullopt);
    }

    // One line sits at kMinimumHeight. Going from two lines to ten adds exactly eight line
    // spacings, so each line adds one with no cap below ten. textChangedTo fires once per
    // setPlainText, giving three.
    void autoHeightEditorGrowsWithItsText() {
        gw::ui::AutoHeightTextEdit editor;
        int changes = 0;
        QObject::connect(&editor, &gw::ui::AutoHeightTextEdit::textChangedTo, &editor,
                         [&](const QString&) { ++changes; });
        editor.setPlainText(u"one line"_s);
        const int one = editor.sizeHint().height();
        QCOMPARE(one, gw::ui::AutoHeightTextEdit::kMinimumHeight);
        editor.setPlainText(u"1\n2"_s);
        const int two = editor.sizeHint().height();
        editor.setPlainText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"_s);
        QCOMPARE(editor.sizeHint().height() - two, 8 * editor.fontMetrics().lineSpacing());
        QCOMPARE(changes, 3);
    }

    // A key handler listens only while its own window is the active one.
    void keyHandlerFollowsItsWindow() {
        // The field lives in the first window. While that window is active the handler is
        // installed and its true return swallows the key. Once the second window is active it is
        // uninstalled and keys there are not counted.
        QWidget first, second;
        auto* field = new QLineEdit(&first);
        int keys = 0;
        gw::ui::KeyDownHandler handler(&first, [&](QKeyEvent*) {
            ++keys;
            return true;
        });
        first.show();
        second.show();
        first.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&first));
        QVERIFY(handler.isInstalled());
        QTest::keyClick(field, Qt::Key_A);
        QCOMPARE(keys, 1);
        QVERIFY(field->text().isEmpty());  // swallowed
        second.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&second));
        QVERIFY(!handler.isInstalled());
        QTest::keyClick(&second, Qt::Key_A);
        QCOMPARE(keys, 1);
    }

    // Kinds: a text file gives text, a PNG gives image, and a FIFO or a missing path gives facts.
    // Space closes the window.
    void quickLookShowsWhatIsSafeToRead() {
        gw::test::Sandbox sandbox;
        const std::string text = sandbox.file("notes.txt", "hello");
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const std::string picture = sandbox.path("dot.png");
        QVERIFY(image.save(QString::fromStdString(picture)));
        QCOMPARE(gw::ui::QuickLookWindow(text, nullptr).kind(),
                 gw::ui::QuickLookWindow::Kind::text);
        QCOMPARE(gw::ui::QuickLookWindow(picture, nullptr).kind(),
                 gw::ui::QuickLookWindow::Kind::image);
        // A FIFO named like text is never opened: that would wait for a writer.
        QCOMPARE(gw::ui::QuickLookWindow(sandbox.fifo("pipe.txt"), nullptr).kind(),
                 gw::ui::QuickLookWindow::Kind::facts);
        QCOMPARE(gw::ui::QuickLookWindow(sandbox.path("gone.txt"), nullptr).kind(),
                 gw::ui::QuickLookWindow::Kind::facts);
        gw::ui::QuickLookWindow window(text, nullptr);
        window.show();
        QTest::keyClick(&window, Qt::Key_Space);
        QVERIFY(!window.isVisible());
    }
};

QTEST_MAIN(WidgetServicesTest)
#include "tst_widget_services.moc"
