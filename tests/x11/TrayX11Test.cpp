// The tray icon on a real X server with a real tray host (trayer), clicked
// by xdotool; and a second start reaching the first copy's window.
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "app/SingleInstance.h"
#include "gui/tray/Tray.h"
#include "support/Controls.h"
#include "support/Process.h"
#include "support/Xvfb.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;

const QString kTitle = QStringLiteral("Murokey tray test window");

// A private X server, then a Qt application on it (xcb, no D-Bus, so the
// icon goes through the XEmbed tray protocol that trayer speaks). Torn down
// in the other order: the application must leave before its server does.
class TrayX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    xvfb_.emplace();
    app_ = std::make_unique<QApplication>(argc_, argv_);
    main_ = std::make_unique<QWidget>();
    main_->setWindowTitle(kTitle);
    main_->setGeometry(100, 100, 470, 344);
  }
  void TearDown() override {
    tray_.reset();
    main_.reset();
    app_.reset();
    trayer_.reset();
    xvfb_.reset();
  }

  void MakeTray() {
    TrayIcon::Hooks hooks;
    hooks.exit = [this] { main_->close(); };
    tray_ = std::make_unique<TrayIcon>(main_.get(), std::move(hooks));
  }
  void StartTrayHost() {
    trayer_ = std::make_unique<test::ChildProcess>(
        std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                 "request", "--height", "24", "--transparent", "false"});
  }
  // Whether the X server shows a mapped top-level window with our title.
  bool MappedOnServer() {
    auto r =
        test::RunClient({"xdotool", "search", "--onlyvisible", "--name", kTitle.toStdString()});
    return r.exitStatus == 0 && !r.out.empty();
  }
  // One left click on the icon. Successive clicks land on alternate sides of
  // the icon: two presses close in time and place make a double click, which
  // is not a click on the icon.
  void ClickIcon(const QRect& icon) {
    const QPoint p = (clicks_++ % 2) ? QPoint(icon.right() - 3, icon.center().y())
                                     : QPoint(icon.left() + 3, icon.center().y());
    auto r = test::RunClient(
        {"xdotool", "mousemove", std::to_string(p.x()), std::to_string(p.y()), "click", "1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  }

  int clicks_ = 0;
  QTemporaryDir config_;
  int argc_ = 1;
  char name_[16] = "x11_tray_test";
  char* argv_[2] = {name_, nullptr};
  std::optional<test::XvfbServer> xvfb_;
  std::unique_ptr<QApplication> app_;
  std::unique_ptr<QWidget> main_;
  std::unique_ptr<TrayIcon> tray_;
  std::unique_ptr<test::ChildProcess> trayer_;
};

TEST_F(TrayX11Test, IconDocksOnceATrayHostRunsAndClicksToggleTheWindow) {
  main_->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main_.get(), 10000));
  MakeTray();

  // No tray host yet: closing only minimises.
  ASSERT_FALSE(TrayAvailable());
  HideToTray(main_.get());
  EXPECT_TRUE(main_->isVisible());
  EXPECT_TRUE(main_->isMinimized());
  BringToFront(main_.get());

  // The host starts after the icon was made; the icon docks by itself.
  StartTrayHost();
  ASSERT_TRUE(QTest::qWaitFor([] { return TrayAvailable(); }, 10000))
      << "trayer did not become the tray host: " << trayer_->ErrorOutput();
  QRect icon;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        icon = test::Control<QSystemTrayIcon>(*tray_, "trayIcon")->geometry();
        // Docked: inside trayer's strip at the top right of the 1024-wide screen.
        return icon.isValid() && icon.width() > 0 && icon.top() >= 0 && icon.top() < 24 &&
               icon.left() > 512;
      },
      10000))
      << "icon geometry " << icon.x() << "," << icon.y() << " " << icon.width() << "x"
      << icon.height();

  ASSERT_GE(icon.width(), 12);
  // And on the X server: the icon's window now lives inside the tray host's
  // window instead of at the top level.
  QWidget* iconWindow = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qstrcmp(w->metaObject()->className(), "QSystemTrayIconSys") == 0) iconWindow = w;
  }
  ASSERT_NE(iconWindow, nullptr);
  // A click reaches the icon only once the tray host has mapped it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(iconWindow, 10000)) << "the docked icon never showed";
  auto tree =
      test::RunClient({"xwininfo", "-children", "-id", std::to_string(iconWindow->winId())});
  ASSERT_EQ(tree.exitStatus, 0) << tree.err;
  const auto parentLine = tree.out.find("Parent window id:");
  ASSERT_NE(parentLine, std::string::npos) << tree.out;
  EXPECT_EQ(tree.out.find("(the root window)", parentLine), std::string::npos) << tree.out;
  ClickIcon(icon);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !main_->isVisible(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !MappedOnServer(); }, 10000));
  ClickIcon(icon);
  ASSERT_TRUE(QTest::qWaitFor([&] { return main_->isVisible(); }, 10000));
  EXPECT_FALSE(main_->isMinimized());
  EXPECT_TRUE(QTest::qWaitFor([&] { return MappedOnServer(); }, 10000));

  // With the tray there, closing and minimising hide the window.
  HideToTray(main_.get());
  EXPECT_FALSE(main_->isVisible());
  BringToFront(main_.get());
  ASSERT_TRUE(main_->isVisible());
  main_->showMinimized();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !main_->isVisible(); }, 10000));
  ClickIcon(icon);
  EXPECT_TRUE(QTest::qWaitFor([&] { return main_->isVisible() && !main_->isMinimized(); }, 10000))
      << "visible " << main_->isVisible() << " state " << int(main_->windowState());

  // The right button opens the menu; its show/hide item works like the icon.
  auto r = test::RunClient({"xdotool", "mousemove", std::to_string(icon.center().x()),
                            std::to_string(icon.center().y()), "click", "3"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  ASSERT_TRUE(QTest::qWaitFor([&] { return tray_->Menu()->isVisible(); }, 10000));
  // Shown is not yet on the screen: a click before the server maps the menu
  // lands on whatever lies below it.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(tray_->Menu(), 10000)) << "the menu never showed";
  const QRect item =
      tray_->Menu()->actionGeometry(test::Control<QAction>(*tray_->Menu(), "showHideAction"));
  const QPoint itemCentre = tray_->Menu()->mapToGlobal(item.center());
  r = test::RunClient({"xdotool", "mousemove", std::to_string(itemCentre.x()),
                       std::to_string(itemCentre.y()), "click", "1"});
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  EXPECT_TRUE(QTest::qWaitFor([&] { return !main_->isVisible(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !tray_->Menu()->isVisible(); }, 10000));
}

TEST_F(TrayX11Test, SecondStartShowsTheRunningWindow) {
  QTemporaryDir runtime;
  SingleInstance instance(runtime.path(), QStringLiteral("murokey-x11-test"));
  ASSERT_TRUE(instance.TryBecomePrimary());
  QObject::connect(&instance, &SingleInstance::activateRequested, main_.get(),
                   [this] { BringToFront(main_.get()); });
  ASSERT_FALSE(main_->isVisible());

  QProcess second;
  second.start(QStringLiteral(MUROKEY_SINGLE_INSTANCE_PROBE),
               {runtime.path(), QStringLiteral("murokey-x11-test")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return main_->isVisible(); }, 10000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return MappedOnServer(); }, 10000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), "notified\n");
}

}  // namespace
}  // namespace murokey
