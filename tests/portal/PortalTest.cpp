// Quick login through the desktop portals, against a stand-in portal
// (stubportal) on a private session bus: a real D-Bus conversation with a
// separate process speaking the documented interfaces.
//
// GNOME: the record picker over all records, then the RemoteDesktop session
// (CreateSession, SelectDevices with a keyboard and persist_mode 2, Start),
// the login as keysyms in order, and the session closed; the restore token
// kept in the settings file and offered again on the next run; nothing sent
// when the picker is cancelled, when the user refuses the session, or when
// the login holds a character the layout lacks.
// KDE: the hotkey as a GlobalShortcuts shortcut with the user's trigger, its
// Activated reported as a press, held until Deactivated.
//
// The picker is a real Qt window on a private X server.
//
// What the real desktops do at the step the stand-in answers (GNOME asking
// the user whether Murokey may type, KDE's own binding dialog) needs a
// person and is not covered here.
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <clocale>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "core/login/QuickLogin.h"
#include "core/settings/Settings.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "platform/Hotkey.h"
#include "portal/GnomeDesktop.h"
#include "portal/PortalHotkeys.h"
#include "portal/PortalKeyboard.h"
#include "portal/RemoteDesktopPortal.h"
#include "support/Controls.h"
#include "support/FakeDesktop.h"
#include "support/FakeKeyboard.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/WindowManager.h"
#include "support/XvfbApplication.h"
#include "wayland/KWinKeyboard.h"

namespace murokey {
namespace {

using test::ChildProcess;
using namespace std::chrono_literals;

// A dbus-daemon of the test's own and the stand-in portal on it.
class StubPortal {
 public:
  explicit StubPortal(std::vector<std::string> options = {})
      : daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1"}) {
    if (!daemon_.WaitForOutput(
            [](const std::string& out) { return out.find('\n') != std::string::npos; }, 10s)) {
      throw std::runtime_error("dbus-daemon did not start: " + daemon_.ErrorOutput());
    }
    address_ = daemon_.Output().substr(0, daemon_.Output().find('\n'));
    std::vector<std::string> argv{MUROKEY_STUB_PORTAL, "--address=" + address_};
    argv.insert(argv.end(), options.begin(), options.end());
    stub_ = std::make_unique<ChildProcess>(argv);
    if (!stub_->WaitForOutput(
            [](const std::string& out) { return out.find("ready\n") != std::string::npos; }, 10s)) {
      throw std::runtime_error("the stand-in portal did not start: " + stub_->ErrorOutput());
    }
    name_ = QStringLiteral("test%1").arg(++connections_);
    bus_ = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address_), name_));
    if (!bus_->isConnected()) throw std::runtime_error("cannot connect to " + address_);
  }
  ~StubPortal() {
    bus_.reset();
    QDBusConnection::disconnectFromBus(name_);
  }

  const QDBusConnection& Bus() const { return *bus_; }

  // The calls the portal got, one per line, after "ready".
  std::vector<std::string> Calls() {
    std::vector<std::string> lines;
    std::string out = stub_->Output();
    out = out.substr(out.find("ready\n") + 6);
    for (size_t at = 0; at < out.size();) {
      const size_t end = out.find('\n', at);
      if (end == std::string::npos) break;
      lines.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    return lines;
  }
  // Waits until the portal has got `line`.
  bool WaitForCall(const std::string& line) {
    return test::WaitUntil(
        [&] {
          QCoreApplication::processEvents();
          const std::vector<std::string> calls = Calls();
          return std::find(calls.begin(), calls.end(), line) != calls.end();
        },
        5s);
  }

  // Makes the portal report the shortcut pressed or let go; returns once it
  // has sent the signal, and the signal has been handled here.
  void Shortcut(const char* id, bool press) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"), QStringLiteral("org.murokey.StubPortal"),
        press ? QStringLiteral("Press") : QStringLiteral("Release"));
    call << QString::fromLatin1(id);
    const QDBusMessage reply = bus_->call(call, QDBus::Block, 5000);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The signal went out before the reply: it is queued here now.
    QCoreApplication::processEvents();
  }

 private:
  static inline int connections_ = 0;
  ChildProcess daemon_;
  std::string address_;
  std::unique_ptr<ChildProcess> stub_;
  QString name_;
  std::unique_ptr<QDBusConnection> bus_;
};

std::unique_ptr<RecordData> Item(std::string name, std::string password) {
  auto item = std::make_unique<RecordData>();
  item->Name = std::move(name);
  item->Password = std::move(password);
  return item;
}

// The keysym lines of typing `text` (press and release of each).
std::vector<std::string> Keysyms(const std::u32string& text) {
  std::vector<std::string> lines;
  for (char32_t c : text) {
    std::uint32_t keysym = PortalKeysym(c);
    if (c == U'\t') keysym = XKB_KEY_Tab;
    if (c == U'\n') keysym = XKB_KEY_Return;
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%x", keysym);
    lines.push_back(std::string("keysym ") + hex + " down");
    lines.push_back(std::string("keysym ") + hex + " up");
  }
  return lines;
}

