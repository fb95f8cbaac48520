/*
 * Checks the tray icon that TrayIcon builds for the main window. The tests cover its context menu
 * items and their order, captions and pictures, and the program's own icon. They check show/hide
 * toggling from the icon and the menu, which the vault dialog blocks. They check the autorun tick
 * and its autostart entry and how write failures are reported. They also check the fallback that
 * only minimises when no tray host exists. The fixture passes in hooks that count about and exit
 * calls and report the vault dialog's visibility. Autorun writes go to a scratch configuration
 * home, and message boxes go to a scripted recorder.
 */
#include <QAction>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "TrayTestSupport.h"
#include "gui/tray/Tray.h"
#include "support/Controls.h"
#include "support/ScriptedMessages.h"
#include "ui/AppIcon.h"
#include "ui/Icons.h"
#include "ui/Messages.h"

namespace murokey {
namespace {

// Renders both icons at 16x16 and converts them to ARGB32 before comparing, so only the pixels
// decide equality and not the image formats; a null icon never matches.
bool SamePicture(const QIcon& icon, int imageIndex) {
  return !icon.isNull() &&
         icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32) ==
             IconPixmap(imageIndex, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

class TrayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    main_ = std::make_unique<QWidget>();
    main_->setWindowTitle("Murokey 3.0");
    main_->resize(470, 344);
    vaultDialog_ = std::make_unique<QDialog>();
    // The image list and the message boxes are the program's own (the
    // defaults); only what belongs to the main window is handed in.
    TrayIcon::Hooks hooks;
    // The hooks only count, so a test can tell which main-window action a menu item reached
    // without a real main window.
    hooks.about = [this] { ++aboutCalls_; };
    hooks.exit = [this] { ++exitCalls_; };
    // Reads the fixture's own dialog, so each case can put the vault dialog up or down before
    // toggling.
    hooks.vaultDialogVisible = [this] { return vaultDialog_->isVisible(); };
    // Parented to main_, so Qt deletes the tray together with the main window; tray_ is a
    // non-owning pointer.
    tray_ = new TrayIcon(main_.get(), std::move(hooks), main_.get());
  }

  // Declared before the other members, so it is built first and destroyed last: XDG_CONFIG_HOME
  // points at the scratch folder for the tray's whole life and is restored afterwards, even after
  // a test overrides it.
  test::ScratchConfigHome config_;
  test::ScriptedMessages messages_;
  std::unique_ptr<QWidget> main_;
  std::unique_ptr<QDialog> vaultDialog_;
  TrayIcon* tray_ = nullptr;
  int aboutCalls_ = 0;
  int exitCalls_ = 0;
};

TEST_F(TrayTest, MenuHoldsItsItemsInOrder) {
  struct Item {
    QAction* action;
    const char* name;
    QString caption;
    int image;  // -1: none
    bool separator;
  };
  // Listed in the order the menu must hold them; separators are actions too and are found by
  // object name like the rest.
  const Item items[] = {
      {test::Control<QAction>(*tray_->Menu(), "aboutAction"), "aboutAction", "关于", 16, false},
      {test::Control<QAction>(*tray_->Menu(), "firstSeparator"), "firstSeparator", "", -1, true},
      {test::Control<QAction>(*tray_->Menu(), "autorunAction"), "autorunAction", "随系统启动", -1,
       false},
      {test::Control<QAction>(*tray_->Menu(), "showHideAction"), "showHideAction", "显示/隐藏程序",
       70, false},
      {test::Control<QAction>(*tray_->Menu(), "secondSeparator"), "secondSeparator", "", -1, true},
      {test::Control<QAction>(*tray_->Menu(), "exitAction"), "exitAction", "退出", 32, false},
  };
  const QList<QAction*> actions = tray_->Menu()->actions();
  // The counts are compared first, so the loop's actions[i] cannot index past the menu's end.
  ASSERT_EQ(actions.size(), std::size(items));
  for (std::size_t i = 0; i < std::size(items); ++i) {
    const Item& item = items[i];
    SCOPED_TRACE(item.name);
    EXPECT_EQ(actions[i], item.action);
    EXPECT_EQ(item.action->objectName(), item.name);
    EXPECT_EQ(item.action->isSeparator(), item.separator);
    EXPECT_EQ(item.action->text(), item.caption);
    // Only the autorun item may be checkable; every other item, separators included, must not be.
    EXPECT_EQ(item.action->isCheckable(),
              item.action == test::Control<QAction>(*tray_->Menu(), "autorunAction"));
    if (item.image < 0) {
      EXPECT_TRUE(item.action->icon().isNull());
    } else {
      // The imageIndex property records which picture the item uses, and SamePicture confirms the
      // icon actually drawn is that picture.
      EXPECT_EQ(item.action->property("imageIndex").toInt(), item.image);
      EXPECT_TRUE(SamePicture(item.action->icon(), item.image));
    }
  }
  EXPECT_EQ(test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->contextMenu(), tray_->Menu());
  EXPECT_TRUE(test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->isVisible());
  // The tray shows the menu on its own context click, is visible, and its tooltip is a fixed title
  // and not the main window's title.
  EXPECT_EQ(test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->toolTip(), "Murokey 3");
}

TEST_F(TrayTest, TrayShowsTheProgramsOwnIcon) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull()) << "the icon resource is missing from the program";
  // Both small sizes are present, so tray hosts get a picture drawn for their size rather than a
  // scaled one.
  EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
  EXPECT_TRUE(icon.availableSizes().contains(QSize(22, 22)));
  // Not blank: the key's gold shows in the middle of the picture.
  const QImage image = icon.pixmap(64, 64).toImage();
  EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corner outside the rounded ground";
  EXPECT_GT(image.pixelColor(32, 32).red(), 150);
  EXPECT_FALSE(test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->icon().isNull());
}

