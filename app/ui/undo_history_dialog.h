#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;

namespace gw::controller {
class ResetController;
}

namespace gw::ui {

// Edit ▸ Undo History...: every change the window can still take back,
// newest first, with when it was made, how many items it changed and
// whether as administrator; "Undo" takes the chosen one back.
class UndoHistoryDialog : public QDialog {
    Q_OBJECT

  public:
    explicit UndoHistoryDialog(controller::ResetController& controller, QWidget* parent = nullptr);

  private:
    void fill();
    void undoChosen();
    controller::ResetController& controller_;
    QTreeWidget* list_;
    QPushButton* undo_;
};

}  // namespace gw::ui
