// Start-up, the vault selection dialog, the settings file and the exit.
#include <sys/resource.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "ProgramFixture.h"
#include "app/SessionEnd.h"
#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "support/Controls.h"
#include "support/FileSizeLimit.h"

namespace murokey::test {
namespace {

namespace fs = std::filesystem;

// Mail carries the flag that the open test later reads back as expanded, and its note spans two
// lines.
const std::vector<FolderSpec> kSmallVault = {
    {"Mail", {{"Gmail", "https://mail.google.com", "alice", "s3cret", "two\nlines"}}, true},
    {"Shops", {{"Books", "http://books.example", "al", "pw2", ""}}},
};

// The six top-level folders, in order, that the program shows when no vault is loaded; tests
// compare the outline with them after a cancel.
std::vector<std::string> BuiltInFolders() {
  return {"Business Sites",     "Forums",        "FTP Accounts", "General Sites",
          "Local Applications", "Web Mail Sites"};
}

using StartupTest = ProgramTest;

TEST_F(StartupTest, FirstStartProposesTheDefaultVaultAndWritesSettingsAtExit) {
  // With no settings file the dialog proposes database.vorq in the data folder, in create mode.
  OnModal<OpenVaultDialog>([this](OpenVaultDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("数据库选择"));
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "pathEdit")->text().toStdString(),
              PathIn("database.vorq"));
    EXPECT_FALSE(dialog.OpenMode());
    EXPECT_EQ(test::Control<QLabel>(dialog, "actionLabel")->text(),
              QStringLiteral("操作:新建数据库"));
    EXPECT_TRUE(test::Control<QLineEdit>(dialog, "confirmEdit")->isVisible());
    EXPECT_FALSE(test::Control<QLabel>(dialog, "forgotPasswordLabel")->isVisible());
    // In create mode the password field is 138 wide; in open mode, where the confirmation field is
    // hidden, it is 288.
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "passwordEdit")->width(), 138);
    EXPECT_EQ(dialog.focusWidget(), test::Control<QLineEdit>(dialog, "passwordEdit"));
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  EXPECT_EQ(Outline(Main().Vault()), BuiltInFolders());
  EXPECT_TRUE(Session().Path().empty());
  // After a cancel, no vault path is attached and the settings file is not written until the exit.
  EXPECT_FALSE(fs::exists(PathIn("settings.xml")));

  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  // The exit writes no vault, since none was chosen.
  EXPECT_FALSE(fs::exists(PathIn("database.vorq")));
  Settings read;
  // These fields are set away from what the file should hold, so each check below shows the value
  // came from the file and not from a default.
  read.QuickLoginEnabled = false;
  read.AutoSubmit = false;
  read.FirstTip = false;
  read.QuickLoginHotkey = 0;
  ReadSettings(PathIn("settings.xml"), read);
  EXPECT_EQ(read.LastFile, "");
  EXPECT_TRUE(read.QuickLoginEnabled);
  EXPECT_EQ(read.QuickLoginHotkey, 49222);
  EXPECT_TRUE(read.AutoSubmit);
  EXPECT_EQ(read.DefaultName, "");
  EXPECT_TRUE(read.FirstTip);
}

TEST_F(StartupTest, SettingsAreReadFromTheSettingsFolderNotTheWorkingFolder) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  Settings settings;
  settings.LastFile = vault;
  settings.DefaultName = "默认";
  settings.FirstTip = false;
  WriteSettings(PathIn("settings.xml"), settings);
  fs::create_directory(PathIn("elsewhere"));
  // Moving the working folder shows that the settings and the vault path are found through the
  // settings folder, not through the working folder.
  ASSERT_EQ(chdir(PathIn("elsewhere").c_str()), 0);

  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "pathEdit")->text().toStdString(), vault);
    // The path from LastFile names an existing file, so the dialog opens in open mode.
    EXPECT_TRUE(dialog.OpenMode());
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  EXPECT_EQ(Prefs().DefaultName, "默认");
  EXPECT_FALSE(Prefs().FirstTip);
  // The working folder stays where the program was started.
  EXPECT_EQ(fs::current_path().string(), PathIn("elsewhere"));
}

