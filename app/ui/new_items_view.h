#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;

namespace gw::controller {
class ResetController;
}

namespace gw::ui {

// For a folder: what a new file and a new folder made inside it get (owner,
// group, mode, access list) for the user, or the account "Check as" names,
// with the umask that account's programs start with or one typed in; and
// what people don't expect, in words.
class NewItemsView : public QWidget {
    Q_OBJECT
  public:
    explicit NewItemsView(controller::ResetController& controller, QWidget* parent = nullptr);

    // The account the forecast is for; the user when empty.
    void setAccount(const QString& account);

  private:
    void refresh();

    controller::ResetController& controller_;
    QString account_;
    std::optional<unsigned> umask_;  // typed in; else the account's own
    QLabel* forWhom_;
    QLineEdit* umaskField_;
    QLabel* sentences_;
};

}  // namespace gw::ui
