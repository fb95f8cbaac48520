#include "app/Program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <cstring>
#include <exception>

#include "app/ScreenLockWatch.h"
#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginNotice.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "gui/tray/FirstRunTip.h"
#include "gui/vault/ChangePasswordDialog.h"
#include "gui/vault/OpenVaultDialog.h"
#include "platform/Hotkey.h"
#include "ui/Icons.h"
#include "ui/Messages.h"
#include "ui/QtText.h"

#ifdef MUROKEY_HAVE_X11
#include "x11/X11Desktop.h"
#include "x11/X11Keyboard.h"
#endif
#ifdef MUROKEY_HAVE_WAYLAND
#include <QFileInfo>

#include "wayland/KWinKeyboard.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandKeyboard.h"
#endif
#ifdef MUROKEY_HAVE_PORTAL
#include <xkbcommon/xkbcommon.h>

#include "portal/GnomeDesktop.h"
#include "portal/PortalHotkeys.h"
#include "portal/PortalKeyboard.h"
#include "portal/RemoteDesktopPortal.h"
#endif

namespace murokey {

namespace {

// The hotkey service of a session without an X display of our own: nothing
// can be registered, so quick login stays off.
class NoHotkeys : public HotkeyService {
 public:
  HotkeyHandle RegisterHotkey(const KeyCombination&) override { return 0; }
  void UnregisterHotkey(HotkeyHandle) override {}
};

#ifdef MUROKEY_HAVE_WAYLAND
// The app id the toolkit gives our windows on Wayland: the desktop entry's
// name when one is set, else the executable's.
std::string OwnAppId() {
  QString name = QGuiApplication::desktopFileName();
  if (name.endsWith(QLatin1String(".desktop"))) name.chop(8);
  if (name.isEmpty()) name = QFileInfo(QCoreApplication::applicationFilePath()).baseName();
  return name.toStdString();
}
#endif

}  // namespace

void PreferSessionPlatform(int argc, char** argv) {
  if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-platform") == 0) return;
  }
  const bool wayland =
      qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland";
  // A native Wayland client, so quick login sees the Wayland windows; X11
  // (Xwayland) when the Wayland platform plugin is missing.
  if (wayland) qputenv("QT_QPA_PLATFORM", "wayland;xcb");
}

Program::Program(ProgramOptions options)
    : folders_(options.folders ? *options.folders : FindProgramFolders()) {}

Program::~Program() {
  // Quick login goes before its dialogs, the dialogs (the login dialog gives
  // the hotkey back) before the keyboard and the desktop.
  screenLock_.reset();
  offNotice_.reset();
  quickLogin_.reset();
  programWindows_ = ProgramWindows{};
  delete watch_;
  watch_ = nullptr;
  while (!windows_.empty()) windows_.pop_back();
  keyboard_.reset();
  desktop_.reset();
}

template <class Window, class... Args>
Window* Program::Create(Window*& slot, Args&&... args) {
  auto window = std::make_unique<Window>(std::forward<Args>(args)...);
  slot = window.get();
  windows_.push_back(std::move(window));
  return slot;
}

void Program::ConnectDesktop() {
  if (connected_) return;
  connected_ = true;
#ifdef MUROKEY_HAVE_WAYLAND
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    try {
      wayland_ = std::make_unique<WaylandDesktop>();
    } catch (const std::exception& error) {
      waylandError_ = error.what();
    }
  }
#endif
}