TEST_F(StartupTest, OpenRefusesAWrongPasswordAndOpensWithTheRightOne) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  WriteSettingsFor(vault);
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    EXPECT_EQ(test::Control<QLabel>(dialog, "actionLabel")->text(),
              QStringLiteral("操作:打开存在的数据库"));
    EXPECT_TRUE(test::Control<QLabel>(dialog, "forgotPasswordLabel")->isVisible());
    EXPECT_FALSE(test::Control<QLineEdit>(dialog, "confirmEdit")->isVisible());
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "passwordEdit")->width(), 288);
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("wrong"));
    test::Control<QPushButton>(dialog, "okButton")->click();
    // A wrong password shows one error and keeps the dialog up, with the built-in tree still
    // loaded, so the right password can be typed again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Outline(Main().Vault()), BuiltInFolders());
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[0].text, QStringLiteral("错误密码!"));
  EXPECT_EQ(Outline(Main().Vault()),
            (std::vector<std::string>{"Mail", "Mail/Gmail", "Shops", "Shops/Books"}));
  // The expanded flag saved with Mail reaches both the node and the tree view.
  EXPECT_TRUE(Find("Mail")->Expanded());
  EXPECT_TRUE(test::Control<VaultTreeView>(Main(), "vaultTree")
                  ->isExpanded(Main().Model().IndexOf(Find("Mail"))));
  EXPECT_EQ(Session().Path(), vault);
  EXPECT_TRUE(Session().PasswordIs("pass1"));
  EXPECT_FALSE(Session().Modified());
  EXPECT_EQ(test::Control<QLabel>(Main(), "filePane")->text().toStdString(), vault);
}

TEST_F(StartupTest, CreateChecksTheConfirmationThenTheLengthThenCreates) {
  const std::string vault = PathIn("new.vorq");
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(vault));
    const struct {
      const char* password;
      const char* confirm;
    } attempts[] = {{"abcd", "abce"}, {"abc", "abc"}, {"abcd", "abcd"}};
    for (const auto& attempt : attempts) {
      test::Control<QLineEdit>(dialog, "passwordEdit")
          ->setText(QString::fromUtf8(attempt.password));
      test::Control<QLineEdit>(dialog, "confirmEdit")->setText(QString::fromUtf8(attempt.confirm));
      test::Control<QPushButton>(dialog, "okButton")->click();
    }
  });
  Start();
  const QStringList expected = {QStringLiteral("确认密码不匹配!"),
                                QStringLiteral("密码太短!密码最小长度为 4 位."),
                                QStringLiteral("新数据库已创建.你必须记住你的密码!")};
  EXPECT_EQ(messages_.Texts(), expected);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[1].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[2].kind, MessageKind::Information);
  auto saved = ReadVault(vault, "abcd");
  ASSERT_TRUE(saved);
  EXPECT_EQ(Outline(*saved), BuiltInFolders());
  EXPECT_EQ(Session().Path(), vault);
  EXPECT_FALSE(Session().Modified());
  // The created file is readable and writable by its owner only (0600).
  EXPECT_EQ(fs::status(vault).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// "~/" is the home folder, a relative path lies in the data folder; the
// working folder has no say.
TEST_F(StartupTest, TypedPathsTakeTildeAsHomeAndRelativeNamesInTheDataFolder) {
  const std::string home = PathIn("home/");
  fs::create_directory(home + "vaults");
  WriteVault(home + "vaults/v.vorq", "pass1", kSmallVault);
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    auto* file = test::Control<QLineEdit>(dialog, "pathEdit");
    // The fixture's home is PathIn("home/"), so "~/vaults/v.vorq" names the file written above and
    // the dialog switches to open mode.
    file->setText(QStringLiteral("~/vaults/v.vorq"));
    EXPECT_TRUE(dialog.OpenMode());
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  EXPECT_EQ(Session().Path(), home + "vaults/v.vorq");
  EXPECT_EQ(Prefs().LastFile, home + "vaults/v.vorq");
  EXPECT_EQ(test::Control<QLabel>(Main(), "filePane")->text().toStdString(),
            home + "vaults/v.vorq");

  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    // A relative name that does not exist puts the dialog in create mode, and the vault is created
    // in the data folder, as the next check shows.
    test::Control<QLineEdit>(dialog, "pathEdit")->setText(QStringLiteral("relative.vorq"));
    EXPECT_FALSE(dialog.OpenMode());
    for (const char* field : {"passwordEdit", "confirmEdit"}) {
      test::Control<QLineEdit>(dialog, field)->setText(QStringLiteral("pass2"));
    }
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Main().ChooseVault();
  EXPECT_TRUE(ReadVault(PathIn("relative.vorq"), "pass2"));
  EXPECT_EQ(Session().Path(), PathIn("relative.vorq"));
}

TEST_F(StartupTest, PathFieldSwitchesModeAtEveryKeystroke) {
  const std::string vault = PathIn("ab");
  WriteVault(vault, "pass1", {});
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    // The field first holds the data folder path; each keystroke then names "a", "ab", "abc" and
    // "ab" again, and only "ab" exists, so the mode goes create, open, create, open.
    test::Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(PathIn("")));
    test::Control<QLineEdit>(dialog, "pathEdit")->setFocus();
    QTest::keyClick(test::Control<QLineEdit>(dialog, "pathEdit"), Qt::Key_A);
    EXPECT_FALSE(dialog.OpenMode());
    QTest::keyClick(test::Control<QLineEdit>(dialog, "pathEdit"), Qt::Key_B);
    EXPECT_TRUE(dialog.OpenMode());
    QTest::keyClick(test::Control<QLineEdit>(dialog, "pathEdit"), Qt::Key_C);
    EXPECT_FALSE(dialog.OpenMode());
    QTest::keyClick(test::Control<QLineEdit>(dialog, "pathEdit"), Qt::Key_Backspace);
    EXPECT_TRUE(dialog.OpenMode());
    // ForgotPassword shows one warning, which is the only message expected.
    dialog.ForgotPassword();
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  EXPECT_EQ(messages_.Texts(), QStringList{QStringLiteral("严重错误!")});
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Warning);
}

