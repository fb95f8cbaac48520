// Locking the vault (the desktop's screen lock, the idle time), the status
// bar's clipboard countdown and the security options dialog.
#include <QApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTimer>
#include <cstdio>

#include "core/text/CodePage.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/vault/OpenVaultDialog.h"
#include "gui/vault/SecurityDialog.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

namespace murokey {

void MainWindow::ScreenLocked() {
  if (!settings_.LockOnScreenLock) return;
  LockVault();
  // A screen lock waiting for a dialog is no idle one: input does not
  // call it off.
  idleLockWaiting_ = false;
}

void MainWindow::LockVault() {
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
  ShowFields(nullptr);
  session_.Close();
  // The next start offers the locked vault, as it would the open one.
  settings_.LastFile = lockedPath_;
  filePane_->setText(tr("已锁定: %1").arg(ToQString(lockedPath_)));
  Unlock();
}

bool MainWindow::Unlock() {
  if (!locked_) return true;
  OpenVaultDialog* dialog = windows_.openVault;
  if (!dialog) return false;
  if (dialog->isVisible()) {
    dialog->raise();
    dialog->activateWindow();
    return false;
  }
  dialog->AskForVault(lockedPath_);
  return !locked_;
}

void MainWindow::ApplySecuritySettings() {
  SetIdleLockInterval(std::chrono::minutes(settings_.IdleLockMinutes));
}

void MainWindow::SetIdleLockInterval(std::chrono::milliseconds interval) {
  idleTimer_->stop();
  idleTimer_->setInterval(static_cast<int>(interval.count()));
  if (interval.count() > 0 && !locked_) idleTimer_->start();
}

void MainWindow::ShowSecuritySettings() {
  SecurityDialog dialog(this);
  if (dialog.ShowModal(settings_) == QDialog::Accepted) ApplySecuritySettings();
}

void MainWindow::ShowClipboardCountdown(int secondsLeft) {
  const int width = statusBar_->width();
  const QRect file = filePane_->geometry();
  if (secondsLeft <= 0) {
    clipboardPane_->hide();
    filePane_->setGeometry(file.x(), file.y(), width - file.x(), file.height());
    return;
  }
  clipboardPane_->setText(tr("剪贴板 %1 秒后清除").arg(secondsLeft));
  const int paneWidth = clipboardPane_->fontMetrics().horizontalAdvance(clipboardPane_->text()) +
                        2 * clipboardPane_->frameWidth() + 8;
  clipboardPane_->setGeometry(width - paneWidth - 2, file.y(), paneWidth, file.height());
  filePane_->setGeometry(file.x(), file.y(), width - paneWidth - 6 - file.x(), file.height());
  clipboardPane_->show();
}

}  // namespace murokey
