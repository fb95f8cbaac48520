// The password tools of the toolbar: generator and strength meter. Their
// windows are created by the program and handed to the main window.
#include "gui/mainwindow/MainWindow.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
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

void MainWindow::ShowPasswordGenerator() { ShowTool(windows_.passwordGenerator, this); }

void MainWindow::ShowPasswordMeter() { ShowTool(windows_.passwordMeter, this); }

}  // namespace murokey
