// The whole program in English: every window's texts, every box it shows on
// the way through its commands, the report's labels, the names of new
// folders and records. Nothing Chinese may be left, and every label and
// button text must fit its widget.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <fstream>
#include <iterator>

#include "ProgramFixture.h"
#include "WindowTexts.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "gui/reports/ReportActions.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "gui/tray/FirstRunTip.h"
#include "gui/tray/Tray.h"
#include "gui/vault/VaultQuestions.h"
#include "support/Controls.h"
#include "ui/ImageButton.h"

namespace murokey::test {
namespace {

// Runs the program in English, checks the windows it shows, and checks every box the scripted
// messages_ recorded.
class EnglishInterfaceTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    // The language is set in SetUp, before each test starts the program.
    UseLanguage(UiLanguage::English);
  }

  // Shows the window (so that its layouts have placed everything) and
  // checks all it says.
  static void ExpectEnglish(QWidget& window) {
    // Hidden windows are shown, and processEvents lets the layouts place their widgets, so that
    // CutTexts measures the sizes the user would see.
    if (!window.isVisible()) window.show();
    QCoreApplication::processEvents();
    const std::vector<ShownText> texts = WindowTexts(window);
    // An empty list fails too, so a window whose texts could not be collected does not pass with
    // nothing checked.
    EXPECT_FALSE(texts.empty()) << window.objectName().toStdString();
    for (const ShownText& t : texts)
      EXPECT_FALSE(HasHan(t.text)) << t.where << ": " << t.text.toStdString();
    // CutTexts gives one description per text that does not fit its widget, and each one becomes
    // its own failure.
    for (const std::string& cut : CutTexts(window)) ADD_FAILURE() << cut;
  }

  // Everything the scripted boxes were shown so far.
  void ExpectEnglishBoxes(size_t atLeast) {
    // Counts message boxes, input prompts and file dialogs together. The atLeast bound (25 and 3
    // in the tests below) makes sure the checks ran over a real number of boxes.
    size_t count = 0;
    for (const ShownMessage& m : messages_.Shown()) {
      EXPECT_FALSE(HasHan(m.text)) << m.text.toStdString();
      ++count;
    }
    for (const ShownInput& input : messages_.Inputs()) {
      // The caption and prompt are joined so that a single HasHan call covers both.
      EXPECT_FALSE(HasHan(input.caption + input.prompt))
          << input.caption.toStdString() << " / " << input.prompt.toStdString();
      ++count;
    }
    for (const SaveFileRequest& request : messages_.FileDialogs()) {
      // The file name is included as well, since it is text the dialog suggests to the user.
      EXPECT_FALSE(HasHan(request.caption + request.filter + request.fileName))
          << request.caption.toStdString() << " / " << request.filter.toStdString();
      ++count;
    }
    EXPECT_GE(count, atLeast);
  }

  static void Type(QWidget& window, const char* field, const QString& text) {
    // The text is set directly, without key events, so any validation runs only when OK is
    // clicked.
    Control<QLineEdit>(window, field)->setText(text);
  }
  static void ClickOk(QWidget& dialog) { Control<QPushButton>(dialog, "okButton")->click(); }
};

// A "Mail" folder holding one record (title, URL, user name, password, note) and an empty "Shops"
// folder.
const std::vector<FolderSpec> kOneRecord = {
    {"Mail", {{"Gmail", "https://mail.google.com", "alice", "s3cret", "note"}}, true},
    {"Shops", {}}};