TEST_F(StartupTest, BrowseUsesTheVorqFilterAndTakesTheChosenName) {
  const std::string chosen = PathIn("picked.vorq");
  // Scripts the path the file dialog returns, so the browse button fills in this name.
  messages_.FileName(QString::fromStdString(chosen));
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    test::Control<QToolButton>(dialog, "browseButton")->click();
    EXPECT_EQ(test::Control<QLineEdit>(dialog, "pathEdit")->text().toStdString(), chosen);
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  ASSERT_EQ(messages_.FileDialogs().size(), 1u);
  const SaveFileRequest& request = messages_.FileDialogs()[0];
  EXPECT_EQ(request.caption, QStringLiteral("选择数据库路径"));
  EXPECT_EQ(request.filter, QStringLiteral("Vorq 文件 (*.vorq);;全部文件 (*.*)"));
  // Overwrite confirmation is off, so an existing file can be chosen for opening.
  EXPECT_FALSE(request.confirmOverwrite);
}

// Cancel at start-up leaves no vault attached; an exit with changes then
// asks for one, and Cancel there ends the program without writing a vault.
// Cancel in the exit's vault dialog would drop the edits: the program asks,
// and ends only when the user says to drop them.
TEST_F(StartupTest, CancelAtStartupThenExitWithChangesAsksAndCancelSavesNothing) {
  StartAndCancel();
  // A Yes is queued before the delete so a question raised by it is answered.
  messages_.Answer(MessageAnswer::Yes);
  Main().SelectNode(Find("Forums"));
  Main().DeleteSelected();
  ASSERT_TRUE(Session().Modified());

  // No first keeps the program running with its edits; Yes then ends it. Each round sets a new
  // handler because every exit attempt opens the vault dialog again.
  for (const MessageAnswer drop : {MessageAnswer::No, MessageAnswer::Yes}) {
    bool asked = false;
    OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
      asked = true;
      test::Control<QPushButton>(dialog, "cancelButton")->click();
    });
    messages_.Clear();
    messages_.Answer(drop);
    Main().Exit();
    EXPECT_TRUE(asked);
    ASSERT_EQ(messages_.Texts(),
              QStringList{QStringLiteral("修改尚未保存到任何数据库. 是否放弃修改并退出?")});
    EXPECT_EQ(Main().HasEnded(), drop == MessageAnswer::Yes);
    EXPECT_TRUE(Session().Modified());
  }
  // The settings are written even though no vault is.
  EXPECT_TRUE(fs::exists(PathIn("settings.xml")));
  EXPECT_FALSE(fs::exists(PathIn("database.vorq")));
}

