// The program's windows, created once in a fixed order by Program and shown
// and hidden for the whole run. Windows reach each other through here.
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

// In creation order. A pointer is null before its window is created (and
// for windows this build does not have yet).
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

Forms& Windows();

}  // namespace murokey
