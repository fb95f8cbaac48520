#include "gui/mainwindow/MainUnit.h"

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
#include "gui/login/LoginUnit.h"
#include "gui/login/SecretClipboard.h"
#include "gui/mainwindow/TreeDragHelp.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/vault/NewPasswordUnit.h"
#include "gui/vault/PasswordUnit.h"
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

TMainForm::TMainForm(VaultSession& session, Settings& settings, const Forms& forms)
    : QWidget(nullptr, Qt::Window), session_(session), settings_(settings), forms_(forms) {
  setObjectName(QStringLiteral("MainForm"));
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
  connect(touchedTimer_, &QTimer::timeout, this, &TMainForm::VaultFileTouched);

  clipboard_ = new SecretClipboard(this);
  connect(clipboard_, &SecretClipboard::CountdownChanged, this, &TMainForm::ShowClipboardCountdown);
  idleTimer_ = new QTimer(this);
  idleTimer_->setSingleShot(true);
  connect(idleTimer_, &QTimer::timeout, this, [this] {
    LockVault();
    idleLockWaiting_ = lockRetry_->isActive();
  });
  lockRetry_ = new QTimer(this);
  lockRetry_->setSingleShot(true);
  lockRetry_->setInterval(500);
  connect(lockRetry_, &QTimer::timeout, this, &TMainForm::LockVault);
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

  Tree = new VaultTreeView(this);
  Tree->setObjectName(QStringLiteral("Tree"));
  Tree->setGeometry(10, 38, 209, 277);
  Tree->setModel(model_);
  Tree->onStartDrag = [this] { return TreeStartDrag(); };
  Tree->onDragOver = [this](QObject* source, QPoint pos) { return TreeDragOver(source, pos); };
  Tree->onDragDrop = [this](QObject* source, QPoint pos) { TreeDragDrop(source, pos); };
  Tree->onKeyDown = [this](int key, Qt::KeyboardModifiers shift) { TreeKeyDown(key, shift); };
  // A drag that ended anywhere but on a folder must not leave a node behind.
  Tree->onDragEnd = [this] { drag_->Forget(); };
  connect(Tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) {
            // The current node is the selected one.
            if (current.isValid() && !Tree->selectionModel()->isSelected(current))
              Tree->selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
            TreeChange(model_->NodeAt(current));
          });
  // A reset (vault load, vault reset) drops the selection without telling.
  connect(model_, &QAbstractItemModel::modelReset, this, [this] { TreeChange(Selected()); });
  connect(model_, &VaultTreeModel::LabelEdited, this, [this](Node* node) {
    if (node == shown_ && node->HasData()) {
      filling_ = true;
      TitleEdit->setText(ToQString(node->Text()));
      filling_ = false;
    }
  });

  BuildFields();

  BuildStatusBar();

  setTabOrder(Tree, TitleEdit);
  setTabOrder(TitleEdit, URLEdit);
  setTabOrder(URLEdit, NameEdit);
  setTabOrder(NameEdit, PasswordEdit);
  setTabOrder(PasswordEdit, NoteEdit);

  TreeChange(nullptr);

  CentreOnDesktop(*this);
}

TMainForm::~TMainForm() {
  session_.RemoveObserver(this);
  // The view and the model speak to the core tree, which goes before the
  // children of this widget would.
  delete Tree;
  delete model_;
}

