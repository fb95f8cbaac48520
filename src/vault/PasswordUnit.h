// TPasswordForm, the master password change. The new password replaces the
// one in memory; the vault file is written under it at the end of the run.
#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace murokey {

class TPasswordForm : public QDialog {
  Q_OBJECT
 public:
  TPasswordForm();

  int ShowModal();

  QLabel* Image1;
  QLabel* OldLabel;
  QLineEdit* OldEdit;
  QLabel* NewLabel;
  QLineEdit* NewEdit;
  QLabel* ConfirmLabel;
  QLineEdit* ConfirmEdit;
  QDialogButtonBox* RzDialogButtons1;
  QPushButton* OkButton;
  QPushButton* CancelButton;

 public slots:
  void FormShow();
  // Checks, in order, the old password, the confirmation and the length;
  // the dialog ends after whatever message it shows.
  void RzDialogButtons1ClickOk();

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace murokey
