// The quick-login settings dialog of the toolbar (QuickLoginSettingsDialog, created by the
// program and handed to the main window).
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "ui/Centre.h"

namespace murokey {

void MainWindow::ShowQuickLoginSettings() {
  // Every change in the dialog takes effect as it is made; how it closes
  // does not matter.
  if (QuickLoginSettingsDialog* dialog = windows_.quickLoginSettings) {
    CentreOver(*dialog, this);
    dialog->exec();
  }
}

}  // namespace murokey
