// The process-wide state of one run: what the windows share.
//
// All strings are 8-bit text in the system code page.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/vault/Settings.h"

namespace murokey {

// Where the quick-login options live. The quick-login dialog (TLoginForm)
// keeps them in its check boxes and hotkey editor and installs itself here
// when it is created; until then plain values stand in.
class QuickLoginOptions {
 public:
  virtual ~QuickLoginOptions() = default;
  virtual bool AutoLogin() const = 0;
  virtual void SetAutoLogin(bool on) = 0;
  virtual std::uint16_t Hotkey() const = 0;
  virtual void SetHotkey(std::uint16_t hotkey) = 0;
  virtual bool AutoSubmit() const = 0;
  virtual void SetAutoSubmit(bool on) = 0;
  // After the settings have been read: bring the hotkey registration in line
  // with the restored values.
  virtual void SyncRegistration() {}
};

struct AppState {
  std::string VaultPath;       // empty: no vault file is attached to the tree
  std::string MasterPassword;
  bool Modified = false;
  std::string DefaultName;
  bool ExitFlag = false;
  bool FirstTip = true;
  std::string SearchText;
  // The program's folder, with a trailing '/': the current directory from the
  // main window's creation on.
  std::string ProgramDir;
  // Never null.
  QuickLoginOptions* QuickLogin = nullptr;
};

// The one state of the run.
AppState& App();
// Back to the values at start (tests start every program afresh).
void ResetAppState();

// The settings as they stand now, for writing at exit.
Settings CurrentSettings();
// Puts read settings into effect: the vault path, the quick-login options
// (and with them the hotkey registration), the default user name and the
// first-tip flag.
void ApplySettings(const Settings& settings);

}  // namespace murokey