TEST_F(EnglishInterfaceTest, EveryWindowAndEveryBoxOnTheWaySpeaksEnglish) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kOneRecord);
  WriteSettingsFor(vault);
  // The handler is registered before Start, which opens the dialog.
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Vault"));
    ExpectEnglish(dialog);  // open mode: "Forgot password?"
    // The boxes these steps bring up are listed, in order, in the expectation after Start.
    dialog.ForgotPassword();
    Type(dialog, "passwordEdit", QStringLiteral("wrong"));
    ClickOk(dialog);
    // A path to a file that does not exist puts the dialog in create mode, where the confirmation
    // field appears.
    Type(dialog, "pathEdit", QString::fromStdString(PathIn("new.vorq")));
    ExpectEnglish(dialog);  // create mode: the confirmation field
    Type(dialog, "passwordEdit", QStringLiteral("abcd"));
    // The confirmation differs from the password: this gives the "does not match" box.
    Type(dialog, "confirmEdit", QStringLiteral("abce"));
    ClickOk(dialog);
    Type(dialog, "confirmEdit", QStringLiteral("abcd"));
    // "ab" is 2 characters, below the minimum of 4: this gives the "too short" box.
    Type(dialog, "passwordEdit", QStringLiteral("ab"));
    Type(dialog, "confirmEdit", QStringLiteral("ab"));
    ClickOk(dialog);
    dialog.BrowseForVault();  // the file dialog, cancelled
    Type(dialog, "pathEdit", QString::fromStdString(vault));
    Type(dialog, "passwordEdit", QStringLiteral("pass1"));
    ClickOk(dialog);
  });
  Start();
  ASSERT_EQ(Session().Path(), vault);
  // Exactly these four boxes in this order; the cancelled file dialog adds no text here.
  EXPECT_EQ(messages_.Texts(),
            (QStringList{QStringLiteral("Fatal error!"), QStringLiteral("Wrong password!"),
                         QStringLiteral("The confirmation does not match the password!"),
                         QStringLiteral("Password too short! A password has at least 4 "
                                        "characters.")}));

  ShowMain();
  Main().SelectNode(Find("Mail/Gmail"));
  ExpectEnglish(Main());
  // Each hover hint fits the status bar's pane, and brings the tip once.
  Prefs().FirstTip = true;
  const auto& hint = *Control<QLabel>(Main(), "hintPane");
  // For every image button, its hint must be what the status bar's pane shows, and it must fit,
  // which LabelCut reports as "".
  for (ImageButton* button : Main().findChildren<ImageButton*>()) {
    Main().ShowHint(button);
    EXPECT_EQ(hint.text(), button->text());
    EXPECT_EQ(LabelCut(hint, button->text()), "");
    EXPECT_FALSE(HasHan(button->text())) << button->objectName().toStdString();
  }
  ExpectEnglish(*Windows().firstRunTip);
  ExpectEnglish(*Main().findChild<TrayIcon*>()->Menu());

  // The main window's boxes.
  Main().DeleteSelected();
  Main().ResetVault();
  Main().SetDefaultUserName();
  Main().ShowAbout();
  Main().ShowTitleHint();
  Main().Search();
  Main().FindNext();
  Control<QLineEdit>(Main(), "userNameEdit")->setText(QStringLiteral("alice"));
  Main().OfferDefaultUserName();
  EXPECT_TRUE(messages_.Texts().contains(QStringLiteral("Make \"alice\" the default user name?")));
  // No file name has been scripted yet, so the dialog is cancelled. The next line scripts
  // "Report.txt" for the second export.
  Main().Export();  // the file dialog, cancelled
  messages_.FileName(QString::fromStdString(PathIn("Report.txt")));
  Main().Export();
  // Binary mode keeps the report's "\r\n" line ends, which the expected fragment contains,
  // together with the labels padded up to the colon column.
  std::ifstream report(PathIn("Report.txt"), std::ios::binary);
  const std::string reportText(std::istreambuf_iterator<char>(report), {});
  EXPECT_NE(reportText.find("  Title     : Gmail\r\n  URL       : https://mail.google.com\r\n"
                            "  User name : alice\r\n"),
            std::string::npos)
      << reportText;
  EXPECT_FALSE(HasHan(QString::fromStdString(reportText))) << reportText;
  EXPECT_FALSE(HasHan(PrintJobTitle()));

  // The other windows and their boxes.
  OnModal<ChangePasswordDialog>([&](ChangePasswordDialog& dialog) {
    ExpectEnglish(dialog);
    Type(dialog, "oldPasswordEdit", QStringLiteral("wrong"));
    ClickOk(dialog);
    Type(dialog, "oldPasswordEdit", QStringLiteral("pass1"));
    Type(dialog, "newPasswordEdit", QStringLiteral("pass2"));
    Type(dialog, "confirmEdit", QStringLiteral("pass3"));
    ClickOk(dialog);
    Type(dialog, "newPasswordEdit", QStringLiteral("p2"));
    Type(dialog, "confirmEdit", QStringLiteral("p2"));
    ClickOk(dialog);
    Type(dialog, "newPasswordEdit", QStringLiteral("pass2"));
    Type(dialog, "confirmEdit", QStringLiteral("pass2"));
    ClickOk(dialog);
  });
  Main().ChangeMasterPassword();
  EXPECT_EQ(messages_.Texts().back(),
            QStringLiteral("Password changed. You must remember your new password!"));
  OnModal<QuickLoginSettingsDialog>([](QuickLoginSettingsDialog& dialog) {
    ExpectEnglish(dialog);
    dialog.reject();
  });
  Main().ShowQuickLoginSettings();
  RecordPickerDialog& select = *Windows().recordPicker;
  // The picker is filled from the open vault so it has records to show.
  select.Fill(Main().Vault());
  ExpectEnglish(select);
  select.hide();
  PasswordGeneratorWindow& generator = *Windows().passwordGenerator;
  ExpectEnglish(generator);
  // All three character kinds are switched off before Generate; whatever box that shows is counted
  // at the end.
  for (const char* box : {"lettersCheck", "digitsCheck", "signsCheck"})
    Control<QCheckBox>(generator, box)->setChecked(false);
  generator.Generate();
  generator.hide();
  ExpectEnglish(*Windows().passwordMeter);
  Windows().passwordMeter->hide();
  ExpectEnglish(*Windows().randomCollector);
  Windows().randomCollector->reject();

  // The questions about the vault file: unsaved edits before another vault,
  // another program's change before a save, a reload, one that fails.
  Session().SetModified(true);
  // With unsaved edits, switching to another vault is refused here.
  EXPECT_FALSE(MayReplaceTree(Session(), &Main()));
  // "pass2" is the master password set above, so this outside rewrite is one the session can still
  // open.
  WriteVault(vault, "pass2", {{"Theirs", {}}});
  EXPECT_EQ(SaveAskingFirst(Session(), &Main()), SaveOutcome::Cancelled);
  Session().SetModified(false);
  // With no edits left, following the outside change reloads the tree, which then holds only
  // "Theirs".
  FollowOutsideChange(Session(), &Main());
  EXPECT_EQ(Outline(Main().Vault()), std::vector<std::string>{"Theirs"});
  // Written under a password the session does not know, so this reload fails with the message
  // checked below.
  WriteVault(vault, "another password", {{"Locked", {}}});
  FollowOutsideChange(Session(), &Main());
  EXPECT_TRUE(messages_.Texts().contains(
      QStringLiteral("Cannot reload the vault: the current password no longer opens the file!")));

  // At least 25 boxes over the whole walk through the program.
  ExpectEnglishBoxes(25);
}

