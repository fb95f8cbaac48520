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
  setObjectName(QStringLiteral("SecurityDialog"));
  setWindowTitle(tr("安全设置"));

  auto* clipboard = new QGroupBox(tr("剪贴板"), this);
  ClipboardDelayEdit = new QSpinBox(clipboard);
  ClipboardDelayEdit->setObjectName(QStringLiteral("ClipboardDelayEdit"));
  ClipboardDelayEdit->setRange(0, static_cast<int>(Settings::kMaxClipboardClearDelay));
  ClipboardDelayEdit->setSuffix(tr(" 秒"));
  ClipboardDelayEdit->setSpecialValueText(tr("从不"));
  ClearNameTooCheck = new QCheckBox(tr("复制的用户名也清除"), clipboard);
  ClearNameTooCheck->setObjectName(QStringLiteral("ClearNameTooCheck"));
  auto* clipboardForm = new QFormLayout(clipboard);
  clipboardForm->addRow(tr("复制的密码清除于:"), ClipboardDelayEdit);
  clipboardForm->addRow(ClearNameTooCheck);

  auto* lock = new QGroupBox(tr("锁定数据库"), this);
  LockOnScreenLockCheck = new QCheckBox(tr("屏幕锁定时锁定数据库"), lock);
  LockOnScreenLockCheck->setObjectName(QStringLiteral("LockOnScreenLockCheck"));
  IdleLockEdit = new QSpinBox(lock);
  IdleLockEdit->setObjectName(QStringLiteral("IdleLockEdit"));
  IdleLockEdit->setRange(0, static_cast<int>(Settings::kMaxIdleLockMinutes));
  IdleLockEdit->setSuffix(tr(" 分钟"));
  IdleLockEdit->setSpecialValueText(tr("从不"));
  auto* idleNote = new QLabel(tr("空闲: Murokey 的窗口没有收到键盘或鼠标操作."), lock);
  idleNote->setWordWrap(true);
  auto* lockForm = new QFormLayout(lock);
  lockForm->addRow(LockOnScreenLockCheck);
  lockForm->addRow(tr("空闲后锁定:"), IdleLockEdit);
  lockForm->addRow(idleNote);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setText(tr("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(clipboard);
  layout->addWidget(lock);
  layout->addWidget(buttons);
}

int SecurityDialog::ShowModal(Settings& settings) {
  ClipboardDelayEdit->setValue(static_cast<int>(settings.ClipboardClearDelay));
  ClearNameTooCheck->setChecked(settings.ClearNameToo);
  LockOnScreenLockCheck->setChecked(settings.LockOnScreenLock);
  IdleLockEdit->setValue(static_cast<int>(settings.IdleLockMinutes));
  const int result = exec();
  if (result == QDialog::Accepted) {
    settings.ClipboardClearDelay = static_cast<unsigned>(ClipboardDelayEdit->value());
    settings.ClearNameToo = ClearNameTooCheck->isChecked();
    settings.LockOnScreenLock = LockOnScreenLockCheck->isChecked();
    settings.IdleLockMinutes = static_cast<unsigned>(IdleLockEdit->value());
  }
  return result;
}

}  // namespace murokey
