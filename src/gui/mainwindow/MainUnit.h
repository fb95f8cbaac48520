// TMainForm, the main window: the vault tree on the left, the selected
// record's fields on the right, the toolbar above and the status bar below.
//
// The handlers keep the names of the controls and events they serve. Several
// of them belong to other parts of the program and live in files of their
// own beside this one (MainUnit*.cpp), so each part fills its own:
//   record actions   MainUnitRecordActions.cpp  TitleInfoClick, VisitURLClick,
//                    CopyNameClick, CopyPasswordClick, RevealMouseDown, RevealMouseUp
//   password tools   MainUnitTools.cpp          BtnExecuteClick, BtnRulerClick
//   quick login      MainUnitQuickLogin.cpp     BtnPlugInsClick
//   search, reports  MainUnitReports.cpp        BtnViewClick, BtnRightClick,
//                                               BtnNoteClick, BtnPrintClick
//   tray, tip, start with the session
//                    MainUnitTray.cpp           SetupTray, GetStartup, SetStartup,
//                                               HideToTray, FormHide, ShowFirstTip
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "core/vault/VaultTree.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStatusBar;
class QToolBar;

namespace murokey {

class ImageButton;
class TrayIcon;
class VaultTreeModel;
class VaultTreeView;

class TMainForm : public QWidget {
  Q_OBJECT
 public:
  TMainForm();
  ~TMainForm() override;

  // Creation handler: the first-start test for "settings.xml" in the
  // directory the program was started in, the tray, then the program's
  // folder becomes the current directory.
  void FormCreate(const std::string& programFolder);

  // The vault: the core tree is the one truth; the view shows it.
  VaultTree& Vault() { return *vault_; }
  VaultTreeModel& Model() { return *model_; }
  // The selected node, or null.
  Node* Selected() const;
  // Selects the node, shows it (its folder expands) and fills the fields.
  void SelectNode(Node* node);
  // Shows the vault path in FilePane.
  void SetFilePane(const std::string& path);

  // The end of the desktop session (SIGTERM, SIGHUP, the session manager):
  // set the exit flag and close, so the settings and a changed vault are
  // written.
  void EndSession();
  // Whether the close went through and the program is to end.
  bool HasEnded() const { return ended_; }

  // Controls, named by role.
  QToolBar* RzToolbar1;
  ImageButton* BtnNew;
  ImageButton* BtnSelectFolder;
  ImageButton* BtnChangeOptions1;
  ImageButton* BtnNote;
  ImageButton* BtnPrint;
  ImageButton* NewFolder;
  ImageButton* NewItem;
  ImageButton* BtnDelete;
  ImageButton* BtnView;
  ImageButton* BtnRight;
  ImageButton* BtnPlugIns;
  ImageButton* BtnExecute;
  ImageButton* BtnRuler;
  ImageButton* BtnUtilities;
  ImageButton* BtnInformation;
  ImageButton* BtnExit;
  VaultTreeView* Tree;
  QLabel* TitleLabel;
  QLineEdit* TitleEdit;
  QLabel* URLLabel;
  QLineEdit* URLEdit;
  QLabel* NameLabel;
  QLineEdit* NameEdit;
  QLabel* PasswordLabel;
  QLineEdit* PasswordEdit;
  QLabel* NoteLabel;
  QPlainTextEdit* NoteEdit;
  ImageButton* TitleInfo;
  ImageButton* VisitURL;
  ImageButton* CopyName;
  ImageButton* Reveal;
  ImageButton* CopyPassword;
  QStatusBar* RzStatusBar1;
  QLabel* HintPane;
  QLabel* FilePane;

 signals:
  // The main window closed with the exit flag set: the program ends.
  void Ended();

 public slots:
  // Selection and fields.
  void TreeChange(murokey::Node* node);
  void TitleEditChange();
  void URLEditChange();
  void NameEditChange();
  void PasswordEditChange();
  void NoteEditChange();
  void NameEditExit();

  // Tree commands.
  void NewFolderClick();
  void NewItemClick();
  void BtnDeleteClick();
  void TreeKeyDown(int key, Qt::KeyboardModifiers shift);
  bool TreeStartDrag();
  bool TreeDragOver(QObject* source, QPoint pos);
  void TreeDragDrop(QObject* source, QPoint pos);

  // Vault, password, default user name, reset, about, exit.
  void BtnSelectFolderClick();
  void BtnChangeOptions1Click();
  void BtnUtilitiesClick();
  void BtnNewClick();
  void BtnInformationClick();
  void BtnExitClick();
  // The tray menu's exit item: the same as BtnExitClick.
  void Exit1Click();

  // Hover hints of the buttons.
  void BtnNewMouseEnter(murokey::ImageButton* button);
  void BtnNewMouseLeave(murokey::ImageButton* button);

  // Other parts' handlers (see the file list at the top).
  void TitleInfoClick();
  void VisitURLClick();
  void CopyNameClick();
  void CopyPasswordClick();
  void RevealMouseDown();
  void RevealMouseUp();
  void BtnExecuteClick();
  void BtnRulerClick();
  void BtnPlugInsClick();
  void BtnViewClick();
  void BtnRightClick();
  void BtnNoteClick();
  void BtnPrintClick();

  // Tray, tip and start with the desktop session.
  void ShowFirstTip();
  void FormHide();

 public:
  // The close query: with the exit flag clear the window only goes away
  // (HideToTray); with it set the settings are written and a changed vault
  // is saved. canClose tells whether the close may go on.
  void FormCloseQuery(bool& canClose);
  // Puts the window out of sight without ending the program.
  void HideToTray();
  // Creates the tray icon and its menu; sets the Autorun tick.
  void SetupTray();
  // Whether the program starts with the desktop session; switches it.
  bool GetStartup();
  void SetStartup(bool enable);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildToolbar();
  void BuildFields();
  ImageButton* AddToolButton(const char* name, const QString& caption, int image, int disabled,
                             void (TMainForm::*handler)(), bool hoverHint = true);
  ImageButton* AddRecordButton(const char* name, const QString& caption, int image, QRect place);
  void ShowHint(ImageButton* button);
  void SetRecordFieldsEnabled(bool enabled);
  // The selected node when it is a record (has data), else null.
  Node* SelectedRecord() const;
  bool Editing(QWidget* field) const;

  std::unique_ptr<VaultTree> vault_;
  VaultTreeModel* model_;
  Node* shown_ = nullptr;  // the node whose fields are shown
  bool filling_ = false;   // TreeChange is filling the fields
  bool ended_ = false;
  TrayIcon* tray_ = nullptr;  // a child: lives as long as the window
};

}  // namespace murokey
