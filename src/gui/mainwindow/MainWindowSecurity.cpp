// Locking the vault (the desktop's screen lock, the idle time), the status
// bar's clipboard countdown and the security options dialog.
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "core/vault/CodePage.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/MainUnit.h"
#include "gui/vault/NewPasswordUnit.h"
#include "gui/vault/SecurityDialog.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

void TMainForm::ScreenLocked() {
  if (!settings_.LockOnScreenLock) return;
  LockVault();
  // A screen lock waiting for a dialog is no idle one: input does not
  // call it off.
  idleLockWaiting_ = false;
}

void TMainForm::LockVault() {
  lockRetry_->stop();
  // Nothing open, nothing to lock: the tree then holds only what the user
  // typed since, and the exit asks where to keep it.
  if (locked_ || !session_.HasVault()) return;
  // A dialog of ours may be working on the tree (a question before a
  // delete, the password change, the selection of quick login): the lock
  // waits for it to close rather than pull the tree away beneath it.
  if (QApplication::activeModalWidget() != nullptr ||
      QApplication::activePopupWidget() != nullptr) {
    lockRetry_->start();
    return;
  }
  idleLockWaiting_ = false;
  if (session_.Modified()) {
    try {
      session_.Save();
    } catch (const std::exception& e) {
      // Locking would lose the edits: the vault stays open, and says why.
      std::fprintf(stderr, "murokey: the vault was not locked: %s\n", e.what());
      Messages::Warning(
          tr("数据库有未保存的修改且无法保存, 因此没有锁定:\n%1").arg(ToQString(e.what())), this);
      return;
    }
  }
  locked_ = true;
  idleTimer_->stop();
  lockedPath_ = FromFileName(session_.Path());
  clipboard_->ClearIfOurs();
  // The fields hold the selected record's values: empty them before the
  // tree goes, then let the session wipe the records themselves.
  TreeChange(nullptr);
  session_.Close();
  // The next start offers the locked vault, as it would the open one.
  settings_.LastFile = lockedPath_;
  FilePane->setText(tr("已锁定: %1").arg(ToQString(lockedPath_)));
  Unlock();
}

bool TMainForm::Unlock() {
  if (!locked_) return true;
  TDatabaseForm* dialog = forms_.DatabaseForm;
  if (!dialog) return false;
  if (dialog->isVisible()) {
    dialog->raise();
    dialog->activateWindow();
    return false;
  }
  dialog->FormCreate(lockedPath_);
  return !locked_;
}

void TMainForm::ApplySecuritySettings() {
  SetIdleLockInterval(std::chrono::minutes(settings_.IdleLockMinutes));
}

void TMainForm::SetIdleLockInterval(std::chrono::milliseconds interval) {
  idleTimer_->stop();
  idleTimer_->setInterval(static_cast<int>(interval.count()));
  if (interval.count() > 0 && !locked_) idleTimer_->start();
}

void TMainForm::SecurityClick() {
  SecurityDialog dialog(this);
  if (dialog.ShowModal(settings_) == QDialog::Accepted) ApplySecuritySettings();
}

void TMainForm::ShowClipboardCountdown(int secondsLeft) {
  const int width = RzStatusBar1->width();
  const QRect file = FilePane->geometry();
  if (secondsLeft <= 0) {
    ClipboardPane->hide();
    FilePane->setGeometry(file.x(), file.y(), width - file.x(), file.height());
    return;
  }
  ClipboardPane->setText(tr("剪贴板 %1 秒后清除").arg(secondsLeft));
  const int paneWidth = ClipboardPane->fontMetrics().horizontalAdvance(ClipboardPane->text()) +
                        2 * ClipboardPane->frameWidth() + 8;
  ClipboardPane->setGeometry(width - paneWidth - 2, file.y(), paneWidth, file.height());
  FilePane->setGeometry(file.x(), file.y(), width - paneWidth - 6 - file.x(), file.height());
  ClipboardPane->show();
}

}  // namespace murokey
