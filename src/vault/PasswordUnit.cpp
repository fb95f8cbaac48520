#include "vault/PasswordUnit.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "app/AppState.h"
#include "mainwindow/Jpeg.h"
#include "mainwindow/Messages.h"
#include "mainwindow/QtText.h"
#include "vault/RecordRules.h"

namespace murokey {

namespace {

QLineEdit* MaskedEdit(const char* name, QRect place, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  edit->setGeometry(place);
  return edit;
}

QLabel* LabelAbove(const QString& text, QWidget* edit, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->move(edit->x(), edit->y() - 16);
  return label;
}

}  // namespace

TPasswordForm::TPasswordForm() : QDialog(nullptr) {
  setObjectName(QStringLiteral("PasswordForm"));
  setWindowTitle(QStringLiteral("更改密码"));
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(316, 236);
  setModal(true);

  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(0, 0, 319, 60);
  Image1->setPixmap(QPixmap::fromImage(Banner(QStringLiteral("password"))));

  OldEdit = MaskedEdit("OldEdit", QRect(14, 84, 288, 21), this);
  OldLabel = LabelAbove(QStringLiteral("旧密码:"), OldEdit, this);
  NewEdit = MaskedEdit("NewEdit", QRect(14, 128, 138, 21), this);
  NewLabel = LabelAbove(QStringLiteral("新密码:"), NewEdit, this);
  ConfirmEdit = MaskedEdit("ConfirmEdit", QRect(164, 128, 138, 21), this);
  ConfirmLabel = LabelAbove(QStringLiteral("确认密码:"), ConfirmEdit, this);

  RzDialogButtons1 = new QDialogButtonBox(this);
  RzDialogButtons1->setObjectName(QStringLiteral("RzDialogButtons1"));
  RzDialogButtons1->setGeometry(8, 196, 300, 32);
  OkButton = RzDialogButtons1->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
  CancelButton = RzDialogButtons1->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
  OkButton->setObjectName(QStringLiteral("OkButton"));
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  OkButton->setDefault(true);

  setTabOrder(OldEdit, NewEdit);
  setTabOrder(NewEdit, ConfirmEdit);
  setTabOrder(ConfirmEdit, OkButton);
  setTabOrder(OkButton, CancelButton);

  connect(OkButton, &QPushButton::clicked, this, &TPasswordForm::RzDialogButtons1ClickOk);
  connect(CancelButton, &QPushButton::clicked, this, &TPasswordForm::reject);
}

int TPasswordForm::ShowModal() {
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  return exec();
}

void TPasswordForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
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
