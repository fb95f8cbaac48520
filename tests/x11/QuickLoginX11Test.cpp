// Quick login end to end under a private X server: the hotkey pressed by an
// outside client (xdotool), the login typed through XTest into a separate
// program's text fields, with and without a window manager.
#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <string>

#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/HotkeyEdit.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordActions.h"
#include "gui/login/RecordPickerDialog.h"
#include "platform/Hotkey.h"
#include "support/ClientOutput.h"
#include "support/Controls.h"
#include "support/FakeKeyboard.h"
#include "support/Process.h"
#include "support/WindowManager.h"
#include "support/Xvfb.h"
#include "support/XvfbApplication.h"
#include "x11/X11Desktop.h"
#include "x11/X11Keyboard.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Ctrl+Alt and a letter key, whose keysym is the lower-case letter.
constexpr KeyCombination CtrlAlt(char letter) {
  return {static_cast<std::uint32_t>(letter), KeyModifiers::kCtrl | KeyModifiers::kAlt};
}

std::unique_ptr<RecordData> Item(std::string name, std::string password) {
  auto item = std::make_unique<RecordData>();
  item->Name = std::move(name);
  item->Password = std::move(password);
  return item;
}

bool WaitWhilePumping(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return QTest::qWaitFor(done, static_cast<int>(timeout.count()));
}

// The program's quick-login parts wired as the main window wires them.
class QuickLoginX11 : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      wm_ = test::StartOpenbox();
      ASSERT_TRUE(desktop_.WindowManagerRunning())
          << "openbox did not start: " << wm_->ErrorOutput();
    }
    Node* mail = tree_.AddFolder("1 Mail");
    tree_.AddFolder("2 Empty");
    Node* shop = tree_.AddFolder("3 Shop");
    tree_.AddRecord(mail, "Example Mail", Item("alice", "a+b{c%d"));
    shopRecord_ = tree_.AddRecord(shop, "Shop", Item("carol", "x~(y)^z"));

    // A selection dialog nobody answers fails the test instead of hanging it.
    QObject::connect(&controller_, &QuickLoginController::selectionDialogShown, [this] {
      QTimer::singleShot(8000, &recordPicker_, [this] {
        if (recordPicker_.isVisible()) {
          ADD_FAILURE() << "selection dialog left open";
          recordPicker_.reject();
        }
      });
    });
    keyboard_->SetDrainHook([] { QCoreApplication::processEvents(); });
    // The login forms here answer _NET_WM_PING, which tells the keyboard when
    // they have read their keys; a machine busy with other work may hold
    // the answer up for longer than the keyboard's usual bound of a second.
    keyboard_->SetSettleTime(10s);
    controller_.Attach(desktop_);
    WatchDescriptor(
        desktop_.Descriptor(), [this] { desktop_.ProcessPendingEvents(); }, &controller_);
  }

  // Starts the login form window and waits until it has the focus.
  std::unique_ptr<ChildProcess> StartTarget(const std::string& title) {
    auto target =
        std::make_unique<ChildProcess>(std::vector<std::string>{MUROKEY_QUICKLOGIN_TARGET, title});
    // A window manager may hold back a new window's own activation request
    // (focus-stealing rules); then ask for it the way a pager would.
    int polls = 0;
    EXPECT_TRUE(WaitWhilePumping(
        [&] {
          const std::string& out = target->Output();
          if (out.find("ready") != std::string::npos) return true;
          const auto at = out.find("window ");
          if (at != std::string::npos && ++polls % 20 == 0)
            desktop_.BringToFront(std::stoull(out.substr(at + 7)));
          return false;
        },
        15s))
        << target->Output() << target->ErrorOutput();
    return target;
  }

  // Shows a window of this process. A window manager that has only just
  // started may drop the first map request of a client that was there
  // before it; asking again helps.
  static bool ShowOwnWindow(QWidget& window) {
    for (int attempt = 0; attempt < 10; ++attempt) {
      window.show();
      if (QTest::qWaitForWindowExposed(&window, 1000)) return true;
      window.hide();
    }
    return false;
  }

  void PressKeys(const std::string& keys) {
    const auto result = test::RunClient({"xdotool", "key", keys});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
  }

  // What the target reported after it became ready.
  static std::string Typed(ChildProcess& target) {
    const std::string& out = target.Output();
    const auto at = out.find("ready\n");
    return at == std::string::npos ? out : out.substr(at + 6);
  }

  static bool Received(ChildProcess& target, const std::string& expected) {
    return target.Output().find(expected) != std::string::npos;
  }

  std::unique_ptr<ChildProcess> wm_;
  X11Desktop desktop_;
  std::unique_ptr<X11Keyboard> keyboard_ =
      X11Keyboard::Open();  // a connection of its own, as the program has
  RecordingMessageSink messages_;
  VaultTree tree_{Collator::ForLocale("root")};
  Node* shopRecord_ = nullptr;
  QuickLoginSettingsDialog quickLoginSettings_{desktop_};
  RecordPickerDialog recordPicker_;
  QuickLoginController controller_{
      tree_, desktop_, *keyboard_, messages_, quickLoginSettings_, recordPicker_};
};

