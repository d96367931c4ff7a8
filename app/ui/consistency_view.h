#pragma once

#include <QWidget>

class QVBoxLayout;

namespace gw::controller {
class ResetController;
}

namespace gw::ui {

// Rights that rarely mean what their owner wanted ("Others may list this
// folder but not enter it"), each a sentence with the button that mends it.
class ConsistencyView : public QWidget {
    Q_OBJECT
  public:
    explicit ConsistencyView(controller::ResetController& controller, QWidget* parent = nullptr);

  private:
    void refresh();

    controller::ResetController& controller_;
    QVBoxLayout* rows_;
};

}  // namespace gw::ui
