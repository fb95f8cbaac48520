// The password tools of the toolbar: generator and strength meter. Their
// windows are created in Program::CreateWindows and reached through Windows().
#include "mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::BtnExecuteClick() {}

void TMainForm::BtnRulerClick() {}

}  // namespace murokey