TEST_P(QuickLoginX11, HotkeyTypesTheMatchingLoginIntoTheWindowInFront) {
  auto target = StartTarget("Account Login - Example Mail");
  ASSERT_NE(desktop_.ForegroundWindow(), 0u);
  EXPECT_EQ(desktop_.WindowTitle(desktop_.ForegroundWindow()), "Account Login - Example Mail");
  PressKeys("ctrl+alt+f");
  EXPECT_TRUE(WaitWhilePumping([&] { return Received(*target, "password="); }, 10s))
      << "target got: " << target->Output();
  EXPECT_EQ(Typed(*target), "name=alice\npassword=a+b{c%d\n");
  EXPECT_TRUE(messages_.Messages().empty());
}

TEST_P(QuickLoginX11, WithoutAMatchTheRecordChosenInTheDialogIsTyped) {
  // The target must take the focus back from the dialog; on a machine busy
  // with other work the window manager may need more than the program's
  // usual second for that.
  controller_.SetTiming(0, 3000, 10000);
  auto target = StartTarget("Some Other Program");
  bool dialogSeen = false;
  QObject::connect(&controller_, &QuickLoginController::selectionDialogShown, [&] {
    QTimer::singleShot(0, [&] {
      dialogSeen = recordPicker_.isVisible();
      recordPicker_.SelectRecord(shopRecord_);
      test::Control<QDialogButtonBox>(recordPicker_, "buttons")
          ->button(QDialogButtonBox::Ok)
          ->click();
    });
  });
  PressKeys("ctrl+alt+f");
  EXPECT_TRUE(WaitWhilePumping([&] { return Received(*target, "password="); }, 10s))
      << "target got: " << target->Output();
  EXPECT_TRUE(dialogSeen);
  EXPECT_EQ(Typed(*target), "name=carol\npassword=x~(y)^z\n");
}

TEST_P(QuickLoginX11, ChineseTitleMatchesAndChineseLoginIsTypedAsCharacters) {
  // Text is UTF-8 here (the test runs under a C or UTF-8 locale).
  tree_.AddRecord(tree_.TopLevel(0), "\xE9\x82\xAE\xE7\xAE\xB1",  // 邮箱
                  Item("\xE5\xBC\xA0\xE4\xB8\x89",                // 张三
                       "\xE5\xAF\x86\xE7\xA0\x81+1"));            // 密码+1
  auto target = StartTarget("\xE7\x99\xBB\xE5\xBD\x95 - \xE9\x82\xAE\xE7\xAE\xB1");
  PressKeys("ctrl+alt+f");
  EXPECT_TRUE(WaitWhilePumping([&] { return Received(*target, "password="); }, 10s))
      << "target got: " << target->Output();
  EXPECT_EQ(Typed(*target), "name=\xE5\xBC\xA0\xE4\xB8\x89\npassword=\xE5\xAF\x86\xE7\xA0\x81+1\n");
  EXPECT_TRUE(messages_.Messages().empty()) << messages_.Messages().front();
}

