// The whole program keeping the user's work: a vault dialog whose OK fails
// stays open and changes nothing, unsaved edits are asked about before they
// could be lost, and a change made by another program (murokey-cli, run for
// real) is reloaded or asked about, never saved over unasked.
#include <sys/stat.h>

#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "ProgramFixture.h"
#include "support/Controls.h"
#include "support/Process.h"

namespace murokey::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using VaultSafetyTest = ProgramTest;

const QString kDropEditsAtExit = QStringLiteral("修改尚未保存到任何数据库. 是否放弃修改并退出?");
const QString kDropEditsToOpen =
    QStringLiteral("当前的修改尚未保存到任何数据库. 打开其他数据库将丢失这些修改, 是否继续?");
const QString kSaveBeforeOpening = QStringLiteral(
    "当前数据库有未保存的修改. 打开其他数据库前是否保存?\n是: 保存修改\n否: 放弃修改\n取消: 返回");
const QString kChangedOnDisk = QStringLiteral(
    "数据库文件已被其他程序修改!\n是: 重新载入文件 (放弃本程序中未保存的修改)\n"
    "否: 用本程序中的数据覆盖文件\n取消: 暂不保存");
const QString kReloaded = QStringLiteral("数据库文件已被其他程序修改, 已重新载入.");

// Fills the vault dialog and presses OK; returns whether it is still up.
bool ClickOk(OpenVaultDialog& dialog, const std::string& path, const QString& password,
             const QString& confirm = {}) {
  Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(path));
  Control<QLineEdit>(dialog, "passwordEdit")->setText(password);
  Control<QLineEdit>(dialog, "confirmEdit")->setText(confirm);
  Control<QPushButton>(dialog, "okButton")->click();
  return dialog.isVisible();
}

// One OK in a vault dialog and what it must bring up.
struct DialogCase {
  std::string path;
  QString password;
  QString confirm;
  std::vector<MessageAnswer> answers;  // to the boxes the OK brings up
  QString firstMessage;                // part of the first box's text
};

// Cases 1 and 2: the vault dialog at exit (edits, no vault yet).
TEST_F(VaultSafetyTest, ExitDialogErrorsAndExistingVaultsNeverCostTheEdits) {
  const std::string existing = PathIn("existing.vorq");
  WriteVault(existing, "pass1", {{"Theirs", {}}});
  const std::string existingBytes = FileBytes(existing);
  const DialogCase cases[] = {
      // 1: a wrong password for an existing file.
      {existing, QStringLiteral("wrong"), {}, {}, QStringLiteral("错误密码!")},
      // 1: a folder that cannot be written (it does not exist).
      {PathIn("missing/new.vorq"),
       QStringLiteral("pass2"),
       QStringLiteral("pass2"),
       {},
       QStringLiteral("missing/new.vorq")},
      // 2: an existing vault would replace the edited tree: asked, declined.
      {existing, QStringLiteral("pass1"), {}, {MessageAnswer::No}, kDropEditsToOpen},
  };
  StartAndCancel();
  Session().Tree().AddFolder("My edit");
  ASSERT_TRUE(Session().Modified());
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.path);
    messages_.Clear();
    bool stayed = false;
    OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
      for (MessageAnswer a : c.answers) messages_.Answer(a);
      stayed = ClickOk(dialog, c.path, c.password, c.confirm);
      Control<QPushButton>(dialog, "cancelButton")->click();
    });
    messages_.Answer(MessageAnswer::No);  // Cancel dropped the edits: drop them? no
    Main().Exit();
    EXPECT_TRUE(stayed) << "the dialog closed on an error";
    ASSERT_GE(messages_.Texts().size(), 2);
    EXPECT_TRUE(messages_.Texts().front().contains(c.firstMessage))
        << messages_.Texts().front().toStdString();
    EXPECT_EQ(messages_.Texts().back(), kDropEditsAtExit);
    EXPECT_FALSE(Main().HasEnded());
    EXPECT_TRUE(Session().Modified());
    EXPECT_TRUE(Find("My edit"));
    EXPECT_FALSE(Session().HasVault());
  }
  EXPECT_EQ(FileBytes(existing), existingBytes);
  EXPECT_FALSE(fs::exists(PathIn("missing")));

  // Finally a new vault for the edits: created, saved, the program ends.
  const std::string fresh = PathIn("fresh.vorq");
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    ClickOk(dialog, fresh, QStringLiteral("pass3"), QStringLiteral("pass3"));
  });
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  auto saved = ReadVault(fresh, "pass3");
  ASSERT_TRUE(saved);
  const std::vector<std::string> outline = Outline(*saved);
  EXPECT_NE(std::find(outline.begin(), outline.end(), "My edit"), outline.end());
}

