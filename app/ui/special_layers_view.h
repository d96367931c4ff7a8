#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QToolButton;

namespace gw::controller {
class ResetController;
}  // namespace gw::controller

namespace gw::ui {

// Under the rights grid: what the item carries beyond the nine rights
// (setuid, setgid, sticky, a program's capabilities, security labels) in
// plain words, and behind a "Special" disclosure the three special bits to
// set and clear.
class SpecialLayersView : public QWidget {
    Q_OBJECT
  public:
    explicit SpecialLayersView(controller::ResetController& controller, QWidget* parent = nullptr);

  private:
    void refresh();

    controller::ResetController& controller_;
    QLabel* facts_;
    QToolButton* disclosure_;
    QWidget* bitsPanel_;
    QLabel* warning_;
    QCheckBox* bits_[3];
};

}  // namespace gw::ui
