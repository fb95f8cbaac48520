#include "gui/vault/NewPasswordUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "core/vault/CodePage.h"
#include "core/vault/RecordRules.h"
#include "core/vault/Settings.h"
#include "core/vault/VaultSession.h"
#include "gui/vault/VaultQuestions.h"
#include "ui/Messages.h"
#include "ui/QtText.h"
#include "ui/Translation.h"

namespace murokey {

namespace {

// A file, not a folder, exists at path.
bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

}  // namespace

TDatabaseForm::TDatabaseForm(VaultSession& session, const ProgramFolders& folders)
    : VaultDialog(QStringLiteral("DatabaseForm"), tr("数据库选择"), QStringLiteral("database")),
      session_(session),
      folders_(folders) {
  FileLabel = new QLabel(tr("数据库路径:"), this);
  FileLabel->setObjectName(QStringLiteral("FileLabel"));
  FileLabel->move(14, 68);
  FileEdit = new QLineEdit(this);
  FileEdit->setObjectName(QStringLiteral("FileEdit"));
  FileEdit->setGeometry(14, 84, 262, 21);
  RzRapidFireButton1 = new QToolButton(this);
  RzRapidFireButton1->setObjectName(QStringLiteral("RzRapidFireButton1"));
  RzRapidFireButton1->setText(QStringLiteral("..."));
  RzRapidFireButton1->setGeometry(280, 84, 22, 21);
  RzRapidFireButton1->setFocusPolicy(Qt::NoFocus);

  PasswordLabel = new QLabel(tr("数据库密码:"), this);
  PasswordLabel->setObjectName(QStringLiteral("PasswordLabel"));
  PasswordLabel->move(14, 112);
  PasswordEdit = MaskedEdit("PasswordEdit", QRect(14, 128, 288, 21));
  ConfirmLabel = new QLabel(tr("确认密码:"), this);
  ConfirmLabel->setObjectName(QStringLiteral("ConfirmLabel"));
  ConfirmLabel->move(164, 112);
  ConfirmEdit = MaskedEdit("ConfirmEdit", QRect(164, 128, 138, 21));

  ActionLabel = new QLabel(this);
  ActionLabel->setObjectName(QStringLiteral("ActionLabel"));
  ActionLabel->setGeometry(14, 158, 200, 18);
  QFont bold = ActionLabel->font();
  bold.setBold(true);
  ActionLabel->setFont(bold);
  ActionLabel->setStyleSheet(QStringLiteral("color: red"));

  ForgetLabel = new QLabel(tr("忘记密码!"), this);
  ForgetLabel->setObjectName(QStringLiteral("ForgetLabel"));
  ForgetLabel->setGeometry(222, 158, 80, 18);
  ForgetLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont link = ForgetLabel->font();
  link.setUnderline(true);
  ForgetLabel->setFont(link);
  WidenForEnglish(*ForgetLabel, true);
  ForgetLabel->setStyleSheet(QStringLiteral("color: blue"));
  ForgetLabel->setCursor(Qt::PointingHandCursor);
  ForgetLabel->installEventFilter(this);
  ForgetLabel->hide();

  setTabOrder(FileEdit, PasswordEdit);
  setTabOrder(PasswordEdit, ConfirmEdit);
  setTabOrder(ConfirmEdit, OkButton);
  setTabOrder(OkButton, CancelButton);

  connect(FileEdit, &QLineEdit::textChanged, this, &TDatabaseForm::FileEditChange);
  connect(RzRapidFireButton1, &QToolButton::clicked, this, &TDatabaseForm::RzRapidFireButton1Click);
  connect(OkButton, &QPushButton::clicked, this, &TDatabaseForm::RzDialogButtons1ClickOk);
  FileEditChange();
}

void TDatabaseForm::FormCreate(const std::string& vaultPath) {
  FileEdit->setText(ToQString(FromFileName(VaultFileName(vaultPath, folders_))));
  ShowModal();
}

std::string TDatabaseForm::FileName() const {
  return VaultFileName(FromQString(FileEdit->text()), folders_);
}

void TDatabaseForm::FormShow() {
  PasswordEdit->clear();
  ConfirmEdit->clear();
  FileEditChange();
  if (!FileEdit->text().isEmpty()) PasswordEdit->setFocus(Qt::OtherFocusReason);
}

void TDatabaseForm::FileEditChange() {
  openMode_ = FileExists(FileName());
  if (openMode_) {
    ActionLabel->setText(tr("操作:打开存在的数据库"));
    PasswordEdit->resize(288, PasswordEdit->height());
    ForgetLabel->show();
    ConfirmLabel->hide();
    ConfirmEdit->hide();
  } else {
    ActionLabel->setText(tr("操作:新建数据库"));
    PasswordEdit->resize(138, PasswordEdit->height());
    ForgetLabel->hide();
    ConfirmLabel->show();
    ConfirmEdit->show();
  }
}

void TDatabaseForm::RzRapidFireButton1Click() {
  SaveFileRequest request;
  request.caption = tr("选择数据库路径");
  request.fileName = FileEdit->text();
  request.filter = tr("Vorq 文件 (*.vorq);;全部文件 (*.*)");
  request.defaultSuffix = QStringLiteral("vorq");
  request.confirmOverwrite = false;
  const QString name = Messages::SaveFileName(request, this);
  if (name.isEmpty()) return;
  FileEdit->setText(name);
  PasswordEdit->setFocus(Qt::OtherFocusReason);
}

void TDatabaseForm::ForgetLabelClick() { Messages::Warning(tr("严重错误!"), this); }

void TDatabaseForm::RzDialogButtons1ClickOk() {
  const std::string path = FileName();
  const std::string password = FromQString(PasswordEdit->text());
  try {
    if (FileExists(path))
      OpenVault(path, password);
    else
      CreateVault(path, password);
  } catch (const std::exception& e) {
    // The dialog stays open with the message, and the session as it was:
    // an open loads all or nothing and a create that fails attaches no
    // file, so the tree and the open vault are untouched.
    Messages::Error(ToQString(e.what()), this);
  }
}

void TDatabaseForm::OpenVault(const std::string& path, const std::string& password) {
  // Unsaved edits are asked about before another vault can replace them;
  // a wrong password is told first, it would make the question pointless.
  if (session_.Modified()) {
    SecretString probe;
    if (!FileToXML(path, password, probe)) {
      Messages::Error(tr("错误密码!"), this);
      return;
    }
    probe.Wipe();
    if (!MayReplaceTree(session_, this)) return;
  }
  // All or nothing: the tree changes only when the whole document loaded.
  if (!session_.Open(path, password)) {
    Messages::Error(tr("错误密码!"), this);
    return;
  }
  if (session_.ReadOnly()) {
    Messages::Warning(tr("数据库文件是只读的, 修改将无法保存!"), this);
  }
  accept();
}

void TDatabaseForm::CreateVault(const std::string& path, const std::string& password) {
  switch (CheckNewVaultPassword(password, FromQString(ConfirmEdit->text()))) {
    case PasswordCheck::Mismatch: Messages::Error(tr("确认密码不匹配!"), this); return;
    case PasswordCheck::TooShort:
      Messages::Error(tr("密码太短!密码最小长度为 4 位."), this);
      return;
    default: break;
  }
  // The program's own data folder is made on first use; any other folder
  // must exist already.
  if (std::filesystem::path(path).parent_path().string() + "/" == folders_.data) {
    MakePrivateFolders(folders_.data);
  }
  session_.Create(path, password);
  Messages::Information(tr("新数据库已创建.你必须记住你的密码!"), this);
  accept();
}

// Cancel leaves no file attached where none was (start-up, exit), but never
// lets go of an open vault: after an error and a Cancel from the toolbar the
// edits can still be saved where they belong.
void TDatabaseForm::RzDialogButtons1ClickCancel() {
  if (!session_.HasVault()) session_.Detach();
}

void TDatabaseForm::reject() {
  RzDialogButtons1ClickCancel();
  QDialog::reject();
}

bool TDatabaseForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ForgetLabel && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ForgetLabelClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace murokey
