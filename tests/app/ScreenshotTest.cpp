// Screenshots of the real windows on a private X server, in the texts as
// written and in English: every window of the program, the tray menu, and
// the message, input and file boxes with the longest texts. The pictures are
// saved into the build folder (screenshots/<window>-<zh|en>.png) for people
// to look at, and checked to be real pictures of the windows' sizes, with
// every label and button text fitting its widget.
#include <QFileDialog>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <functional>

#include "ProgramFixture.h"
#include "WindowTexts.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginNotice.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "gui/tray/FirstRunTip.h"
#include "gui/tray/Tray.h"
#include "gui/vault/VaultQuestions.h"
#include "support/Controls.h"
#include "support/EventWait.h"
#include "support/Xvfb.h"
#include "ui/ImageButton.h"
#include "ui/QtText.h"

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

class ScreenshotTest : public ProgramTest, public ::testing::WithParamInterface<UiLanguage> {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    UseLanguage(GetParam());
  }

  // Grabs the window from the X server (not a rendering of the widget), saves
  // it as screenshots/<name>-<language>.png and checks it. A popup closes
  // itself when it loses its pointer grab; reopen() shows it again then.
  void Shoot(QWidget& window, const char* name, const std::function<void()>& reopen = {}) {
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window)) << name;
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Exposed is not yet drawn: the first paint reaches the server from the
    // event loop, a little later. A drawn window has many colours (text,
    // icons, the banner); one not drawn yet, or a blank or black grab, has
    // one or two.
    QImage shot;
    QSet<QRgb> colours;
    const auto grab = [&] {
      if (!window.isVisible()) {
        if (!reopen) return false;
        reopen();
        if (!QTest::qWaitForWindowExposed(&window, 1000)) return false;
      }
      shot = window.screen()->grabWindow(window.winId()).toImage();
      colours.clear();
      for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) colours.insert(shot.pixel(x, y));
      return colours.size() > 32;
    };
    QCoreApplication::processEvents();  // a change just made is drawn first
    // Bounded; what the grab shows is checked below.
    static_cast<void>(QTest::qWaitFor(grab, static_cast<int>(test::kEventTimeout.count())));
    ASSERT_FALSE(shot.isNull()) << name;
    const QString path =
        QStringLiteral(MUROKEY_SCREENSHOT_DIR "/%1-%2.png")
            .arg(QLatin1String(name),
                 GetParam() == UiLanguage::English ? QStringLiteral("en") : QStringLiteral("zh"));
    ASSERT_TRUE(shot.save(path)) << path.toStdString();
    EXPECT_EQ(shot.size(), window.size() * window.devicePixelRatio()) << name;
    EXPECT_GT(colours.size(), 32) << name << (window.isVisible() ? "" : " (no longer shown)");
    for (const std::string& cut : CutTexts(window)) ADD_FAILURE() << name << ": " << cut;
  }

  // Shows the real message boxes (not the test's script) while run runs;
  // each one is shot and closed by the next of `names`.
  void WithRealBoxes(std::initializer_list<const char*> names, const std::function<void()>& run) {
    for (const char* name : names) {
      OnModal<QDialog>([this, name](QDialog& box) {
        Shoot(box, name);
        box.reject();
      });
    }
    MessageBoxSink* script = Messages::Install(nullptr);
    run();
    Messages::Install(script);
  }
};

// The banner's dark blue at the top left of a vault dialog.
void ExpectBanner(QWidget& dialog) {
  const QImage shot = dialog.screen()->grabWindow(dialog.winId()).toImage();
  const QColor corner = shot.pixelColor(4, 4);
  EXPECT_GT(corner.blue(), corner.red() + 40) << corner.name().toStdString();
}

