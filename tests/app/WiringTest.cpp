// The whole program with every part in place: the toolbar reaches the
// password tools, the search, the report and the quick-login dialog; the
// record buttons act on the selected record; the quick-login options and the
// first-tip flag go through the settings file; the tray's exit ends the run.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "ProgramFixture.h"
#include "core/login/Autostart.h"
#include "core/settings/Settings.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "gui/tray/FirstRunTip.h"
#include "gui/tray/Tray.h"
#include "support/Controls.h"
#include "ui/ImageButton.h"

namespace murokey::test {
namespace {

// Three records in two folders; only Gmail and Books contain "zeta" in their last field, so the
// search steps Gmail, then Books, skipping Outlook.
const std::vector<FolderSpec> kVault = {
    {"Mail",
     {{"Gmail", "https://mail.example", "alice", "s3cret", "zeta first"},
      {"Outlook", "https://outlook.example", "al", "pw", ""}}},
    {"Shops", {{"Books", "http://books.example", "bob", "pw2", "zeta second"}}},
};

// OpenVault writes kVault under pass1 into the scratch folder, opens it and shows the main window,
// keeping the path for LastFile checks.
class WiringTest : public ProgramTest {
 protected:
  void OpenVault() {
    vault_ = PathIn("v.vorq");
    WriteVault(vault_, "pass1", kVault);
    StartAndOpen(vault_, "pass1");
    ShowMain();
  }
  // Reads the settings.xml the program writes in the scratch folder; it is only meaningful after
  // the program has ended.
  Settings WrittenSettings() {
    Settings settings;
    ReadSettings(PathIn("settings.xml"), settings);
    return settings;
  }
  std::string vault_;
};

TEST_F(WiringTest, EveryWindowIsCreatedInItsPlace) {
  // Cancelling the vault dialog still builds every window, so creation is checked without opening
  // a vault.
  StartAndCancel();
  const ProgramWindows& windows = Windows();
  EXPECT_TRUE(windows.main);
  EXPECT_TRUE(windows.passwordGenerator);
  EXPECT_TRUE(windows.passwordMeter);
  EXPECT_TRUE(windows.randomCollector);
  EXPECT_TRUE(windows.quickLoginSettings);
  EXPECT_TRUE(windows.recordPicker);
  EXPECT_TRUE(windows.openVault);
  EXPECT_TRUE(windows.changePassword);
  EXPECT_TRUE(windows.firstRunTip);
  EXPECT_TRUE(Main().findChild<TrayIcon*>());
}

TEST_F(WiringTest, AStartWithSettingsLeavesStartingWithTheSessionAlone) {
  const std::string entry = AutostartEntryPath(kApplicationTitle);
  // rfind from position 0 is a prefix test: it returns 0 only when the entry path begins with the
  // scratch folder.
  ASSERT_EQ(entry.rfind(Folder(), 0), 0u) << entry << " is outside the scratch folder";
  OpenVault();  // settings.xml in the start folder: not a first start
  EXPECT_FALSE(std::filesystem::exists(entry));
  EXPECT_FALSE(
      test::Control<QAction>(*Main().findChild<TrayIcon*>()->Menu(), "autorunAction")->isChecked());
}

TEST_F(WiringTest, AFirstStartSwitchesStartingWithTheSessionOn) {
  StartAndCancel();
  // With no settings file the start counts as a first one, so the entry is created and the tray's
  // autorun action is checked.
  EXPECT_TRUE(std::filesystem::exists(AutostartEntryPath(kApplicationTitle)));
  EXPECT_TRUE(
      test::Control<QAction>(*Main().findChild<TrayIcon*>()->Menu(), "autorunAction")->isChecked());
}

TEST_F(WiringTest, ToolbarOpensTheGeneratorAndTheMeter) {
  OpenVault();
  // Asserting the window hidden first shows that the click is what made it visible.
  ASSERT_FALSE(Windows().passwordGenerator->isVisible());
  test::Control<ImageButton>(Main(), "passwordGeneratorButton")->click();
  EXPECT_TRUE(Windows().passwordGenerator->isVisible());
  ASSERT_FALSE(Windows().passwordMeter->isVisible());
  test::Control<ImageButton>(Main(), "passwordMeterButton")->click();
  EXPECT_TRUE(Windows().passwordMeter->isVisible());
}

TEST_F(WiringTest, SearchAndFindNextSelectTheMatchingRecords) {
  OpenVault();
  // The queued input answers the text prompt the search button raises.
  messages_.Input(QStringLiteral("zeta"));
  test::Control<ImageButton>(Main(), "searchButton")->click();
  // Selecting a record fills the detail fields, checked here through the user name.
  EXPECT_EQ(Main().Selected(), Find("Mail/Gmail"));
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "userNameEdit")->text(), QStringLiteral("alice"));
  // The text is kept: find next asks nothing and goes on after the selection.
  test::Control<ImageButton>(Main(), "findNextButton")->click();
  EXPECT_EQ(Main().Selected(), Find("Shops/Books"));
  EXPECT_EQ(messages_.Inputs().size(), 1u);
  // From a selected folder the search goes on after the folder.
  Main().SelectNode(Find("Mail"));
  test::Control<ImageButton>(Main(), "findNextButton")->click();
  EXPECT_EQ(Main().Selected(), Find("Mail/Gmail"));
}