TEST_F(TrayTest, AboutAndExitItemsCallTheMainWindow) {
  // Each item calls only its own hook, exactly once; neither item touches the other's counter.
  test::Control<QAction>(*tray_->Menu(), "aboutAction")->trigger();
  EXPECT_EQ(aboutCalls_, 1);
  EXPECT_EQ(exitCalls_, 0);
  test::Control<QAction>(*tray_->Menu(), "exitAction")->trigger();
  EXPECT_EQ(exitCalls_, 1);
  EXPECT_EQ(aboutCalls_, 1);
}

TEST_F(TrayTest, ShowOrHideTogglesTheMainWindowUnlessTheVaultDialogIsUp) {
  struct Case {
    const char* what;
    bool vaultDialog;
    enum { Hidden, Shown, Minimised } before;
    bool visibleAfter;
  };
  const Case cases[] = {
      {"shown: hides", false, Case::Shown, false},
      {"hidden: shows", false, Case::Hidden, true},
      {"minimised: comes back", false, Case::Minimised, true},
      {"vault dialog up, shown: stays", true, Case::Shown, true},
      {"vault dialog up, hidden: stays hidden", true, Case::Hidden, false},
  };
  // Every case runs twice, once through a plain icon click (Trigger) and once through the menu
  // item, since both must take the same path.
  for (bool viaMenu : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (viaMenu ? " (menu item)" : " (icon)"));
      // Resets the main window to hidden with no window state, so a minimised window left by the
      // previous case cannot leak into this one.
      main_->hide();
      main_->setWindowState(Qt::WindowNoState);
      if (c.before == Case::Shown) main_->show();
      if (c.before == Case::Minimised) main_->showMinimized();
      vaultDialog_->setVisible(c.vaultDialog);
      // Lets the show, minimise and dialog changes settle before the toggle reads them.
      QCoreApplication::processEvents();

      if (viaMenu) {
        test::Control<QAction>(*tray_->Menu(), "showHideAction")->trigger();
      } else {
        emit test::Control<QSystemTrayIcon>(*tray_, "trayIcon")
            ->activated(QSystemTrayIcon::Trigger);
      }
      // The toggle's show, hide or activation may be queued, so events are processed before
      // visibility is checked.
      QCoreApplication::processEvents();
      EXPECT_EQ(main_->isVisible(), c.visibleAfter);
      // A window brought back must also be restored and active; a window the vault dialog kept
      // visible is not checked for this.
      if (c.visibleAfter && !c.vaultDialog) {
        EXPECT_FALSE(main_->isMinimized());
        EXPECT_TRUE(main_->windowState() & Qt::WindowActive);
      }
    }
  }
  // Other clicks on the icon (middle button, double click) leave it alone.
  vaultDialog_->hide();
  main_->show();
  // Only Trigger toggles; the window shown just above must still be visible after these two
  // reasons.
  emit test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->activated(QSystemTrayIcon::MiddleClick);
  emit test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->activated(QSystemTrayIcon::DoubleClick);
  EXPECT_TRUE(main_->isVisible());
}