TEST_F(StartupTest, ExitWithChangesAndNoVaultCanCreateOneThere) {
  StartAndCancel();
  messages_.Answer(MessageAnswer::Yes);
  Main().SelectNode(Find("Forums"));
  Main().DeleteSelected();
  const std::string vault = PathIn("late.vorq");
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(vault));
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("late1"));
    test::Control<QLineEdit>(dialog, "confirmEdit")->setText(QStringLiteral("late1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  auto saved = ReadVault(vault, "late1");
  ASSERT_TRUE(saved);
  // Six built-in folders minus the deleted Forums leaves 5 at the top level.
  EXPECT_EQ(saved->TopLevelCount(), 5);
  // The settings were written before the dialog: they do not name the vault.
  Settings read;
  ReadSettings(PathIn("settings.xml"), read);
  EXPECT_EQ(read.LastFile, "");
}

// Closing the dialog by its title bar is a Cancel: the path read from the
// settings must not stay attached to a vault that was never opened.
TEST_F(StartupTest, TitleBarCloseCountsAsCancel) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  const std::string before = FileBytes(vault);
  WriteSettingsFor(vault);
  OnModal<OpenVaultDialog>([](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    // Closed by the window rather than a button: the path read from the settings and the typed
    // password must both be dropped.
    dialog.close();
  });
  Start();
  EXPECT_TRUE(Session().Path().empty());
  EXPECT_TRUE(Session().PasswordIs(""));

  messages_.Answer(MessageAnswer::Yes);
  Main().SelectNode(Find("Forums"));
  Main().DeleteSelected();
  OnModal<OpenVaultDialog>([](OpenVaultDialog& dialog) { dialog.close(); });
  messages_.Answer(MessageAnswer::Yes);  // drop the edits
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  // The exit after dropping the edits leaves the vault's bytes unchanged.
  EXPECT_EQ(FileBytes(vault), before);
}

TEST_F(StartupTest, BrokenSettingsFileIsReportedAndAttachesNoVault) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  const std::string before = FileBytes(vault);
  {
    std::ofstream out(PathIn("settings.xml"));
    // QuickLoginEnabled="maybe" cannot be read as a boolean, which makes the file broken.
    out << "<Settings LastFile=\"" << vault
        << "\" QuickLoginEnabled=\"maybe\" QuickLoginHotkey=\"1\" AutoSubmit=\"True\" "
           "DefaultName=\"\" FirstTip=\"True\"/>";
  }
  // A broken settings file gives one error and no vault dialog, leaving the built-in tree with no
  // path.
  Start();  // no vault dialog is expected
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_FALSE(messages_.Shown()[0].text.isEmpty());
  EXPECT_TRUE(Session().Path().empty());
  EXPECT_EQ(Outline(Main().Vault()), BuiltInFolders());

  messages_.Answer(MessageAnswer::Yes);
  Main().SelectNode(Find("Forums"));
  Main().DeleteSelected();
  OnModal<OpenVaultDialog>(
      [](OpenVaultDialog& dialog) { test::Control<QPushButton>(dialog, "cancelButton")->click(); });
  Main().Exit();
  // A cancelled exit dialog writes nothing over the vault named in the broken file.
  EXPECT_EQ(FileBytes(vault), before);
}

// A file that decrypts to a vault beginning but does not parse: the error is
// reported and nothing is loaded. The dialog stays up with its message; only
// the Cancel that follows leaves the program without a vault.
TEST_F(StartupTest, ErrorWhileOpeningKeepsTheDialogAndLoadsNothing) {
  const std::string vault = PathIn("damaged.vorq");
  // Encrypts XML cut off inside an attribute, so the password is right but parsing fails.
  XMLToFile("<Vorq><Folder Name=\"half", vault, "pass1");
  WriteSettingsFor(vault);
  bool stayed = false;
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
    // Read before Cancel: the failed open must leave the dialog showing.
    stayed = dialog.isVisible();
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  EXPECT_TRUE(stayed);
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_TRUE(Session().Path().empty());
  EXPECT_TRUE(Session().PasswordIs(""));
  EXPECT_EQ(Outline(Main().Vault()), BuiltInFolders());
}

TEST_F(StartupTest, ExitWithoutChangesLeavesTheVaultFileAlone) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  StartAndOpen(vault, "pass1");
  // The vault's modification time before exit; an unchanged vault must not be rewritten.
  const auto stamp = fs::last_write_time(vault);
  // The settings file is removed so that the check below proves the exit writes it again, naming
  // the open vault.
  fs::remove(PathIn("settings.xml"));
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  EXPECT_EQ(fs::last_write_time(vault), stamp);
  Settings read;
  ReadSettings(PathIn("settings.xml"), read);
  EXPECT_EQ(read.LastFile, vault);
}

