#include "gui/mainwindow/MainWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTextDocument>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <cstdio>
#include <functional>

#include "core/Version.h"
#include "core/files/AtomicFile.h"
#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "core/vault/RecordRules.h"
#include "core/vault/VaultFile.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/TreeDragHelp.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/vault/ChangePasswordDialog.h"
#include "gui/vault/OpenVaultDialog.h"
#include "gui/vault/VaultQuestions.h"
#include "ui/Centre.h"
#include "ui/Icons.h"
#include "ui/ImageButton.h"
#include "ui/Messages.h"
#include "ui/QtText.h"
#include "ui/Translation.h"

namespace murokey {

namespace {

QLabel* FieldLabel(const QString& text, QPoint editPlace, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->move(editPlace.x(), editPlace.y() - 16);
  label->adjustSize();
  return label;
}

QLineEdit* FieldEdit(const char* name, QRect place, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QLatin1String(name));
  edit->setGeometry(place);
  return edit;
}

// Sees every key and mouse input to the program's windows, for the idle
// time. A watcher of its own: the window's filter also serves its fields.
class InputWatch : public QObject {
 public:
  InputWatch(std::function<void()> onInput, QObject* parent)
      : QObject(parent), onInput_(std::move(onInput)) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::MouseButtonPress:
      case QEvent::MouseMove:
      case QEvent::Wheel: onInput_(); break;
      default: break;
    }
    return false;
  }

 private:
  std::function<void()> onInput_;
};

}  // namespace

MainWindow::MainWindow(VaultSession& session, Settings& settings, const ProgramWindows& windows)
    : QWidget(nullptr, Qt::Window), session_(session), settings_(settings), windows_(windows) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Murokey 3.0"));
  setWindowIcon(Icon(kRecordIcon));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(470, 344);
  QFont f = font();
  f.setFamily(QStringLiteral("Tahoma"));
  f.setPointSize(8);
  setFont(f);

  model_ = new VaultTreeModel(session_.Tree(), this);
  drag_ = std::make_unique<TreeDragHelp>(session_.Tree());
  session_.AddObserver(this);
  watcher_ = new QFileSystemWatcher(this);
  touchedTimer_ = new QTimer(this);
  touchedTimer_->setSingleShot(true);
  touchedTimer_->setInterval(200);
  connect(watcher_, &QFileSystemWatcher::fileChanged, touchedTimer_, qOverload<>(&QTimer::start));
  connect(watcher_, &QFileSystemWatcher::directoryChanged, touchedTimer_,
          qOverload<>(&QTimer::start));
  connect(touchedTimer_, &QTimer::timeout, this, &MainWindow::VaultFileTouched);

  clipboard_ = new SecretClipboard(this);
  connect(clipboard_, &SecretClipboard::CountdownChanged, this,
          &MainWindow::ShowClipboardCountdown);
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  connect(idleTimer_, &QTimer::timeout, this, [this] {
    LockVault();
    idleLockWaiting_ = lockRetry_->isActive();
  });
  lockRetry_ = new QTimer(this);
  lockRetry_->setSingleShot(true);
  lockRetry_->setInterval(500);
  connect(lockRetry_, &QTimer::timeout, this, &MainWindow::LockVault);
  qApp->installEventFilter(new InputWatch(
      [this] {
        // Input to any of the program's windows: the user is here, so an
        // idle lock still waiting for a dialog to close is moot.
        if (idleTimer_->interval() > 0 && !locked_) idleTimer_->start();
        if (idleLockWaiting_) {
          idleLockWaiting_ = false;
          lockRetry_->stop();
        }
      },
      this));

  BuildToolbar();

  vaultTree_ = new VaultTreeView(this);
  vaultTree_->setObjectName(QStringLiteral("vaultTree"));
  vaultTree_->setGeometry(10, 38, 209, 277);
  vaultTree_->setModel(model_);
  vaultTree_->onStartDrag = [this] { return StartRecordDrag(); };
  vaultTree_->onDragOver = [this](QObject* source, QPoint pos) {
    return CanDropRecordAt(source, pos);
  };
  vaultTree_->onDragDrop = [this](QObject* source, QPoint pos) { DropRecordAt(source, pos); };
  vaultTree_->onKeyDown = [this](int key, Qt::KeyboardModifiers shift) {
    TreeKeyPressed(key, shift);
  };
  // A drag that ended anywhere but on a folder must not leave a node behind.
  vaultTree_->onDragEnd = [this] { drag_->Forget(); };
  connect(vaultTree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The current node is the selected one.
            if (current.isValid() && !vaultTree_->selectionModel()->isSelected(current))
              vaultTree_->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            ShowFields(model_->NodeAt(current));
          });
  // A reset (vault load, vault reset) drops the selection without telling.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { ShowFields(Selected()); });
  connect(model_, &VaultTreeModel::LabelEdited, this, [this](Node* node) {
    if (node == shown_ && node->HasData()) {
      filling_ = true;
      titleEdit_->setText(ToQString(node->Text()));
      filling_ = false;
    }
  });

  BuildFields();

  BuildStatusBar();

  setTabOrder(vaultTree_, titleEdit_);
  setTabOrder(titleEdit_, addressEdit_);
  setTabOrder(addressEdit_, userNameEdit_);
  setTabOrder(userNameEdit_, passwordEdit_);
  setTabOrder(passwordEdit_, noteEdit_);

  ShowFields(nullptr);

  CentreOnDesktop(*this);
}

