#include "app/Requests.h"

#include <QMetaObject>
#include <cstdio>

#include "app/Program.h"
#include "gui/login/QuickLoginController.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/tray/Tray.h"
#include "gui/vault/OpenVaultDialog.h"

namespace murokey {

void AnswerRequests(SingleInstance& instance, Program& program) {
  QObject::connect(&instance, &SingleInstance::activateRequested, &instance, [&program] {
    // While the vault dialog is up it is the window to answer.
    if (OpenVaultDialog* dialog = program.Windows().openVault; dialog && dialog->isVisible()) {
      dialog->raise();
      dialog->activateWindow();
    } else if (MainWindow* mainWindow = program.Windows().main) {
      BringToFront(mainWindow);
    }
  });
  QObject::connect(&instance, &SingleInstance::quickLoginRequested, &instance, [&program] {
    // Before the windows exist there is nothing to log in with; on a
    // desktop that offers no way to type, the user is told why, once.
    if (QuickLoginController* quickLogin = program.QuickLogin()) {
      QMetaObject::invokeMethod(quickLogin, &QuickLoginController::DoQuickLogin,
                                Qt::QueuedConnection);
    } else {
      program.TellQuickLoginOff();
    }
  });
}

int PassToRunningCopy(SingleInstance& instance, InstanceRequest request) {
  switch (instance.Send(request)) {
    case RequestResult::kDone: return 0;
    case RequestResult::kNoPrimary:
      if (request == InstanceRequest::kQuickLogin) {
        std::fputs("murokey: Murokey is not running; start it and open a vault first.\n", stderr);
      } else {
        std::fputs("murokey: the running Murokey has just ended; start it again.\n", stderr);
      }
      return 1;
    case RequestResult::kUnanswered: break;
  }
  std::fputs("murokey: the running Murokey did not answer.\n", stderr);
  return 1;
}

}  // namespace murokey
