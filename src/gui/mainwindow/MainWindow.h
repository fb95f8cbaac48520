// MainWindow: the vault tree on the left, the selected record's fields on
// the right, the toolbar above and the status bar below.
//
// The handlers are named for what the user does. Several of them belong to
// other parts of the program and live in files of their own beside this one
// (MainWindow*.cpp), so each part fills its own:
//   record actions   MainWindowRecordActions.cpp  ShowTitleHint, VisitAddress,
//                    CopyUserName, CopyPassword, RevealPassword, HidePassword
//   password tools   MainWindowTools.cpp          ShowPasswordGenerator, ShowPasswordMeter
//   quick login      MainWindowQuickLogin.cpp     ShowQuickLoginSettings
//   search, reports  MainWindowReports.cpp        Search, FindNext, Export, Print
//   tray, tip, start with the session
//                    MainWindowTray.cpp           SetupTray, GetStartup, SetStartup,
//                                                 HideToTray, HideTip, ShowFirstTip
//   locking, the clipboard's delay, the security options
//                    MainWindowSecurity.cpp       LockVault, Unlock, ScreenLocked,
//                                                 ApplySecuritySettings, ShowSecuritySettings
#pragma once

#include <QWidget>
#include <chrono>
#include <memory>
#include <string>

#include "core/settings/Settings.h"
#include "core/vault/VaultSession.h"
#include "core/vault/VaultTree.h"
#include "gui/mainwindow/ProgramWindows.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QToolBar;
class QFileSystemWatcher;
class QTimer;

namespace murokey {

class ImageButton;
class SecretClipboard;
class TrayIcon;
class TreeDragHelp;
class VaultTreeModel;
class VaultTreeView;

class MainWindow : public QWidget, private VaultSessionObserver {
  Q_OBJECT
 public:
  // The window shows and edits session's tree. settings holds the values of
  // the run that the settings file keeps (the default user name, the
  // first-tip flag, the last vault path); windows holds the program's windows, which
  // the program fills in as it creates them. All three must outlive the
  // window.
  MainWindow(VaultSession& session, Settings& settings, const ProgramWindows& windows);
  ~MainWindow() override;

  // Creation handler: the tray, with the first-start test for the settings
  // file in folders' settings folder. The settings are written there at
  // exit; the working folder is never used.
  void SetUp(const ProgramFolders& folders);

  // The vault: the session's tree is the one truth; the view shows it.
  VaultSession& Session() { return session_; }
  VaultTree& Vault() { return session_.Tree(); }
  VaultTreeModel& Model() { return *model_; }
  // The selected node, or null.
  Node* Selected() const;
  // The record being dragged in the tree, or null.
  Node* Dragged() const;
  // Selects the node, shows it (its folder expands) and fills the fields.
  void SelectNode(Node* node);
  // The end of the desktop session (SIGTERM, SIGHUP, the session manager):
  // set the exit flag and close, so the settings and a changed vault are
  // written.
  void EndSession();
  // Whether the close went through and the program is to end.
  bool HasEnded() const { return ended_; }
  // Set by the exit commands and the end of the session: the next close ends
  // the program instead of hiding the window.
  bool ExitFlag() const { return exitFlag_; }
  // The text of the last search (search and find next).
  const std::string& SearchText() const { return searchText_; }

  // Locking. The vault locks when the desktop locks the screen (if the
  // settings say so) and after the idle time the settings give; idle means
  // no key or mouse input to the program's own windows, which is all the
  // program can see of the user on every desktop.
  //
  // A lock saves unsaved edits first; when that fails the vault stays open
  // and the user is told. Then the clipboard's copy goes, the tree is
  // emptied (its records wiped), the file and password are forgotten and
  // the vault dialog asks for the same vault's master password. While a
  // dialog of the program is up the lock waits until it is closed.
  void LockVault();
  bool Locked() const { return locked_; }
  // The vault is locked: brings the vault dialog up (or to the front when
  // it is up already). True when the vault is open afterwards.
  bool Unlock();
  // The desktop locked the screen.
  void ScreenLocked();
  // Takes the security options of the settings into effect.
  void ApplySecuritySettings();
  // The idle time in effect; settings give minutes, tests need less.
  void SetIdleLockInterval(std::chrono::milliseconds interval);
  // Where the record buttons put the name and the password.
  SecretClipboard& Clipboard() { return *clipboard_; }

 signals:
  // The main window closed with the exit flag set: the program ends.
  void Ended();

 public slots:
  // Selection and fields.
  void ShowFields(murokey::Node* node);
  void TitleEdited();
  void AddressEdited();
  void UserNameEdited();
  void PasswordEdited();
  void NoteEdited();
  void OfferDefaultUserName();

  // Tree commands.
  void NewFolder();
  void NewRecord();
  void DeleteSelected();
  void TreeKeyPressed(int key, Qt::KeyboardModifiers shift);
  bool StartRecordDrag();
  bool CanDropRecordAt(QObject* source, QPoint pos);
  void DropRecordAt(QObject* source, QPoint pos);

