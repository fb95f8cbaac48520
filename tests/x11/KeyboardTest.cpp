// The keystroke engine typing through XTest into real X clients under Xvfb:
// our keytarget window, xev, and murokey-cli itself.
// GoogleTest before Xlib, whose macros (None, Bool) clash with its names.
#include <algorithm>
#include <gtest/gtest.h>
#include <locale.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "core/login/KeystrokeScript.h"
#include "support/ClientOutput.h"
#include "support/FakeKeyboard.h"
#include "support/Process.h"
#include "support/Xvfb.h"
#include "x11/TopLevel.h"
#include "x11/TypingStretch.h"
#include "x11/X11Keyboard.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::FromHex;
using test::Lines;
using test::RunClient;
using test::WaitUntil;
using test::XvfbServer;

class X11KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine reads multibyte characters in the locale of the thread.
    utf8_ = newlocale(LC_ALL_MASK, "C.UTF-8", nullptr);
    ASSERT_NE(utf8_, nullptr) << "the C.UTF-8 locale is missing";
    previousLocale_ = uselocale(utf8_);
    xvfb_ = std::make_unique<XvfbServer>();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr) << "cannot connect to " << xvfb_->Display();
  }

  void TearDown() override {
    target_.reset();
    if (display_) XCloseDisplay(display_);
    xvfb_.reset();
    if (utf8_) {
      uselocale(previousLocale_);
      freelocale(utf8_);
    }
  }

  // Starts keytarget and waits until it holds the input focus.
  void StartTarget() {
    target_ = std::make_unique<ChildProcess>(std::vector<std::string>{MUROKEY_KEYTARGET});
    ASSERT_TRUE(target_->WaitForOutput(
        [](const std::string& out) { return out.find('\n') != std::string::npos; }, 10s))
        << "keytarget did not report ready: " << target_->ErrorOutput();
    const std::string first = Lines(target_->Output()).at(0);
    ASSERT_EQ(first.rfind("READY 0x", 0), 0u) << first;
    const Window window = std::stoul(first.substr(6), nullptr, 16);
    ASSERT_TRUE(WaitUntil([&] { return FocusWindow() == window; }, 5s))
        << "keytarget never got the focus";
  }

  Window FocusWindow() {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    return focus;
  }

  // Waits until keytarget has reported `expected`, then returns what it got.
  std::string WaitForTargetText(const std::string& expected) {
    target_->WaitForOutput(
        [&](const std::string& out) { return test::KeyTargetText(out).size() >= expected.size(); },
        10s);
    return test::KeyTargetText(target_->Output());
  }

  std::vector<KeySym> Keymap() {
    int min = 0, max = 0, per = 0;
    XDisplayKeycodes(display_, &min, &max);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(min), max - min + 1, &per);
    std::vector<KeySym> all(map, map + static_cast<std::size_t>(per) * (max - min + 1));
    XFree(map);
    return all;
  }

  bool AnyKeyDown() {
    char keys[32];
    XQueryKeymap(display_, keys);
    for (char k : keys) {
      if (k) return true;
    }
    return false;
  }

  bool NumLockOn() {
    XkbStateRec state;
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return (state.locked_mods & XkbKeysymToModifiers(display_, XK_Num_Lock)) != 0;
  }

  locale_t utf8_ = nullptr;
  locale_t previousLocale_ = nullptr;
  std::unique_ptr<XvfbServer> xvfb_;
  Display* display_ = nullptr;
  std::unique_ptr<ChildProcess> target_;
};

TEST_F(X11KeyboardTest, TargetReceivesExactlyWhatTheScriptTypes) {
  StartTarget();
  const std::string user = "Zhang \xE4\xB8\xAD\xE6\x96\x87 \xC3\xA9t\xC3\xA9";  // 中文, été
  const std::string password = "Aa1!p+a^s%s~w(o)r{d}@#$&*_=-[]\\|;:'\",.<>/?`";
  const auto keymapBefore = Keymap();
  auto keyboard = X11Keyboard::Open();
  RecordingMessageSink sink;
  ASSERT_TRUE(keyboard->WaitForModifiersReleased());
  const std::string script = EscapeForSendKeys(user) + "{TAB}" + EscapeForSendKeys(password) + "~";
  const std::string expected = user + "\t" + password + "\r";
  {
    // Typing ends once keytarget has everything.
    test::TypingStretch stretch(*keyboard, script);
    EXPECT_TRUE(SendKeys(script, true, *keyboard, sink));
    EXPECT_TRUE(sink.Messages().empty()) << sink.Messages().front();
    EXPECT_EQ(WaitForTargetText(expected), expected) << target_->Output();
  }
  // The keycodes bound for characters are empty again once typing ends.
  EXPECT_EQ(Keymap(), keymapBefore);
  EXPECT_FALSE(keyboard->HasBorrowedKeycodes());
  EXPECT_FALSE(AnyKeyDown());
}

