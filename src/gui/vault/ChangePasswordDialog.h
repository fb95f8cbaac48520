// ChangePasswordDialog, the master password change. The new password replaces the
// one in memory; the vault file is written under it at the end of the run.
#pragma once

#include "gui/vault/VaultDialog.h"

class QLabel;
class QLineEdit;

namespace murokey {

class VaultSession;

class ChangePasswordDialog : public VaultDialog {
  Q_OBJECT
 public:
  // Changes session's master password; session must outlive the dialog.
  explicit ChangePasswordDialog(VaultSession& session);

 public slots:
  void PrepareFields() override;
  // Checks, in order, the old password, the confirmation and the length;
  // the dialog ends after whatever message it shows.
  void ChangePassword();

 private:
  VaultSession& session_;

  // Controls, named by role; their object names are these without the "_".
  QLabel* oldPasswordLabel_;
  QLineEdit* oldPasswordEdit_;
  QLabel* newPasswordLabel_;
  QLineEdit* newPasswordEdit_;
  QLabel* confirmLabel_;
  QLineEdit* confirmEdit_;
};

}  // namespace murokey