// Case 3: the vault dialog from the toolbar, with a vault open and edited.
TEST_F(VaultSafetyTest, ToolbarDialogErrorsKeepTheOpenVault) {
  const std::string mine = PathIn("mine.vorq");
  const std::string other = PathIn("other.vorq");
  WriteVault(mine, "pass1", {{"Mail", {}}});
  WriteVault(other, "pass2", {{"Other", {}}});
  StartAndOpen(mine, "pass1");
  Session().Tree().AddFolder("My edit");
  const DialogCase cases[] = {
      {other, QStringLiteral("wrong"), {}, {}, QStringLiteral("错误密码!")},
      {PathIn("missing/new.vorq"),
       QStringLiteral("pass2"),
       QStringLiteral("pass2"),
       {},
       QStringLiteral("missing/new.vorq")},
      {PathIn("new.vorq"),
       QStringLiteral("pass2"),
       QStringLiteral("other"),
       {},
       QStringLiteral("确认密码不匹配!")},
      // The edits would be replaced by the other vault: asked, cancelled.
      {other, QStringLiteral("pass2"), {}, {MessageAnswer::Cancel}, kSaveBeforeOpening},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.path);
    messages_.Clear();
    bool stayed = false;
    OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
      for (MessageAnswer a : c.answers) messages_.Answer(a);
      stayed = ClickOk(dialog, c.path, c.password, c.confirm);
      EXPECT_EQ(Session().Path(), mine);  // still attached while the dialog is up
      Control<QPushButton>(dialog, "cancelButton")->click();
    });
    Main().ChooseVault();
    EXPECT_TRUE(stayed);
    ASSERT_FALSE(messages_.Texts().isEmpty());
    EXPECT_TRUE(messages_.Texts().front().contains(c.firstMessage))
        << messages_.Texts().front().toStdString();
    EXPECT_EQ(Session().Path(), mine);
    EXPECT_TRUE(Session().PasswordIs("pass1"));
    EXPECT_TRUE(Session().Modified());
    EXPECT_TRUE(Find("My edit"));
  }
  // The edits still go where they belong.
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  auto saved = ReadVault(mine, "pass1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(Outline(*saved), (std::vector<std::string>{"Mail", "My edit"}));
}

// Choosing another vault with unsaved edits: save first, then open it.
TEST_F(VaultSafetyTest, SavingBeforeOpeningAnotherVaultKeepsTheEdits) {
  const std::string mine = PathIn("mine.vorq");
  const std::string other = PathIn("other.vorq");
  WriteVault(mine, "pass1", {{"Mail", {}}});
  WriteVault(other, "pass2", {{"Other", {}}});
  StartAndOpen(mine, "pass1");
  Session().Tree().AddFolder("My edit");
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    messages_.Answer(MessageAnswer::Yes);
    EXPECT_FALSE(ClickOk(dialog, other, QStringLiteral("pass2")));
  });
  Main().ChooseVault();
  EXPECT_EQ(messages_.Texts(), QStringList{kSaveBeforeOpening});
  EXPECT_EQ(Session().Path(), other);
  EXPECT_EQ(Outline(Main().Vault()), std::vector<std::string>{"Other"});
  auto saved = ReadVault(mine, "pass1");
  ASSERT_TRUE(saved);
  EXPECT_EQ(Outline(*saved), (std::vector<std::string>{"Mail", "My edit"}));
}

