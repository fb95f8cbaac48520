/*
 * Asks for the old password and a new one twice, and on OK changes the session's master password.
 * The constructor adds three masked fields with labels to the VaultDialog base and chains them
 * with the base's okButton_ and cancelButton_ in tab order. PrepareFields clears all three fields
 * and focuses the old one. ChangePassword tests the old password first and the new pair only after
 * that. Any failure shows an error and returns with the dialog still open; success changes the
 * password, shows a notice and accepts.
 */
#include "gui/vault/ChangePasswordDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/vault/RecordRules.h"
#include "core/vault/VaultSession.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

ChangePasswordDialog::ChangePasswordDialog(VaultSession& session)
    : VaultDialog(QStringLiteral("changePasswordDialog"), tr("更改密码"),
                  QStringLiteral("password")),
      session_(session) {
  oldPasswordEdit_ = MaskedEdit("oldPasswordEdit", QRect(14, 84, 288, 21));
  oldPasswordLabel_ = LabelAbove(tr("旧密码:"), oldPasswordEdit_);
  oldPasswordLabel_->setObjectName(QStringLiteral("oldPasswordLabel"));
  // The new and confirm fields share the row at y 128, each 138 wide with a 12-pixel gap (14 to
  // 152 and 164 to 302), together spanning the old field's 288 width.
  newPasswordEdit_ = MaskedEdit("newPasswordEdit", QRect(14, 128, 138, 21));
  newPasswordLabel_ = LabelAbove(tr("新密码:"), newPasswordEdit_);
  newPasswordLabel_->setObjectName(QStringLiteral("newPasswordLabel"));
  confirmEdit_ = MaskedEdit("confirmEdit", QRect(164, 128, 138, 21));
  confirmLabel_ = LabelAbove(tr("确认密码:"), confirmEdit_);
  confirmLabel_->setObjectName(QStringLiteral("confirmLabel"));

  setTabOrder(oldPasswordEdit_, newPasswordEdit_);
  setTabOrder(newPasswordEdit_, confirmEdit_);
  setTabOrder(confirmEdit_, okButton_);
  setTabOrder(okButton_, cancelButton_);

  connect(okButton_, &QPushButton::clicked, this, &ChangePasswordDialog::ChangePassword);
}

void ChangePasswordDialog::PrepareFields() {
  oldPasswordEdit_->clear();
  newPasswordEdit_->clear();
  confirmEdit_->clear();
  oldPasswordEdit_->setFocus(Qt::OtherFocusReason);
}

void ChangePasswordDialog::ChangePassword() {
  const std::string newPassword = FromQString(newPasswordEdit_->text());
  // A wrong old password yields WrongOld without looking at the new pair, so a mismatch or a short
  // password is reported only once the old one is right.
  const PasswordCheck check =
      session_.PasswordIs(FromQString(oldPasswordEdit_->text()))
          ? CheckNewVaultPassword(newPassword, FromQString(confirmEdit_->text()))
          : PasswordCheck::WrongOld;
  // An error leaves the dialog open with the fields as typed, so the user
  // can put right what the message names.
  switch (check) {
    case PasswordCheck::WrongOld: Messages::Error(tr("输入的旧密码错误!"), this); return;
    case PasswordCheck::Mismatch: Messages::Error(tr("确认密码不匹配!"), this); return;
    case PasswordCheck::TooShort:
      Messages::Error(tr("密码太短!密码最小长度为 4 位."), this);
      return;
    case PasswordCheck::Ok: break;
  }
  // The session changes only on Ok; every failure has returned above.
  session_.ChangePassword(newPassword);
  Messages::Information(tr("密码更改完成. 你必须记住你的新密码!"), this);
  accept();
}

}  // namespace murokey
