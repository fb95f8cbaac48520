// The vault dialog under a zh_CN.GB18030 locale: the program's text is
// GB18030, while the desktop's programs (file managers, file dialogs) name
// files in UTF-8. A Chinese path typed into the dialog names those files.
#include <stdlib.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "ProgramFixture.h"
#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "support/Controls.h"
#include "support/Locales.h"

namespace murokey::test {
namespace {

namespace fs = std::filesystem;

// Makes the locale in a folder of its own and switches to it before the
// application object exists, the way main() does it.
class Gb18030Environment : public ::testing::Environment {
 public:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    const std::string folder = dir_.path().toStdString();
    ASSERT_EQ(MakeLocale(folder, "zh_CN.GB18030"), "");
    setenv("LOCPATH", folder.c_str(), 1);
    setenv("LC_ALL", "zh_CN.GB18030", 1);
    unsetenv("G_FILENAME_ENCODING");
    unsetenv("G_BROKEN_FILENAMES");
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "the generated locale does not load";
    const std::string ctype = std::setlocale(LC_CTYPE, nullptr);
    GuiApp();
    std::setlocale(LC_CTYPE, ctype.c_str());
    ASSERT_EQ(SystemCodeSet(), "GB18030");
  }

 private:
  QTemporaryDir dir_;
};

[[maybe_unused]] const auto* const kGb18030 =
    ::testing::AddGlobalTestEnvironment(new Gb18030Environment);

using Gb18030Test = ProgramTest;

// Types text into widget one character at a time, as a user (or an input
// method) does.
void Type(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
  }
}

TEST_F(Gb18030Test, ChinesePathsTypedIntoTheVaultDialogOpenAndCreateTheFilesTheDesktopNames) {
  // 中文/密码库.vorq under the home folder, named in UTF-8 as a file manager
  // names it.
  const std::string utf8Folder = Folder() + "home/\xE4\xB8\xAD\xE6\x96\x87";
  const std::string utf8Vault = utf8Folder + "/\xE5\xAF\x86\xE7\xA0\x81\xE5\xBA\x93.vorq";
  fs::create_directory(utf8Folder);
  WriteVault(utf8Vault, "pass1", {{"Mail", {{"Gmail", "", "", "", ""}}}});
  const std::string newVault = utf8Folder + "/\xE6\x96\xB0.vorq";  // 新.vorq

  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    auto* file = test::Control<QLineEdit>(dialog, "pathEdit");
    file->clear();
    file->setFocus();
    Type(file, QStringLiteral("~/中文/密码库.vorq"));
    EXPECT_TRUE(dialog.OpenMode());
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  EXPECT_EQ(Session().Path(), utf8Vault);
  EXPECT_EQ(Outline(Main().Vault()), (std::vector<std::string>{"Mail", "Mail/Gmail"}));
  const QString shown = QString::fromStdString(Folder()) + QStringLiteral("home/中文/密码库.vorq");
  EXPECT_EQ(test::Control<QLabel>(Main(), "filePane")->text(), shown);
  // The settings keep the path as text, which the file holds as UTF-8 XML.
  EXPECT_EQ(ToUtf8(Prefs().LastFile), utf8Vault);
  // The file is watched under its name: another program's change reloads it.
  WriteVault(utf8Vault, "pass1",
             {{"Mail", {{"Gmail", "", "", "", ""}, {"Outlook", "", "", "", ""}}}});
  EXPECT_TRUE(QTest::qWaitFor([&] { return Main().Vault().RecordCount() == 2; }, 10000))
      << "the change from outside was not seen";

  // A new vault at a typed Chinese path gets the name the desktop reads.
  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    auto* file = test::Control<QLineEdit>(dialog, "pathEdit");
    file->clear();
    file->setFocus();
    Type(file, QString::fromStdString(Folder()) + QStringLiteral("home/中文/新.vorq"));
    EXPECT_FALSE(dialog.OpenMode());
    for (const char* field : {"passwordEdit", "confirmEdit"}) {
      test::Control<QLineEdit>(dialog, field)->setText(QStringLiteral("pass2"));
    }
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Main().ChooseVault();
  EXPECT_TRUE(ReadVault(newVault, "pass2"));
  EXPECT_EQ(Session().Path(), newVault);

  Main().Exit();
  Settings written;
  ReadSettings(PathIn("settings.xml"), written);
  EXPECT_EQ(ToUtf8(written.LastFile), newVault);
}

}  // namespace
}  // namespace murokey::test
