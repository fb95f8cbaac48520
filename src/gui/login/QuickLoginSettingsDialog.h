// QuickLoginSettingsDialog: the quick-login settings dialog. It explains quick login, holds
// the switch for the global hotkey, the hotkey itself and the switch for the
// Enter after the login, and it owns the hotkey registration for the whole
// run. Every change takes effect as it is made; Cancel undoes nothing.
#pragma once

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Hotkey.h"

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;

namespace murokey {

class GnomeShortcut;
class HotkeyEdit;
struct Settings;

class QuickLoginSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // Runs TakeHotkey: registers the default hotkey (Ctrl+Alt+F). `hotkeys`
  // must outlive the dialog.
  explicit QuickLoginSettingsDialog(HotkeyService& hotkeys, QWidget* parent = nullptr);
  // Runs GiveHotkeyBack: gives the registration back.
  ~QuickLoginSettingsDialog() override;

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

  // GNOME, where quick login starts from a custom shortcut of the desktop:
  // adds the button that sets that shortcut up, if GNOME's settings for
  // custom shortcuts are installed. schemaDir: where to look for them,
  // empty for the system's schemas.
  void OfferGnomeShortcut(const std::string& schemaDir = {});

 public slots:
  // Either check box clicked: register the shown hotkey when the hotkey switch is
  // ticked, else free it.
  void UpdateHotkeyRegistration();
  // The user entered a new hotkey: it is registered at once, whether or not
  // ticked.
  void HotkeyChanged();
  // The GNOME shortcut button clicked: writes the shortcut for the shown
  // hotkey and tells the user what was set, or why not.
  void SetUpGnomeShortcut();

 private:
  void TakeHotkey();
  void GiveHotkeyBack();

  // Gives the registration back, if any.
  void Unregister();

  HotkeyService& hotkeys_;
  HotkeyHandle registration_ = 0;

  // Controls, named by role; their object names are these without the "_".
  QLabel* introLabel_;
  QLabel* step1Label_;
  QLabel* step2Label_;
  QLabel* step2Text_;
  QLabel* step3Text_;
  QLabel* step3Label_;
  QLabel* step4Label_;
  QLabel* step4Text_;
  QCheckBox* hotkeyEnabledCheck_;
  HotkeyEdit* hotkeyEdit_;
  QCheckBox* autoSubmitCheck_;
  QDialogButtonBox* buttons_;
  // Only on GNOME with its settings installed, else null.
  QPushButton* gnomeShortcutButton_ = nullptr;
  std::unique_ptr<GnomeShortcut> gnomeShortcut_;
};

}  // namespace murokey