TEST_P(ScreenshotTest, EveryWindow) {
  const std::string vault = PathIn("shot.vorq");
  WriteVault(vault, "pass1",
             {{"Mail", {{"Gmail", "https://mail.google.com", "alice", "s3cret", "备注"}}, true},
              {"论坛", {{"Ubuntu", "https://discourse.ubuntu.com", "al", "pw", ""}}, true},
              {"Shops", {}}});
  WriteSettingsFor(vault);
  OnModal<OpenVaultDialog>([this](OpenVaultDialog& dialog) {
    Shoot(dialog, "database-dialog-open");
    ExpectBanner(dialog);
    auto* file = test::Control<QLineEdit>(dialog, "pathEdit");
    const QString path = file->text();
    file->setText(QString::fromStdString(PathIn("new.vorq")));
    Shoot(dialog, "database-dialog-create");
    file->setText(path);
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  ASSERT_EQ(Session().Path(), vault);

  Main().show();
  Main().SelectNode(Find("Mail/Gmail"));
  Shoot(Main(), "main-window");
  // The longest hover hint in the status bar, and the one-time tip it brings.
  Prefs().FirstTip = true;
  Main().ShowHint(test::Control<ImageButton>(Main(), "passwordMeterButton"));
  Shoot(Main(), "main-window-hint");
  Shoot(*Windows().firstRunTip, "tip");
  Main().ClearHint(nullptr);

  OnModal<ChangePasswordDialog>([this](ChangePasswordDialog& dialog) {
    Shoot(dialog, "password-dialog");
    ExpectBanner(dialog);
    test::Control<QPushButton>(dialog, "cancelButton")->click();
  });
  Main().ChangeMasterPassword();

  OnModal<QuickLoginSettingsDialog>([this](QuickLoginSettingsDialog& dialog) {
    Shoot(dialog, "quick-login-dialog");
    dialog.reject();
  });
  Main().ShowQuickLoginSettings();

  RecordPickerDialog& select = *Windows().recordPicker;
  select.Fill(Main().Vault());
  select.SelectRecord(Find("Mail/Gmail"));
  select.show();
  Shoot(select, "select-dialog");
  select.hide();

  Main().ShowPasswordGenerator();
  Shoot(*Windows().passwordGenerator, "password-generator");
  Windows().passwordGenerator->hide();

  Main().ShowPasswordMeter();
  test::Control<QLineEdit>(*Windows().passwordMeter, "passwordEdit")
      ->setText(QStringLiteral("correct horse battery"));
  Shoot(*Windows().passwordMeter, "password-meter");
  Windows().passwordMeter->hide();

  RandomCollectorWindow& collector = *Windows().randomCollector;
  collector.show();
  Shoot(collector, "random-collector");
  collector.reject();

  // Quick login's note where no tray takes its messages, two of them at once
  // as quick login gives them.
  QuickLoginNotice notice([] { return nullptr; });
  for (const char* text : {kQuickLoginKeysHeld, kQuickLoginTargetLost}) {
    const auto translated = [](const char* source) {
      return FromQString(QCoreApplication::translate("murokey::QuickLoginController", source));
    };
    notice.Show(translated(text), translated(kQuickLoginCaption));
  }
  ASSERT_NE(notice.Note(), nullptr);
  Shoot(*notice.Note(), "quick-login-note");
  notice.Note()->hide();

  QMenu& tray = *Main().findChild<TrayIcon*>()->Menu();
  tray.popup(QPoint(40, 40));
  Shoot(tray, "tray-menu", [&tray] { tray.popup(QPoint(40, 40)); });
  tray.hide();

  WithRealBoxes({"about-box"}, [this] { Main().ShowAbout(); });
  WithRealBoxes({"title-hint-box"}, [this] { Main().ShowTitleHint(); });
  Session().SetModified(true);
  WithRealBoxes({"save-question-box"}, [this] { MayReplaceTree(Session(), &Main()); });
  Session().SetModified(false);
  WithRealBoxes({"search-box"}, [this] { Main().Search(); });
  WithRealBoxes({"export-file-dialog"}, [this] { Main().Export(); });
}

INSTANTIATE_TEST_SUITE_P(Languages, ScreenshotTest,
                         ::testing::Values(UiLanguage::Source, UiLanguage::English),
                         [](const ::testing::TestParamInfo<UiLanguage>& test) {
                           return test.param == UiLanguage::English ? "English" : "Source";
                         });

}  // namespace
}  // namespace murokey::test
