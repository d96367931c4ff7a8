/*
 * Declares the panel that shows what the controller knows about the loaded item. It is built once
 * and refreshed from the controller's signals. The getters only return child widgets created in
 * the constructor. They let outside code reach the rights grid, the ACL and attribute switches and
 * sections, the ACL message, the verdict text, the explanation and the enclosed-items switch.
 */
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace gw::controller {
class ResetController;
class OwnerChangeSheet;
}  // namespace gw::controller

namespace gw::ui {

class PermissionsView;
class GWStatusView;
class WhyView;

// What the record says about the item: the verdict, the rights grid, the
// warnings, the ACL and the attributes, with the two reset switches.
class FileDetailsView : public QWidget {
    Q_OBJECT
  public:
    FileDetailsView(controller::ResetController& controller,
                    controller::OwnerChangeSheet& ownerSheet, QWidget* parent = nullptr);

    PermissionsView* permissions() const { return permissions_; }
    QCheckBox* aclSwitch() const { return aclSwitch_; }
    QCheckBox* attributesSwitch() const { return attributesSwitch_; }
    QWidget* aclSection() const { return aclSection_; }
    QWidget* attributesSection() const { return attributesSection_; }
    QLabel* aclMessage() const { return aclMessage_; }
    QLabel* verdictText() const { return verdictText_; }
    WhyView* why() const { return why_; }
    QCheckBox* nestedSwitch() const { return nested_; }

  private:
    void refresh();
    void refreshNested();
    void editAccessList();

    controller::ResetController& controller_;
    GWStatusView* verdictIcon_;
    QLabel* verdictText_;
    WhyView* why_;
    PermissionsView* permissions_;
    QCheckBox* nested_;
    // Shown only for a folder, and opens the dialog for rights on everything inside.
    QPushButton* rightsInside_;
    QPushButton* editAccess_;
    // Names the owners of other people's items inside a folder.
    QLabel* others_;
    QCheckBox* takeOthers_;
    QCheckBox* openToOthers_;
    QWidget* warnings_;
    QVBoxLayout* warningRows_;
    QWidget* aclSection_;
    QCheckBox* aclSwitch_;
    QLabel* aclMessage_;
    QVBoxLayout* aclRows_;
    QWidget* attributesSection_;
    QCheckBox* attributesSwitch_;
    QLabel* attributesMessage_;
    QVBoxLayout* attributeRows_;
};

}  // namespace gw::ui