MainWindow::~MainWindow() {
  session_.RemoveObserver(this);
  // The view and the model speak to the core tree, which goes before the
  // children of this widget would.
  delete vaultTree_;
  delete model_;
}

void MainWindow::BuildToolbar() {
  toolbar_ = new QToolBar(this);
  toolbar_->setObjectName(QStringLiteral("toolbar"));
  toolbar_->setGeometry(0, 0, 470, 29);
  toolbar_->setMovable(false);
  toolbar_->setFloatable(false);
  toolbar_->setIconSize(QSize(16, 16));
  toolbar_->setContentsMargins(0, 0, 0, 0);

  resetVaultButton_ =
      AddToolButton("resetVaultButton", tr("清理数据库"), 56, 57, &MainWindow::ResetVault);
  chooseVaultButton_ =
      AddToolButton("chooseVaultButton", tr("数据库路径"), 50, 51, &MainWindow::ChooseVault);
  changePasswordButton_ = AddToolButton("changePasswordButton", tr("更改密码"), 62, 63,
                                        &MainWindow::ChangeMasterPassword, false);
  exportButton_ = AddToolButton("exportButton", tr("导出"), 46, 47, &MainWindow::Export);
  printButton_ = AddToolButton("printButton", tr("打印"), 10, 11, &MainWindow::Print);
  toolbar_->addSeparator();
  newFolderButton_ =
      AddToolButton("newFolderButton", tr("新建文件夹 (F7)"), 20, 21, &MainWindow::NewFolder);
  newRecordButton_ =
      AddToolButton("newRecordButton", tr("新建记录 (Ins)"), 58, 27, &MainWindow::NewRecord);
  deleteButton_ =
      AddToolButton("deleteButton", tr("删除选定 (Del)"), 24, 25, &MainWindow::DeleteSelected);
  searchButton_ = AddToolButton("searchButton", tr("搜索"), 52, 53, &MainWindow::Search);
  findNextButton_ =
      AddToolButton("findNextButton", tr("查找下一个"), 64, 65, &MainWindow::FindNext);
  toolbar_->addSeparator();
  quickLoginButton_ = AddToolButton("quickLoginButton", tr("快速登录"), 44, 45,
                                    &MainWindow::ShowQuickLoginSettings);
  passwordGeneratorButton_ = AddToolButton("passwordGeneratorButton", tr("密码生成"), 40, 41,
                                           &MainWindow::ShowPasswordGenerator);
  passwordMeterButton_ = AddToolButton("passwordMeterButton", tr("密码强度测试"), 42, 43,
                                       &MainWindow::ShowPasswordMeter);
  defaultUserNameButton_ = AddToolButton("defaultUserNameButton", tr("默认用户名"), 28, 29,
                                         &MainWindow::SetDefaultUserName);
  toolbar_->addSeparator();
  aboutButton_ = AddToolButton("aboutButton", tr("关于"), 16, 17, &MainWindow::ShowAbout);
  toolbar_->addSeparator();
  exitButton_ = AddToolButton("exitButton", tr("退出"), 32, 33, &MainWindow::Exit);
  // The security options also where no tray icon can be seen: the
  // toolbar's own menu.
  toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* toolbarMenu = new QMenu(toolbar_);
  toolbarMenu->setObjectName(QStringLiteral("toolbarMenu"));
  QAction* security = toolbarMenu->addAction(tr("安全设置..."));
  security->setObjectName(QStringLiteral("securityAction"));
  connect(security, &QAction::triggered, this, &MainWindow::ShowSecuritySettings);
  connect(toolbar_, &QWidget::customContextMenuRequested, toolbarMenu,
          [this, toolbarMenu](QPoint at) { toolbarMenu->popup(toolbar_->mapToGlobal(at)); });
}

