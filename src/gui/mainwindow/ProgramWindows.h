// The program's windows, in creation order. The program block creates them
// once and fills this in as it goes; the main window, which opens the others,
// is handed it. A pointer is null until its window exists.
#pragma once

namespace murokey {

class MainWindow;
class PasswordGeneratorWindow;
class PasswordMeterWindow;
class RandomCollectorWindow;
class QuickLoginSettingsDialog;
class RecordPickerDialog;
class OpenVaultDialog;
class ChangePasswordDialog;
class FirstRunTip;

struct ProgramWindows {
  MainWindow* main = nullptr;
  PasswordGeneratorWindow* passwordGenerator = nullptr;
  PasswordMeterWindow* passwordMeter = nullptr;
  RandomCollectorWindow* randomCollector = nullptr;
  QuickLoginSettingsDialog* quickLoginSettings = nullptr;
  RecordPickerDialog* recordPicker = nullptr;
  OpenVaultDialog* openVault = nullptr;
  ChangePasswordDialog* changePassword = nullptr;
  FirstRunTip* firstRunTip = nullptr;
};

}  // namespace murokey