TEST_F(EnglishInterfaceTest, WithoutAVaultTooAndForNewNodes) {
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    // No vault file exists yet, so the dialog is not in open mode; it is cancelled and the program
    // runs without a vault.
    EXPECT_FALSE(dialog.OpenMode());
    Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Start();
  Main().ChangeMasterPassword();
  EXPECT_EQ(messages_.Texts().back(), QStringLiteral("No vault is open!"));
  // New nodes are named in the interface's language, for the user to rename.
  Main().NewFolder();
  Main().NewRecord();
  EXPECT_NE(Find("New folder"), nullptr);
  EXPECT_NE(Find("Business Sites/New record"), nullptr);
  EXPECT_FALSE(MayReplaceTree(Session(), &Main()));
  // The exit with edits and no vault: the vault dialog, cancelled, then the
  // question whether to drop them.
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    ExpectEnglish(dialog);
    Type(dialog, "passwordEdit", QStringLiteral("pass1"));
    Type(dialog, "confirmEdit", QStringLiteral("pass1"));
    // The dialog is not in open mode, so a password and its confirmation create the vault, and the
    // exit then completes.
    ClickOk(dialog);  // creates the vault
  });
  Main().Exit();
  EXPECT_TRUE(Main().HasEnded());
  EXPECT_EQ(messages_.Texts().back(),
            QStringLiteral("New vault created. You must remember your password!"));
  ExpectEnglishBoxes(3);
}

}  // namespace
}  // namespace murokey::test