void MainWindow::BuildStatusBar() {
  statusBar_ = new QStatusBar(this);
  statusBar_->setObjectName(QStringLiteral("statusBar"));
  statusBar_->setSizeGripEnabled(false);
  statusBar_->setGeometry(0, 344 - 19, 470, 19);
  hintPane_ = new QLabel(statusBar_);
  hintPane_->setObjectName(QStringLiteral("hintPane"));
  filePane_ = new QLabel(statusBar_);
  filePane_->setObjectName(QStringLiteral("filePane"));
  clipboardPane_ = new QLabel(statusBar_);
  clipboardPane_->setObjectName(QStringLiteral("clipboardPane"));
  clipboardPane_->hide();
  for (QLabel* pane : {hintPane_, filePane_, clipboardPane_})
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The hint pane holds the longest hover hint; the English ones need more
  // than the 116 pixels drawn for the texts as written.
  int hintWidth = 116;
  if (CurrentUiLanguage() == UiLanguage::English) {
    const QFontMetrics metrics = hintPane_->fontMetrics();
    const int frame = 2 * hintPane_->frameWidth() + metrics.horizontalAdvance(QLatin1Char('x'));
    for (const ImageButton* button : findChildren<ImageButton*>())
      hintWidth = std::max(hintWidth, metrics.horizontalAdvance(button->text()) + frame + 2);
  }
  // Placed by hand: the bar's own layout keeps strips free above and below
  // its widgets, which leaves a line of text no room in a bar this high.
  hintPane_->setGeometry(2, 2, hintWidth, 16);
  filePane_->setGeometry(hintWidth + 8, 2, 470 - hintWidth - 8, 16);
}

ImageButton* MainWindow::AddToolButton(const char* name, const QString& caption, int image,
                                       int disabled, void (MainWindow::*handler)(),
                                       bool hoverHint) {
  auto* button = new ImageButton(caption, image, disabled, toolbar_);
  button->setObjectName(QLatin1String(name));
  toolbar_->addWidget(button);
  connect(button, &QToolButton::clicked, this, handler);
  if (hoverHint) {
    connect(button, &ImageButton::MouseEntered, this, [this, button] { ShowHint(button); });
    connect(button, &ImageButton::MouseLeft, this, [this, button] { ClearHint(button); });
  }
  return button;
}

