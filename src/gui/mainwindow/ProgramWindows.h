// The program's windows, in creation order. The program block creates them
// once and fills this in as it goes; the main window, which opens the others,
// is handed it. A pointer is null until its window exists.
#pragma once

namespace murokey {

class TMainForm;
class TPasswordGenerator;
class TPasswordMeter;
class TRandomCollector;
class TLoginForm;
class TSelectForm;
class TDatabaseForm;
class TPasswordForm;
class TTipForm;

struct Forms {
  TMainForm* MainForm = nullptr;
  TPasswordGenerator* PasswordGenerator = nullptr;
  TPasswordMeter* PasswordMeter = nullptr;
  TRandomCollector* RandomCollector = nullptr;
  TLoginForm* LoginForm = nullptr;
  TSelectForm* SelectForm = nullptr;
  TDatabaseForm* DatabaseForm = nullptr;
  TPasswordForm* PasswordForm = nullptr;
  TTipForm* TipForm = nullptr;
};

}  // namespace murokey