void TMainForm::BuildToolbar() {
  RzToolbar1 = new QToolBar(this);
  RzToolbar1->setObjectName(QStringLiteral("RzToolbar1"));
  RzToolbar1->setGeometry(0, 0, 470, 29);
  RzToolbar1->setMovable(false);
  RzToolbar1->setFloatable(false);
  RzToolbar1->setIconSize(QSize(16, 16));
  RzToolbar1->setContentsMargins(0, 0, 0, 0);

  BtnNew = AddToolButton("BtnNew", tr("清理数据库"), 56, 57, &TMainForm::BtnNewClick);
  BtnSelectFolder =
      AddToolButton("BtnSelectFolder", tr("数据库路径"), 50, 51, &TMainForm::BtnSelectFolderClick);
  BtnChangeOptions1 = AddToolButton("BtnChangeOptions1", tr("更改密码"), 62, 63,
                                    &TMainForm::BtnChangeOptions1Click, false);
  BtnNote = AddToolButton("BtnNote", tr("导出"), 46, 47, &TMainForm::BtnNoteClick);
  BtnPrint = AddToolButton("BtnPrint", tr("打印"), 10, 11, &TMainForm::BtnPrintClick);
  RzToolbar1->addSeparator();
  NewFolder = AddToolButton("NewFolder", tr("新建文件夹 (F7)"), 20, 21, &TMainForm::NewFolderClick);
  NewItem = AddToolButton("NewItem", tr("新建记录 (Ins)"), 58, 27, &TMainForm::NewItemClick);
  BtnDelete = AddToolButton("BtnDelete", tr("删除选定 (Del)"), 24, 25, &TMainForm::BtnDeleteClick);
  BtnView = AddToolButton("BtnView", tr("搜索"), 52, 53, &TMainForm::BtnViewClick);
  BtnRight = AddToolButton("BtnRight", tr("查找下一个"), 64, 65, &TMainForm::BtnRightClick);
  RzToolbar1->addSeparator();
  BtnPlugIns = AddToolButton("BtnPlugIns", tr("快速登录"), 44, 45, &TMainForm::BtnPlugInsClick);
  BtnExecute = AddToolButton("BtnExecute", tr("密码生成"), 40, 41, &TMainForm::BtnExecuteClick);
  BtnRuler = AddToolButton("BtnRuler", tr("密码强度测试"), 42, 43, &TMainForm::BtnRulerClick);
  BtnUtilities =
      AddToolButton("BtnUtilities", tr("默认用户名"), 28, 29, &TMainForm::BtnUtilitiesClick);
  RzToolbar1->addSeparator();
  BtnInformation =
      AddToolButton("BtnInformation", tr("关于"), 16, 17, &TMainForm::BtnInformationClick);
  RzToolbar1->addSeparator();
  BtnExit = AddToolButton("BtnExit", tr("退出"), 32, 33, &TMainForm::BtnExitClick);
  // The security options also where no tray icon can be seen: the
  // toolbar's own menu.
  RzToolbar1->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* toolbarMenu = new QMenu(RzToolbar1);
  toolbarMenu->setObjectName(QStringLiteral("ToolbarMenu"));
  QAction* security = toolbarMenu->addAction(tr("安全设置..."));
  security->setObjectName(QStringLiteral("Security"));
  connect(security, &QAction::triggered, this, &TMainForm::SecurityClick);
  connect(RzToolbar1, &QWidget::customContextMenuRequested, toolbarMenu,
          [this, toolbarMenu](QPoint at) { toolbarMenu->popup(RzToolbar1->mapToGlobal(at)); });
}

void TMainForm::BuildStatusBar() {
  RzStatusBar1 = new QStatusBar(this);
  RzStatusBar1->setObjectName(QStringLiteral("RzStatusBar1"));
  RzStatusBar1->setSizeGripEnabled(false);
  RzStatusBar1->setGeometry(0, 344 - 19, 470, 19);
  HintPane = new QLabel(RzStatusBar1);
  HintPane->setObjectName(QStringLiteral("HintPane"));
  FilePane = new QLabel(RzStatusBar1);
  FilePane->setObjectName(QStringLiteral("FilePane"));
  ClipboardPane = new QLabel(RzStatusBar1);
  ClipboardPane->setObjectName(QStringLiteral("ClipboardPane"));
  ClipboardPane->hide();
  for (QLabel* pane : {HintPane, FilePane, ClipboardPane})
    pane->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The hint pane holds the longest hover hint; the English ones need more
  // than the 116 pixels drawn for the texts as written.
  int hintWidth = 116;
  if (CurrentUiLanguage() == UiLanguage::English) {
    const QFontMetrics metrics = HintPane->fontMetrics();
    const int frame = 2 * HintPane->frameWidth() + metrics.horizontalAdvance(QLatin1Char('x'));
    for (const ImageButton* button : findChildren<ImageButton*>())
      hintWidth = std::max(hintWidth, metrics.horizontalAdvance(button->text()) + frame + 2);
  }
  // Placed by hand: the bar's own layout keeps strips free above and below
  // its widgets, which leaves a line of text no room in a bar this high.
  HintPane->setGeometry(2, 2, hintWidth, 16);
  FilePane->setGeometry(hintWidth + 8, 2, 470 - hintWidth - 8, 16);
}