ImageButton* MainWindow::AddRecordButton(const char* name, const QString& caption, int image,
                                         QRect place) {
  auto* button = new ImageButton(caption, image, this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(place);
  connect(button, &ImageButton::MouseEntered, this, [this, button] { ShowHint(button); });
  connect(button, &ImageButton::MouseLeft, this, [this, button] { ClearHint(button); });
  return button;
}

void MainWindow::BuildFields() {
  titleEdit_ = FieldEdit("titleEdit", QRect(232, 52, 193, 21), this);
  titleLabel_ = FieldLabel(tr("标题:"), titleEdit_->pos(), this);
  titleLabel_->setObjectName(QStringLiteral("titleLabel"));
  addressEdit_ = FieldEdit("addressEdit", QRect(232, 92, 193, 21), this);
  addressLabel_ = FieldLabel(tr("网址:"), addressEdit_->pos(), this);
  addressLabel_->setObjectName(QStringLiteral("addressLabel"));
  userNameEdit_ = FieldEdit("userNameEdit", QRect(232, 132, 193, 21), this);
  userNameLabel_ = FieldLabel(tr("用户名:"), userNameEdit_->pos(), this);
  userNameLabel_->setObjectName(QStringLiteral("userNameLabel"));
  passwordEdit_ = FieldEdit("passwordEdit", QRect(232, 172, 161, 21), this);
  passwordLabel_ = FieldLabel(tr("密码:"), passwordEdit_->pos(), this);
  passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
  passwordEdit_->setEchoMode(QLineEdit::Password);
  // The mask character is '*', as the record actions expect.
  passwordEdit_->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  noteLabel_ = new QLabel(tr("说明:"), this);
  noteLabel_->setObjectName(QStringLiteral("noteLabel"));
  noteLabel_->move(232, 196);
  noteLabel_->adjustSize();
  noteEdit_ = new QPlainTextEdit(this);
  noteEdit_->setObjectName(QStringLiteral("noteEdit"));
  noteEdit_->setGeometry(232, 212, 225, 103);
  noteEdit_->setTabChangesFocus(true);

  connect(titleEdit_, &QLineEdit::textChanged, this, &MainWindow::TitleEdited);
  connect(addressEdit_, &QLineEdit::textChanged, this, &MainWindow::AddressEdited);
  connect(userNameEdit_, &QLineEdit::textChanged, this, &MainWindow::UserNameEdited);
  connect(passwordEdit_, &QLineEdit::textChanged, this, &MainWindow::PasswordEdited);
  connect(noteEdit_, &QPlainTextEdit::textChanged, this, &MainWindow::NoteEdited);
  userNameEdit_->installEventFilter(this);

  titleHintButton_ = AddRecordButton("titleHintButton", tr("标题提示"), 55, QRect(430, 51, 23, 23));
  visitAddressButton_ =
      AddRecordButton("visitAddressButton", tr("访问网站"), 73, QRect(430, 91, 23, 23));
  copyUserNameButton_ =
      AddRecordButton("copyUserNameButton", tr("复制到剪贴板"), 37, QRect(430, 131, 23, 23));
  revealButton_ = AddRecordButton("revealButton", tr("显示密码"), 67, QRect(397, 171, 23, 23));
  copyPasswordButton_ =
      AddRecordButton("copyPasswordButton", tr("复制到剪贴板"), 37, QRect(430, 171, 23, 23));
  connect(titleHintButton_, &QToolButton::clicked, this, &MainWindow::ShowTitleHint);
  connect(visitAddressButton_, &QToolButton::clicked, this, &MainWindow::VisitAddress);
  connect(copyUserNameButton_, &QToolButton::clicked, this, &MainWindow::CopyUserName);
  connect(copyPasswordButton_, &QToolButton::clicked, this, &MainWindow::CopyPassword);
  connect(revealButton_, &QToolButton::pressed, this, &MainWindow::RevealPassword);
  connect(revealButton_, &QToolButton::released, this, &MainWindow::HidePassword);
}

void MainWindow::SetUp(const ProgramFolders& folders) {
  folders_ = folders;
  SetupTray();
}

Node* MainWindow::Dragged() const { return drag_->Dragged(); }

Node* MainWindow::Selected() const { return model_->NodeAt(vaultTree_->currentIndex()); }

Node* MainWindow::SelectedRecord() const {
  Node* node = Selected();
  return node && node->HasData() ? node : nullptr;
}

void MainWindow::SelectNode(Node* node) {
  const QModelIndex index = model_->IndexOf(node);
  vaultTree_->setCurrentIndex(index);
  if (index.isValid()) vaultTree_->scrollTo(index);
}

// The vault path is also what the settings file keeps as the last vault:
// the full path of the file, as text of the code page.
void MainWindow::VaultAttached() {
  if (locked_) {
    locked_ = false;
    lockedPath_.clear();
    if (idleTimer_->interval() > 0) idleTimer_->start();
  }
  settings_.LastFile = FromFileName(session_.Path());
  filePane_->setText(ToQString(settings_.LastFile));
  WatchVaultFile();
}

// The status bar keeps showing the last path: the tree still shows that
// vault, though no file belongs to it any more.
void MainWindow::VaultDetached() {
  settings_.LastFile.clear();
  WatchVaultFile();
}

void MainWindow::WatchVaultFile() {
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  if (!session_.HasVault()) return;
  std::string target;
  try {
    target = ResolveWriteTarget(session_.Path());
  } catch (const std::exception&) {
    return;  // a link loop: nothing to watch; the save will say so
  }
  // File-name bytes, handed to Qt as the names Qt itself would make them.
  auto name = [](const std::string& bytes) {
    return QFile::decodeName(QByteArray::fromStdString(bytes));
  };
  const size_t slash = target.rfind('/');
  watcher_->addPath(
      name(slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1)));
  watcher_->addPath(name(target));
}