// The window matched at hotkey time is the only one that may get keys: when
// the focus leaves it while the hotkey is still held, nothing is typed
// anywhere, and the user is told.
TEST_P(QuickLoginX11, NothingIsTypedWhenTheFocusLeavesTheTargetWhileTheHotkeyIsHeld) {
  tree_.AddRecord(tree_.TopLevel(0), "Key Login", Item("bob", "pw\xE4\xB8\xAD"));
  QLineEdit own;  // one of the program's own windows
  own.setWindowTitle(QStringLiteral("Murokey own window"));
  ASSERT_TRUE(ShowOwnWindow(own));

  struct Case {
    const char* name;
    // Moves the focus; returns where it should be now (0: anywhere but the target).
    std::function<WindowId(ChildProcess& target, WindowId bystander)> moveFocus;
  };
  const Case cases[] = {
      {"target closed",
       [](ChildProcess& target, WindowId) {
         target.Terminate();
         return WindowId{0};
       }},
      {"focus moved to another window",
       [&](ChildProcess&, WindowId bystander) {
         desktop_.BringToFront(bystander);
         return bystander;
       }},
      {"focus moved to our own window",
       [&](ChildProcess&, WindowId) {
         const auto window = static_cast<WindowId>(own.winId());
         desktop_.BringToFront(window);
         return window;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildProcess bystander({MUROKEY_KEYTARGET, "bystander"});
    ASSERT_TRUE(bystander.WaitForOutput(
        [](const std::string& o) { return o.find("READY") != std::string::npos; }, 10s));
    const WindowId bystanderWindow = std::stoull(bystander.Output().substr(6), nullptr, 16);
    ChildProcess target({MUROKEY_KEYTARGET, "Key Login - Example"});
    ASSERT_TRUE(target.WaitForOutput(
        [](const std::string& o) { return o.find("READY") != std::string::npos; }, 10s));
    const WindowId targetWindow = std::stoull(target.Output().substr(6), nullptr, 16);
    int polls = 0;
    ASSERT_TRUE(WaitWhilePumping(
        [&] {
          if (++polls % 20 == 0) desktop_.BringToFront(targetWindow);
          return desktop_.ForegroundWindow() == targetWindow &&
                 desktop_.FocusedWindow() == targetWindow;
        },
        10s));
    const std::size_t noticesBefore = messages_.Messages().size();
    const auto keymapBefore = test::RunClient({"xmodmap", "-pke"}).out;

    // The run waits for the hotkey's release inside its own event loop; the
    // focus moves from there, then the keys go up.
    bool moved = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
      if (moved || !controller_.Running()) return;
      moved = true;
      const WindowId focus = c.moveFocus(target, bystanderWindow);
      // A closed target leaves the focus wherever the window manager puts it.
      EXPECT_TRUE(test::WaitUntil(
          [&] {
            const WindowId now = desktop_.FocusedWindow();
            return focus == 0 ? now != targetWindow : now == focus;
          },
          10s));
      EXPECT_EQ(test::RunClient({"xdotool", "keyup", "ctrl+alt+f"}).exitStatus, 0);
    });
    during.start(10);
    ASSERT_EQ(test::RunClient({"xdotool", "keydown", "ctrl+alt+f"}).exitStatus, 0);
    ASSERT_TRUE(WaitWhilePumping([&] { return moved && !controller_.Running(); }, 20s))
        << "the hotkey was not seen";

    EXPECT_EQ(test::KeyTargetText(bystander.Output()), "");
    EXPECT_EQ(test::KeyTargetText(target.Output()), "");
    EXPECT_EQ(own.text(), QString());
    ASSERT_EQ(messages_.Messages().size(), noticesBefore + 1);
    EXPECT_EQ(messages_.Messages().back(),
              FromUtf8(kQuickLoginCaption) + ": " + FromUtf8(kQuickLoginTargetLost));
    EXPECT_EQ(test::RunClient({"xmodmap", "-pke"}).out, keymapBefore);
  }
}

TEST_P(QuickLoginX11, TheHotkeyOverOurOwnWindowTypesNothing) {
  QLineEdit own;
  own.setWindowTitle(QStringLiteral("Example Mail - Murokey"));  // a record's title in it
  ASSERT_TRUE(ShowOwnWindow(own));
  const auto window = static_cast<WindowId>(own.winId());
  int polls = 0;
  ASSERT_TRUE(WaitWhilePumping(
      [&] {
        if (++polls % 20 == 0) desktop_.BringToFront(window);
        return desktop_.ForegroundWindow() == window;
      },
      10s));
  PressKeys("ctrl+alt+f");
  EXPECT_TRUE(WaitWhilePumping([&] { return !messages_.Messages().empty(); }, 10s));
  EXPECT_EQ(messages_.Messages(), std::vector<std::string>{FromUtf8(kQuickLoginCaption) + ": " +
                                                           FromUtf8(kQuickLoginOwnWindow)});
  EXPECT_EQ(own.text(), QString());
}

INSTANTIATE_TEST_SUITE_P(WindowManager, QuickLoginX11, ::testing::Values(false, true),
                         [](const auto& test) {
                           return test.param ? "Openbox" : "NoWindowManager";
                         });

class QuickLoginX11Plain : public QuickLoginX11 {};

