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
#include "gui/login/LoginUnit.h"
#include "gui/login/SelectUnit.h"
#include "gui/reports/ReportActions.h"
#include "gui/tools/PasswordGeneratorUnit.h"
#include "gui/tools/PasswordMeterUnit.h"
#include "gui/tools/RandomCollectorUnit.h"
#include "gui/tray/TipUnit.h"
#include "gui/tray/Tray.h"
#include "gui/vault/VaultQuestions.h"
#include "support/Controls.h"
#include "ui/ImageButton.h"

namespace murokey::test {
namespace {

class EnglishInterfaceTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseLanguage(UiLanguage::English);
  }

  // Shows the window (so that its layouts have placed everything) and
  // checks all it says.
  static void ExpectEnglish(QWidget& window) {
    if (!window.isVisible()) window.show();
    QCoreApplication::processEvents();
    const std::vector<ShownText> texts = WindowTexts(window);
    EXPECT_FALSE(texts.empty()) << window.objectName().toStdString();
    for (const ShownText& t : texts)
      EXPECT_FALSE(HasHan(t.text)) << t.where << ": " << t.text.toStdString();
    for (const std::string& cut : CutTexts(window)) ADD_FAILURE() << cut;
  }

  // Everything the scripted boxes were shown so far.
  void ExpectEnglishBoxes(size_t atLeast) {
    size_t count = 0;
    for (const ShownMessage& m : messages_.Shown()) {
      EXPECT_FALSE(HasHan(m.text)) << m.text.toStdString();
      ++count;
    }
    for (const ShownInput& input : messages_.Inputs()) {
      EXPECT_FALSE(HasHan(input.caption + input.prompt))
          << input.caption.toStdString() << " / " << input.prompt.toStdString();
      ++count;
    }
    for (const SaveFileRequest& request : messages_.FileDialogs()) {
      EXPECT_FALSE(HasHan(request.caption + request.filter + request.fileName))
          << request.caption.toStdString() << " / " << request.filter.toStdString();
      ++count;
    }
    EXPECT_GE(count, atLeast);
  }

  static void Type(QWidget& window, const char* field, const QString& text) {
    Control<QLineEdit>(window, field)->setText(text);
  }
  static void ClickOk(QWidget& dialog) { Control<QPushButton>(dialog, "OkButton")->click(); }
};

const std::vector<FolderSpec> kOneRecord = {
    {"Mail", {{"Gmail", "https://mail.google.com", "alice", "s3cret", "note"}}, true},
    {"Shops", {}}};

