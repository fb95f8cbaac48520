// What users of a desktop expect of every window: a dialog or tool window
// opened from another window appears centred on it (and stays its dialog),
// Esc closes it, and the keyboard focus is where typing starts.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>
#include <QWindow>
#include <string>

#include "ProgramFixture.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "support/Controls.h"
#include "support/EventWait.h"
#include "ui/ImageButton.h"

namespace murokey::test {
namespace {

class DesktopConventionsTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    const std::string vault = PathIn("v.vorq");
    WriteVault(vault, "pass1", {{"Mail", {{"Gmail", "", "alice", "pw", ""}}}});
    StartAndOpen(vault, "pass1");
    ShowMain();
    // Away from the middle of the screen, where a window centred on the
    // desktop would appear.
    Main().move(20, 30);
    ASSERT_TRUE(test::Eventually([this] { return Main().pos() == QPoint(20, 30); },
                                 [this] {
                                   return "the main window at " + std::to_string(Main().x()) + "," +
                                          std::to_string(Main().y());
                                 }));
  }

  // Whether window is centred on the main window (give or take the frames,
  // which a window has only once shown) and is its dialog.
  void ExpectOverMain(const QWidget& window) {
    const QPoint offset = window.frameGeometry().center() - Main().frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 8)
        << window.objectName().toStdString() << " at " << window.x() << "," << window.y();
    ASSERT_TRUE(window.windowHandle());
    EXPECT_EQ(window.windowHandle()->transientParent(), Main().windowHandle());
  }
  // A dialog takes its first control's focus when the desktop makes it the
  // active window, which comes through the event queue after it is shown.
  static void ExpectFocusOnceActive(QDialog& dialog, const QWidget* control) {
    ASSERT_TRUE(test::BecomesActive(dialog));
    EXPECT_EQ(dialog.focusWidget(), control) << test::KeyboardState();
  }
  static void PressEscape(QWidget& window) {
    QWidget* target = window.focusWidget() ? window.focusWidget() : &window;
    QTest::keyClick(target, Qt::Key_Escape);
  }
};

TEST_F(DesktopConventionsTest, MainWindowStartsWithTheFocusInTheTree) {
  EXPECT_EQ(QApplication::focusWidget(), test::Control<VaultTreeView>(Main(), "vaultTree"));
}

TEST_F(DesktopConventionsTest, VaultDialogsOpenOverTheMainWindowAndEscCancels) {
  OnModal<ChangePasswordDialog>([&](ChangePasswordDialog& dialog) {
    ExpectOverMain(dialog);
    ExpectFocusOnceActive(dialog, test::Control<QLineEdit>(dialog, "oldPasswordEdit"));
    PressEscape(dialog);
    EXPECT_FALSE(dialog.isVisible());
  });
  Main().ChangeMasterPassword();
  EXPECT_TRUE(Session().PasswordIs("pass1"));
  EXPECT_FALSE(Session().Modified());

  OnModal<OpenVaultDialog>([&](OpenVaultDialog& dialog) {
    ExpectOverMain(dialog);
    ExpectFocusOnceActive(dialog, test::Control<QLineEdit>(dialog, "passwordEdit"));
    PressEscape(dialog);
    EXPECT_FALSE(dialog.isVisible());
  });
  Main().ChooseVault();
  // Esc is Cancel, which keeps the open vault.
  EXPECT_EQ(Session().Path(), PathIn("v.vorq"));
}

TEST_F(DesktopConventionsTest, QuickLoginSettingsOpenOverTheMainWindowAndEscClosesThem) {
  OnModal<QuickLoginSettingsDialog>([&](QuickLoginSettingsDialog& dialog) {
    ExpectOverMain(dialog);
    ExpectFocusOnceActive(dialog, test::Control<QCheckBox>(dialog, "hotkeyEnabledCheck"));
    PressEscape(dialog);
    EXPECT_FALSE(dialog.isVisible());
  });
  Main().ShowQuickLoginSettings();
}

TEST_F(DesktopConventionsTest, ToolWindowsOpenOverTheMainWindowTakeTheKeyboardAndCloseOnEsc) {
  // The keys go where the window has its focus (offscreen, a tool window is
  // not made the application's active window).
  PasswordMeterWindow& meter = *Windows().passwordMeter;
  test::Control<ImageButton>(Main(), "passwordMeterButton")->click();
  ASSERT_TRUE(meter.isVisible());
  ExpectOverMain(meter);
  auto* input = test::Control<QLineEdit>(meter, "passwordEdit");
  EXPECT_EQ(meter.focusWidget(), input);
  QTest::keyClicks(meter.focusWidget(), "Tr0ub4dor&3");
  EXPECT_EQ(input->text(), QStringLiteral("Tr0ub4dor&3"));
  PressEscape(meter);
  EXPECT_FALSE(meter.isVisible());

  PasswordGeneratorWindow& generator = *Windows().passwordGenerator;
  test::Control<ImageButton>(Main(), "passwordGeneratorButton")->click();
  ASSERT_TRUE(generator.isVisible());
  ExpectOverMain(generator);
  auto* length = test::Control<QSpinBox>(generator, "lengthBox");
  EXPECT_EQ(generator.focusWidget(), length);
  // Enter generates; with mouse randomness the collector opens over the
  // generator first, and Esc there cancels.
  OnModal<RandomCollectorWindow>([&](RandomCollectorWindow& collector) {
    const QPoint offset = collector.frameGeometry().center() - generator.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 8);
    EXPECT_EQ(collector.windowHandle()->transientParent(), generator.windowHandle());
    PressEscape(collector);
  });
  QTest::keyClick(generator.focusWidget(), Qt::Key_Return);
  EXPECT_TRUE(AllStepsRan());
  auto* output = test::Control<QLineEdit>(generator, "outputEdit");
  EXPECT_TRUE(output->text().isEmpty());
  test::Control<QCheckBox>(generator, "mouseRandomCheck")->setChecked(false);
  length->selectAll();
  QTest::keyClicks(length, "12");
  QTest::keyClick(length, Qt::Key_Return);
  EXPECT_EQ(output->text().size(), 12);
  PressEscape(generator);
  EXPECT_FALSE(generator.isVisible());
}

}  // namespace
}  // namespace murokey::test
