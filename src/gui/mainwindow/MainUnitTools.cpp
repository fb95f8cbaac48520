// The password tools of the toolbar: generator and strength meter. Their
// windows are created in Program::CreateWindows and reached through Windows().
#include "app/Forms.h"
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

void TMainForm::BtnExecuteClick() { ShowTool(Windows().PasswordGenerator); }

void TMainForm::BtnRulerClick() { ShowTool(Windows().PasswordMeter); }

}  // namespace murokey
