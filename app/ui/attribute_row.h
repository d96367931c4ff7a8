#pragma once

#include <functional>

#include <QWidget>

#include "app/inspection/attribute_value.h"

class QLabel;

namespace gw::ui {

// One extended attribute: its name, its value (shortened, the whole of it
// a click away) and the button that removes it alone.
class AttributeRow : public QWidget {
    Q_OBJECT
  public:
    AttributeRow(const inspection::AttributeValue& value, bool removable,
                 std::function<void()> remove, QWidget* parent = nullptr);

  private:
    inspection::AttributeValue value_;
    QLabel* valueLabel_;
};

}  // namespace gw::ui