TEST_F(WiringTest, ExportWritesTheReport) {
  OpenVault();
  const std::string report = PathIn("Report.txt");
  // The save dialog's answer is queued before the click that asks for it.
  messages_.FileName(QString::fromStdString(report));
  test::Control<ImageButton>(Main(), "exportButton")->click();
  ASSERT_TRUE(std::filesystem::exists(report));
  const std::string text = FileBytes(report);
  // Only names and user names are looked for in the report.
  for (const char* expected : {"Gmail", "alice", "Books", "bob"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  ASSERT_EQ(messages_.FileDialogs().size(), 1u);
}

TEST_F(WiringTest, QuickLoginDialogChangesReachTheSettingsAtExit) {
  OpenVault();
  // Automatic submit starts on, so the dialog's click turns it off.
  ASSERT_TRUE(
      test::Control<QCheckBox>(*Windows().quickLoginSettings, "autoSubmitCheck")->isChecked());
  bool shown = false;
  // The handler must be registered before the click that opens the modal dialog, since the dialog
  // blocks until answered.
  OnModal<QuickLoginSettingsDialog>([&](QuickLoginSettingsDialog& dialog) {
    shown = true;
    test::Control<QCheckBox>(dialog, "autoSubmitCheck")->click();     // off
    test::Control<QCheckBox>(dialog, "hotkeyEnabledCheck")->click();  // off
    test::Control<QDialogButtonBox>(dialog, "buttons")->button(QDialogButtonBox::Ok)->click();
  });
  test::Control<ImageButton>(Main(), "quickLoginButton")->click();
  EXPECT_TRUE(shown);
  // A pointer over a toolbar button shows the one-time tip.
  emit test::Control<ImageButton>(Main(), "searchButton")->MouseEntered();
  EXPECT_TRUE(Windows().firstRunTip->isVisible());
  EXPECT_FALSE(Prefs().FirstTip);

  test::Control<ImageButton>(Main(), "exitButton")->click();
  ASSERT_TRUE(Main().HasEnded());
  const Settings written = WrittenSettings();
  EXPECT_FALSE(written.AutoSubmit);
  EXPECT_FALSE(written.QuickLoginEnabled);
  // Only the two checks changed, so the hotkey is written back at its default.
  EXPECT_EQ(written.QuickLoginHotkey, Settings{}.QuickLoginHotkey);
  EXPECT_FALSE(written.FirstTip);
  EXPECT_EQ(written.LastFile, vault_);
}

TEST_F(WiringTest, SettingsReadAtStartLandInTheQuickLoginDialog) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kVault);
  Settings settings;
  // LastFile makes the start offer this vault, and the queued handler answers the open dialog with
  // its password.
  settings.LastFile = vault;
  settings.QuickLoginEnabled = false;
  settings.QuickLoginHotkey = 49223;  // Ctrl+Alt+G
  settings.AutoSubmit = false;
  settings.FirstTip = false;
  // The file is written before Start so that every value comes from it at startup.
  WriteSettings(PathIn("settings.xml"), settings);
  OnModal<OpenVaultDialog>([](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  const QuickLoginSettingsDialog& login = *Windows().quickLoginSettings;
  EXPECT_FALSE(test::Control<QCheckBox>(login, "hotkeyEnabledCheck")->isChecked());
  EXPECT_FALSE(test::Control<QCheckBox>(login, "autoSubmitCheck")->isChecked());
  EXPECT_EQ(test::Control<HotkeyEdit>(login, "hotkeyEdit")->HotKey(), 49223);
  EXPECT_FALSE(Prefs().FirstTip);
  // Unchanged, they are written back as read.
  test::Control<ImageButton>(Main(), "exitButton")->click();
  ASSERT_TRUE(Main().HasEnded());
  const Settings written = WrittenSettings();
  EXPECT_FALSE(written.QuickLoginEnabled);
  EXPECT_FALSE(written.AutoSubmit);
  EXPECT_EQ(written.QuickLoginHotkey, 49223);
  EXPECT_FALSE(written.FirstTip);
}

TEST_F(WiringTest, ASettingsFileThatFailsPartWayKeepsTheValuesReadBeforeTheFault) {
  Settings settings;
  settings.QuickLoginEnabled = false;
  settings.AutoSubmit = false;
  std::string document = BuildSettingsDocument(settings);
  // Quoting the number makes the search hit the attribute value itself rather than a matching
  // digit run elsewhere in the document.
  const std::string hotkey = "\"" + std::to_string(settings.QuickLoginHotkey) + "\"";
  const auto at = document.find(hotkey);
  ASSERT_NE(at, std::string::npos) << document;
  document.replace(at, hotkey.size(), "\"not a number\"");
  {
    std::ofstream out(PathIn("settings.xml"), std::ios::binary);
    out << document;
  }
  // Start shows the parse error and then carries on with whatever was read.
  Start();  // the error instead of the vault dialog
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  // QuickLoginEnabled precedes the hotkey in the document and keeps its false; AutoSubmit follows
  // it and keeps the default.
  const QuickLoginSettingsDialog& login = *Windows().quickLoginSettings;
  EXPECT_FALSE(
      test::Control<QCheckBox>(login, "hotkeyEnabledCheck")->isChecked());  // read before the fault
  EXPECT_TRUE(test::Control<QCheckBox>(login, "autoSubmitCheck")
                  ->isChecked());  // after it: the default stays
}

TEST_F(WiringTest, RecordButtonsActOnTheSelectedRecord) {
  OpenVault();
  Main().SelectNode(Find("Mail/Gmail"));
  QClipboard* clipboard = QGuiApplication::clipboard();
  // Clearing first keeps a leftover clipboard text from satisfying the copy checks.
  clipboard->clear();
  test::Control<ImageButton>(Main(), "copyUserNameButton")->click();
  EXPECT_EQ(clipboard->text(), QStringLiteral("alice"));
  test::Control<ImageButton>(Main(), "copyPasswordButton")->click();
  EXPECT_EQ(clipboard->text(), QStringLiteral("s3cret"));

  // The password starts masked; reveal and hide change only the echo mode.
  ASSERT_EQ(test::Control<QLineEdit>(Main(), "passwordEdit")->echoMode(), QLineEdit::Password);
  Main().RevealPassword();
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "passwordEdit")->echoMode(), QLineEdit::Normal);
  Main().HidePassword();
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "passwordEdit")->echoMode(), QLineEdit::Password);

  test::Control<ImageButton>(Main(), "titleHintButton")->click();
  // The title hint reports through one information message recorded by messages_.
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Information);

  // With a folder selected the buttons do nothing.
  Main().SelectNode(Find("Shops"));
  // A known text shows that the click copied nothing, which an empty clipboard could not tell
  // apart from copying an empty value.
  clipboard->setText(QStringLiteral("untouched"));
  test::Control<ImageButton>(Main(), "copyUserNameButton")->click();
  EXPECT_EQ(clipboard->text(), QStringLiteral("untouched"));
}

TEST_F(WiringTest, TrayExitEndsTheProgramAndWritesTheSettings) {
  OpenVault();
  // Removing the file first proves the tray's exit writes it anew.
  std::filesystem::remove(PathIn("settings.xml"));
  auto* tray = Main().findChild<TrayIcon*>();
  ASSERT_TRUE(tray);
  test::Control<QAction>(*tray->Menu(), "exitAction")->trigger();
  EXPECT_TRUE(Main().HasEnded());
  ASSERT_TRUE(std::filesystem::exists(PathIn("settings.xml")));
  EXPECT_EQ(WrittenSettings().LastFile, vault_);
}

TEST_F(WiringTest, ClosingWithoutTheExitFlagOnlyPutsTheWindowAway) {
  OpenVault();
  Main().close();
  EXPECT_FALSE(Main().HasEnded());
  // No tray host offscreen: the window is minimised, never lost.
  EXPECT_TRUE(Main().isMinimized() || Main().isHidden());
  // Putting the window away does not show the first-run tip.
  EXPECT_FALSE(Windows().firstRunTip->isVisible());
}

}  // namespace
}  // namespace murokey::test
