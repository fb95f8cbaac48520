// The tray icon and its menu, start with the desktop session, and the
// one-time tip. Without a tray host, putting the window out of sight means
// minimising it, so the user is never locked out.
#include "core/login/Autostart.h"
#include "gui/mainwindow/MainUnit.h"
#include "gui/tray/TipUnit.h"
#include "gui/tray/Tray.h"
#include "gui/vault/NewPasswordUnit.h"

namespace murokey {

void TMainForm::SetupTray() {
  TrayIcon::Hooks hooks;
  hooks.about = [this] { BtnInformationClick(); };
  hooks.exit = [this] { Exit1Click(); };
  hooks.security = [this] { SecurityClick(); };
  hooks.vaultDialogVisible = [this] {
    TDatabaseForm* dialog = forms_.DatabaseForm;
    return dialog && dialog->isVisible();
  };
  tray_ = new TrayIcon(this, std::move(hooks), this);
  // A first start (no settings file yet in the settings folder) switches
  // starting with the session on; later starts keep what the user chose.
  tray_->InitAutorun(folders_.SettingsPath());
}

bool TMainForm::GetStartup() { return murokey::GetStartup(kApplicationTitle); }

void TMainForm::SetStartup(bool enable) { murokey::SetStartup(kApplicationTitle, enable); }

void TMainForm::HideToTray() { murokey::HideToTray(this); }

void TMainForm::FormHide() {
  if (TTipForm* tip = forms_.TipForm) tip->MainFormHide();
}

void TMainForm::ShowFirstTip() {
  if (TTipForm* tip = forms_.TipForm) tip->ShowFirstTip(this, settings_.FirstTip);
}

}  // namespace murokey
