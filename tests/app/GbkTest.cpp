// The program under a GBK locale (code page 936): texts are held as GBK
// bytes, shown right, and the password length counts GBK bytes.
#include <stdlib.h>

#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>

#include "ProgramFixture.h"
#include "core/text/CodePage.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "support/Controls.h"
#include "support/Locales.h"
#include "ui/QtText.h"

namespace murokey::test {
namespace {

// Makes a GBK locale in a folder of its own and switches to it before the
// application object exists, the way main() does it.
class GbkEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string folder = dir_.path().toStdString();
    ASSERT_EQ(MakeLocale(folder, "zh_CN.GBK"), "");
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "zh_CN.GBK", 1);
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the generated GBK locale does not load";
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    GuiApp();
    std::setlocale(LC_CTYPE, ctype.c_str());
    ASSERT_EQ(SystemCodeSet(), "GBK");
  }

 private:
  QTemporaryDir dir_;
};

[[maybe_unused]] const auto* const kGbk = ::testing::AddGlobalTestEnvironment(new GbkEnvironment);

using GbkTest = ProgramTest;

TEST_F(GbkTest, TextsAreGbkBytesShownAsUnicodeAndPasswordsCountGbkBytes) {
  const std::string vault = PathIn("gbk.vorq");
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(vault));
    // 中a is three bytes in GBK (four in UTF-8): too short. 中文 is four.
    for (const QString& password : {QStringLiteral("中a"), QStringLiteral("中文")}) {
      test::Control<QLineEdit>(dialog, "passwordEdit")->setText(password);
      test::Control<QLineEdit>(dialog, "confirmEdit")->setText(password);
      test::Control<QPushButton>(dialog, "okButton")->click();
    }
  });
  Start();
  EXPECT_EQ(messages_.Texts(), (QStringList{QStringLiteral("密码太短!密码最小长度为 4 位."),
                                            QStringLiteral("新数据库已创建.你必须记住你的密码!")}));
  EXPECT_TRUE(Session().PasswordIs("\xD6\xD0\xCE\xC4"));  // 中文
  EXPECT_TRUE(ReadVault(vault, "\xD6\xD0\xCE\xC4"));

  messages_.Answer(MessageAnswer::Yes);
  Main().ResetVault();
  Node* forum = Find("\xC2\xDB\xCC\xB3");  // 论坛
  ASSERT_TRUE(forum);
  EXPECT_EQ(Main().Model().data(Main().Model().IndexOf(forum), Qt::DisplayRole).toString(),
            QStringLiteral("论坛"));
  Main().SelectNode(forum);
  Main().NewRecord();
  EXPECT_EQ(Main().Selected()->Text(), "\xD0\xC2\xBD\xA8\xBC\xC7\xC2\xBC");  // 新建记录
  EXPECT_EQ(test::Control<QLineEdit>(Main(), "titleEdit")->text(), QStringLiteral("新建记录"));

  messages_.Input(QStringLiteral("张三"));
  Main().SetDefaultUserName();
  EXPECT_EQ(Prefs().DefaultName, "\xD5\xC5\xC8\xFD");
  Main().Exit();
  auto saved = ReadVault(vault, "\xD6\xD0\xCE\xC4");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->TopLevelCount(), 6);
  EXPECT_EQ(saved->RecordCount(), 1);
}

}  // namespace
}  // namespace murokey::test
