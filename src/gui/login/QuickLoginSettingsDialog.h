// QuickLoginSettingsDialog: the quick-login settings dialog. It explains quick login, holds
// the switch for the global hotkey, the hotkey itself and the switch for the
// Enter after the login, and it owns the hotkey registration for the whole
// run. Every change takes effect as it is made; Cancel undoes nothing.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QDialogButtonBox;
class QLabel;

namespace murokey {

class HotkeyEdit;
class HotkeyService;
struct Settings;

class QuickLoginSettingsDialog : public QDialog {
  Q_OBJECT
 public:
  // Runs TakeHotkey: takes the identifier from the atom "Murokey" and
  // registers the default hotkey (Ctrl+Alt+F). `hotkeys` must outlive the form.
  explicit QuickLoginSettingsDialog(HotkeyService& hotkeys, QWidget* parent = nullptr);
  // Runs GiveHotkeyBack: unregisters the hotkey and gives the atom back.
  ~QuickLoginSettingsDialog() override;

  // Unregisters the identifier, then registers the value under it. Returns
  // whether the combination could be had.
  bool RegisterQuickLoginHotkey(std::uint32_t identifier, std::uint16_t value);
  std::uint32_t HotkeyIdentifier() const { return identifier_; }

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
  // Either check box clicked: register the shown hotkey when the hotkey switch is
  // ticked, else free it.
  void UpdateHotkeyRegistration();
  // The user entered a new hotkey: it is registered at once, whether or not
  // ticked.
  void HotkeyChanged();

 private:
  void TakeHotkey();
  void GiveHotkeyBack();

  HotkeyService& hotkeys_;
  std::uint32_t identifier_ = 0;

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
};

}  // namespace murokey
