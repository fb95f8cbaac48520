// The master password change: its checks in their order; an error keeps the
// dialog open with the fields as typed, success ends it.
#include <QLineEdit>

#include "ProgramFixture.h"
#include "support/Controls.h"

namespace murokey::test {
namespace {

using PasswordChangeTest = ProgramTest;

TEST_F(PasswordChangeTest, WithoutAVaultOnlyTheMessageShows) {
  StartAndCancel();
  Main().ChangeMasterPassword();  // no dialog step queued: none may show
  // Because no step is queued, any dialog that showed would fail through Tick, and exactly one
  // error message is expected.
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages_.Shown()[0].text, QStringLiteral("无有效数据库!"));
}

TEST_F(PasswordChangeTest, ChecksRunInOrderAndOnlySuccessEndsTheDialog) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "master1", {{"Mail", {{"Gmail", "", "", "", ""}}}});
  StartAndOpen(vault, "master1");

  // old, fresh and confirm are typed into the three fields, message and kind describe the single
  // message expected, and masterAfter is the password the session must then hold. The order
  // matters: the fourth case changes the master password, so the fifth must type the new one as
  // old.
  const struct Case {
    const char* old;
    const char* fresh;
    const char* confirm;
    const char* message;
    MessageKind kind;
    const char* masterAfter;
  } cases[] = {
      {"wrong", "abcd", "abce", "输入的旧密码错误!", MessageKind::Error, "master1"},
      {"master1", "abcd", "abce", "确认密码不匹配!", MessageKind::Error, "master1"},
      {"master1", "abc", "abc", "密码太短!密码最小长度为 4 位.", MessageKind::Error, "master1"},
      {"master1", "密码", "密码", "密码更改完成. 你必须记住你的新密码!", MessageKind::Information,
       "密码"},
      // The same password again is accepted and still marks a change.
      {"密码", "密码", "密码", "密码更改完成. 你必须记住你的新密码!", MessageKind::Information,
       "密码"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    messages_.Clear();
    // Both are reset per case so each case sees only its own message and change mark; with
    // Modified cleared, the last case proves that an identical password still marks the vault
    // changed.
    Session().SetModified(false);
    bool shown = false;
    bool stayed = false;
    // The step is queued before ChangeMasterPassword because that call blocks while the dialog is
    // open.
    OnModal<ChangePasswordDialog>([&](ChangePasswordDialog& dialog) {
      shown = true;
      EXPECT_EQ(dialog.windowTitle(), QStringLiteral("更改密码"));
      // Every showing starts with empty fields.
      EXPECT_TRUE(test::Control<QLineEdit>(dialog, "oldPasswordEdit")->text().isEmpty());
      EXPECT_TRUE(test::Control<QLineEdit>(dialog, "newPasswordEdit")->text().isEmpty());
      EXPECT_TRUE(test::Control<QLineEdit>(dialog, "confirmEdit")->text().isEmpty());
      test::Control<QLineEdit>(dialog, "oldPasswordEdit")->setText(QString::fromUtf8(c.old));
      test::Control<QLineEdit>(dialog, "newPasswordEdit")->setText(QString::fromUtf8(c.fresh));
      test::Control<QLineEdit>(dialog, "confirmEdit")->setText(QString::fromUtf8(c.confirm));
      test::Control<QPushButton>(dialog, "okButton")->click();
      // Still being visible after OK means a check rejected the input. Cancel then ends the dialog
      // so ChangeMasterPassword returns.
      stayed = dialog.isVisible();
      if (stayed) {
        // After an error the fields keep what was typed.
        EXPECT_EQ(test::Control<QLineEdit>(dialog, "oldPasswordEdit")->text(),
                  QString::fromUtf8(c.old));
        test::Control<QPushButton>(dialog, "cancelButton")->click();
      }
    });
    Main().ChangeMasterPassword();
    EXPECT_TRUE(shown);
    // Errors keep the dialog open and information ends it, for example "abc" with "abc" is three
    // characters, below the minimum of four.
    EXPECT_EQ(stayed, c.kind == MessageKind::Error);
    EXPECT_FALSE(Windows().changePassword->isVisible());
    ASSERT_EQ(messages_.Shown().size(), 1u);
    EXPECT_EQ(messages_.Shown()[0].text, QString::fromUtf8(c.message));
    EXPECT_EQ(messages_.Shown()[0].kind, c.kind);
    // Failed cases leave "master1" in place.
    EXPECT_TRUE(Session().PasswordIs(c.masterAfter));
    EXPECT_EQ(Session().Modified(), c.kind == MessageKind::Information);
  }
}

TEST_F(PasswordChangeTest, CancelChangesNothing) {
  const std::string vault = PathIn("v.vorq");
  WriteVault(vault, "master1", {});
  StartAndOpen(vault, "master1");
  OnModal<ChangePasswordDialog>([](ChangePasswordDialog& dialog) {
    test::Control<QLineEdit>(dialog, "oldPasswordEdit")->setText(QStringLiteral("master1"));
    test::Control<QLineEdit>(dialog, "newPasswordEdit")->setText(QStringLiteral("other12"));
    test::Control<QLineEdit>(dialog, "confirmEdit")->setText(QStringLiteral("other12"));
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Main().ChangeMasterPassword();
  EXPECT_TRUE(Session().PasswordIs("master1"));
  EXPECT_FALSE(Session().Modified());
  EXPECT_TRUE(messages_.Shown().empty());
}

}  // namespace
}  // namespace murokey::test
