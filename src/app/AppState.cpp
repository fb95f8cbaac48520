#include "app/AppState.h"
#include "app/Forms.h"

namespace murokey {

namespace {

// The quick-login options while no quick-login dialog holds them.
class PlainQuickLoginOptions : public QuickLoginOptions {
 public:
  bool AutoLogin() const override { return autoLogin_; }
  void SetAutoLogin(bool on) override { autoLogin_ = on; }
  std::uint16_t Hotkey() const override { return hotkey_; }
  void SetHotkey(std::uint16_t hotkey) override { hotkey_ = hotkey; }
  bool AutoSubmit() const override { return autoSubmit_; }
  void SetAutoSubmit(bool on) override { autoSubmit_ = on; }

 private:
  bool autoLogin_ = Settings{}.QuickLoginEnabled;
  std::uint16_t hotkey_ = Settings{}.QuickLoginHotkey;
  bool autoSubmit_ = Settings{}.AutoSubmit;
};

PlainQuickLoginOptions plainOptions;

AppState MakeInitial() {
  AppState state;
  state.QuickLogin = &plainOptions;
  return state;
}

AppState state = MakeInitial();

}  // namespace

AppState& App() { return state; }

Forms& Windows() {
  static Forms forms;
  return forms;
}

void ResetAppState() {
  plainOptions = PlainQuickLoginOptions();
  state = MakeInitial();
}

Settings CurrentSettings() {
  Settings s;
  s.LastFile = state.VaultPath;
  s.QuickLoginEnabled = state.QuickLogin->AutoLogin();
  s.QuickLoginHotkey = state.QuickLogin->Hotkey();
  s.AutoSubmit = state.QuickLogin->AutoSubmit();
  s.DefaultName = state.DefaultName;
  s.FirstTip = state.FirstTip;
  return s;
}

void ApplySettings(const Settings& s) {
  state.VaultPath = s.LastFile;
  // Set one after the other, in the file's order: the quick-login dialog
  // reacts to each tick as it changes.
  state.QuickLogin->SetAutoLogin(s.QuickLoginEnabled);
  state.QuickLogin->SetHotkey(s.QuickLoginHotkey);
  state.QuickLogin->SetAutoSubmit(s.AutoSubmit);
  state.DefaultName = s.DefaultName;
  state.FirstTip = s.FirstTip;
  // Also after a read that failed part way: the hotkey follows the values
  // that did arrive.
  state.QuickLogin->SyncRegistration();
}

}  // namespace murokey