TEST_F(StartupTest, ExitSavesAChangedVaultUnderTheNewPassword) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kSmallVault);
  StartAndOpen(vault, "pass1");
  OnModal<ChangePasswordDialog>([](ChangePasswordDialog& dialog) {
    test::Control<QLineEdit>(dialog, "oldPasswordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QLineEdit>(dialog, "newPasswordEdit")->setText(QStringLiteral("新密码"));
    test::Control<QLineEdit>(dialog, "confirmEdit")->setText(QStringLiteral("新密码"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  // The password change marks the session modified but leaves the file on disk untouched.
  Main().ChangeMasterPassword();
  EXPECT_TRUE(Session().Modified());
  // The file keeps the old password until the end of the run.
  EXPECT_TRUE(ReadVault(vault, "pass1"));

  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  // After the exit the old password no longer opens the file, while the new one gives the same
  // outline.
  EXPECT_FALSE(ReadVault(vault, "pass1"));
  auto saved = ReadVault(vault, "新密码");
  ASSERT_TRUE(saved);
  EXPECT_EQ(Outline(*saved),
            (std::vector<std::string>{"Mail", "Mail/Gmail", "Shops", "Shops/Books"}));
}

// The save at exit fails (the file may not grow past a limit): the error is
// shown, the user keeps the edits, the program keeps running with the exit
// flag set, the old vault is intact, and the next close tries again.
TEST_F(StartupTest, ExitWhoseSaveFailsKeepsTheOldFileAndTheProgram) {
  const std::string vault = PathIn("v.vorq");
  std::vector<FolderSpec> folders = kSmallVault;
  WriteVault(vault, "pass1", folders);
  const std::string before = FileBytes(vault);
  StartAndOpen(vault, "pass1");
  Node* gmail = Find("Mail/Gmail");
  ASSERT_TRUE(gmail);
  // A 64 KiB note cannot fit under the 16 KiB limit set below, so the save must fail.
  gmail->Data()->Note = std::string(64 * 1024, 'n');
  Session().SetModified(true);

  {
    // The limit lasts only for this block, so the later close saves normally.
    test::FileSizeLimit full(16 * 1024);
    Main().Exit();
  }

  EXPECT_FALSE(Main().HasEnded());
  // The exit flag stays set after the failed save; that is why the plain close below ends the
  // program.
  EXPECT_TRUE(Main().ExitFlag());
  // The error, then whether to drop the edits and end anyway: no.
  ASSERT_EQ(messages_.Shown().size(), 2u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[1].text, QStringLiteral("数据库无法保存. 是否放弃修改并退出?"));
  EXPECT_EQ(FileBytes(vault), before);

  Main().close();
  EXPECT_TRUE(Main().HasEnded());
  auto reread = ReadVault(vault, "pass1");
  ASSERT_TRUE(reread);
  // The reread vault still holds the full 65536-character note, so the retry wrote the edits kept
  // from the failed exit.
  EXPECT_EQ(reread->AbsoluteNode(1)->Data()->Note.size(), 64u * 1024);
}

TEST_F(StartupTest, ClosingTheWindowWithoutTheExitFlagKeepsTheProgram) {
  StartAndCancel();
  ShowMain();
  // Without the exit flag, closing only minimizes or hides the window: the program keeps running
  // and writes no settings.
  Main().close();
  EXPECT_FALSE(Main().HasEnded());
  EXPECT_TRUE(Main().isMinimized() || !Main().isVisible());
  EXPECT_FALSE(fs::exists(PathIn("settings.xml")));
}

TEST_F(StartupTest, EndOfSessionSignalWritesSettingsAndEnds) {
  SessionEnd session;
  StartAndCancel();
  // Connected after the start so the main window exists when SIGTERM makes SessionEnd emit Ending.
  QObject::connect(&session, &SessionEnd::Ending, &Main(), &MainWindow::EndSession);
  ASSERT_EQ(std::raise(SIGTERM), 0);
  // The end comes through the event loop, so it is waited for, up to 5 s, instead of checked at
  // once.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Main().HasEnded(); }, 5000));
  EXPECT_TRUE(Main().ExitFlag());
  EXPECT_TRUE(fs::exists(PathIn("settings.xml")));
}

}  // namespace
}  // namespace murokey::test
