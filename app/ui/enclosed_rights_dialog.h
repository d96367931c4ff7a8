#pragma once

#include <optional>

#include <sys/types.h>

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;

namespace gw::ui {

// "Rights for Everything Inside": the nine rights for the files inside a
// folder and, apart, for the folders inside, each set on or off, with the
// commands a skilled user would type for the same shown before it runs.
class EnclosedRightsDialog : public QDialog {
    Q_OBJECT
  public:
    EnclosedRightsDialog(const std::string& folder, QWidget* parent = nullptr);

    std::optional<mode_t> filesMode() const;
    std::optional<mode_t> foldersMode() const;

  private:
    QGroupBox* makeGroup(const QString& title, const QString& who, mode_t start,
                         QCheckBox* (&boxes)[9]);
    void updatePreview();

    std::string folder_;
    QGroupBox* files_;
    QGroupBox* folders_;
    QCheckBox* fileBits_[9];
    QCheckBox* folderBits_[9];
    QLabel* preview_;
};

}  // namespace gw::ui
