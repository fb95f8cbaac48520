// The tray icon and its menu, start with the desktop session, and the
// one-time tip. Without a tray host, putting the window out of sight means
// minimising it, so the user is never locked out.
#include "core/login/Autostart.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/tray/FirstRunTip.h"
#include "gui/tray/Tray.h"
#include "gui/vault/OpenVaultDialog.h"

namespace murokey {

void MainWindow::SetupTray() {
  TrayIcon::Hooks hooks;
  hooks.about = [this] { ShowAbout(); };
  hooks.exit = [this] { Exit(); };
  hooks.security = [this] { ShowSecuritySettings(); };
  hooks.vaultDialogVisible = [this] {
    OpenVaultDialog* dialog = windows_.openVault;
    return dialog && dialog->isVisible();
  };
  tray_ = new TrayIcon(this, std::move(hooks), this);
  // A first start (no settings file yet in the settings folder) switches
  // starting with the session on; later starts keep what the user chose.
  tray_->InitAutorun(folders_.SettingsPath());
}

bool MainWindow::GetStartup() { return murokey::GetStartup(kApplicationTitle); }

void MainWindow::SetStartup(bool enable) { murokey::SetStartup(kApplicationTitle, enable); }

void MainWindow::HideToTray() { murokey::HideToTray(this); }

void MainWindow::HideTip() {
  if (FirstRunTip* tip = windows_.firstRunTip) tip->MainWindowHidden();
}

void MainWindow::ShowFirstTip() {
  if (FirstRunTip* tip = windows_.firstRunTip) tip->ShowFirstTip(this, settings_.FirstTip);
}

}  // namespace murokey
