// TPasswordForm, the master password change. The new password replaces the
// one in memory; the vault file is written under it at the end of the run.
#pragma once

#include "gui/vault/VaultDialog.h"

class QLabel;
class QLineEdit;

namespace murokey {

class VaultSession;

class TPasswordForm : public VaultDialog {
  Q_OBJECT
 public:
  // Changes session's master password; session must outlive the dialog.
  explicit TPasswordForm(VaultSession& session);

 public slots:
  void FormShow() override;
  // Checks, in order, the old password, the confirmation and the length;
  // the dialog ends after whatever message it shows.
  void RzDialogButtons1ClickOk();

 private:
  VaultSession& session_;

  // Controls, named by role (their object names too).
  QLabel* OldLabel;
  QLineEdit* OldEdit;
  QLabel* NewLabel;
  QLineEdit* NewEdit;
  QLabel* ConfirmLabel;
  QLineEdit* ConfirmEdit;
};

}  // namespace murokey