TEST_F(TrayTest, FirstStartTicksAutorunAndClicksToggleTheEntry) {
  QTemporaryDir start;  // no settings.xml: a first start
  // The folder is empty, so settings.xml is absent and InitAutorun treats this as a first start:
  // the tick turns on and the entry is written.
  tray_->InitAutorun(start.filePath("settings.xml").toStdString());
  EXPECT_TRUE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  EXPECT_TRUE(QFile::exists(config_.Entry()));

  // Each trigger flips the tick and removes or writes the entry under the scratch home to match.
  test::Control<QAction>(*tray_->Menu(), "autorunAction")->trigger();
  EXPECT_FALSE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  EXPECT_FALSE(QFile::exists(config_.Entry()));
  test::Control<QAction>(*tray_->Menu(), "autorunAction")->trigger();
  EXPECT_TRUE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  EXPECT_TRUE(QFile::exists(config_.Entry()));
  // On failure, the texts of any boxes that appeared are printed.
  EXPECT_TRUE(messages_.Shown().empty()) << messages_.Texts().join('\n').toStdString();
}

TEST_F(TrayTest, LaterStartTicksFromWhatIsThere) {
  QTemporaryDir start;
  QFile settings(start.filePath("settings.xml"));
  ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
  settings.close();
  // Pre-ticked so the test proves InitAutorun overrides the tick from the entry on disk, which is
  // absent here.
  test::Control<QAction>(*tray_->Menu(), "autorunAction")->setChecked(true);
  tray_->InitAutorun(start.filePath("settings.xml").toStdString());
  // On a later start nothing is written: with no entry present the tick goes off and none is
  // created.
  EXPECT_FALSE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  EXPECT_FALSE(QFile::exists(config_.Entry()));
}

TEST_F(TrayTest, WriteFailureIsShownAndTheTickStaysAsToggled) {
  // A configuration home that is a plain file: no folder can be made in it.
  QFile blocker(config_.Path() + "/blocker");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // Any folder under a plain file cannot be created, so writing the entry fails. The fixture's
  // ScratchConfigHome still restores the old value at the end.
  qputenv("XDG_CONFIG_HOME", blocker.fileName().toLocal8Bit());

  test::Control<QAction>(*tray_->Menu(), "autorunAction")->trigger();
  // The tick keeps the value the click gave it even though the write failed; the failure is only
  // reported.
  EXPECT_TRUE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  ASSERT_EQ(messages_.Shown().size(), 1u);
  EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
  EXPECT_TRUE(messages_.Texts()[0].startsWith("Failed to set data for 'Murokey 3': "))
      << messages_.Texts()[0].toStdString();

  QTemporaryDir start;
  // A first start with the same unwritable home tries to write the entry, leaves the tick off and
  // reports a second error of the same kind.
  tray_->InitAutorun(start.filePath("settings.xml").toStdString());
  EXPECT_FALSE(test::Control<QAction>(*tray_->Menu(), "autorunAction")->isChecked());
  ASSERT_EQ(messages_.Shown().size(), 2u);
  EXPECT_EQ(messages_.Shown()[1].kind, MessageKind::Error);
  EXPECT_TRUE(messages_.Texts()[1].startsWith("Failed to set data for 'Murokey 3': "));
}

TEST_F(TrayTest, WithoutTrayHostTheWindowIsMinimisedNeverHidden) {
  ASSERT_FALSE(TrayAvailable()) << "the offscreen platform has no tray; this test needs none";
  main_->show();
  // With no tray to return from, hiding would strand the window, so it is minimised and stays
  // visible.
  HideToTray(main_.get());
  QCoreApplication::processEvents();
  EXPECT_TRUE(main_->isVisible());
  EXPECT_TRUE(main_->isMinimized());

  // Minimising by hand does not hide it either: nothing could bring it back.
  BringToFront(main_.get());
  EXPECT_FALSE(main_->isMinimized());
  // Events are processed twice so that a hide queued by the minimise, and anything it queues in
  // turn, would have run before the check.
  main_->showMinimized();
  QCoreApplication::processEvents();  // a deferred hide would run here
  QCoreApplication::processEvents();
  EXPECT_TRUE(main_->isVisible());
}

}  // namespace
}  // namespace murokey
