// Typing through the X11 keyboard on every layout, checked in what real
// clients received: xterm, a Qt line edit and a Tk entry, all under one
// Xvfb for the whole program (the layouts change between cases, the clients
// stay). Layouts us, de, fr, us+ru with the Russian group active, Caps Lock
// on, a layout switched after the keyboard was opened; text with every
// printable ASCII sign, accented letters, Cyrillic and CJK. After every
// case the keymap (xmodmap -pke) is what it was before typing, and the
// group and Caps Lock are as the user left them.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <locale.h>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include "core/login/KeystrokeScript.h"
#include "core/login/TargetGuard.h"
#include "support/ClientOutput.h"
#include "support/FakeKeyboard.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"
#include "x11/TopLevel.h"
#include "x11/TypingStretch.h"
#include "x11/X11Desktop.h"
#include "x11/X11Keyboard.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::FromHex;
using test::Lines;
using test::RunClient;
using test::WaitUntil;

// Every printable ASCII sign, the script's own characters among them.
std::string PrintableAscii() {
  std::string all;
  for (char c = 0x20; c < 0x7F; ++c) all += c;
  return all;
}
const std::string kAccented =
    "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9\xC3\xA8\xC3\xA7\xC3\xA0\xC3\xB9\xC3\xB1\xE2\x82"
    "\xAC";                                                        // äöüßéèçàùñ€
const std::string kCyrillic = "\xD0\xB6\xD1\x83\xD0\xBA\xD0\x96";  // жукЖ
const std::string kCjk = "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAF\x86\xE7\xA0\x81";  // 中文密码
// 28 different CJK characters: more than the spare keycodes of a usual
// keymap, so some are bound twice while typing.
const std::string kCjkPassword =
    "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC"
    "\xA6"
    "\xE8\xBE\x93\xE5\x85\xA5\xE6\xB3\x95\xE9\x94\xAE\xE7\x9B\x98\xE5\xB8\x83\xE5\xB1\x80\xE6\x98"
    "\xA0"
    "\xE5\xB0\x84\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8\xE5\xAE\xA2\xE6\x88\xB7\xE7\xAB\xAF\xE7\xAA"
    "\x97"
    "\xE5\x8F\xA3\xE7\x84\xA6\xE7\x82\xB9\xE5\xAE\x89";

// One client that reports every line typed into it.
struct Client {
  std::string name;
  std::unique_ptr<ChildProcess> process;
  Window window = None;
  std::function<std::vector<std::string>()> lines;
};

class TypingEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // Clients and the engine read characters as UTF-8.
    setenv("LC_ALL", "C.UTF-8", 1);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is missing";
    scratchDir_ = std::make_unique<test::TempDir>();
    scratch_ = scratchDir_->path();
    xvfb_ = std::make_unique<test::XvfbServer>();
    display_ = XOpenDisplay(nullptr);
    ASSERT_NE(display_, nullptr);
    desktop_ = std::make_unique<X11Desktop>();
    keyboard_ = X11Keyboard::Open();

    const std::string xtermOut = scratch_ + "/xterm.txt";
    std::ofstream(xtermOut).close();
    clients_.push_back(
        Start("xterm",
              {"xterm", "-title", "xterm target", "-e", "sh", "-c",
               "while IFS= read -r l; do printf '%s\\n' \"$l\" >> \"$0\"; done", xtermOut},
              "xterm target", [xtermOut] {
                std::ifstream in(xtermOut);
                std::stringstream all;
                all << in.rdbuf();
                return Lines(all.str());
              }));
    clients_.push_back(
        StartReporting("Qt line edit", {MUROKEY_LINETARGET, "qt target"}, "qt target"));
    clients_.push_back(
        StartReporting("Tk entry", {"wish", MUROKEY_TKENTRY, "tk target"}, "tk target"));
  }

  void TearDown() override {
    clients_.clear();
    keyboard_.reset();
    desktop_.reset();
    if (display_) XCloseDisplay(display_);
    xvfb_.reset();
    scratchDir_.reset();
  }

  static TypingEnvironment* instance;
  Display* display_ = nullptr;
  std::unique_ptr<X11Desktop> desktop_;
  std::unique_ptr<X11Keyboard> keyboard_;
  std::vector<Client> clients_;

 private:
  Client Start(const std::string& name, const std::vector<std::string>& argv,
               const std::string& title, std::function<std::vector<std::string>()> lines) {
    Client client;
    client.name = name;
    client.process = std::make_unique<ChildProcess>(argv);
    client.lines = std::move(lines);
    EXPECT_TRUE(WaitUntil(
        [&] { return (client.window = test::TopLevelNamed(display_, title, true)) != None; }, 20s))
        << name << " never showed: " << client.process->ErrorOutput();
    return client;
  }

  // A client that prints "line <HEX>" for each line.
  Client StartReporting(const std::string& name, const std::vector<std::string>& argv,
                        const std::string& title) {
    Client client = Start(name, argv, title, {});
    ChildProcess* raw = client.process.get();
    client.lines = [raw] {
      std::vector<std::string> lines;
      for (const std::string& line : Lines(raw->Output())) {
        if (line.rfind("line ", 0) == 0) lines.push_back(FromHex(line.substr(5)));
      }
      return lines;
    };
    return client;
  }

  std::unique_ptr<test::TempDir> scratchDir_;
  std::string scratch_;
  std::unique_ptr<test::XvfbServer> xvfb_;
};
TypingEnvironment* TypingEnvironment::instance = nullptr;

