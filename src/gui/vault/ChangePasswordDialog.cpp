#include "gui/vault/PasswordUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include "core/vault/RecordRules.h"
#include "core/vault/VaultSession.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

TPasswordForm::TPasswordForm(VaultSession& session)
    : VaultDialog(QStringLiteral("PasswordForm"), tr("更改密码"), QStringLiteral("password")),
      session_(session) {
  OldEdit = MaskedEdit("OldEdit", QRect(14, 84, 288, 21));
  OldLabel = LabelAbove(tr("旧密码:"), OldEdit);
  OldLabel->setObjectName(QStringLiteral("OldLabel"));
  NewEdit = MaskedEdit("NewEdit", QRect(14, 128, 138, 21));
  NewLabel = LabelAbove(tr("新密码:"), NewEdit);
  NewLabel->setObjectName(QStringLiteral("NewLabel"));
  ConfirmEdit = MaskedEdit("ConfirmEdit", QRect(164, 128, 138, 21));
  ConfirmLabel = LabelAbove(tr("确认密码:"), ConfirmEdit);
  ConfirmLabel->setObjectName(QStringLiteral("ConfirmLabel"));

  setTabOrder(OldEdit, NewEdit);
  setTabOrder(NewEdit, ConfirmEdit);
  setTabOrder(ConfirmEdit, OkButton);
  setTabOrder(OkButton, CancelButton);

  connect(OkButton, &QPushButton::clicked, this, &TPasswordForm::RzDialogButtons1ClickOk);
}

void TPasswordForm::FormShow() {
  OldEdit->clear();
  NewEdit->clear();
  ConfirmEdit->clear();
  OldEdit->setFocus(Qt::OtherFocusReason);
}

void TPasswordForm::RzDialogButtons1ClickOk() {
  const std::string newPassword = FromQString(NewEdit->text());
  const PasswordCheck check =
      session_.PasswordIs(FromQString(OldEdit->text()))
          ? CheckNewVaultPassword(newPassword, FromQString(ConfirmEdit->text()))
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
  session_.ChangePassword(newPassword);
  Messages::Information(tr("密码更改完成. 你必须记住你的新密码!"), this);
  accept();
}

}  // namespace murokey