void MainWindow::VaultFileTouched() {
  // A replaced file drops out of the watch; watch the new one.
  WatchVaultFile();
  // Not in the middle of a dialog: look again once it is closed.
  if (QApplication::activeModalWidget() != nullptr) {
    touchedTimer_->start(1000);
    return;
  }
  FollowOutsideChange(session_, this);
}

void MainWindow::SetRecordFieldsEnabled(bool enabled) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           titleEdit_, titleLabel_, addressEdit_, addressLabel_, userNameEdit_, userNameLabel_,
           passwordEdit_, passwordLabel_, noteEdit_, noteLabel_})
    w->setEnabled(enabled);
}

void MainWindow::ShowFields(Node* node) {
  shown_ = node;
  const bool record = node && node->HasData();
  SetRecordFieldsEnabled(record);
  // The buttons stay enabled; their handlers read the parity: the image
  // index when the selection is a record, the odd index after it otherwise.
  const std::pair<ImageButton*, int> recordButtons[] = {{visitAddressButton_, 72},
                                                        {copyUserNameButton_, 36},
                                                        {copyPasswordButton_, 36},
                                                        {titleHintButton_, 54},
                                                        {revealButton_, 66}};
  for (const auto& [button, image] : recordButtons)
    button->SetImageIndex(record ? image : image + 1);
  filling_ = true;
  if (record) {
    const RecordData& item = *node->Data();
    titleEdit_->setText(ToQString(node->Text()));
    addressEdit_->setText(ToQString(item.URL));
    userNameEdit_->setText(ToQString(item.Name));
    passwordEdit_->setText(ToQString(item.Password));
    noteEdit_->setPlainText(ToQString(item.Note));
  } else {
    titleEdit_->clear();
    addressEdit_->clear();
    userNameEdit_->clear();
    passwordEdit_->clear();
    noteEdit_->clear();
  }
  filling_ = false;
  // No re-sort here: the core tree keeps every sibling list sorted as it
  // changes.
}

bool MainWindow::Editing(QWidget* field) const { return !filling_ && field->hasFocus(); }

void MainWindow::TitleEdited() {
  Node* node = SelectedRecord();
  if (!node || !Editing(titleEdit_)) return;
  // The tree moves the record to its sorted place among its siblings.
  Vault().SetText(node, FromQString(titleEdit_->text()));
}

void MainWindow::AddressEdited() {
  Node* node = SelectedRecord();
  if (!node || !Editing(addressEdit_)) return;
  Vault().SetField(node, &RecordData::URL, FromQString(addressEdit_->text()));
}

void MainWindow::UserNameEdited() {
  Node* node = SelectedRecord();
  if (!node || !Editing(userNameEdit_)) return;
  Vault().SetField(node, &RecordData::Name, FromQString(userNameEdit_->text()));
}

void MainWindow::PasswordEdited() {
  Node* node = SelectedRecord();
  if (!node || !Editing(passwordEdit_)) return;
  Vault().SetField(node, &RecordData::Password, SecretFromQString(passwordEdit_->text()));
}

