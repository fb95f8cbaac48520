// The program block: creates the vault session and every window in their
// fixed order, hands each window what it needs, and owns them all for the
// whole run. There is no process-wide state: what the windows share, they
// are given here.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/Settings.h"
#include "core/vault/VaultSession.h"
#include "gui/mainwindow/ProgramWindows.h"
#include "platform/Desktop.h"

class QObject;
class QWidget;

namespace murokey {

class HotkeyService;
class Keyboard;
class QuickLoginController;
class QuickLoginNotice;
class RemoteDesktopPortal;
class ScreenLockWatch;

// In a Wayland session, asks Qt for its Wayland platform (falling back to
// X11), so the program is a native Wayland client and quick login goes
// through the Wayland desktop. Before the application object is made; a
// platform the user chose (-platform, QT_QPA_PLATFORM) is left alone.
void PreferSessionPlatform(int argc, char** argv);

struct ProgramOptions {
  // Where the settings and the vaults live. Not given: the running
  // executable's (FindProgramFolders()).
  std::optional<ProgramFolders> folders;
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates the windows in this order, each creation handler running as its
  // window is made: MainWindow, RandomCollectorWindow, PasswordGeneratorWindow,
  // PasswordMeterWindow, QuickLoginSettingsDialog, RecordPickerDialog, OpenVaultDialog (the
  // settings are read and the vault dialog runs modally here), ChangePasswordDialog, FirstRunTip.
  void CreateWindows();

  MainWindow& Main() const { return *programWindows_.main; }
  const ProgramWindows& Windows() const { return programWindows_; }
  VaultSession& Session() { return session_; }
  // The values of the run that the settings file keeps.
  Settings& CurrentSettings() { return settings_; }
  const ProgramFolders& Folders() const { return folders_; }
  // The hotkey's quick login, for other ways to start it; null before the
  // windows are created.
  QuickLoginController* QuickLogin() const { return quickLogin_.get(); }
  // Hears the desktop lock the screen; null before the windows are created.
  ScreenLockWatch* ScreenLock() const { return screenLock_.get(); }

  // Connects to the Wayland compositor, when the program runs on one. Called
  // before the process makes itself not dumpable: KWin reads the
  // executable of a client (/proc/PID/exe) when it connects, to decide what
  // it may use, and cannot read it of a process that is not dumpable.
  // CreateWindows connects then when this was not called.
  void ConnectDesktop();

  // The session is ending: a quick login stops at its next key and the
  // keyboard's bound keycodes are given back at once.
  void StopTyping();

  // Quick login was asked for while it is off on this Wayland desktop: the
  // first time, a notice that takes no focus says why; later requests
  // change nothing.
  void TellQuickLoginOff();

 private:
  template <class Window, class... Args>
  Window* Create(Window*& slot, Args&&... args);
  // The desktop and keyboard quick login works through: X11 when the program
  // runs on an X display, Wayland when it runs on a wlroots compositor or on
  // KWin (there with the GlobalShortcuts portal's hotkey where it is
  // offered), the RemoteDesktop portal on GNOME; without any of them the
  // program runs without quick login.
  void OpenDesktop();
  // Reads the settings file into the run's values and the quick-login
  // dialog, then shows the vault dialog with the last vault's path. A file
  // that cannot be read is reported, and no vault dialog is shown.
  void ReadSettingsAndChooseVault();
  // GNOME's Wayland session, where no protocol shows the window in front:
  // quick login types through the RemoteDesktop portal after the record
  // picker, with the seat's layout (from `wayland`, kept for it) to check a
  // login against. False when this is no GNOME session.
  bool OpenGnomeDesktop(std::unique_ptr<Desktop>& wayland);
  // Writes the settings as they stand (the portal handed out a new token).
  void SaveSettingsNow();

  ProgramFolders folders_;
  VaultSession session_;
  Settings settings_;
  ProgramWindows programWindows_;
  // Declared before the windows: the quick-login dialog unregisters its
  // hotkey through the desktop when it is destroyed.
  std::unique_ptr<Desktop> desktop_;
  // The Wayland connection of ConnectDesktop, until OpenDesktop takes it,
  // or why there is none.
  std::unique_ptr<Desktop> wayland_;  // a WaylandDesktop
  std::string waylandError_;
  bool connected_ = false;
  std::unique_ptr<HotkeyService> noHotkeys_;
  // KDE Plasma: the hotkey as a GlobalShortcuts portal shortcut.
  std::unique_ptr<HotkeyService> portalHotkeys_;
  // GNOME: the RemoteDesktop portal that quick login types through.
  std::shared_ptr<RemoteDesktopPortal> remoteDesktop_;
  HotkeyService* hotkeys_ = nullptr;  // desktop_, or noHotkeys_ without a desktop
  std::unique_ptr<Keyboard> keyboard_;
  std::function<bool(WindowId)>
      ownWindow_;             // whether a window is one of ours, where the desktop cannot tell
  QObject* watch_ = nullptr;  // owned by the main window
  // In creation order; destroyed in reverse.
  std::vector<std::unique_ptr<QWidget>> windows_;
  std::unique_ptr<QuickLoginController> quickLogin_;
  std::unique_ptr<ScreenLockWatch> screenLock_;
  bool quickLoginOff_ = false;  // the Wayland desktop offers no way to type
  bool toldQuickLoginOff_ = false;
  std::unique_ptr<QuickLoginNotice> offNotice_;
};

}  // namespace murokey
