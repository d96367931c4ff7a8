#pragma once

#include <vector>

#include <QWidget>

#include "platform/access_facts.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QStringListModel;

namespace gw::ui {

// Whom to give access to: a name typed with completion from the account
// database (login names, full names, groups; the system's own accounts only
// when asked for), then "Add Person or Group..." or Return. A name that is
// nobody's is said so under the field.
class AccountPicker : public QWidget {
    Q_OBJECT
  public:
    AccountPicker(std::vector<platform::AccountListing> accounts, QWidget* parent = nullptr);

  Q_SIGNALS:
    void picked(bool isGroup, unsigned id);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void pick();
    void refreshCompletion();

    std::vector<platform::AccountListing> accounts_;
    QLineEdit* name_;
    QCheckBox* systemAccounts_;
    QStringListModel* completion_;
    QLabel* problem_;
};

}  // namespace gw::ui
