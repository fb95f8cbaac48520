/*
 * Edits the clipboard and lock options of Settings in a modal dialog made of two group boxes and
 * an OK/Cancel box. The constructor only builds the controls and ties the buttons to accept and
 * reject. ShowModal copies the four options into the controls, runs the dialog, and copies them
 * back only when OK closed it. Cancel, Esc or closing the window leaves the settings untouched.
 */
#include "gui/vault/SecurityDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/settings/Settings.h"

namespace murokey {

SecurityDialog::SecurityDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("securityDialog"));
  setWindowTitle(tr("安全设置"));

  auto* clipboard = new QGroupBox(tr("剪贴板"), this);
  clipboardDelayEdit_ = new QSpinBox(clipboard);
  clipboardDelayEdit_->setObjectName(QStringLiteral("clipboardDelayEdit"));
  // At the minimum of 0, the special value text replaces the number, so a delay of 0 reads "从不".
  // The top of the range is the Settings maximum.
  clipboardDelayEdit_->setRange(0, static_cast<int>(Settings::kMaxClipboardClearDelay));
  clipboardDelayEdit_->setSuffix(tr(" 秒"));
  clipboardDelayEdit_->setSpecialValueText(tr("从不"));
  clearUserNameTooCheck_ = new QCheckBox(tr("复制的用户名也清除"), clipboard);
  clearUserNameTooCheck_->setObjectName(QStringLiteral("clearUserNameTooCheck"));
  auto* clipboardForm = new QFormLayout(clipboard);
  clipboardForm->addRow(tr("复制的密码清除于:"), clipboardDelayEdit_);
  clipboardForm->addRow(clearUserNameTooCheck_);

  auto* lock = new QGroupBox(tr("锁定数据库"), this);
  lockOnScreenLockCheck_ = new QCheckBox(tr("屏幕锁定时锁定数据库"), lock);
  lockOnScreenLockCheck_->setObjectName(QStringLiteral("lockOnScreenLockCheck"));
  idleLockEdit_ = new QSpinBox(lock);
  idleLockEdit_->setObjectName(QStringLiteral("idleLockEdit"));
  // As with the clipboard delay, 0 minutes reads "从不".
  idleLockEdit_->setRange(0, static_cast<int>(Settings::kMaxIdleLockMinutes));
  idleLockEdit_->setSuffix(tr(" 分钟"));
  idleLockEdit_->setSpecialValueText(tr("从不"));
  auto* idleNote = new QLabel(tr("空闲: Murokey 的窗口没有收到键盘或鼠标操作."), lock);
  idleNote->setWordWrap(true);
  auto* lockForm = new QFormLayout(lock);
  lockForm->addRow(lockOnScreenLockCheck_);
  lockForm->addRow(tr("空闲后锁定:"), idleLockEdit_);
  lockForm->addRow(idleNote);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  // The texts set above only relabel the buttons; their standard roles still map OK to accept and
  // Cancel to reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clipboard);
  layout->addWidget(lock);
  layout->addWidget(buttons);
}

int SecurityDialog::ShowModal(Settings& settings) {
  // QSpinBox clamps setValue to its range. A stored value above the maximum shows as the maximum,
  // and OK writes that maximum back.
  clipboardDelayEdit_->setValue(static_cast<int>(settings.ClipboardClearDelay));
  clearUserNameTooCheck_->setChecked(settings.ClearNameToo);
  lockOnScreenLockCheck_->setChecked(settings.LockOnScreenLock);
  idleLockEdit_->setValue(static_cast<int>(settings.IdleLockMinutes));
  const int result = exec();
  if (result == QDialog::Accepted) {
    // The spin boxes never go below 0, so the casts to unsigned keep each value.
    settings.ClipboardClearDelay = static_cast<unsigned>(clipboardDelayEdit_->value());
    settings.ClearNameToo = clearUserNameTooCheck_->isChecked();
    settings.LockOnScreenLock = lockOnScreenLockCheck_->isChecked();
    settings.IdleLockMinutes = static_cast<unsigned>(idleLockEdit_->value());
  }
  return result;
}

}  // namespace murokey
