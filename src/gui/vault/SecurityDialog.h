// The security options: how long a copied password stays on the clipboard
// (and whether the user name follows), and when the vault locks (with the
// desktop's screen lock, after an idle time). Opened from the tray menu.
#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;

namespace murokey {

struct Settings;

class SecurityDialog : public QDialog {
  Q_OBJECT
 public:
  explicit SecurityDialog(QWidget* parent = nullptr);

  // Shows settings' security options; OK writes the changed ones back.
  // Returns QDialog::Accepted or Rejected.
  int ShowModal(Settings& settings);

 private:
  // Controls, named by role; their object names are these without the "_".
  QSpinBox* clipboardDelayEdit_;
  QCheckBox* clearUserNameTooCheck_;
  QCheckBox* lockOnScreenLockCheck_;
  QSpinBox* idleLockEdit_;
};

}  // namespace murokey
