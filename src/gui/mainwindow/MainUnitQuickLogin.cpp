// The quick-login settings dialog of the toolbar (TLoginForm, created in
// Program::CreateWindows and reached through Windows()).
#include "app/Forms.h"
#include "gui/login/LoginUnit.h"
#include "gui/mainwindow/MainUnit.h"

namespace murokey {

void TMainForm::BtnPlugInsClick() {
  // Every change in the dialog takes effect as it is made; how it closes
  // does not matter.
  if (TLoginForm* dialog = Windows().LoginForm) dialog->exec();
}

}  // namespace murokey
