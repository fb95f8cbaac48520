// The program block: creates every window in its fixed order and owns them
// for the whole run.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QObject;
class QWidget;

namespace murokey {

class Desktop;
class HotkeyService;
class Keyboard;
class QuickLoginController;
class QuickLoginOptions;
class TMainForm;

struct ProgramOptions {
  // The program's folder, with a trailing '/'. Empty: ProgramFolder() (the
  // executable's folder when writable, else $XDG_CONFIG_HOME/murokey/).
  std::string programFolder;
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates the windows in this order, each creation handler running as its
  // window is made: TMainForm, TPasswordGenerator, TPasswordMeter,
  // TRandomCollector, TLoginForm, TSelectForm, TDatabaseForm (reads the
  // settings and runs the vault dialog modally), TPasswordForm, TTipForm.
  void CreateWindows();

  TMainForm& MainForm() const;

  // The session is ending: a quick login stops at its next key and the
  // keyboard's bound keycodes are given back at once.
  void StopTyping();

 private:
  template <class Form, class... Args>
  Form* Create(Form*& slot, Args&&... args);
  // The desktop and keyboard quick login works through: X11 when the program
  // runs on an X display; without one the program runs without quick login.
  void OpenDesktop();

  ProgramOptions options_;
  // Declared before the windows: the quick-login dialog unregisters its
  // hotkey through the desktop when it is destroyed.
  std::unique_ptr<Desktop> desktop_;
  HotkeyService* hotkeys_ = nullptr;  // desktop_, or noHotkeys_ without a desktop
  std::unique_ptr<HotkeyService> noHotkeys_;
  std::unique_ptr<Keyboard> keyboard_;
  QObject* watch_ = nullptr;          // owned by the main window
  // In creation order; destroyed in reverse.
  std::vector<std::unique_ptr<QWidget>> windows_;
  // The quick-login options as the settings see them: the dialog's controls.
  std::unique_ptr<QuickLoginOptions> loginOptions_;
  std::unique_ptr<QuickLoginController> quickLogin_;
};

}  // namespace murokey
