// The password tools of the toolbar: generator and strength meter. Their
// windows are created by the program and handed to the main window.
#include "gui/mainwindow/MainUnit.h"
#include "gui/tools/PasswordGeneratorUnit.h"
#include "gui/tools/PasswordMeterUnit.h"
#include "ui/Centre.h"

namespace murokey {

namespace {

// A tool window opens over the main window; one already open only comes to
// the front where the user put it.
void ShowTool(QWidget* window, const QWidget* owner) {
  if (!window) return;
  if (!window->isVisible()) CentreOver(*window, owner);
  window->show();
  window->raise();
  window->activateWindow();
}

}  // namespace

void TMainForm::BtnExecuteClick() { ShowTool(forms_.PasswordGenerator, this); }

void TMainForm::BtnRulerClick() { ShowTool(forms_.PasswordMeter, this); }

}  // namespace murokey
