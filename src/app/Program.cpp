#include "app/Program.h"

#include <QWidget>

#include "app/AppState.h"
#include "app/Forms.h"
#include "mainwindow/MainUnit.h"
#include "vault/NewPasswordUnit.h"
#include "vault/PasswordUnit.h"
#include "vault/Settings.h"

namespace murokey {

Forms& Windows() {
  static Forms forms;
  return forms;
}

Program::Program(ProgramOptions options) : options_(std::move(options)) {
  if (options_.programFolder.empty()) options_.programFolder = ProgramFolder();
  if (options_.programFolder.back() != '/') options_.programFolder += '/';
}

Program::~Program() {
  Windows() = Forms{};
  while (!windows_.empty()) windows_.pop_back();
}

template <class Form, class... Args>
Form* Program::Create(Form*& slot, Args&&... args) {
  auto window = std::make_unique<Form>(std::forward<Args>(args)...);
  slot = window.get();
  windows_.push_back(std::move(window));
  return slot;
}

void Program::CreateWindows() {
  Forms& forms = Windows();

  // The main window first: the vault dialog fills its tree and status bar.
  Create(forms.MainForm)->FormCreate(options_.programFolder);

  // Tool windows (password generator, strength meter, random collector):
  //   Create(forms.PasswordGenerator);
  //   Create(forms.PasswordMeter);
  //   Create(forms.RandomCollector);

  // Quick login: TLoginForm registers the hotkey and must exist before the
  // vault dialog reads the settings into its controls (it installs itself as
  // App().QuickLogin).
  //   Create(forms.LoginForm);
  //   Create(forms.SelectForm);

  // Reads the settings, then shows the vault dialog modally: the whole vault
  // selection runs in here, before the event loop.
  Create(forms.DatabaseForm, *forms.MainForm)->FormCreate();

  Create(forms.PasswordForm);

  // The one-time tip:
  //   Create(forms.TipForm);
}

TMainForm& Program::MainForm() const { return *Windows().MainForm; }

}  // namespace murokey