TEST_F(X11KeyboardTest, NamedKeysReachTheTargetWithTheirKeysyms) {
  StartTarget();
  auto keyboard = X11Keyboard::Open();
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("{TAB 2}{BS}{UP}{PGDN}{DEL}{F5}{ESC}{HOME}", true, *keyboard, sink));
  const std::vector<std::string> expected = {"Tab",    "Tab", "BackSpace", "Up",  "Next",
                                             "Delete", "F5",  "Escape",    "Home"};
  std::vector<std::string> pressed;
  target_->WaitForOutput(
      [&](const std::string& out) {
        pressed.clear();
        for (const std::string& line : Lines(out)) {
          if (line.rfind("press keysym=", 0) == 0)
            pressed.push_back(line.substr(13, line.find(' ', 13) - 13));
        }
        return pressed.size() >= expected.size();
      },
      10s);
  EXPECT_EQ(pressed, expected);
}

// xev, an outside client, sees the modifier order event by event.
TEST_F(X11KeyboardTest, XevSeesShiftGroupsAndModifierOrder) {
  ChildProcess xev({"xev", "-event", "keyboard"});
  // xev names its window "Event Tester"; wait until it is on the screen.
  Window window = None;
  ASSERT_TRUE(WaitUntil(
      [&] {
        window = test::TopLevelNamed(display_, "Event Tester");
        XWindowAttributes attributes;
        return window != None && XGetWindowAttributes(display_, window, &attributes) &&
               attributes.map_state == IsViewable;
      },
      10s))
      << xev.ErrorOutput();
  XSetInputFocus(display_, window, RevertToParent, CurrentTime);
  XSync(display_, False);

  auto keyboard = X11Keyboard::Open();
  RecordingMessageSink sink;
  EXPECT_TRUE(SendKeys("+(ab)c^+a", true, *keyboard, sink));

  const std::vector<std::string> expected = {
      "KeyPress Shift_L",   "KeyPress A 0x1",      "KeyRelease A 0x1", "KeyPress B 0x1",
      "KeyRelease B 0x1",   "KeyRelease Shift_L",  "KeyPress c 0x0",   "KeyRelease c 0x0",
      "KeyPress Control_L", "KeyPress Shift_L",    "KeyPress A 0x5",   "KeyRelease A 0x5",
      "KeyRelease Shift_L", "KeyRelease Control_L"};
  // Each xev event: "KeyPress event, ..." then "    state 0x1, keycode 38 (keysym 0x41, A), ...".
  std::vector<std::string> events;
  xev.WaitForOutput(
      [&](const std::string& text) {
        events.clear();
        std::string kind;
        for (const std::string& line : Lines(text)) {
          if (line.rfind("KeyPress event", 0) == 0) kind = "KeyPress";
          if (line.rfind("KeyRelease event", 0) == 0) kind = "KeyRelease";
          const auto keysym = line.find("(keysym 0x");
          if (kind.empty() || keysym == std::string::npos) continue;
          const auto nameAt = line.find(", ", keysym) + 2;
          const std::string name = line.substr(nameAt, line.find(')', nameAt) - nameAt);
          std::string event = kind + " " + name;
          if (name.size() == 1) {  // the letters also carry the modifier state
            const auto state = line.find("state ");
            event += " " + line.substr(state + 6, line.find(',', state) - state - 6);
          }
          events.push_back(event);
          kind.clear();
        }
        return events.size() >= expected.size();
      },
      10s);
  EXPECT_EQ(events, expected);
}

TEST_F(X11KeyboardTest, NumLockSwitchesTheLockWithoutKeyEvents) {
  StartTarget();
  auto keyboard = X11Keyboard::Open();
  RecordingMessageSink sink;
  const bool before = NumLockOn();
  EXPECT_TRUE(SendKeys("{NUMLOCK}", true, *keyboard, sink));
  EXPECT_EQ(NumLockOn(), !before);
  EXPECT_TRUE(keyboard->LockState().numLock == !before);
  EXPECT_TRUE(SendKeys("{NUMLOCK 3}a", true, *keyboard, sink));
  EXPECT_EQ(NumLockOn(), before);
  // Only the "a" reached the window: READY, its press and its release.
  target_->WaitForOutput(
      [](const std::string& out) { return out.find("release") != std::string::npos; }, 10s);
  EXPECT_EQ(Lines(target_->Output()), (std::vector<std::string>{Lines(target_->Output()).at(0),
                                                                "press keysym=a state=0x0 text=61",
                                                                "release keysym=a state=0x0"}));
}

