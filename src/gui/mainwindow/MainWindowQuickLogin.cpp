// The quick-login settings dialog of the toolbar (TLoginForm, created by the
// program and handed to the main window).
#include "gui/login/LoginUnit.h"
#include "gui/mainwindow/MainUnit.h"
#include "ui/Centre.h"

namespace murokey {

void TMainForm::BtnPlugInsClick() {
  // Every change in the dialog takes effect as it is made; how it closes
  // does not matter.
  if (TLoginForm* dialog = forms_.LoginForm) {
    CentreOver(*dialog, this);
    dialog->exec();
  }
}

}  // namespace murokey
