// Murokey, the program block: the command line, the application object, its
// title, the windows in their fixed order (the vault dialog runs inside their
// creation), then the event loop until the main window closes with the exit
// flag set.
#include <QApplication>
#include <clocale>
#include <string>

#include "app/CommandLine.h"
#include "app/Program.h"
#include "app/Requests.h"
#include "app/SessionEnd.h"
#include "app/SingleInstance.h"
#include "core/files/SecureMemory.h"
#include "gui/mainwindow/MainWindow.h"
#include "ui/AppIcon.h"
#include "ui/Translation.h"

int main(int argc, char* argv[]) {
  // The system code page is the locale's character set.
  std::setlocale(LC_ALL, "");
  const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
  // --help, --version and --quick-login need no window and no display.
  if (const auto status = murokey::RunWithoutWindows(argc, argv)) return *status;
  murokey::PreferSessionPlatform(argc, argv);
  QApplication app(argc, argv);
  if (const auto status = murokey::CheckStartArguments(QCoreApplication::arguments())) {
    return *status;
  }
  // Qt 6 switches LC_CTYPE to UTF-8 when the locale's is not; the program's
  // texts stay in the user's code page (GBK under zh_CN.GBK). Qt itself
  // converts file names and 8-bit text as UTF-8 whatever LC_CTYPE says.
  std::setlocale(LC_CTYPE, ctype.c_str());
  // English when the user reads English, before any window takes its texts.
  murokey::UseUiLanguage(murokey::SystemUiLanguage());
  // The title also names the start-with-session entry. (No display name:
  // Qt would append it to every window caption.)
  QApplication::setApplicationName(QStringLiteral("Murokey 3"));
  // Closing the main window only puts it out of sight; the program ends
  // when the close goes through with the exit flag set.
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setWindowIcon(murokey::AppIcon());

  // One running copy per user: a second start (or --show) brings the first
  // to the front.
  murokey::SingleInstance instance;
  if (!instance.TryBecomePrimary()) {
    return murokey::PassToRunningCopy(instance, murokey::InstanceRequest::kActivate);
  }

  murokey::Program program;
  // The compositor sees who connects while the process may still be
  // inspected (KWin decides from /proc/PID/exe what a client may use)...
  program.ConnectDesktop();
  // ...and from here on, before any password exists, no core file and no
  // debugger may see the memory.
  murokey::ProtectProcessMemory();
  murokey::AnswerRequests(instance, program);

  // Connected before the windows exist: the session may end while the vault
  // dialog of the start-up is still up.
  murokey::SessionEnd session;
  // A quick login that is typing stops first, and gives its keys back.
  QObject::connect(&session, &murokey::SessionEnd::Ending, &app,
                   [&program] { program.StopTyping(); });
  QObject::connect(&session, &murokey::SessionEnd::Ending, &app, [&program] {
    murokey::MainWindow* mainWindow = program.Windows().main;
    if (!mainWindow) return;
    mainWindow->EndSession();
    // Leaves every event loop, also that of a dialog still up (the vault
    // dialog of the start-up, say).
    if (mainWindow->HasEnded()) QCoreApplication::exit(0);
  });

  program.CreateWindows();
  murokey::MainWindow& mainWindow = program.Main();
  if (mainWindow.HasEnded()) return 0;
  QObject::connect(&mainWindow, &murokey::MainWindow::Ended, &app,
                   [] { QCoreApplication::exit(0); });

  mainWindow.show();
  return QApplication::exec();
}