TEST_F(X11KeyboardTest, WaitsForHeldModifiersToBeReleased) {
  auto keyboard = X11Keyboard::Open();
  const KeyCode control = XKeysymToKeycode(display_, XK_Control_R);
  ASSERT_NE(control, 0);
  XTestFakeKeyEvent(display_, control, True, CurrentTime);
  XSync(display_, False);
  EXPECT_FALSE(keyboard->WaitForModifiersReleased(50ms));
  XTestFakeKeyEvent(display_, control, False, CurrentTime);
  XSync(display_, False);
  EXPECT_TRUE(keyboard->WaitForModifiersReleased(2s));
}

TEST_F(X11KeyboardTest, CharacterLookupFollowsTheUsKeymap) {
  auto keyboard = X11Keyboard::Open();
  // Xvfb's default layout is US: the live keymap gives the US table's answers.
  FakeKeyboard us;
  for (unsigned c = 0x20; c < 0x7F; ++c) {
    EXPECT_EQ(keyboard->KeyForCharacter(c), us.KeyForCharacter(c))
        << "character '" << static_cast<char>(c) << "'";
  }
  EXPECT_EQ(keyboard->KeyForCharacter('\t'), (CharacterKey{XK_Tab, false}));
  EXPECT_EQ(keyboard->KeyForCharacter(0xE9), std::nullopt);
  // The keys pressed are the PC ones (evdev keycode = scan code + 8): A,
  // Tab, Shift.
  EXPECT_EQ(keyboard->KeycodeForKeysym(XK_a), 0x1Eu + 8);
  EXPECT_EQ(keyboard->KeycodeForKeysym(XK_Tab), 0x0Fu + 8);
  EXPECT_EQ(keyboard->KeycodeForKeysym(XK_Shift_L), 0x2Au + 8);
}

// Which key, level and group a character comes from, as the client sees it
// in the event: AltGr characters with level 3's modifier (Mod5), letters of
// an inactive group with that group in the state (0x2000 for the second),
// characters on no key through a spare keycode (no modifier).
TEST_F(X11KeyboardTest, CharactersComeFromTheirLevelAndGroup) {
  struct Case {
    std::vector<std::string> layout;
    unsigned group;
    std::string text;
    std::string press;  // keytarget's report of the press
  };
  const Case cases[] = {
      {{"-layout", "de"}, 0, "@", "press keysym=at state=0x80 text=40"},
      {{"-layout", "de"}, 0, "{", "press keysym=braceleft state=0x80 text=7B"},
      {{"-layout", "de"}, 0, "\xE2\x82\xAC", "press keysym=EuroSign state=0x80 text=E282AC"},
      {{"-layout", "fr"}, 0, "2", "press keysym=2 state=0x1 text=32"},
      {{"-layout", "fr"}, 0, "\xC3\xA9", "press keysym=eacute state=0x0 text=C3A9"},
      {{"-layout", "us,ru"}, 1, "a", "press keysym=a state=0x0 text=61"},
      {{"-layout", "us,ru"}, 1, "Q", "press keysym=Q state=0x1 text=51"},
      {{"-layout", "us,ru"}, 1, "\xD0\xB6", "press keysym=Cyrillic_zhe state=0x2000 text=D0B6"},
      {{"-layout", "us,ru"}, 0, "\xD0\x96", "press keysym=Cyrillic_ZHE state=0x2001 text=D096"},
      {{"-layout", "us"}, 0, "\xC3\xA9", "press keysym=eacute state=0x0 text=C3A9"},
  };
  StartTarget();
  auto keyboard = X11Keyboard::Open();
  RecordingMessageSink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> argv{"setxkbmap"};
    argv.insert(argv.end(), c.layout.begin(), c.layout.end());
    ASSERT_EQ(RunClient(argv).exitStatus, 0);
    XkbLockGroup(display_, XkbUseCoreKbd, c.group);
    XSync(display_, False);
    const std::size_t before = Lines(target_->Output()).size();
    // Typing ends once keytarget has reported the character.
    auto stretch = std::make_unique<test::TypingStretch>(*keyboard, EscapeForSendKeys(c.text));
    ASSERT_TRUE(SendKeys(EscapeForSendKeys(c.text), true, *keyboard, sink));
    std::vector<std::string> presses;
    target_->WaitForOutput(
        [&](const std::string& out) {
          presses.clear();
          const auto lines = Lines(out);
          for (std::size_t i = before; i < lines.size(); ++i) {
            if (lines[i].rfind("press ", 0) == 0) presses.push_back(lines[i]);
          }
          return std::find_if(presses.begin(), presses.end(), [&](const std::string& p) {
                   return p.find("text=") != std::string::npos &&
                          p.find("text=\n") == std::string::npos &&
                          p.substr(p.find("text=")) != "text=";
                 }) != presses.end();
        },
        10s);
    stretch.reset();
    // The character's press is the one with text; modifiers have none.
    std::string typed;
    for (const std::string& p : presses) {
      if (p.substr(p.find("text=")) != "text=") typed = p;
    }
    EXPECT_EQ(typed, c.press);
    // Whatever group and modifiers it took, they are as before afterwards.
    XkbStateRec state;
    XkbGetState(display_, XkbUseCoreKbd, &state);
    EXPECT_EQ(state.locked_group, static_cast<int>(c.group));
    EXPECT_FALSE(AnyKeyDown());
    XkbLockGroup(display_, XkbUseCoreKbd, 0);
    XSync(display_, False);
  }
  EXPECT_TRUE(sink.Messages().empty());
}

