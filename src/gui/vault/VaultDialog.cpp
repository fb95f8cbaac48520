/*
 * Builds the frame the vault dialogs share: a parentless, modal, fixed-size tool window with a
 * banner, an OK/Cancel box, and helpers that place masked fields and their labels. Cancel is tied
 * to reject here, but OK gets no slot, so each subclass connects it to its own handler. Each
 * showing the program asks for calls the subclass's PrepareFields.
 */
#include "gui/vault/VaultDialog.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>

#include "ui/Centre.h"
#include "ui/Jpeg.h"
#include "ui/Translation.h"

namespace murokey {

VaultDialog::VaultDialog(const QString& objectName, const QString& caption, const QString& banner)
    : QDialog(nullptr) {
  setObjectName(objectName);
  setWindowTitle(caption);
  setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setFixedSize(316, 236);
  setModal(true);

  banner_ = new QLabel(this);
  banner_->setObjectName(QStringLiteral("banner"));
  // Under English the picture name gets "-en" added: banner "password" loads "password-en".
  banner_->setGeometry(0, 0, 319, 60);
  // The banner's subtitle is part of the picture; English has its own.
  banner_->setPixmap(QPixmap::fromImage(Banner(
      CurrentUiLanguage() == UiLanguage::English ? banner + QStringLiteral("-en") : banner)));

  buttons_ = new QDialogButtonBox(this);
  buttons_->setObjectName(QStringLiteral("buttons"));
  buttons_->setGeometry(8, 196, 300, 32);
  okButton_ = buttons_->addButton(tr("确定"), QDialogButtonBox::AcceptRole);
  cancelButton_ = buttons_->addButton(tr("取消"), QDialogButtonBox::RejectRole);
  okButton_->setObjectName(QStringLiteral("okButton"));
  cancelButton_->setObjectName(QStringLiteral("cancelButton"));
  // As the default button, OK is pressed by Enter in any field.
  okButton_->setDefault(true);
  connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

int VaultDialog::ShowModal(const QWidget* owner) {
  // CentreOver places the window before exec, so the dialog appears already in position.
  CentreOver(*this, owner);
  return exec();
}

QLineEdit* VaultDialog::MaskedEdit(const char* name, QRect place) {
  auto* edit = new QLineEdit(this);
  edit->setObjectName(QLatin1String(name));
  edit->setEchoMode(QLineEdit::Password);
  edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  edit->setGeometry(place);
  return edit;
}

QLabel* VaultDialog::LabelAbove(const QString& text, QWidget* edit) {
  auto* label = new QLabel(text, this);
  // Same x as the field, 16 pixels higher: a field at y 84 gets its label at y 68.
  label->move(edit->x(), edit->y() - 16);
  return label;
}

void VaultDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // A showing of our own, not the window system giving the window back.
  if (!event->spontaneous()) PrepareFields();
}

}  // namespace murokey