ImageButton* TMainForm::AddToolButton(const char* name, const QString& caption, int image,
                                      int disabled, void (TMainForm::*handler)(), bool hoverHint) {
  auto* button = new ImageButton(caption, image, disabled, RzToolbar1);
  button->setObjectName(QLatin1String(name));
  RzToolbar1->addWidget(button);
  connect(button, &QToolButton::clicked, this, handler);
  if (hoverHint) {
    connect(button, &ImageButton::MouseEntered, this, [this, button] { BtnNewMouseEnter(button); });
    connect(button, &ImageButton::MouseLeft, this, [this, button] { BtnNewMouseLeave(button); });
  }
  return button;
}

ImageButton* TMainForm::AddRecordButton(const char* name, const QString& caption, int image,
                                        QRect place) {
  auto* button = new ImageButton(caption, image, this);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(place);
  connect(button, &ImageButton::MouseEntered, this, [this, button] { BtnNewMouseEnter(button); });
  connect(button, &ImageButton::MouseLeft, this, [this, button] { BtnNewMouseLeave(button); });
  return button;
}

void TMainForm::BuildFields() {
  TitleEdit = FieldEdit("TitleEdit", QRect(232, 52, 193, 21), this);
  TitleLabel = FieldLabel(tr("标题:"), TitleEdit->pos(), this);
  TitleLabel->setObjectName(QStringLiteral("TitleLabel"));
  URLEdit = FieldEdit("URLEdit", QRect(232, 92, 193, 21), this);
  URLLabel = FieldLabel(tr("网址:"), URLEdit->pos(), this);
  URLLabel->setObjectName(QStringLiteral("URLLabel"));
  NameEdit = FieldEdit("NameEdit", QRect(232, 132, 193, 21), this);
  NameLabel = FieldLabel(tr("用户名:"), NameEdit->pos(), this);
  NameLabel->setObjectName(QStringLiteral("NameLabel"));
  PasswordEdit = FieldEdit("PasswordEdit", QRect(232, 172, 161, 21), this);
  PasswordLabel = FieldLabel(tr("密码:"), PasswordEdit->pos(), this);
  PasswordLabel->setObjectName(QStringLiteral("PasswordLabel"));
  PasswordEdit->setEchoMode(QLineEdit::Password);
  // The mask character is '*', as the record actions expect.
  PasswordEdit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
  NoteLabel = new QLabel(tr("说明:"), this);
  NoteLabel->setObjectName(QStringLiteral("NoteLabel"));
  NoteLabel->move(232, 196);
  NoteLabel->adjustSize();
  NoteEdit = new QPlainTextEdit(this);
  NoteEdit->setObjectName(QStringLiteral("NoteEdit"));
  NoteEdit->setGeometry(232, 212, 225, 103);
  NoteEdit->setTabChangesFocus(true);

  connect(TitleEdit, &QLineEdit::textChanged, this, &TMainForm::TitleEditChange);
  connect(URLEdit, &QLineEdit::textChanged, this, &TMainForm::URLEditChange);
  connect(NameEdit, &QLineEdit::textChanged, this, &TMainForm::NameEditChange);
  connect(PasswordEdit, &QLineEdit::textChanged, this, &TMainForm::PasswordEditChange);
  connect(NoteEdit, &QPlainTextEdit::textChanged, this, &TMainForm::NoteEditChange);
  NameEdit->installEventFilter(this);

  TitleInfo = AddRecordButton("TitleInfo", tr("标题提示"), 55, QRect(430, 51, 23, 23));
  VisitURL = AddRecordButton("VisitURL", tr("访问网站"), 73, QRect(430, 91, 23, 23));
  CopyName = AddRecordButton("CopyName", tr("复制到剪贴板"), 37, QRect(430, 131, 23, 23));
  Reveal = AddRecordButton("Reveal", tr("显示密码"), 67, QRect(397, 171, 23, 23));
  CopyPassword = AddRecordButton("CopyPassword", tr("复制到剪贴板"), 37, QRect(430, 171, 23, 23));
  connect(TitleInfo, &QToolButton::clicked, this, &TMainForm::TitleInfoClick);
  connect(VisitURL, &QToolButton::clicked, this, &TMainForm::VisitURLClick);
  connect(CopyName, &QToolButton::clicked, this, &TMainForm::CopyNameClick);
  connect(CopyPassword, &QToolButton::clicked, this, &TMainForm::CopyPasswordClick);
  connect(Reveal, &QToolButton::pressed, this, &TMainForm::RevealMouseDown);
  connect(Reveal, &QToolButton::released, this, &TMainForm::RevealMouseUp);
}

