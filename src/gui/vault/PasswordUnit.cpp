/*
 * Changes the master password in a fixed-layout dialog with three masked fields, which are emptied
 * and focused on the old-password field each time the program shows it. OK runs
 * CheckPasswordChange on the fields and the AppState's current password, and shows one message per
 * outcome. Only the Ok outcome writes the new password into the AppState and marks it modified.
 * Every outcome then closes the dialog.
 */
#include "gui/vault/PasswordUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "app/AppState.h"
#include "ui/Messages.h"
#include "ui/QtText.h"
#include "core/vault/RecordRules.h"

namespace murokey {


TPasswordForm::TPasswordForm()
    : VaultDialog(QStringLiteral("PasswordForm"), QStringLiteral("更改密码"),
                  QStringLiteral("password")) {
  // LabelAbove sets each label 16 pixels above its field: OldEdit at (14, 84) gets its label at
  // (14, 68).
  OldEdit = MaskedEdit("OldEdit", QRect(14, 84, 288, 21));
  OldLabel = LabelAbove(QStringLiteral("旧密码:"), OldEdit);
  NewEdit = MaskedEdit("NewEdit", QRect(14, 128, 138, 21));
  NewLabel = LabelAbove(QStringLiteral("新密码:"), NewEdit);
  ConfirmEdit = MaskedEdit("ConfirmEdit", QRect(164, 128, 138, 21));
  ConfirmLabel = LabelAbove(QStringLiteral("确认密码:"), ConfirmEdit);


  setTabOrder(OldEdit, NewEdit);
  setTabOrder(NewEdit, ConfirmEdit);
  setTabOrder(ConfirmEdit, OkButton);
  setTabOrder(OkButton, CancelButton);

  connect(OkButton, &QPushButton::clicked, this, &TPasswordForm::RzDialogButtons1ClickOk);
}

void TPasswordForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only showings the program asks for empty the fields. A show the window system makes on its
  // own, such as restoring the window, keeps what was typed.
  if (!event->spontaneous()) FormShow();
}

void TPasswordForm::FormShow() {
  OldEdit->clear();
  NewEdit->clear();
  ConfirmEdit->clear();
  OldEdit->setFocus(Qt::OtherFocusReason);
}

void TPasswordForm::RzDialogButtons1ClickOk() {
  AppState& app = App();
  const std::string newPassword = FromQString(NewEdit->text());
  switch (CheckPasswordChange(FromQString(OldEdit->text()), app.MasterPassword, newPassword,
                              FromQString(ConfirmEdit->text()))) {
    case PasswordCheck::WrongOld:
      Messages::Error(QStringLiteral("输入的旧密码错误!"), this);
      break;
    case PasswordCheck::Mismatch:
      Messages::Error(QStringLiteral("确认密码不匹配!"), this);
      break;
    case PasswordCheck::TooShort:
      Messages::Error(QStringLiteral("密码太短!密码最小长度为 4 位."), this);
      break;
    case PasswordCheck::Ok:
      // Of the four branches, only this one changes AppState; Modified marks the vault as holding
      // an unsaved change.
      app.MasterPassword = newPassword;
      app.Modified = true;
      Messages::Information(QStringLiteral("密码更改完成. 你必须记住你的新密码!"), this);
      break;
  }
  // The OK button ends the dialog whatever the outcome; a retry starts with
  // empty fields.
  accept();
}

}  // namespace murokey
