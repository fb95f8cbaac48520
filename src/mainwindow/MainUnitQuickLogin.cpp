// The quick-login settings dialog of the toolbar (TLoginForm, created in
// Program::CreateWindows and reached through Windows()).
#include "mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::BtnPlugInsClick() {}

}  // namespace murokey