struct LayoutCase {
  const char* name;
  std::vector<std::string> setxkbmap;  // arguments; empty: keep the layout
  int group = 0;                       // the group to lock before typing
  bool capsLock = false;
  std::string text;
  bool ownConnection = true;  // the keyboard on a connection of its own
  bool rebinds = false;       // more characters than spare keycodes
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class LayoutTyping : public ::testing::TestWithParam<LayoutCase> {
 protected:
  TypingEnvironment& env() { return *TypingEnvironment::instance; }

  std::string Keymap() {
    const auto result = RunClient({"xmodmap", "-pke"});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    return result.out;
  }

  XkbStateRec State() {
    XkbStateRec state{};
    XkbGetState(env().display_, XkbUseCoreKbd, &state);
    return state;
  }

  void Focus(const Client& client) {
    XSetInputFocus(env().display_, client.window, RevertToParent, CurrentTime);
    XSync(env().display_, False);
    ASSERT_TRUE(WaitUntil([&] { return env().desktop_->FocusedWindow() == client.window; }, 5s))
        << client.name << " did not get the focus";
  }

  // Types `text` and Enter into the client; returns the line it received.
  std::string TypeLine(Keyboard& keyboard, Client& client, const std::string& text) {
    Focus(client);
    const std::size_t before = client.lines().size();
    RecordingMessageSink sink;
    TargetGuard guard(*env().desktop_, keyboard, client.window);
    const std::string script = EscapeForSendKeys(text) + "~";
    // The spare keycodes are given back once the client has its line.
    test::TypingStretch stretch(keyboard, script);
    EXPECT_EQ(SendKeys(script, true, keyboard, sink, guard), SendKeysResult::kDone);
    EXPECT_TRUE(sink.Messages().empty()) << sink.Messages().front();
    if (!WaitUntil([&] { return client.lines().size() > before; }, 10s)) return "(no line arrived)";
    return client.lines()[before];
  }
};

TEST_P(LayoutTyping, EveryClientReceivesExactlyTheText) {
  const LayoutCase& c = GetParam();
  Display* display = env().display_;
  if (!c.setxkbmap.empty()) {
    std::vector<std::string> argv{"setxkbmap"};
    argv.insert(argv.end(), c.setxkbmap.begin(), c.setxkbmap.end());
    const auto set = RunClient(argv);
    ASSERT_EQ(set.exitStatus, 0) << set.err;
  }
  XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned>(c.group));
  XkbLockModifiers(display, XkbUseCoreKbd, LockMask, c.capsLock ? LockMask : 0);
  XSync(display, False);
  ASSERT_TRUE(WaitUntil([&] { return State().locked_group == c.group; }, 2s));

  std::unique_ptr<X11Keyboard> borrowed;
  if (!c.ownConnection) borrowed = std::make_unique<X11Keyboard>(display);
  X11Keyboard& keyboard = c.ownConnection ? *env().keyboard_ : *borrowed;
  // Binding a keycode anew in the middle of typing waits until the client
  // has read the presses on it. xterm and Tk do not answer _NET_WM_PING, so
  // for them that wait is the settle time, which a machine busy with other
  // work can outlast; this case gives them a generous one.
  struct SettleTime {
    X11Keyboard& keyboard;
    ~SettleTime() { keyboard.SetSettleTime(std::chrono::milliseconds(150)); }
  } settleTime{keyboard};
  if (c.rebinds) {
    ASSERT_LT(keyboard.SpareKeycodes(), 28u) << "the case would not bind any keycode twice";
    keyboard.SetSettleTime(2s);
  }
  const std::string keymapBefore = Keymap();
  for (Client& client : env().clients_) {
    SCOPED_TRACE(client.name);
    EXPECT_EQ(TypeLine(keyboard, client, c.text), c.text);
    EXPECT_EQ(Keymap(), keymapBefore);
    EXPECT_FALSE(keyboard.HasBorrowedKeycodes());
    const XkbStateRec state = State();
    EXPECT_EQ(state.locked_group, c.group);
    EXPECT_EQ((state.locked_mods & LockMask) != 0, c.capsLock);
  }
  XkbLockModifiers(display, XkbUseCoreKbd, LockMask, 0);
  XkbLockGroup(display, XkbUseCoreKbd, 0);
  XSync(display, False);
}

const std::string kEverything = PrintableAscii() + kAccented + kCyrillic + kCjk;

// The keyboard is opened on Xvfb's us layout; every case after the first
// runs on a layout switched after that.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutTyping,
    ::testing::Values(
        LayoutCase{"us", {}, 0, false, kEverything},
        LayoutCase{"de", {"-layout", "de"}, 0, false, kEverything},
        LayoutCase{"fr", {"-layout", "fr"}, 0, false, kEverything},
        LayoutCase{"us_ru_with_ru_active", {"-layout", "us,ru"}, 1, false, kEverything},
        LayoutCase{"de_caps_lock_on", {"-layout", "de"}, 0, true, kEverything},
        LayoutCase{"us_caps_lock_on", {"-layout", "us"}, 0, true, "Abc" + kCjk + "xYz!"},
        LayoutCase{"fr_on_a_borrowed_connection", {"-layout", "fr"}, 0, false, kEverything, false},
        LayoutCase{"cjk_password_beyond_the_spare_keycodes",
                   {"-layout", "us"},
                   0,
                   false,
                   "alice" + kCjkPassword,
                   true,
                   true}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    murokey::TypingEnvironment::instance = new murokey::TypingEnvironment;
    ::testing::AddGlobalTestEnvironment(murokey::TypingEnvironment::instance);
  }
  return RUN_ALL_TESTS();
}