TEST_F(EnglishInterfaceTest, EveryWindowAndEveryBoxOnTheWaySpeaksEnglish) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "pass1", kOneRecord);
  WriteSettingsFor(vault);
  OnModal<TDatabaseForm>([&](TDatabaseForm& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Vault"));
    ExpectEnglish(dialog);  // open mode: "Forgot password?"
    dialog.ForgetLabelClick();
    Type(dialog, "PasswordEdit", QStringLiteral("wrong"));
    ClickOk(dialog);
    Type(dialog, "FileEdit", QString::fromStdString(PathIn("new.vorq")));
    ExpectEnglish(dialog);  // create mode: the confirmation field
    Type(dialog, "PasswordEdit", QStringLiteral("abcd"));
    Type(dialog, "ConfirmEdit", QStringLiteral("abce"));
    ClickOk(dialog);
    Type(dialog, "ConfirmEdit", QStringLiteral("abcd"));
    Type(dialog, "PasswordEdit", QStringLiteral("ab"));
    Type(dialog, "ConfirmEdit", QStringLiteral("ab"));
    ClickOk(dialog);
    dialog.RzRapidFireButton1Click();  // the file dialog, cancelled
    Type(dialog, "FileEdit", QString::fromStdString(vault));
    Type(dialog, "PasswordEdit", QStringLiteral("pass1"));
    ClickOk(dialog);
  });
  Start();
  ASSERT_EQ(Session().Path(), vault);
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
  const auto& hint = *Control<QLabel>(Main(), "HintPane");
  for (ImageButton* button : Main().findChildren<ImageButton*>()) {
    Main().BtnNewMouseEnter(button);
    EXPECT_EQ(hint.text(), button->text());
    EXPECT_EQ(LabelCut(hint, button->text()), "");
    EXPECT_FALSE(HasHan(button->text())) << button->objectName().toStdString();
  }
  ExpectEnglish(*Windows().TipForm);
  ExpectEnglish(*Main().findChild<TrayIcon*>()->Menu());

  // The main window's boxes.
  Main().BtnDeleteClick();
  Main().BtnNewClick();
  Main().BtnUtilitiesClick();
  Main().BtnInformationClick();
  Main().TitleInfoClick();
  Main().BtnViewClick();
  Main().BtnRightClick();
  Control<QLineEdit>(Main(), "NameEdit")->setText(QStringLiteral("alice"));
  Main().NameEditExit();
  EXPECT_TRUE(messages_.Texts().contains(QStringLiteral("Make \"alice\" the default user name?")));
  Main().BtnNoteClick();  // the file dialog, cancelled
  messages_.FileName(QString::fromStdString(PathIn("Report.txt")));
  Main().BtnNoteClick();
  std::ifstream report(PathIn("Report.txt"), std::ios::binary);
  const std::string reportText(std::istreambuf_iterator<char>(report), {});
  EXPECT_NE(reportText.find("  Title     : Gmail\r\n  URL       : https://mail.google.com\r\n"
                            "  User name : alice\r\n"),
            std::string::npos)
      << reportText;
  EXPECT_FALSE(HasHan(QString::fromStdString(reportText))) << reportText;
  EXPECT_FALSE(HasHan(PrintJobTitle()));

  // The other windows and their boxes.
  OnModal<TPasswordForm>([&](TPasswordForm& dialog) {
    ExpectEnglish(dialog);
    Type(dialog, "OldEdit", QStringLiteral("wrong"));
    ClickOk(dialog);
    Type(dialog, "OldEdit", QStringLiteral("pass1"));
    Type(dialog, "NewEdit", QStringLiteral("pass2"));
    Type(dialog, "ConfirmEdit", QStringLiteral("pass3"));
    ClickOk(dialog);
    Type(dialog, "NewEdit", QStringLiteral("p2"));
    Type(dialog, "ConfirmEdit", QStringLiteral("p2"));
    ClickOk(dialog);
    Type(dialog, "NewEdit", QStringLiteral("pass2"));
    Type(dialog, "ConfirmEdit", QStringLiteral("pass2"));
    ClickOk(dialog);
  });
  Main().BtnChangeOptions1Click();
  EXPECT_EQ(messages_.Texts().back(),
            QStringLiteral("Password changed. You must remember your new password!"));
  OnModal<TLoginForm>([](TLoginForm& dialog) {
    ExpectEnglish(dialog);
    dialog.reject();
  });
  Main().BtnPlugInsClick();
  TSelectForm& select = *Windows().SelectForm;
  select.Fill(Main().Vault());
  ExpectEnglish(select);
  select.hide();
  TPasswordGenerator& generator = *Windows().PasswordGenerator;
  ExpectEnglish(generator);
  for (const char* box : {"Letters", "Numbers", "Signs"})
    Control<QCheckBox>(generator, box)->setChecked(false);
  generator.GenerateButtonClick();
  generator.hide();
  ExpectEnglish(*Windows().PasswordMeter);
  Windows().PasswordMeter->hide();
  ExpectEnglish(*Windows().RandomCollector);
  Windows().RandomCollector->reject();

  // The questions about the vault file: unsaved edits before another vault,
  // another program's change before a save, a reload, one that fails.
  Session().SetModified(true);
  EXPECT_FALSE(MayReplaceTree(Session(), &Main()));
  WriteVault(vault, "pass2", {{"Theirs", {}}});
  EXPECT_EQ(SaveAskingFirst(Session(), &Main()), SaveOutcome::Cancelled);
  Session().SetModified(false);
  FollowOutsideChange(Session(), &Main());
  EXPECT_EQ(Outline(Main().Vault()), std::vector<std::string>{"Theirs"});
  WriteVault(vault, "another password", {{"Locked", {}}});
  FollowOutsideChange(Session(), &Main());
  EXPECT_TRUE(messages_.Texts().contains(
      QStringLiteral("Cannot reload the vault: the current password no longer opens the file!")));

  ExpectEnglishBoxes(25);
}

TEST_F(EnglishInterfaceTest, WithoutAVaultTooAndForNewNodes) {
  OnModal<TDatabaseForm>([&](TDatabaseForm& dialog) {
    EXPECT_FALSE(dialog.OpenMode());
    Control<QPushButton>(dialog, "CancelButton")->click();
  });
  Start();
  Main().BtnChangeOptions1Click();
  EXPECT_EQ(messages_.Texts().back(), QStringLiteral("No vault is open!"));
  // New nodes are named in the interface's language, for the user to rename.
  Main().NewFolderClick();
  Main().NewItemClick();
  EXPECT_NE(Find("New folder"), nullptr);
  EXPECT_NE(Find("Business Sites/New record"), nullptr);
  EXPECT_FALSE(MayReplaceTree(Session(), &Main()));
  // The exit with edits and no vault: the vault dialog, cancelled, then the
  // question whether to drop them.
  OnModal<TDatabaseForm>([&](TDatabaseForm& dialog) {
    ExpectEnglish(dialog);
    Type(dialog, "PasswordEdit", QStringLiteral("pass1"));
    Type(dialog, "ConfirmEdit", QStringLiteral("pass1"));
    ClickOk(dialog);  // creates the vault
  });
  Main().BtnExitClick();
  EXPECT_TRUE(Main().HasEnded());
  EXPECT_EQ(messages_.Texts().back(),
            QStringLiteral("New vault created. You must remember your password!"));
  ExpectEnglishBoxes(3);
}

}  // namespace
}  // namespace murokey::test
