// Screenshots of the real windows on a private X server: the main window
// with a small vault, the vault dialog and the password change dialog. The
// pictures are saved into the build folder for people to look at, and
// checked to be real pictures of the windows' sizes.
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QTest>

#include "ProgramFixture.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "support/Xvfb.h"
#include "support/Controls.h"

namespace murokey::test {
namespace {

// The X server must run before the application object connects to it, and
// the application object must go before the server.
class XServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { server_ = std::make_unique<XvfbServer>(); }
  void TearDown() override { server_.reset(); }

 private:
  std::unique_ptr<XvfbServer> server_;
};

[[maybe_unused]] const auto* const kXServer =
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);

// Grabs the window from the X server (not a rendering of the widget), saves it
// and checks it.
void ShootAndCheck(QWidget& window, const char* fileName) {
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  QCoreApplication::processEvents();
  ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
  const QImage shot = window.screen()->grabWindow(window.winId()).toImage();
  ASSERT_FALSE(shot.isNull());
  const QString path = QStringLiteral(MUROKEY_SCREENSHOT_DIR "/") + QLatin1String(fileName);
  ASSERT_TRUE(shot.save(path)) << path.toStdString();
  EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio()) << fileName;
  // A drawn window has many colours (text, icons, the banner); a blank or
  // black grab has one or two.
  QSet<QRgb> colours;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
  EXPECT_GT(colours.size(), 32) << fileName;
}

// The banner's dark blue at the top left of a vault dialog.
void ExpectBanner(QWidget& dialog) {
  const QImage shot = dialog.screen()->grabWindow(dialog.winId()).toImage();
  const QColor corner = shot.pixelColor(4, 4);
  EXPECT_GT(corner.blue(), corner.red() + 40) << corner.name().toStdString();
}

using ScreenshotTest = ProgramTest;

TEST_F(ScreenshotTest, MainWindowAndBothDialogs) {
  const std::string vault = PathIn("shot.vorq");
  WriteVault(vault, "pass1",
             {{"Mail", {{"Gmail", "https://mail.google.com", "alice", "s3cret", "备注"}}, true},
              {"论坛", {{"Ubuntu", "https://discourse.ubuntu.com", "al", "pw", ""}}, true},
              {"Shops", {}}});
  WriteSettingsFor(vault);
  OnModal<TDatabaseForm>([](TDatabaseForm& dialog) {
    ShootAndCheck(dialog, "murokey-database-dialog.png");
    ExpectBanner(dialog);
    test::Control<QLineEdit>(dialog, "PasswordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "OkButton")->click();
  });
  Start();
  ASSERT_EQ(Session().Path(), vault);

  Main().show();
  Main().SelectNode(Find("Mail/Gmail"));
  ShootAndCheck(Main(), "murokey-main-window.png");

  OnModal<TPasswordForm>([](TPasswordForm& dialog) {
    ShootAndCheck(dialog, "murokey-password-dialog.png");
    ExpectBanner(dialog);
    test::Control<QPushButton>(dialog, "CancelButton")->click();
  });
  Main().BtnChangeOptions1Click();
}

}  // namespace
}  // namespace murokey::test