void TMainForm::FormCreate(const ProgramFolders& folders) {
  folders_ = folders;
  SetupTray();
}

Node* TMainForm::Dragged() const { return drag_->Dragged(); }

Node* TMainForm::Selected() const { return model_->NodeAt(Tree->currentIndex()); }

Node* TMainForm::SelectedRecord() const {
  Node* node = Selected();
  return node && node->HasData() ? node : nullptr;
}

void TMainForm::SelectNode(Node* node) {
  const QModelIndex index = model_->IndexOf(node);
  Tree->setCurrentIndex(index);
  if (index.isValid()) Tree->scrollTo(index);
}

// The vault path is also what the settings file keeps as the last vault:
// the full path of the file, as text of the code page.
void TMainForm::VaultAttached() {
  if (locked_) {
    locked_ = false;
    lockedPath_.clear();
    if (idleTimer_->interval() > 0) idleTimer_->start();
  }
  settings_.LastFile = FromFileName(session_.Path());
  FilePane->setText(ToQString(settings_.LastFile));
  WatchVaultFile();
}

// The status bar keeps showing the last path: the tree still shows that
// vault, though no file belongs to it any more.
void TMainForm::VaultDetached() {
  settings_.LastFile.clear();
  WatchVaultFile();
}

void TMainForm::WatchVaultFile() {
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

void TMainForm::VaultFileTouched() {
  // A replaced file drops out of the watch; watch the new one.
  WatchVaultFile();
  // Not in the middle of a dialog: look again once it is closed.
  if (QApplication::activeModalWidget() != nullptr) {
    touchedTimer_->start(1000);
    return;
  }
  FollowOutsideChange(session_, this);
}

void TMainForm::SetRecordFieldsEnabled(bool enabled) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{TitleEdit, TitleLabel, URLEdit, URLLabel, NameEdit,
                                       NameLabel, PasswordEdit, PasswordLabel, NoteEdit, NoteLabel})
    w->setEnabled(enabled);
}

void TMainForm::TreeChange(Node* node) {
  shown_ = node;
  const bool record = node && node->HasData();
  SetRecordFieldsEnabled(record);
  // The buttons stay enabled; their handlers read the parity: the image
  // index when the selection is a record, the odd index after it otherwise.
  const std::pair<ImageButton*, int> recordButtons[] = {
      {VisitURL, 72}, {CopyName, 36}, {CopyPassword, 36}, {TitleInfo, 54}, {Reveal, 66}};
  for (const auto& [button, image] : recordButtons)
    button->SetImageIndex(record ? image : image + 1);
  filling_ = true;
  if (record) {
    const TItem& item = *node->Data();
    TitleEdit->setText(ToQString(node->Text()));
    URLEdit->setText(ToQString(item.URL));
    NameEdit->setText(ToQString(item.Name));
    PasswordEdit->setText(ToQString(item.Password));
    NoteEdit->setPlainText(ToQString(item.Note));
  } else {
    TitleEdit->clear();
    URLEdit->clear();
    NameEdit->clear();
    PasswordEdit->clear();
    NoteEdit->clear();
  }
  filling_ = false;
  // No re-sort here: the core tree keeps every sibling list sorted as it
  // changes.
}

