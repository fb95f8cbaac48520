#include "gui/vault/OpenVaultDialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>

#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "core/vault/RecordRules.h"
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

OpenVaultDialog::OpenVaultDialog(VaultSession& session, const ProgramFolders& folders)
    : VaultDialog(QStringLiteral("openVaultDialog"), tr("数据库选择"), QStringLiteral("database")),
      session_(session),
      folders_(folders) {
  pathLabel_ = new QLabel(tr("数据库路径:"), this);
  pathLabel_->setObjectName(QStringLiteral("pathLabel"));
  pathLabel_->move(14, 68);
  pathEdit_ = new QLineEdit(this);
  pathEdit_->setObjectName(QStringLiteral("pathEdit"));
  pathEdit_->setGeometry(14, 84, 262, 21);
  browseButton_ = new QToolButton(this);
  browseButton_->setObjectName(QStringLiteral("browseButton"));
  browseButton_->setText(QStringLiteral("..."));
  browseButton_->setGeometry(280, 84, 22, 21);
  browseButton_->setFocusPolicy(Qt::NoFocus);

  passwordLabel_ = new QLabel(tr("数据库密码:"), this);
  passwordLabel_->setObjectName(QStringLiteral("passwordLabel"));
  passwordLabel_->move(14, 112);
  passwordEdit_ = MaskedEdit("passwordEdit", QRect(14, 128, 288, 21));
  confirmLabel_ = new QLabel(tr("确认密码:"), this);
  confirmLabel_->setObjectName(QStringLiteral("confirmLabel"));
  confirmLabel_->move(164, 112);
  confirmEdit_ = MaskedEdit("confirmEdit", QRect(164, 128, 138, 21));

  actionLabel_ = new QLabel(this);
  actionLabel_->setObjectName(QStringLiteral("actionLabel"));
  actionLabel_->setGeometry(14, 158, 200, 18);
  QFont bold = actionLabel_->font();
  bold.setBold(true);
  actionLabel_->setFont(bold);
  actionLabel_->setStyleSheet(QStringLiteral("color: red"));

  forgotPasswordLabel_ = new QLabel(tr("忘记密码!"), this);
  forgotPasswordLabel_->setObjectName(QStringLiteral("forgotPasswordLabel"));
  forgotPasswordLabel_->setGeometry(222, 158, 80, 18);
  forgotPasswordLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont link = forgotPasswordLabel_->font();
  link.setUnderline(true);
  forgotPasswordLabel_->setFont(link);
  WidenForEnglish(*forgotPasswordLabel_, true);
  forgotPasswordLabel_->setStyleSheet(QStringLiteral("color: blue"));
  forgotPasswordLabel_->setCursor(Qt::PointingHandCursor);
  forgotPasswordLabel_->installEventFilter(this);
  forgotPasswordLabel_->hide();

  setTabOrder(pathEdit_, passwordEdit_);
  setTabOrder(passwordEdit_, confirmEdit_);
  setTabOrder(confirmEdit_, okButton_);
  setTabOrder(okButton_, cancelButton_);

  connect(pathEdit_, &QLineEdit::textChanged, this, &OpenVaultDialog::PathChanged);
  connect(browseButton_, &QToolButton::clicked, this, &OpenVaultDialog::BrowseForVault);
  connect(okButton_, &QPushButton::clicked, this, &OpenVaultDialog::OpenOrCreate);
  PathChanged();
}

void OpenVaultDialog::AskForVault(const std::string& vaultPath) {
  pathEdit_->setText(ToQString(FromFileName(VaultFileName(vaultPath, folders_))));
  ShowModal();
}

std::string OpenVaultDialog::FileName() const {
  return VaultFileName(FromQString(pathEdit_->text()), folders_);
}

void OpenVaultDialog::PrepareFields() {
  passwordEdit_->clear();
  confirmEdit_->clear();
  PathChanged();
  if (!pathEdit_->text().isEmpty()) passwordEdit_->setFocus(Qt::OtherFocusReason);
}

void OpenVaultDialog::PathChanged() {
  openMode_ = FileExists(FileName());
  if (openMode_) {
    actionLabel_->setText(tr("操作:打开存在的数据库"));
    passwordEdit_->resize(288, passwordEdit_->height());
    forgotPasswordLabel_->show();
    confirmLabel_->hide();
    confirmEdit_->hide();
  } else {
    actionLabel_->setText(tr("操作:新建数据库"));
    passwordEdit_->resize(138, passwordEdit_->height());
    forgotPasswordLabel_->hide();
    confirmLabel_->show();
    confirmEdit_->show();
  }
}

void OpenVaultDialog::BrowseForVault() {
  SaveFileRequest request;
  request.caption = tr("选择数据库路径");
  request.fileName = pathEdit_->text();
  request.filter = tr("Vorq 文件 (*.vorq);;全部文件 (*.*)");
  request.defaultSuffix = QStringLiteral("vorq");
  request.confirmOverwrite = false;
  const QString name = Messages::SaveFileName(request, this);
  if (name.isEmpty()) return;
  pathEdit_->setText(name);
  passwordEdit_->setFocus(Qt::OtherFocusReason);
}

void OpenVaultDialog::ForgotPassword() { Messages::Warning(tr("严重错误!"), this); }

void OpenVaultDialog::OpenOrCreate() {
  const std::string path = FileName();
  const std::string password = FromQString(passwordEdit_->text());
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

void OpenVaultDialog::OpenVault(const std::string& path, const std::string& password) {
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

void OpenVaultDialog::CreateVault(const std::string& path, const std::string& password) {
  switch (CheckNewVaultPassword(password, FromQString(confirmEdit_->text()))) {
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
void OpenVaultDialog::ForgetUnopenedVault() {
  if (!session_.HasVault()) session_.Detach();
}

void OpenVaultDialog::reject() {
  ForgetUnopenedVault();
  QDialog::reject();
}

bool OpenVaultDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == forgotPasswordLabel_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    ForgotPassword();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace murokey