  // Vault, password, default user name, reset, about, exit.
  void ChooseVault();
  void ChangeMasterPassword();
  void SetDefaultUserName();
  void ResetVault();
  void ShowAbout();
  // The toolbar's and the tray menu's exit: set the exit flag and close.
  void Exit();

  // Hover hints of the buttons.
  void ShowHint(murokey::ImageButton* button);
  void ClearHint(murokey::ImageButton* button);

  // Other parts' handlers (see the file list at the top).
  void ShowTitleHint();
  void VisitAddress();
  void CopyUserName();
  void CopyPassword();
  void RevealPassword();
  void HidePassword();
  void ShowPasswordGenerator();
  void ShowPasswordMeter();
  void ShowQuickLoginSettings();
  void Search();
  void FindNext();
  void Export();
  void Print();

  // Tray, tip and start with the desktop session.
  void ShowFirstTip();
  void HideTip();

  // The security options dialog.
  void ShowSecuritySettings();

 public:
  // The close query: with the exit flag clear the window only goes away
  // (HideToTray); with it set the settings are written and a changed vault
  // is saved. canClose tells whether the close may go on.
  void QueryClose(bool& canClose);
  // Puts the window out of sight without ending the program.
  void HideToTray();
  // Creates the tray icon and its menu; sets the Autorun tick.
  void SetupTray();
  // Whether the program starts with the desktop session; switches it.
  bool GetStartup();
  void SetStartup(bool enable);

  // The watcher saw the vault file or its folder change: with no unsaved
  // edits a change by another program is reloaded (and said so); with
  // edits it is left for the save to ask about.
  void VaultFileTouched();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // VaultSessionObserver: the status bar shows the file of the vault.
  void VaultAttached() override;
  void VaultDetached() override;
  // Watches the vault file (and its folder: a save by another program
  // renames a new file into place) for changes made by other programs.
  void WatchVaultFile();

  // The status bar's countdown until the clipboard is cleared.
  void ShowClipboardCountdown(int secondsLeft);

  void BuildToolbar();
  void BuildFields();
  void BuildStatusBar();
  ImageButton* AddToolButton(const char* name, const QString& caption, int image, int disabled,
                             void (MainWindow::*handler)(), bool hoverHint = true);
  ImageButton* AddRecordButton(const char* name, const QString& caption, int image, QRect place);
  void SetRecordFieldsEnabled(bool enabled);
  // The selected node when it is a record (has data), else null.
  Node* SelectedRecord() const;
  bool Editing(QWidget* field) const;

  // Controls, named by role; their object names are these without the "_".
  QToolBar* toolbar_;
  ImageButton* resetVaultButton_;
  ImageButton* chooseVaultButton_;
  ImageButton* changePasswordButton_;
  ImageButton* exportButton_;
  ImageButton* printButton_;
  ImageButton* newFolderButton_;
  ImageButton* newRecordButton_;
  ImageButton* deleteButton_;
  ImageButton* searchButton_;
  ImageButton* findNextButton_;
  ImageButton* quickLoginButton_;
  ImageButton* passwordGeneratorButton_;
  ImageButton* passwordMeterButton_;
  ImageButton* defaultUserNameButton_;
  ImageButton* aboutButton_;
  ImageButton* exitButton_;
  VaultTreeView* vaultTree_;
  QLabel* titleLabel_;
  QLineEdit* titleEdit_;
  QLabel* addressLabel_;
  QLineEdit* addressEdit_;
  QLabel* userNameLabel_;
  QLineEdit* userNameEdit_;
  QLabel* passwordLabel_;
  QLineEdit* passwordEdit_;
  QLabel* noteLabel_;
  QPlainTextEdit* noteEdit_;
  ImageButton* titleHintButton_;
  ImageButton* visitAddressButton_;
  ImageButton* copyUserNameButton_;
  ImageButton* revealButton_;
  ImageButton* copyPasswordButton_;
  QStatusBar* statusBar_;
  QLabel* hintPane_;
  QLabel* filePane_;
  QLabel* clipboardPane_;

  VaultSession& session_;
  Settings& settings_;
  ProgramFolders folders_;
  const ProgramWindows& windows_;
  VaultTreeModel* model_;
  std::unique_ptr<TreeDragHelp> drag_;
  Node* shown_ = nullptr;  // the node whose fields are shown
  bool filling_ = false;   // ShowFields is filling the fields
  bool ended_ = false;
  bool exitFlag_ = false;
  std::string searchText_;
  TrayIcon* tray_ = nullptr;  // a child: lives as long as the window
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* touchedTimer_ = nullptr;  // one look after a burst of notices
  SecretClipboard* clipboard_ = nullptr;
  QTimer* idleTimer_ = nullptr;  // runs only while an idle time is set
  QTimer* lockRetry_ = nullptr;  // a lock waiting for a dialog to close
  bool locked_ = false;
  bool idleLockWaiting_ = false;  // lockRetry_ runs for the idle time's lock
  std::string lockedPath_;        // the vault the dialog offers while locked
};

}  // namespace murokey