bool TMainForm::Editing(QWidget* field) const { return !filling_ && field->hasFocus(); }

void TMainForm::TitleEditChange() {
  Node* node = SelectedRecord();
  if (!node || !Editing(TitleEdit)) return;
  // The tree moves the record to its sorted place among its siblings.
  Vault().SetText(node, FromQString(TitleEdit->text()));
}

void TMainForm::URLEditChange() {
  Node* node = SelectedRecord();
  if (!node || !Editing(URLEdit)) return;
  Vault().SetField(node, &TItem::URL, FromQString(URLEdit->text()));
}

void TMainForm::NameEditChange() {
  Node* node = SelectedRecord();
  if (!node || !Editing(NameEdit)) return;
  Vault().SetField(node, &TItem::Name, FromQString(NameEdit->text()));
}

void TMainForm::PasswordEditChange() {
  Node* node = SelectedRecord();
  if (!node || !Editing(PasswordEdit)) return;
  Vault().SetField(node, &TItem::Password, SecretFromQString(PasswordEdit->text()));
}

void TMainForm::NoteEditChange() {
  Node* node = SelectedRecord();
  if (!node || !Editing(NoteEdit)) return;
  // The raw text: the plain text would also turn no-break spaces into
  // spaces. The field ends lines with "\n" alone; the note keeps its own.
  QString text = NoteEdit->document()->toRawText();
  text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  Vault().SetField(node, &TItem::Note, KeepLineEnds(node->Data()->Note, FromQString(text)));
}

void TMainForm::NameEditExit() {
  if (Vault().RecordCount() != 1 || !settings_.DefaultName.empty() || NameEdit->text().isEmpty())
    return;
  const QString name = NameEdit->text();
  if (Messages::Confirm(tr("你确定要设置 \"%1\" 为默认用户名?").arg(name), this))
    settings_.DefaultName = FromQString(name);
}

void TMainForm::NewFolderClick() {
  // The names of new nodes are the interface's, for the user to replace.
  Node* folder = Vault().AddFolder(FromQString(tr("新建文件夹")));
  const QModelIndex index = model_->IndexOf(folder);
  Tree->scrollTo(index);
  Tree->edit(index);
}

void TMainForm::NewItemClick() {
  if (Vault().TopLevelCount() == 0) return;
  Node* selected = Selected();
  Node* parent = !selected                ? Vault().AbsoluteNode(0)
                 : selected->Level() == 1 ? selected->Parent()
                                          : selected;
  auto item = std::make_unique<TItem>();
  item->URL = NewRecordUrl(parent->Text());
  item->Name = settings_.DefaultName;
  Node* record =
      Vault().AddNode(parent, FromQString(tr("新建记录")), NodeKind::kRecord, std::move(item));
  SelectNode(record);
  // The proposed title is selected, so what the user types replaces it.
  TitleEdit->setFocus(Qt::OtherFocusReason);
  TitleEdit->selectAll();
}

void TMainForm::BtnDeleteClick() {
  Node* selected = Selected();
  if (!selected) return;
  if (!Messages::Confirm(tr("请确认项目删除."), this)) return;
  Vault().Delete(selected);
}

void TMainForm::TreeKeyDown(int key, Qt::KeyboardModifiers) {
  switch (key) {
    case Qt::Key_Insert: NewItem->click(); break;
    case Qt::Key_Delete: BtnDelete->click(); break;
    case Qt::Key_F7: NewFolder->click(); break;
    default: break;
  }
}

