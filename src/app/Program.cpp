#include "app/Program.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <cstdio>
#include <exception>

#include "app/AppState.h"
#include "app/Forms.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/LoginUnit.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/SelectUnit.h"
#include "gui/tray/TipUnit.h"
#include "ui/Icons.h"
#include "gui/mainwindow/MainUnit.h"
#include "gui/tools/PasswordGeneratorUnit.h"
#include "gui/tools/PasswordMeterUnit.h"
#include "gui/tools/RandomCollectorUnit.h"
#include "gui/vault/NewPasswordUnit.h"
#include "gui/vault/PasswordUnit.h"
#include "core/vault/Settings.h"

#ifdef MUROKEY_HAVE_X11
#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keyboard.h"
#endif

namespace murokey {

namespace {

// The hotkey service of a session without an X display of our own: nothing
// can be registered, so quick login stays off.
class NoHotkeys : public HotkeyService {
 public:
  std::uint32_t AddAtom(const std::string&) override { return 1; }
  void DeleteAtom(std::uint32_t) override {}
  bool RegisterHotkey(std::uint32_t, unsigned, unsigned) override { return false; }
  void UnregisterHotkey(std::uint32_t) override {}
};

// The quick-login options live in the quick-login dialog's controls, so the
// settings read at start-up land in them and those written at exit come
// from them, whatever the user changed in between.
class LoginFormOptions : public QuickLoginOptions {
 public:
  explicit LoginFormOptions(TLoginForm& form) : form_(form), previous_(App().QuickLogin) {
    App().QuickLogin = this;
  }
  ~LoginFormOptions() override { App().QuickLogin = previous_; }

  bool AutoLogin() const override { return form_.QuickLoginEnabled(); }
  void SetAutoLogin(bool on) override { form_.AutoLogin->setChecked(on); }
  std::uint16_t Hotkey() const override { return form_.QuickLoginHotkey(); }
  void SetHotkey(std::uint16_t hotkey) override { form_.LoginHotkey->SetHotKey(hotkey); }
  bool AutoSubmit() const override { return form_.AutoSubmitChecked(); }
  void SetAutoSubmit(bool on) override { form_.AutoSubmit->setChecked(on); }
  // Registered when quick login is on, free otherwise.
  void SyncRegistration() override { form_.AutoLoginClick(); }

 private:
  TLoginForm& form_;
  QuickLoginOptions* previous_;
};

}  // namespace

Program::Program(ProgramOptions options) : options_(std::move(options)) {
  if (options_.programFolder.empty()) options_.programFolder = ProgramFolder();
  if (options_.programFolder.back() != '/') options_.programFolder += '/';
}

Program::~Program() {
  Windows() = Forms{};
  // Quick login goes before its dialogs, the dialogs (the login dialog gives
  // the hotkey back) before the keyboard and the desktop.
  quickLogin_.reset();
  loginOptions_.reset();
  delete watch_;
  watch_ = nullptr;
  while (!windows_.empty()) windows_.pop_back();
  keyboard_.reset();
  desktop_.reset();
}

template <class Form, class... Args>
Form* Program::Create(Form*& slot, Args&&... args) {
  auto window = std::make_unique<Form>(std::forward<Args>(args)...);
  slot = window.get();
  windows_.push_back(std::move(window));
  return slot;
}

void Program::OpenDesktop() {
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
          x11->Descriptor(), [x11] { x11->ProcessPendingEvents(); }, Windows().MainForm);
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
    std::fprintf(stderr, "murokey: quick login is off: it needs an X11 display\n");
  }
#else
  std::fprintf(stderr, "murokey: quick login is off: this build has no X11 support\n");
#endif
  noHotkeys_ = std::make_unique<NoHotkeys>();
  hotkeys_ = noHotkeys_.get();
}

void Program::CreateWindows() {
  Forms& forms = Windows();

  // The main window first: the vault dialog fills its tree and status bar.
  Create(forms.MainForm)->FormCreate(options_.programFolder);

  // The password tools. The generator draws on the collector, so the
  // collector (a window nobody sees until the generator asks) comes first.
  Create(forms.RandomCollector);
  Create(forms.PasswordGenerator, *forms.RandomCollector);
  Create(forms.PasswordMeter);

  // Quick login: TLoginForm registers the hotkey and must exist before the
  // vault dialog reads the settings into its controls.
  OpenDesktop();
  Create(forms.LoginForm, *hotkeys_);
  loginOptions_ = std::make_unique<LoginFormOptions>(*forms.LoginForm);
  Create(forms.SelectForm, Icon(kRecordImage));
  if (desktop_ && keyboard_) {
    quickLogin_ = std::make_unique<QuickLoginController>(
        forms.MainForm->Vault(), *desktop_, *keyboard_, *forms.LoginForm, *forms.SelectForm);
    quickLogin_->Attach(*hotkeys_);
  }

  // Reads the settings, then shows the vault dialog modally: the whole vault
  // selection runs in here, before the event loop.
  Create(forms.DatabaseForm, *forms.MainForm)->FormCreate();

  Create(forms.PasswordForm);

  // The one-time tip.
  Create(forms.TipForm);
}

TMainForm& Program::MainForm() const { return *Windows().MainForm; }

void Program::StopTyping() {
  if (quickLogin_) quickLogin_->Stop();
}

}  // namespace murokey