void Program::OpenDesktop() {
  ConnectDesktop();
  // Until a backend takes the hotkey (and where none can), registrations go
  // nowhere.
  noHotkeys_ = std::make_unique<NoHotkeys>();
  hotkeys_ = noHotkeys_.get();
#ifdef MUROKEY_HAVE_WAYLAND
  if (QGuiApplication::platformName() == QLatin1String("wayland")) {
    if (std::unique_ptr<WaylandDesktop> desktop{static_cast<WaylandDesktop*>(wayland_.release())}) {
      if (desktop->SeesWindows() && (desktop->CanType() || desktop->CanFakeInput())) {
        desktop->SetOwnAppId(OwnAppId());
        WaylandDesktop* wayland = desktop.get();
        // wlroots: a layout of our own types any character; KWin: only the
        // user's layout, through fake input.
        if (desktop->CanType()) {
          keyboard_ = std::make_unique<WaylandKeyboard>(*wayland);
        } else {
          keyboard_ = std::make_unique<KWinKeyboard>(*wayland);
        }
        watch_ = WatchDescriptor(
            wayland->Descriptor(), [wayland] { wayland->ProcessPendingEvents(); },
            programWindows_.main);
        ownWindow_ = [wayland](WindowId window) { return wayland->IsOwnWindow(window); };
        hotkeys_ = wayland;
#ifdef MUROKEY_HAVE_PORTAL
        // KWin grabs no key for a program: where the desktop's portal offers
        // global shortcuts, the hotkey becomes one, held until it is let go.
        if (!desktop->CanType() && PortalHotkeys::Offered()) {
          auto shortcuts = std::make_unique<PortalHotkeys>();
          PortalHotkeys* portal = shortcuts.get();
          wayland->SetKeysHeld([portal] { return portal->Held(); });
          hotkeys_ = portal;
          portalHotkeys_ = std::move(shortcuts);
        }
#endif
        desktop_ = std::move(desktop);
        return;
      }
      std::unique_ptr<Desktop> seat = std::move(desktop);
      if (OpenGnomeDesktop(seat)) return;
      std::fprintf(stderr,
                   "murokey: quick login is off: this Wayland compositor lets no program see "
                   "the window in front or type into it (it lacks "
                   "zwlr_foreign_toplevel_management_v1 and zwp_virtual_keyboard_v1, and on "
                   "KDE Plasma its menu entry must name this program for "
                   "org_kde_plasma_window_management and org_kde_kwin_fake_input)\n");
    } else {
      std::fprintf(stderr, "murokey: quick login is off: %s\n", waylandError_.c_str());
    }
    quickLoginOff_ = true;
    return;
  }
#endif
#ifdef MUROKEY_HAVE_X11
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    try {
      auto desktop = std::make_unique<X11Desktop>();
      // A connection of its own, so the keyboard hears of layout changes.
      auto keyboard = X11Keyboard::Open();
      // While the keyboard waits (for the hotkey's modifiers to be released,
      // for the target to come to the front) the windows keep painting.
      keyboard->SetDrainHook([] { QCoreApplication::processEvents(); });
      X11Desktop* x11 = desktop.get();
      watch_ = WatchDescriptor(
          x11->Descriptor(), [x11] { x11->ProcessPendingEvents(); }, programWindows_.main);
      hotkeys_ = x11;
      keyboard_ = std::move(keyboard);
      desktop_ = std::move(desktop);
      return;
    } catch (const std::exception& error) {
      // No usable X connection of our own: the program runs without quick
      // login rather than not at all, and says so.
      std::fprintf(stderr, "murokey: quick login is off: %s\n", error.what());
    }
  } else {
    std::fprintf(stderr,
                 "murokey: quick login is off: it needs an X11 display or a wlroots "
                 "Wayland compositor\n");
  }
#else
  std::fprintf(stderr, "murokey: quick login is off: this build has no X11 support\n");
#endif
}

bool Program::OpenGnomeDesktop(std::unique_ptr<Desktop>& wayland) {
#ifdef MUROKEY_HAVE_PORTAL
  if (!qgetenv("XDG_CURRENT_DESKTOP").toUpper().contains("GNOME")) return false;
  auto portal = std::make_shared<RemoteDesktopPortal>();
  if (portal->Version() == 0) {
    std::fprintf(
        stderr,
        "murokey: quick login is off: GNOME lets a program type only through the "
        "RemoteDesktop portal, and the session bus offers none (xdg-desktop-portal-gnome)\n");
    quickLoginOff_ = true;
    return true;
  }
  auto* seat = static_cast<WaylandDesktop*>(wayland.get());
  // The portal drops a character the user's layout lacks. Which of several
  // layouts is active is told only to a program with the focus, so a
  // character must then be on every one of them.
  auto onLayout = [seat](char32_t c) {
    xkb_keymap* keymap = seat->SeatKeymap();
    if (!keymap) return false;
    for (xkb_layout_index_t layout = 0; layout < xkb_keymap_num_layouts(keymap); ++layout) {
      if (FindLayoutKey(keymap, layout, c).keycode == 0) return false;
    }
    return true;
  };
  watch_ = WatchDescriptor(
      seat->Descriptor(), [seat] { seat->ProcessPendingEvents(); }, programWindows_.main);
  keyboard_ = std::make_unique<PortalKeyboard>(*portal, onLayout);
  desktop_ = std::make_unique<GnomeDesktop>();
  ownWindow_ = GnomeDesktop::IsOwnWindow;
  remoteDesktop_ = std::move(portal);
  wayland_ = std::move(wayland);
  // The trigger is a custom shortcut of the desktop running --quick-login,
  // so the hotkey stays with noHotkeys_.
  return true;
#else
  (void)wayland;
  return false;
#endif
}

