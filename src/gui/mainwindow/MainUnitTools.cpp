// The password tools of the toolbar: generator and strength meter. Their
// windows are created by the program and handed to the main window.
#include "gui/mainwindow/MainUnit.h"
#include "gui/tools/PasswordGeneratorUnit.h"
#include "gui/tools/PasswordMeterUnit.h"

namespace murokey {

namespace {

void ShowTool(QWidget* window) {
  if (!window) return;
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void TMainForm::BtnExecuteClick() { ShowTool(forms_.PasswordGenerator); }

void TMainForm::BtnRulerClick() { ShowTool(forms_.PasswordMeter); }

}  // namespace murokey