void MainWindow::NoteEdited() {
  Node* node = SelectedRecord();
  if (!node || !Editing(noteEdit_)) return;
  // The raw text: the plain text would also turn no-break spaces into
  // spaces. The field ends lines with "\n" alone; the note keeps its own.
  QString text = noteEdit_->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  Vault().SetField(node, &RecordData::Note, KeepLineEnds(node->Data()->Note, FromQString(text)));
}

void MainWindow::OfferDefaultUserName() {
  if (Vault().RecordCount() != 1 || !settings_.DefaultName.empty() ||
      userNameEdit_->text().isEmpty())
    return;
  const QString name = userNameEdit_->text();
  if (Messages::Confirm(tr("你确定要设置 \"%1\" 为默认用户名?").arg(name), this))
    settings_.DefaultName = FromQString(name);
}

void MainWindow::NewFolder() {
  // The names of new nodes are the interface's, for the user to replace.
  Node* folder = Vault().AddFolder(FromQString(tr("新建文件夹")));
  const QModelIndex index = model_->IndexOf(folder);
  vaultTree_->scrollTo(index);
  vaultTree_->edit(index);
}

void MainWindow::NewRecord() {
  if (Vault().TopLevelCount() == 0) return;
  Node* selected = Selected();
  Node* parent = !selected                ? Vault().AbsoluteNode(0)
                 : selected->Level() == 1 ? selected->Parent()
                                          : selected;
  auto item = std::make_unique<RecordData>();
  item->URL = NewRecordUrl(parent->Text());
  item->Name = settings_.DefaultName;
  Node* record =
      Vault().AddNode(parent, FromQString(tr("新建记录")), NodeKind::kRecord, std::move(item));
  SelectNode(record);
  // The proposed title is selected, so what the user types replaces it.
  titleEdit_->setFocus(Qt::OtherFocusReason);
  titleEdit_->selectAll();
}

void MainWindow::DeleteSelected() {
  Node* selected = Selected();
  if (!selected) return;
  if (!Messages::Confirm(tr("请确认项目删除."), this)) return;
  Vault().Delete(selected);
}

void MainWindow::TreeKeyPressed(int key, Qt::KeyboardModifiers) {
  switch (key) {
    case Qt::Key_Insert: newRecordButton_->click(); break;
    case Qt::Key_Delete: deleteButton_->click(); break;
    case Qt::Key_F7: newFolderButton_->click(); break;
    default: break;
  }
}

bool MainWindow::StartRecordDrag() {
  drag_->DragStart(vaultTree_);
  const Node* dragged = drag_->Dragged();
  // Only records move; a folder dropped into a folder would stand where
  // saving writes it back as a folder of its own and new records get lost.
  return dragged && dragged->HasData();
}

bool MainWindow::CanDropRecordAt(QObject* source, QPoint pos) {
  drag_->DragOver(vaultTree_->viewport(), source, pos);
  const Node* under = model_->NodeAt(vaultTree_->indexAt(pos));
  const Node* dragged = drag_->Dragged();
  return under && under->Level() == 0 && dragged && dragged->HasData();
}

void MainWindow::DropRecordAt(QObject* source, QPoint pos) {
  const Node* under = model_->NodeAt(vaultTree_->indexAt(pos));
  const Node* dragged = drag_->Dragged();
  if (!under || under->Level() != 0 || !dragged || !dragged->HasData()) {
    drag_->Forget();
    return;
  }
  drag_->Drop(vaultTree_->viewport(), source, pos);
}

void MainWindow::ChooseVault() {
  if (OpenVaultDialog* dialog = windows_.openVault) dialog->ShowModal(this);
}

void MainWindow::ChangeMasterPassword() {
  if (!session_.HasVault()) {
    Messages::Error(tr("无有效数据库!"), this);
    return;
  }
  if (ChangePasswordDialog* dialog = windows_.changePassword) dialog->ShowModal(this);
}