TEST_P(QuickLoginX11Plain, TitleIsCutAt1023BytesAndReadFromWmNameWithoutNetWmName) {
  const std::string longTitle = "Account Login - " + std::string(1100, 'x');
  auto target = StartTarget(longTitle);
  const WindowId window = desktop_.ForegroundWindow();
  ASSERT_NE(window, 0u);
  EXPECT_EQ(desktop_.WindowTitle(window), longTitle.substr(0, 1023));

  const auto removed =
      test::RunClient({"xprop", "-id", std::to_string(window), "-remove", "_NET_WM_NAME"});
  ASSERT_EQ(removed.exitStatus, 0) << removed.err;
  const auto names =
      test::RunClient({"xprop", "-id", std::to_string(window), "_NET_WM_NAME", "WM_NAME"});
  ASSERT_NE(names.out.find("_NET_WM_NAME:  not found"), std::string::npos) << names.out;
  ASSERT_NE(names.out.find("WM_NAME("), std::string::npos) << names.out;
  EXPECT_EQ(desktop_.WindowTitle(window), longTitle.substr(0, 1023));
  EXPECT_EQ(desktop_.WindowTitle(0), "");
}

TEST_P(QuickLoginX11Plain, ChangingTheHotkeyFreesCtrlAltFAndTheNewOneAnswers) {
  X11Desktop otherClient;  // a second connection: another program
  EXPECT_EQ(otherClient.RegisterHotkey(CtrlAlt('f')), 0u)
      << "the conflict with our grab must be reported";

  quickLoginSettings_.show();
  QTest::keyClick(test::Control<HotkeyEdit>(quickLoginSettings_, "hotkeyEdit"), Qt::Key_L,
                  Qt::ControlModifier | Qt::AltModifier);
  quickLoginSettings_.hide();
  EXPECT_EQ(quickLoginSettings_.QuickLoginHotkey(), 0xC04C);

  // Ctrl+Alt+F is free for the other program now, Ctrl+Alt+L is ours.
  EXPECT_NE(otherClient.RegisterHotkey(CtrlAlt('f')), 0u);
  EXPECT_EQ(otherClient.RegisterHotkey(CtrlAlt('l')), 0u);
  int otherPresses = 0;
  otherClient.SetPressedHandler([&](HotkeyHandle) { ++otherPresses; });

  auto target = StartTarget("Account Login - Example Mail");
  PressKeys("ctrl+alt+f");  // reaches the other program, not us
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        otherClient.ProcessPendingEvents();
        return otherPresses == 1;
      },
      5s));
  PressKeys("ctrl+alt+l");
  EXPECT_TRUE(WaitWhilePumping([&] { return Received(*target, "password="); }, 10s))
      << "target got: " << target->Output();
  EXPECT_EQ(Typed(*target), "name=alice\npassword=a+b{c%d\n");
}

// A new layout moves the hotkey's letter to another keycode (f sits where
// us has y on a Dvorak layout): the grab follows it.
TEST_P(QuickLoginX11Plain, AfterALayoutChangeTheHotkeyAnswersOnItsNewKey) {
  auto target = StartTarget("Account Login - Example Mail");
  ASSERT_EQ(test::RunClient({"setxkbmap", "-layout", "us", "-variant", "dvorak"}).exitStatus, 0);
  struct Restore {
    ~Restore() { test::RunClient({"setxkbmap", "-layout", "us"}); }
  } restore;
  // Another program finds Ctrl+Alt+F taken once our grab has moved.
  X11Desktop otherClient;
  EXPECT_TRUE(WaitWhilePumping(
      [&] {
        const HotkeyHandle other = otherClient.RegisterHotkey(CtrlAlt('f'));
        if (other == 0) return true;
        otherClient.UnregisterHotkey(other);
        return false;
      },
      10s))
      << "the hotkey was not grabbed on the new keycode";
  PressKeys("ctrl+alt+f");
  EXPECT_TRUE(WaitWhilePumping([&] { return Received(*target, "password="); }, 10s))
      << "target got: " << target->Output();
  EXPECT_EQ(Typed(*target), "name=alice\npassword=a+b{c%d\n");
}

TEST_P(QuickLoginX11Plain, CopiedPasswordIsOnTheClipboardForOtherPrograms) {
  QLineEdit password;
  password.setEchoMode(QLineEdit::Password);
  password.setText("s3cr+t {x}");
  CopyPassword(36, password);
  EXPECT_EQ(password.echoMode(), QLineEdit::Password);
  // We own the clipboard, so xclip is answered from our event loop.
  ChildProcess xclip({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_TRUE(WaitWhilePumping([&] { return !xclip.Running(); }, 10s));
  EXPECT_EQ(xclip.Output(), "s3cr+t {x}") << xclip.ErrorOutput();
}

INSTANTIATE_TEST_SUITE_P(NoWindowManager, QuickLoginX11Plain, ::testing::Values(false));

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests))
    ::testing::AddGlobalTestEnvironment(new murokey::test::XvfbApplication("x11_quicklogin_test"));
  return RUN_ALL_TESTS();
}
