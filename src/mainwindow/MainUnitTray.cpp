// The tray icon and its menu, start with the desktop session, and the
// one-time tip. Until the tray exists, putting the window out of sight means
// minimising it, so the user is never locked out.
#include "mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::SetupTray() {}

bool TMainForm::GetStartup() { return false; }

void TMainForm::SetStartup(bool) {}

void TMainForm::HideToTray() { showMinimized(); }

void TMainForm::FormHide() {}

void TMainForm::ShowFirstTip() {}

}  // namespace murokey