void MainWindow::SetDefaultUserName() {
  bool ok = false;
  const QString name = Messages::InputText(tr("默认用户名"), tr("用户名:"),
                                           ToQString(settings_.DefaultName), 0, &ok, this);
  if (ok) settings_.DefaultName = FromQString(name);
}

void MainWindow::ResetVault() {
  if (!Messages::Confirm(tr("请确认数据库清理."), this)) return;
  // The reset throws records away; like every change of the tree it marks
  // the vault as changed, so a run whose only change it is still writes it.
  Vault().Clear();
  Vault().AddResetFolders();
}

void MainWindow::ShowAbout() {
  Messages::Information(tr("Murokey version %1 (16.02.2007)\n"
                           "\n"
                           "把网站和程序的登录记录保存在一个用主密码加密的数据库中,\n"
                           "并用快速登录热键 (Ctrl+Alt+F) 为你输入用户名和密码.\n"
                           "\n"
                           "Linux 版 (X11 和 Wayland), 使用 Qt 6.")
                            .arg(QLatin1String(Version())),
                        this);
}

void MainWindow::Exit() {
  exitFlag_ = true;
  close();
}

void MainWindow::EndSession() {
  exitFlag_ = true;
  close();
}

void MainWindow::ShowHint(ImageButton* button) {
  hintPane_->setText(button->text());
  ShowFirstTip();
}

void MainWindow::ClearHint(ImageButton*) { hintPane_->clear(); }

void MainWindow::QueryClose(bool& canClose) {
  if (!exitFlag_) {
    canClose = false;
    HideToTray();
    return;
  }
  canClose = false;
  // The values as they stand now: a vault chosen in the dialog below is not
  // recorded as the last one.
  Settings current = settings_;
  if (windows_.quickLoginSettings) windows_.quickLoginSettings->StoreSettings(current);
  // The vault goes first and on its own: the settings are a convenience, the
  // vault is the user's work, and a settings folder that cannot be written
  // must never keep the edits from being saved or the program from ending.
  try {
    // The program ends with unsaved edits only when the user chose to drop
    // them: a save that is cancelled keeps it running, one that fails asks
    // (a read-only vault would otherwise never let the program end).
    auto saved = [this] {
      switch (SaveAskingFirst(session_, this)) {
        case SaveOutcome::Saved:
        case SaveOutcome::Reloaded: return true;
        case SaveOutcome::Cancelled: return false;
        case SaveOutcome::Failed: break;
      }
      return Messages::Confirm(tr("数据库无法保存. 是否放弃修改并退出?"), this);
    };
    if (session_.Modified()) {
      if (session_.HasVault()) {
        if (!saved()) return;
      } else if (OpenVaultDialog* dialog = windows_.openVault) {
        if (dialog->ShowModal(this) == QDialog::Accepted) {
          if (session_.Modified() && !saved()) return;
        } else if (!Messages::Confirm(tr("修改尚未保存到任何数据库. 是否放弃修改并退出?"), this)) {
          return;
        }
      }
    }
  } catch (const std::exception& e) {
    // The program keeps running with the exit flag set: the next close, by
    // any means, tries again. The save replaces the vault file only when the
    // new one is complete, so the old vault is intact.
    Messages::Error(ToQString(e.what()), this);
    return;
  }
  try {
    MakePrivateFolders(folders_.settings);
    WriteSettings(folders_.SettingsPath(), current);
  } catch (const std::exception& e) {
    // Told, and the program ends all the same: the vault is safe, and an
    // exit that failed on every try would leave the session to kill it.
    std::fprintf(stderr, "murokey: %s\n", e.what());
    Messages::Error(tr("设置无法保存, 本次的设置将会丢失:\n%1").arg(ToQString(e.what())), this);
  }
  // A password copied from the vault does not outlive the program.
  clipboard_->ClearIfOurs();
  canClose = true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  bool canClose = false;
  QueryClose(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  ended_ = true;
  emit Ended();
}

void MainWindow::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  HideTip();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == userNameEdit_ && event->type() == QEvent::FocusOut) {
    // Leaving the field, not the window: switching to another program or
    // opening a menu is no exit from the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
      OfferDefaultUserName();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace murokey
