// Shared by the tray, tip and single-instance widget tests: one offscreen
// QApplication for the whole test program, and a private configuration home
// so that nothing a test does reaches the user's real autostart folder.
#pragma once

#include <QApplication>
#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace murokey::test {

inline QApplication& OffscreenApp() {
  static int argc = 1;
  static char name[] = "murokey-tray-test";
  static char* argv[] = {name, nullptr};
  // Left alive to the end of the process: widgets held by statics must not
  // outlive it.
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Points XDG_CONFIG_HOME at a fresh folder for the lifetime of the object.
class ScratchConfigHome {
 public:
  ScratchConfigHome()
      : previous_(qgetenv("XDG_CONFIG_HOME")),
        hadPrevious_(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit());
  }
  ~ScratchConfigHome() {
    if (hadPrevious_)
      qputenv("XDG_CONFIG_HOME", previous_);
    else
      qunsetenv("XDG_CONFIG_HOME");
  }
  QString Path() const { return dir_.path(); }
  QString Entry() const { return dir_.path() + "/autostart/Murokey 3.desktop"; }

 private:
  QTemporaryDir dir_;
  QByteArray previous_;
  bool hadPrevious_;
};

}  // namespace murokey::test
