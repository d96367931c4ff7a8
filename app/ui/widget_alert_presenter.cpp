#include "app/ui/widget_alert_presenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace gw::ui {

namespace {

// An alert about what the person did in a sheet (the owner sheet over the
// window) belongs on that sheet: put on the window beneath, it would leave
// the sheet open to input and take neither the keyboard nor the person's eye.
QWidget* sheetOnTop(QWidget* window) {
    QWidget* modal = QApplication::activeModalWidget();
    for (QWidget* up = modal; window && up; up = up->parentWidget()) {
        if (up->window() == window->window()) {
            return modal;
        }
    }
    return window;
}

}  // namespace

void WidgetAlertPresenter::present(const platform::AlertRequest& request) {
    auto* window = sheetOnTop(qobject_cast<QWidget*>(request.sheetParent.data()));
    // The title bar of a box this narrow cuts a sentence ("Unable to al...
    // permissions"): it names the application, the box says the sentence whole.
    auto* box = new QMessageBox(request.critical ? QMessageBox::Critical : QMessageBox::Warning,
                                QApplication::applicationName(), request.messageText,
                                QMessageBox::Ok, window);
    box->setInformativeText(request.informativeText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (request.answered) {
        // Cancel is the default: Return alone never goes ahead.
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Cancel);
        QPushButton* go =
            box->addButton(request.confirmButton.value_or(QString()), QMessageBox::AcceptRole);
        box->setDefaultButton(QMessageBox::Cancel);
        box->setEscapeButton(QMessageBox::Cancel);
        QObject::connect(
            box, &QMessageBox::finished, box,
            [box, go, answered = request.answered]() { answered(box->clickedButton() == go); });
    }
    if (request.beep) {
        QApplication::beep();
    }
    if (window) {
        box->setWindowModality(Qt::WindowModal);
        box->open();
    } else {
        box->setWindowModality(Qt::ApplicationModal);
        box->exec();
    }
}

void WidgetAlertPresenter::beep() {
    QApplication::beep();
}

}  // namespace gw::ui