bool TMainForm::TreeStartDrag() {
  drag_->DragStart(Tree);
  const Node* dragged = drag_->Dragged();
  // Only records move; a folder dropped into a folder would stand where
  // saving writes it back as a folder of its own and new records get lost.
  return dragged && dragged->HasData();
}

bool TMainForm::TreeDragOver(QObject* source, QPoint pos) {
  drag_->DragOver(Tree->viewport(), source, pos);
  const Node* under = model_->NodeAt(Tree->indexAt(pos));
  const Node* dragged = drag_->Dragged();
  return under && under->Level() == 0 && dragged && dragged->HasData();
}

void TMainForm::TreeDragDrop(QObject* source, QPoint pos) {
  const Node* under = model_->NodeAt(Tree->indexAt(pos));
  const Node* dragged = drag_->Dragged();
  if (!under || under->Level() != 0 || !dragged || !dragged->HasData()) {
    drag_->Forget();
    return;
  }
  drag_->Drop(Tree->viewport(), source, pos);
}

void TMainForm::BtnSelectFolderClick() {
  if (TDatabaseForm* dialog = forms_.DatabaseForm) dialog->ShowModal(this);
}

void TMainForm::BtnChangeOptions1Click() {
  if (!session_.HasVault()) {
    Messages::Error(tr("无有效数据库!"), this);
    return;
  }
  if (TPasswordForm* dialog = forms_.PasswordForm) dialog->ShowModal(this);
}

void TMainForm::BtnUtilitiesClick() {
  bool ok = false;
  const QString name = Messages::InputText(tr("默认用户名"), tr("用户名:"),
                                           ToQString(settings_.DefaultName), 0, &ok, this);
  if (ok) settings_.DefaultName = FromQString(name);
}

void TMainForm::BtnNewClick() {
  if (!Messages::Confirm(tr("请确认数据库清理."), this)) return;
  // The reset throws records away; like every change of the tree it marks
  // the vault as changed, so a run whose only change it is still writes it.
  Vault().Clear();
  Vault().AddResetFolders();
}

void TMainForm::BtnInformationClick() {
  Messages::Information(tr("Murokey version %1 (16.02.2007)\n"
                           "\n"
                           "把网站和程序的登录记录保存在一个用主密码加密的数据库中,\n"
                           "并用快速登录热键 (Ctrl+Alt+F) 为你输入用户名和密码.\n"
                           "\n"
                           "Linux (X11) 版, 使用 Qt 6.")
                            .arg(QLatin1String(Version())),
                        this);
}

void TMainForm::BtnExitClick() {
  exitFlag_ = true;
  close();
}

void TMainForm::Exit1Click() { BtnExitClick(); }

void TMainForm::EndSession() {
  exitFlag_ = true;
  close();
}

void TMainForm::BtnNewMouseEnter(ImageButton* button) {
  HintPane->setText(button->text());
  ShowFirstTip();
}

void TMainForm::BtnNewMouseLeave(ImageButton*) { HintPane->clear(); }

void TMainForm::FormCloseQuery(bool& canClose) {
  if (!exitFlag_) {
    canClose = false;
    HideToTray();
    return;
  }
  canClose = false;
  // The values as they stand now: a vault chosen in the dialog below is not
  // recorded as the last one.
  Settings current = settings_;
  if (forms_.LoginForm) forms_.LoginForm->StoreSettings(current);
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
      } else if (TDatabaseForm* dialog = forms_.DatabaseForm) {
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

void TMainForm::closeEvent(QCloseEvent* event) {
  bool canClose = false;
  FormCloseQuery(canClose);
  if (!canClose) {
    event->ignore();
    return;
  }
  event->accept();
  ended_ = true;
  emit Ended();
}

void TMainForm::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  FormHide();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == NameEdit && event->type() == QEvent::FocusOut) {
    // Leaving the field, not the window: switching to another program or
    // opening a menu is no exit from the field.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) NameEditExit();
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace murokey
