// TLoginForm: the quick-login settings dialog. It explains quick login, holds
// the switch for the global hotkey, the hotkey itself and the switch for the
// Enter after the login, and it owns the hotkey registration for the whole
// run. Every change takes effect as it is made; Cancel undoes nothing.
#pragma once

#include <QDialog>
#include <cstdint>

#include "platform/Hotkey.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;

namespace murokey {

class HotkeyEdit;
struct Settings;

class TLoginForm : public QDialog {
  Q_OBJECT
 public:
  // Runs FormCreate: registers the default hotkey (Ctrl+Alt+F). `hotkeys`
  // must outlive the form.
  explicit TLoginForm(HotkeyService& hotkeys, QWidget* parent = nullptr);
  // Runs FormDestroy: gives the registration back.
  ~TLoginForm() override;

  // Gives the current registration back, then registers the combination of
  // the hotkey value. Returns whether the combination could be had.
  bool RegisterQuickLoginHotkey(std::uint16_t value);
  // The form's registration with the hotkey service, 0 while it holds none.
  HotkeyHandle Registration() const { return registration_; }

  // The three quick-login values of the settings file.
  bool QuickLoginEnabled() const;
  std::uint16_t QuickLoginHotkey() const;
  bool AutoSubmitChecked() const;
  // Puts the settings' QuickLoginEnabled, QuickLoginHotkey and AutoSubmit
  // into the controls, then brings the registration in line with them.
  void ApplySettings(const Settings& settings);
  // Writes the three values back from the controls.
  void StoreSettings(Settings& settings) const;

 public slots:
  // Either check box clicked: register the shown hotkey when AutoLogin is
  // ticked, else free it.
  void AutoLoginClick();
  // The user entered a new hotkey: it is registered at once, whether or not
  // AutoLogin is ticked.
  void LoginHotkeyChange();

 private:
  void FormCreate();
  void FormDestroy();

  // Gives the registration back, if any.
  void Unregister();

  HotkeyService& hotkeys_;
  HotkeyHandle registration_ = 0;

  // Controls, named by role (their object names too).
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QLabel* Label4;
  QLabel* Label5;
  QLabel* Label6;
  QLabel* Label7;
  QLabel* Label8;
  QCheckBox* AutoLogin;
  HotkeyEdit* LoginHotkey;
  QCheckBox* AutoSubmit;
  QDialogButtonBox* RzDialogButtons1;
};

}  // namespace murokey
