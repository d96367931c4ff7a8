#pragma once

#include <string>

#include <QDialog>

#include "app/inspection/access_plan.h"

namespace gw::ui {

// "Let NAME do this": the plan's steps in words, what each does to everyone
// it touches, and the setfacl lines, before anything is written; Apply runs
// the whole plan at once (one prompt where one is needed, one undo).
class AccessPlanDialog : public QDialog {
    Q_OBJECT
  public:
    AccessPlanDialog(const QString& account, const QString& actionWords, const std::string& item,
                     const inspection::AccessPlan& plan, platform::AccessFacts* facts,
                     QWidget* parent = nullptr);
};

}  // namespace gw::ui