std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Quick login as the program wires it on GNOME, over the stand-in portal:
// the picker, the user's us layout, the settings file keeping the token.
struct GnomeRig {
  VaultTree tree{Collator::ForLocale("root")};
  Node* shop = nullptr;
  test::TempDir dir;
  std::string settingsPath = dir.path() + "/settings.xml";
  Settings settings;
  xkb_context* xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* layout = nullptr;
  RemoteDesktopPortal portal;
  PortalKeyboard keyboard;
  GnomeDesktop desktop;
  FakeDesktop hotkeys;
  RecordingMessageSink messages;
  QuickLoginSettingsDialog loginForm{hotkeys};
  RecordPickerDialog picker;
  QuickLoginController controller{tree, desktop, keyboard, messages, loginForm, picker};
  std::function<void()> afterOpen;  // runs once the session is open

  explicit GnomeRig(const QDBusConnection& bus)
      : portal(bus),
        keyboard(portal, [this](char32_t c) { return FindLayoutKey(layout, 0, c).keycode != 0; }) {
    const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
    layout = xkb_keymap_new_from_names(xkb, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    Node* mail = tree.AddFolder("Mail");
    tree.AddRecord(mail, "Example Mail", Item("alice", "a+b"));
    tree.AddRecord(mail, "Cyrillic Site", Item("bob", FromUtf8("пароль")));
    shop = tree.AddRecord(tree.AddFolder("Shops"), "Shop", Item("carol", "s~x"));
    ReadSettings(settingsPath, settings);
    controller.SetTiming(0, 1000, 3000);
    controller.SetOwnWindows(GnomeDesktop::IsOwnWindow);
    controller.SetTypingSession(
        [this] {
          const bool open = OpenWithKeptPermission(
              portal, settings, [this] { WriteSettings(settingsPath, settings); });
          if (afterOpen) afterOpen();
          return open;
        },
        [this] { portal.Close(); });
  }
  ~GnomeRig() {
    xkb_keymap_unref(layout);
    xkb_context_unref(xkb);
  }

  // Runs quick login; in the picker, `filter` is typed and then `key`
  // pressed in the filter line. Returns once the run has ended.
  void QuickLogin(const QString& filter, Qt::Key key, std::function<void()> beforeKey = {}) {
    bool shown = false;
    const auto connection =
        QObject::connect(&controller, &QuickLoginController::selectionDialogShown, [&] {
          shown = true;
          QTimer::singleShot(0, &picker, [&] {
            auto* line = test::Control<QLineEdit>(picker, "FilterEdit");
            QTest::keyClicks(line, filter);
            if (beforeKey) beforeKey();
            QTest::keyClick(line, key);
          });
          // A picker nobody answers fails the test instead of hanging it.
          QTimer::singleShot(5000, &picker, [&] {
            if (picker.isVisible()) {
              ADD_FAILURE() << "the picker was left open";
              picker.reject();
            }
          });
        });
    controller.DoQuickLogin();
    QObject::disconnect(connection);
    EXPECT_TRUE(shown) << "no picker: with no title to match, quick login must ask";
  }
};

const std::vector<std::string> kSession{"RemoteDesktop.CreateSession",
                                        "RemoteDesktop.SelectDevices types=1 persist_mode=2",
                                        "RemoteDesktop.Start"};

std::string Notice(const char* text) {
  return FromUtf8(kQuickLoginCaption) + ": " + FromUtf8(text);
}

TEST(GnomeQuickLogin, TheChosenLoginGoesOutAsKeysymsInOrder) {
  // Found by title or by user name, in any case.
  for (const QString& filter : {QStringLiteral("shop"), QStringLiteral("CAROL")}) {
    SCOPED_TRACE(filter.toStdString());
    StubPortal stub;
    GnomeRig rig(stub.Bus());
    rig.QuickLogin(filter, Qt::Key_Return);
    ASSERT_TRUE(stub.WaitForCall("Session.Close")) << testing::PrintToString(stub.Calls());
    EXPECT_EQ(stub.Calls(), Concat(Concat({"RemoteDesktop.CreateSession",
                                           "RemoteDesktop.SelectDevices types=1 persist_mode=2",
                                           "RemoteDesktop.Start"},
                                          Keysyms(U"carol\ts~x\n")),
                                   {"Session.Close"}));
    EXPECT_TRUE(rig.messages.Messages().empty()) << testing::PrintToString(rig.messages.Messages());
  }
}

TEST(GnomeQuickLogin, NothingIsSentWhenThereIsNothingToType) {
  struct Case {
    const char* name;
    std::vector<std::string> stubOptions;
    QString filter;
    Qt::Key key;
    std::vector<std::string> calls;  // what the portal gets
    std::vector<std::string> notices;
  };
  const std::vector<Case> cases{
      {"the picker cancelled", {}, QStringLiteral("shop"), Qt::Key_Escape, {}, {}},
      {"the user refuses the session",
       {"--refuse-start"},
       QStringLiteral("shop"),
       Qt::Key_Return,
       Concat(kSession, {"Session.Close"}),
       {Notice(kQuickLoginNotAllowed)}},
      {"a character the layout lacks",
       {},
       QStringLiteral("cyrillic"),
       Qt::Key_Return,
       {},
       {Notice(kQuickLoginUntypablePassword)}},
      {"no portal at all",
       {"--remote-desktop=0"},
       QStringLiteral("shop"),
       Qt::Key_Return,
       {},
       {Notice(kQuickLoginNotAllowed)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StubPortal stub(c.stubOptions);
    GnomeRig rig(stub.Bus());
    rig.QuickLogin(c.filter, c.key);
    if (!c.calls.empty()) {
      ASSERT_TRUE(stub.WaitForCall(c.calls.back())) << testing::PrintToString(stub.Calls());
    }
    EXPECT_EQ(stub.Calls(), c.calls);
    EXPECT_EQ(rig.messages.Messages(), c.notices);
  }
}

TEST(GnomeQuickLogin, NoKeyGoesOutWhileOneOfOurWindowsHoldsTheFocus) {
  // A window manager hands the focus around, as the desktop would.
  const auto openbox = test::StartOpenbox();
  StubPortal stub;
  GnomeRig rig(stub.Bus());
  rig.controller.SetTiming(0, 1000, 500);
  // Another window of ours takes the focus as the picker closes, so the
  // focus never goes back to the window the login was meant for.
  QWidget other;
  other.setWindowTitle(QStringLiteral("main window"));
  bool pickerFocused = false, focused = false;
  rig.afterOpen = [&] {
    other.show();
    other.activateWindow();
    focused = QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == other.windowHandle(); }, 5000);
  };
  rig.QuickLogin(QStringLiteral("shop"), Qt::Key_Return, [&] {
    pickerFocused = QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == rig.picker.windowHandle(); }, 5000);
  });
  ASSERT_TRUE(pickerFocused) << "the picker never got the focus";
  ASSERT_TRUE(focused) << "the other window never got the focus";
  ASSERT_TRUE(stub.WaitForCall("Session.Close")) << testing::PrintToString(stub.Calls());
  EXPECT_EQ(stub.Calls(), Concat(kSession, {"Session.Close"}));
  EXPECT_EQ(rig.messages.Messages(), std::vector<std::string>{Notice(kQuickLoginTargetLost)});
}

