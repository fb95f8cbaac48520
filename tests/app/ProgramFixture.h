// Starts the whole program the way main() does (Program::CreateWindows), with
// a scratch folder as its settings and data folder, and HOME, XDG_CONFIG_HOME
// and XDG_DATA_HOME inside it. The program runs in a working folder of its
// own, which must stay empty. Every message box is answered by a script. Modal
// dialogs (the vault dialog at start-up and at exit, the password change) are
// driven by steps queued with OnModal; a modal dialog nobody expects fails the
// test and is closed, so no test can hang on one. The windows speak the texts
// as written unless the test asks for English (UseLanguage) before Start.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "core/text/Language.h"
#include "core/vault/VaultTree.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/vault/ChangePasswordDialog.h"
#include "gui/vault/OpenVaultDialog.h"
#include "support/ScopedEnvironment.h"
#include "support/ScriptedMessages.h"

namespace murokey::test {

// One QApplication for the whole test program (offscreen unless the
// environment names another platform).
QApplication& GuiApp();

struct RecordSpec {
  std::string title;
  std::string url;
  std::string name;
  std::string password;
  std::string note;
};
struct FolderSpec {
  std::string name;
  std::vector<RecordSpec> records;
  bool expanded = false;
};

// Writes a vault file with these folders and records.
void WriteVault(const std::string& path, const std::string& password,
                const std::vector<FolderSpec>& folders);
// Reads a vault file back; null when the password is wrong.
std::unique_ptr<VaultTree> ReadVault(const std::string& path, const std::string& password);
// "Folder/Record" lines in tree order, for comparing whole trees.
std::vector<std::string> Outline(const VaultTree& tree);
std::string FileBytes(const std::string& path);

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The program's settings and data folder, with a trailing '/'.
  const std::string& Folder() const { return folder_; }
  // The working folder the program is started in.
  std::string WorkingFolder() const { return folder_ + "working/"; }
  std::string PathIn(const std::string& name) const { return folder_ + name; }
  // A settings file in the settings folder naming this vault.
  void WriteSettingsFor(const std::string& vaultPath);

  // Runs step inside the next modal dialog of type Dialog.
  template <class Dialog>
  void OnModal(std::function<void(Dialog&)> step) {
    steps_.push_back([step](QWidget* modal) {
      auto* dialog = qobject_cast<Dialog*>(modal);
      if (!dialog) return false;
      step(*dialog);
      return true;
    });
  }
  // Whether every queued step has run.
  bool AllStepsRan() const { return steps_.empty(); }

  // The interface's language of the windows Start creates.
  void UseLanguage(UiLanguage language);
  // Creates the windows; the vault dialog runs inside (queue its step first).
  void Start();
  // Start-up with the vault dialog opening this vault with this password.
  void StartAndOpen(const std::string& vaultPath, const std::string& password);
  // Start-up with Cancel in the vault dialog.
  void StartAndCancel();
  // Shows the main window and waits until it is active (focus works then).
  void ShowMain();

  MainWindow& Main() { return program_->Main(); }
  VaultSession& Session() { return program_->Session(); }
  // The run's values that the settings file keeps.
  Settings& Prefs() { return program_->CurrentSettings(); }
  const ProgramWindows& Windows() const { return program_->Windows(); }
  // The node at "Folder" or "Folder/Record"; null when there is none.
  Node* Find(const std::string& path);

  ScriptedMessages messages_;
  std::unique_ptr<Program> program_;

 private:
  void Tick();

  QTemporaryDir dir_;
  std::string folder_;
  std::string previousDir_;
  ScopedEnvironment environment_;
  QTimer modalTimer_;
  std::deque<std::function<bool(QWidget*)>> steps_;
  bool stepRunning_ = false;
  int unexpectedTicks_ = 0;
};

}  // namespace murokey::test
