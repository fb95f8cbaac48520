// The program block: creates every window in its fixed order and owns them
// for the whole run.
#pragma once

#include <memory>
#include <string>
#include <vector>

class QWidget;

namespace murokey {

class TMainForm;

struct ProgramOptions {
  // The program's folder, with a trailing '/'. Empty: ProgramFolder() (the
  // executable's folder when writable, else $XDG_CONFIG_HOME/murokey/).
  std::string programFolder;
};

class Program {
 public:
  explicit Program(ProgramOptions options = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Creates the windows in this order, each creation handler running as its
  // window is made: TMainForm, TPasswordGenerator, TPasswordMeter,
  // TRandomCollector, TLoginForm, TSelectForm, TDatabaseForm (reads the
  // settings and runs the vault dialog modally), TPasswordForm, TTipForm.
  void CreateWindows();

  TMainForm& MainForm() const;

 private:
  template <class Form, class... Args>
  Form* Create(Form*& slot, Args&&... args);

  ProgramOptions options_;
  // In creation order; destroyed in reverse.
  std::vector<std::unique_ptr<QWidget>> windows_;
};

}  // namespace murokey