// Case 11: a read-only vault opens with a warning; its save explains why it
// cannot, and the program ends only when the user drops the edits.
TEST_F(VaultSafetyTest, AReadOnlyVaultIsNeverWrittenAndNeverTrapsTheUser) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", {{"Mail", {}}});
  ASSERT_EQ(::chmod(vault.c_str(), 0444), 0);
  const std::string before = FileBytes(vault);
  StartAndOpen(vault, "pass1");
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("数据库文件是只读的, 修改将无法保存!")});
  Session().Tree().AddFolder("My edit");
  for (const MessageAnswer drop : {MessageAnswer::No, MessageAnswer::Yes}) {
    messages_.Clear();
    messages_.Answer(MessageAnswer::Ok);
    messages_.Answer(drop);
    Main().Exit();
    ASSERT_EQ(messages_.Texts().size(), 2);
    EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("the file is read-only")))
        << messages_.Texts()[0].toStdString();
    EXPECT_EQ(messages_.Texts()[1], QStringLiteral("数据库无法保存. 是否放弃修改并退出?"));
    EXPECT_EQ(Main().HasEnded(), drop == MessageAnswer::Yes);
  }
  EXPECT_EQ(FileBytes(vault), before);
  struct stat st {};
  ASSERT_EQ(::stat(vault.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// murokey-cli, the real program, adds a record to the open vault.
void AddOutside(const std::string& vault, const std::string& password, const std::string& title) {
  const ClientResult r =
      RunClient({MUROKEY_CLI_PATH, "add", vault, "Mail", title}, 30s, password + "\nsecret\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
}

// Case 5, without edits: the window follows the file by itself and says so.
TEST_F(VaultSafetyTest, AnOutsideChangeIsReloadedWhenThereAreNoEdits) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", {{"Mail", {}}});
  StartAndOpen(vault, "pass1");
  ShowMain();
  AddOutside(vault, "pass1", "From the CLI");
  EXPECT_TRUE(QTest::qWaitFor([&] { return Find("Mail/From the CLI") != nullptr; }, 10000))
      << "the window did not see the change";
  EXPECT_EQ(messages_.Texts(), QStringList{kReloaded});
  EXPECT_FALSE(Session().Modified());
  // Nothing left to save: the exit leaves the file as the CLI wrote it.
  const std::string before = FileBytes(vault);
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  EXPECT_EQ(FileBytes(vault), before);
}

// Case 5, with edits: the save at exit asks; each answer does what it says.
TEST_F(VaultSafetyTest, AnOutsideChangeWithEditsIsAskedAboutBeforeSaving) {
  struct Case {
    MessageAnswer answer;
    bool ends;
    std::vector<std::string> fileAfter;
  };
  const Case cases[] = {
      {MessageAnswer::Cancel, false, {"Mail", "Mail/From the CLI"}},
      {MessageAnswer::No, true, {"Mail", "My edit"}},             // overwrite
      {MessageAnswer::Yes, true, {"Mail", "Mail/From the CLI"}},  // reload
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.answer));
    const std::string vault = PathIn("v" + std::to_string(static_cast<int>(c.answer)) + ".vorq");
    WriteVault(vault, "pass1", {{"Mail", {}}});
    StartAndOpen(vault, "pass1");
    ShowMain();
    Session().Tree().AddFolder("My edit");
    AddOutside(vault, "pass1", "From the CLI");
    // What the window does when its watcher reports the change: with edits
    // it must not reload.
    ASSERT_TRUE(Session().ChangedOnDisk());
    Main().VaultFileTouched();
    EXPECT_TRUE(Find("My edit"));
    EXPECT_FALSE(Find("Mail/From the CLI"));
    messages_.Clear();
    messages_.Answer(c.answer);
    Main().Exit();
    EXPECT_EQ(messages_.Texts().value(0), kChangedOnDisk);
    EXPECT_EQ(Main().HasEnded(), c.ends);
    auto file = ReadVault(vault, "pass1");
    ASSERT_TRUE(file);
    EXPECT_EQ(Outline(*file), c.fileAfter);
    program_.reset();
  }
}

}  // namespace
}  // namespace murokey::test
