#pragma once

#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <QDialog>

#include "app/controller/acl_draft.h"
#include "platform/access_facts.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;

namespace gw::ui {

class AccountPicker;

// "Edit Access List": who may read, write and execute the item, in Linux's
// own words (the owner, the owning group, everyone else, each named person
// and group, the mask), and for a folder what new items inside get. Every
// entry is a row of three check boxes named "NAME read", "NAME write",
// "NAME execute"; Delete on a named entry removes it. Nothing is written
// until Apply: the preview says first what the edit does to each person it
// touches and the setfacl line a skilled user would type.
class AclEditorDialog : public QDialog {
    Q_OBJECT
  public:
    // INSIDE: how many items a folder holds, where they were counted.
    AclEditorDialog(std::string path, platform::AclPair lists, bool folder,
                    std::optional<quint64> inside, platform::AccessFacts* facts,
                    std::vector<platform::AccountListing> accounts, QWidget* parent = nullptr);

    // Vosker's entries for the edit, and whether it goes through everything
    // inside the folder.
    std::string entries() const;
    bool inside() const;

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    using Key = std::tuple<bool, platform::AclTag, unsigned>;  // newItems, tag, id
    struct Row {
        QCheckBox* rights[3];
        QLabel* note;
        QPushButton* widen;  // the mask widened for this entry, where it cuts
    };

    QWidget* makeList(bool newItems);
    void rebuild();
    void addRow(QGridLayout* grid, int line, bool newItems, const platform::AclRow& row);
    void refresh();
    QString nameOf(platform::AclTag tag, unsigned id) const;
    std::string entryName(platform::AclTag tag, unsigned id) const;

    std::string path_;
    controller::AclDraft draft_;
    platform::AccessFacts* facts_;
    std::map<Key, Row> rows_;
    QGridLayout* access_ = nullptr;
    QGridLayout* newItems_ = nullptr;
    QLabel* noNewItems_ = nullptr;
    AccountPicker* picker_ = nullptr;
    QRadioButton* insideToo_ = nullptr;
    QLabel* preview_ = nullptr;
    QPushButton* apply_ = nullptr;
};

}  // namespace gw::ui