TEST(GnomeQuickLogin, ThePermissionIsKeptForTheNextRun) {
  StubPortal stub;
  // Two runs of the program, each reading the settings file the last one
  // wrote.
  test::TempDir dir;
  const std::string path = dir.path() + "/settings.xml";
  std::vector<std::string> selections;
  for (int run = 1; run <= 2; ++run) {
    GnomeRig rig(stub.Bus());
    rig.settingsPath = path;
    rig.settings = Settings{};
    ReadSettings(path, rig.settings);
    EXPECT_EQ(rig.settings.RemoteDesktopToken, run == 1 ? "" : "token-1");
    rig.QuickLogin(QStringLiteral("shop"), Qt::Key_Return);
    Settings saved;
    ReadSettings(path, saved);
    EXPECT_EQ(saved.RemoteDesktopToken, "token-" + std::to_string(run));
  }
  ASSERT_TRUE(
      stub.WaitForCall("RemoteDesktop.SelectDevices types=1 persist_mode=2 "
                       "restore_token=token-1"))
      << testing::PrintToString(stub.Calls());
  for (const std::string& call : stub.Calls()) {
    if (call.rfind("RemoteDesktop.SelectDevices", 0) == 0) selections.push_back(call);
  }
  EXPECT_EQ(selections,
            (std::vector<std::string>{
                "RemoteDesktop.SelectDevices types=1 persist_mode=2",
                "RemoteDesktop.SelectDevices types=1 persist_mode=2 restore_token=token-1"}));
}

TEST(GnomeQuickLogin, AVersionOnePortalIsAskedEveryTime) {
  StubPortal stub({"--remote-desktop=1"});
  GnomeRig rig(stub.Bus());
  rig.QuickLogin(QStringLiteral("shop"), Qt::Key_Return);
  ASSERT_TRUE(stub.WaitForCall("Session.Close")) << testing::PrintToString(stub.Calls());
  const std::vector<std::string> calls = stub.Calls();
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[1], "RemoteDesktop.SelectDevices types=1");
  EXPECT_TRUE(rig.settings.RemoteDesktopToken.empty());
}