TEST_F(X11KeyboardTest, CliTypesIntoTheFocusedWindowAndReportsMessages) {
  StartTarget();
  const auto typed = RunClient({MUROKEY_CLI, "type", "--delay-ms", "10", "Hi{TAB}+there~"});
  EXPECT_EQ(typed.exitStatus, 0) << typed.err;
  EXPECT_EQ(WaitForTargetText("Hi\tThere\r"), "Hi\tThere\r");

  struct Failure {
    std::vector<std::string> argv;
    std::string stderrText;
  };
  const Failure failures[] = {
      {{MUROKEY_CLI, "type", "a{b"}, "SendKeys: No Close\n"},
      {{MUROKEY_CLI, "type", "{TAB x}"}, "murokey-cli: 'X' is not a valid integer value\n"},
      {{MUROKEY_CLI, "type", "--delay-ms", "soon", "a"},
       "murokey-cli: type: --delay-ms needs a number of milliseconds from 0 to 3600000, not "
       "'soon'\n"},
      {{"env", "-u", "DISPLAY", MUROKEY_CLI, "type", "a"},
       "murokey-cli: type: DISPLAY is not set; typing needs an X11 display\n"},
      {{"env", "DISPLAY=:999", MUROKEY_CLI, "type", "a"},
       "murokey-cli: cannot open the X display ':999'\n"},
  };
  for (const Failure& f : failures) {
    const auto r = RunClient(f.argv);
    EXPECT_EQ(r.exitStatus, 1) << f.argv.back();
    EXPECT_EQ(r.err, f.stderrText);
  }
  // The failing scripts typed their "a" before stopping and nothing else arrived.
  EXPECT_EQ(WaitForTargetText("Hi\tThere\ra"), "Hi\tThere\ra");

  // A multibyte character is one character under a UTF-8 locale; the
  // borrowed keycode is empty again when the command ends.
  const auto keymapBefore = Keymap();
  const auto chinese = RunClient({"env", "LC_ALL=C.UTF-8", MUROKEY_CLI, "type", "\xE4\xB8\xAD"});
  EXPECT_EQ(chinese.exitStatus, 0) << chinese.err;
  EXPECT_EQ(WaitForTargetText("Hi\tThere\ra\xE4\xB8\xAD"), "Hi\tThere\ra\xE4\xB8\xAD");
  EXPECT_EQ(Keymap(), keymapBefore);
  const auto bytes = RunClient({"env", "LC_ALL=C", MUROKEY_CLI, "type", "\xE4\xB8\xAD"});
  EXPECT_EQ(bytes.exitStatus, 0);
  EXPECT_EQ(bytes.err,
            "SendKeys: Invalid KeyName\nSendKeys: Invalid KeyName\nSendKeys: Invalid KeyName\n");
}

}  // namespace
}  // namespace murokey

namespace murokey {
namespace {

// murokey-cli type stops the moment the window it types into loses the
// focus, and says so.
TEST_F(X11KeyboardTest, CliStopsWhenTheFocusLeavesTheWindow) {
  StartTarget();
  const Window first = FocusWindow();
  ChildProcess typing({MUROKEY_CLI, "type", "{TAB 65535}"});
  ASSERT_TRUE(target_->WaitForOutput(
      [](const std::string& out) { return out.find("press keysym=Tab") != std::string::npos; },
      10s))
      << typing.ErrorOutput();
  ChildProcess other({MUROKEY_KEYTARGET, "other window"});
  ASSERT_TRUE(other.WaitForOutput(
      [](const std::string& out) { return out.find("READY") != std::string::npos; }, 10s));
  ASSERT_NE(FocusWindow(), first);
  const auto status = typing.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "murokey-cli went on typing";
  EXPECT_EQ(*status, 1);
  EXPECT_EQ(
      typing.ErrorOutput(),
      "murokey-cli: type: the window being typed into lost the keyboard focus; typing stopped\n");
  // The new window got no key press (a release of the key that was down
  // when the focus moved may follow the focus there).
  EXPECT_EQ(other.Output().find("press "), std::string::npos) << other.Output();
  EXPECT_FALSE(AnyKeyDown());
}

}  // namespace
}  // namespace murokey