void Program::SaveSettingsNow() {
  Settings current = settings_;
  if (programWindows_.quickLoginSettings)
    programWindows_.quickLoginSettings->StoreSettings(current);
  try {
    MakePrivateFolders(folders_.settings);
    WriteSettings(folders_.SettingsPath(), current);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "murokey: %s\n", error.what());
  }
}

void Program::TellQuickLoginOff() {
  if (!quickLoginOff_ || toldQuickLoginOff_) return;
  toldQuickLoginOff_ = true;
  offNotice_ = std::make_unique<QuickLoginNotice>();
  offNotice_->Show(FromQString(QCoreApplication::translate("murokey::QuickLoginController",
                                                           kQuickLoginNoTyping)),
                   FromQString(QCoreApplication::translate("murokey::QuickLoginController",
                                                           kQuickLoginCaption)));
}

void Program::CreateWindows() {
  ProgramWindows& windows = programWindows_;

  // The main window first: the vault dialog fills its tree and status bar.
  session_.Tree().AddBuiltInFolders();
  session_.SetModified(false);
  Create(windows.main, session_, settings_, programWindows_)->SetUp(folders_);

  // The password tools. The generator draws on the collector, so the
  // collector (a window nobody sees until the generator asks) comes first.
  Create(windows.randomCollector);
  Create(windows.passwordGenerator, *windows.randomCollector);
  Create(windows.passwordMeter);

  // Quick login: QuickLoginSettingsDialog registers the hotkey and must exist before the
  // settings are read into its controls.
  OpenDesktop();
  Create(windows.quickLoginSettings, *hotkeys_);
#ifdef MUROKEY_HAVE_PORTAL
  // GNOME: quick login starts from a custom shortcut of the desktop, which
  // the settings dialog offers to set up.
  if (remoteDesktop_) windows.quickLoginSettings->OfferGnomeShortcut();
#endif
  Create(windows.recordPicker, Icon(kRecordIcon));
  if (desktop_ && keyboard_) {
    quickLogin_ = std::make_unique<QuickLoginController>(
        session_.Tree(), *desktop_, *keyboard_, *windows.quickLoginSettings, *windows.recordPicker);
    quickLogin_->Attach(*hotkeys_);
    // A locked vault asks for its master password before anything is typed.
    MainWindow* main = windows.main;
    quickLogin_->SetVaultLock([main] { return main->Locked(); }, [main] { return main->Unlock(); });
    if (ownWindow_) quickLogin_->SetOwnWindows(ownWindow_);
#ifdef MUROKEY_HAVE_PORTAL
    // GNOME: the desktop grants each run's typing, asking the user once.
    if (std::shared_ptr<RemoteDesktopPortal> portal = remoteDesktop_) {
      quickLogin_->SetTypingSession(
          [this, portal] {
            return OpenWithKeptPermission(*portal, settings_, [this] { SaveSettingsNow(); });
          },
          [portal] { portal->Close(); });
    }
#endif
  }

  // The whole vault selection runs in here, before the event loop.
  Create(windows.openVault, session_, folders_);
  ReadSettingsAndChooseVault();

  Create(windows.changePassword, session_);

  // The one-time tip.
  Create(windows.firstRunTip);

  // The vault locks with the screen. Heard only once the vault dialog of the
  // start-up is done: there is nothing to lock before.
  screenLock_ = std::make_unique<ScreenLockWatch>();
  QObject::connect(screenLock_.get(), &ScreenLockWatch::ScreenLocked, windows.main,
                   &MainWindow::ScreenLocked);
}

void Program::ReadSettingsAndChooseVault() {
  // Read over the values in effect, so that a file failing part way leaves
  // those read before the fault, and the rest as they were.
  Settings read = settings_;
  programWindows_.quickLoginSettings->StoreSettings(read);
  std::string error;
  try {
    ReadSettings(folders_.SettingsPath(), read);
  } catch (const std::exception& e) {
    error = e.what();
  }
  settings_ = read;
  programWindows_.main->ApplySecuritySettings();
  // The quick-login values go into the dialog's controls one after the
  // other, and the hotkey registration follows them.
  programWindows_.quickLoginSettings->ApplySettings(read);
  if (!error.empty()) {
    // LastFile may have been read although no vault was opened: the vault
    // path is cleared, so no later save can write this unopened tree over
    // that file.
    settings_.LastFile.clear();
    Messages::Error(ToQString(error));
    return;
  }
  if (settings_.LastFile.empty()) settings_.LastFile = FromFileName(folders_.DefaultVaultPath());
  programWindows_.openVault->AskForVault(settings_.LastFile);
}

void Program::StopTyping() {
  if (quickLogin_) quickLogin_->Stop();
}

}  // namespace murokey