// ---------------------------------------------------------- GlobalShortcuts

TEST(PortalHotkeys, TriggersInThePortalsNotation) {
  using M = KeyModifiers;
  struct Case {
    KeyCombination combination;
    const char* trigger;
  };
  for (const Case& c : {Case{{XKB_KEY_f, M::kCtrl | M::kAlt}, "CTRL+ALT+f"},
                        Case{{XKB_KEY_F1, M::kShift}, "SHIFT+F1"},
                        Case{{XKB_KEY_5, M::kCtrl | M::kShift}, "CTRL+SHIFT+5"},
                        Case{{XKB_KEY_Return, M::kAlt}, "ALT+Return"},
                        Case{{XKB_KEY_l, M::kSuper}, "LOGO+l"}, Case{{0, M::kAlt}, ""}}) {
    EXPECT_EQ(PortalHotkeys::Trigger(c.combination).toStdString(), c.trigger)
        << c.combination.keysym;
  }
  // The stored hotkey value reaches the portal as the same trigger.
  EXPECT_EQ(PortalHotkeys::Trigger(HotkeyCombination(49222)).toStdString(), "CTRL+ALT+f");
}

TEST(PortalHotkeys, OfferedOnlyWhereThePortalHasTheInterface) {
  for (const auto& [option, offered] : std::vector<std::pair<std::string, bool>>{
           {"--shortcuts=1", true}, {"--shortcuts=0", false}}) {
    StubPortal stub({option});
    EXPECT_EQ(PortalHotkeys::Offered(stub.Bus()), offered) << option;
  }
}

TEST(PortalHotkeys, TheHotkeyIsBoundAndItsPressesReported) {
  StubPortal stub;
  PortalHotkeys hotkeys(stub.Bus());
  std::vector<HotkeyHandle> presses;
  hotkeys.SetPressedHandler([&](HotkeyHandle id) { presses.push_back(id); });

  // The start-up registers the default and then the saved hotkey: one bind,
  // of the last.
  const KeyModifiers ctrlAlt = KeyModifiers::kCtrl | KeyModifiers::kAlt;
  const HotkeyHandle first = hotkeys.RegisterHotkey({XKB_KEY_f, ctrlAlt});
  ASSERT_NE(first, 0u);
  hotkeys.UnregisterHotkey(first);
  const HotkeyHandle second = hotkeys.RegisterHotkey({XKB_KEY_k, ctrlAlt});
  ASSERT_NE(second, 0u);
  ASSERT_TRUE(stub.WaitForCall("GlobalShortcuts.BindShortcuts quick-login trigger=CTRL+ALT+k"))
      << testing::PrintToString(stub.Calls());
  EXPECT_EQ(stub.Calls(), (std::vector<std::string>{
                              "GlobalShortcuts.CreateSession",
                              "GlobalShortcuts.BindShortcuts quick-login trigger=CTRL+ALT+k"}));
  EXPECT_TRUE(hotkeys.Error().empty()) << hotkeys.Error();

  // Pressed: reported, and held until the portal says it was let go.
  stub.Shortcut("quick-login", true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !presses.empty(); }, 3000));
  EXPECT_EQ(presses, std::vector<HotkeyHandle>{second});
  EXPECT_TRUE(hotkeys.Held());
  stub.Shortcut("quick-login", false);
  EXPECT_FALSE(hotkeys.Held());
  // Another shortcut of the session is not ours.
  stub.Shortcut("something-else", true);
  EXPECT_EQ(presses.size(), 1u);

  // A new hotkey is bound in the same session.
  const HotkeyHandle third = hotkeys.RegisterHotkey({XKB_KEY_F1, KeyModifiers::kShift});
  ASSERT_NE(third, 0u);
  ASSERT_TRUE(stub.WaitForCall("GlobalShortcuts.BindShortcuts quick-login trigger=SHIFT+F1"));
  EXPECT_EQ(stub.Calls().size(), 3u) << testing::PrintToString(stub.Calls());

  // Unregistered (quick login switched off): presses are ignored.
  hotkeys.UnregisterHotkey(third);
  stub.Shortcut("quick-login", true);
  EXPECT_EQ(presses.size(), 1u);
  EXPECT_FALSE(hotkeys.Held());
}

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  // Logins in UTF-8, as the desktop's locale would have them.
  if (!std::setlocale(LC_ALL, "C.UTF-8")) {
    std::fprintf(stderr, "the C.UTF-8 locale is missing\n");
    return 1;
  }
  // A private X server, not the offscreen platform: there a hidden window
  // keeps the focus, and quick login waits for the picker to let it go.
  ::testing::AddGlobalTestEnvironment(new murokey::test::XvfbApplication("portal_quicklogin_test"));
  return RUN_ALL_TESTS();
}
