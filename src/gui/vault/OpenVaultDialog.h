// OpenVaultDialog, the vault selection dialog: opens an existing vault or
// creates a new one under a master password, deciding by whether the file
// in its path field exists. Its creation reads the settings file and shows
// it at start-up; the toolbar's "数据库路径" and an exit with changes but no
// vault path show it again.
#pragma once

#include <string>

#include "core/settings/Settings.h"
#include "gui/vault/VaultDialog.h"

class QLabel;
class QLineEdit;
class QToolButton;

namespace murokey {

class VaultSession;

class OpenVaultDialog : public VaultDialog {
  Q_OBJECT
 public:
  // Opens and creates vaults for session, which must outlive the dialog.
  // A path typed into the path field names a file as VaultFileName says: "~/" is
  // the home folder, a relative path lies in folders' data folder, and the
  // text becomes the file-name bytes of the locale.
  OpenVaultDialog(VaultSession& session, const ProgramFolders& folders);

  // The start-up showing, once the program has read the settings: puts the
  // vault path (LastFile, as the settings keep it) into the path field as the full
  // path of its file and shows the dialog modally.
  void AskForVault(const std::string& vaultPath);
  // ShowModal() gives QDialog::Accepted when a vault was opened or created;
  // closing the dialog any other way is a Cancel.

  // Open mode: the file named in the path field exists.
  bool OpenMode() const { return openMode_; }

 public slots:
  void PrepareFields() override;
  void PathChanged();
  void BrowseForVault();
  void ForgotPassword();
  void OpenOrCreate();
  void ForgetUnopenedVault();
  // Every way of closing without OK (Cancel, Esc, the title bar) ends here.
  void reject() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The file the path field names (file-name bytes).
  std::string FileName() const;
  void OpenVault(const std::string& path, const std::string& password);
  void CreateVault(const std::string& path, const std::string& password);

  VaultSession& session_;
  ProgramFolders folders_;
  bool openMode_ = false;

  // Controls, named by role; their object names are these without the "_".
  QLabel* pathLabel_;
  QLineEdit* pathEdit_;
  QToolButton* browseButton_;
  QLabel* passwordLabel_;
  QLineEdit* passwordEdit_;
  QLabel* confirmLabel_;
  QLineEdit* confirmEdit_;
  QLabel* actionLabel_;
  QLabel* forgotPasswordLabel_;
};

}  // namespace murokey
