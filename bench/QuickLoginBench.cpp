// Quick login's speed: the matching walk over a large vault, the time from a
// hotkey press to the first key event on the fake desktop and keyboard and,
// when the X11 backend is built, for real: xdotool presses the hotkey on a
// private Xvfb and the login is typed through XTest into a window of our own.
// And the login itself, from the hotkey's release to the last key event that
// reaches another program's window, on us and de and with a Chinese password,
// beside what a typist waiting a fixed 25 ms per key would take.
#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "core/login/QuickLogin.h"
#include "core/vault/VaultTree.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "platform/Hotkey.h"
#include "support/FakeDesktop.h"
#include "support/FakeKeyboard.h"

#ifdef MUROKEY_BENCH_X11

#include <QTimer>
#include <sstream>
#include <vector>

#include "support/Controls.h"
#include "support/Process.h"
#include "support/Xvfb.h"
#include "x11/X11Desktop.h"
#include "x11/X11Keyboard.h"
// Xlib last: its macros (None, Bool) clash with names above.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace murokey {
namespace {

// Records titled like real sites ("mail4711", "bank Portal 12"), spread over
// 26 folders; the last record of the last folder is "Example Mail".
void FillTree(VaultTree& tree, int records) {
  std::mt19937 rng(7);
  static const char* const kWords[] = {"mail", "bank",   "shop",   "forum", "cloud",
                                       "news", "game",   "travel", "music", "photo",
                                       "work", "school", "git",    "wiki"};
  std::vector<Node*> folders;
  for (char c = 'A'; c <= 'Z'; ++c)
    folders.push_back(tree.AppendUnsorted(nullptr, std::string("Folder ") + c, NodeKind::kFolder));
  for (int i = 0; i < records - 1; ++i) {
    auto item = std::make_unique<RecordData>();
    item->Name = "user" + std::to_string(i);
    item->Password = "pw" + std::to_string(rng());
    std::string title = std::string(kWords[rng() % 14]) + std::to_string(i);
    if (i % 3 == 0) title += " Portal";
    tree.AppendUnsorted(folders[rng() % folders.size()], title, NodeKind::kRecord, std::move(item));
  }
  auto last = std::make_unique<RecordData>();
  last->Name = "alice";
  last->Password = "secret";
  tree.AppendUnsorted(folders.back(), "zz Example Mail", NodeKind::kRecord, std::move(last));
  tree.FinishBulk();
}

const std::string kWindowTitle = "Account Login - zz Example Mail - Mozilla Firefox";

void BM_MatchWalk(benchmark::State& state) {
  VaultTree tree(Collator::ForLocale("root"));
  FillTree(tree, static_cast<int>(state.range(0)));
  const std::string title = state.range(1) ? kWindowTitle : "Untitled - Text Editor";
  for (auto _ : state) benchmark::DoNotOptimize(FindQuickLoginRecord(tree, title));
  const Node* found = FindQuickLoginRecord(tree, title);
  state.SetLabel(found ? "match: last record" : "no match");
}
BENCHMARK(BM_MatchWalk)
    ->ArgsProduct({{1000, 100000}, {0, 1}})
    ->ArgNames({"records", "match"})
    ->Unit(benchmark::kMillisecond);

// A keyboard that notes when the first key event arrives.
class StopwatchKeyboard : public FakeKeyboard {
 public:
  using Clock = std::chrono::steady_clock;
  void SendKeyEvent(std::uint32_t keysym, bool pressed) override {
    if (!first_) first_ = Clock::now();
    FakeKeyboard::SendKeyEvent(keysym, pressed);
  }
  std::optional<Clock::time_point> first_;
};

void BM_HotkeyToFirstKey(benchmark::State& state) {
  VaultTree tree(Collator::ForLocale("root"));
  FillTree(tree, static_cast<int>(state.range(0)));
  FakeDesktop desktop;
  RecordingMessageSink messages;
  QuickLoginSettingsDialog quickLoginSettings(desktop);
  RecordPickerDialog recordPicker;
  desktop.SetWindow(1, kWindowTitle);
  for (auto _ : state) {
    StopwatchKeyboard keyboard;
    QuickLoginController controller(tree, desktop, keyboard, messages, quickLoginSettings,
                                    recordPicker);
    controller.Attach(desktop);
    desktop.SetForeground(1);
    const auto pressed = StopwatchKeyboard::Clock::now();
    desktop.Press(HotkeyCombination(kDefaultQuickLoginHotkey));
    const bool typed =
        QTest::qWaitFor([&] { return keyboard.first_.has_value() && !controller.Running(); }, 5000);
    if (!typed) {
      state.SkipWithError("no key event");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*keyboard.first_ - pressed).count());
  }
}
BENCHMARK(BM_HotkeyToFirstKey)
    ->Arg(100000)
    ->ArgName("records")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

#ifdef MUROKEY_BENCH_X11
// Forwards to the X11 keyboard and notes when the first key event goes out.
class StopwatchX11Keyboard : public Keyboard {
 public:
  using Clock = std::chrono::steady_clock;
  explicit StopwatchX11Keyboard(X11Keyboard& real) : real_(real) {}
  std::optional<CharacterKey> KeyForCharacter(char32_t c) override {
    return real_.KeyForCharacter(c);
  }
  void SendKeyEvent(std::uint32_t keysym, bool pressed) override {
    if (!first_) first_ = Clock::now();
    real_.SendKeyEvent(keysym, pressed);
  }
  LockKeys LockState() override { return real_.LockState(); }
  void SetNumLock(bool on) override { real_.SetNumLock(on); }
  bool TypeCharacter(char32_t c) override { return real_.TypeCharacter(c); }
  void DrainOwnKeyEvents() override { QCoreApplication::processEvents(); }
  void BeginTyping(const std::u32string& characters) override { real_.BeginTyping(characters); }
  void EndTyping() override { real_.EndTyping(); }
  void UndoTyping() override { real_.UndoTyping(); }
  std::optional<Clock::time_point> first_;

 private:
  X11Keyboard& real_;
};

// The time runs from starting xdotool (its own start-up included) to the
// first XTest event; the login lands in another program's login form.
void BM_HotkeyToFirstKeyX11(benchmark::State& state) {
  VaultTree tree(Collator::ForLocale("root"));
  FillTree(tree, static_cast<int>(state.range(0)));
  X11Desktop desktop;
  auto realKeyboard = X11Keyboard::Open();
  RecordingMessageSink messages;
  QuickLoginSettingsDialog quickLoginSettings(desktop);
  test::Control<QCheckBox>(quickLoginSettings, "autoSubmitCheck")->setChecked(true);
  RecordPickerDialog recordPicker;
  QObject watch;
  WatchDescriptor(
      desktop.Descriptor(), [&] { desktop.ProcessPendingEvents(); }, &watch);
  for (auto _ : state) {
    // Another program's login form (quick login never types into ours).
    test::ChildProcess form({MUROKEY_QUICKLOGIN_TARGET, kWindowTitle});
    if (!form.WaitForOutput(
            [](const std::string& o) { return o.find("ready") != std::string::npos; },
            std::chrono::seconds(10))) {
      state.SkipWithError("the login window did not become active");
      break;
    }
    StopwatchX11Keyboard keyboard(*realKeyboard);
    QuickLoginController controller(tree, desktop, keyboard, messages, quickLoginSettings,
                                    recordPicker);
    controller.Attach(desktop);
    const auto pressed = StopwatchX11Keyboard::Clock::now();
    test::ChildProcess xdotool({"xdotool", "key", "ctrl+alt+f"});
    const bool typed = QTest::qWaitFor(
        [&] {
          return keyboard.first_.has_value() && !controller.Running() &&
                 form.Output().find("name=alice\npassword=secret\n") != std::string::npos;
        },
        10000);
    if (!typed) {
      state.SkipWithError("the login was not typed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(*keyboard.first_ - pressed).count());
    xdotool.Wait(std::chrono::seconds(5));
  }
}
BENCHMARK(BM_HotkeyToFirstKeyX11)
    ->Arg(100000)
    ->ArgName("records")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

// Server times (ms) of keytarget's events: "press time=123 keysym=...".
struct TimedEvent {
  bool press;
  unsigned long time;
  std::string keysym;
  std::string text;
};

std::vector<TimedEvent> TimedEvents(const std::string& output) {
  std::vector<TimedEvent> events;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    const bool press = line.rfind("press time=", 0) == 0;
    if (!press && line.rfind("release time=", 0) != 0) continue;
    TimedEvent e;
    e.press = press;
    std::istringstream fields(line.substr(line.find("time=")));
    for (std::string field; fields >> field;) {
      if (field.rfind("time=", 0) == 0) e.time = std::stoul(field.substr(5));
      if (field.rfind("keysym=", 0) == 0) e.keysym = field.substr(7);
      if (field.rfind("text=", 0) == 0) {
        const std::string hex = field.substr(5);
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
          e.text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
      }
    }
    events.push_back(e);
  }
  return events;
}

const std::string kCjkPassword16 =
    "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97\xE7\xAC"
    "\xA6"
    "\xE8\xBE\x93\xE5\x85\xA5\xE6\xB3\x95\xE9\x94\xAE\xE7\x9B\x98\xE5\xB8\x83\xE5\xB1\x80\xE6\x98"
    "\xA0";

// From the hotkey's release (the server's time of the last hotkey key going
// up, as keytarget sees it) to the last key event keytarget gets (the Enter's
// release): user name, Tab, a 16-character password, Enter. range(0): 0 us,
// 1 de (the "@" of the user name is AltGr+Q there), 2 us with a Chinese
// password (spare keycodes, and the settle before they are given back).
// Counters: keys typed, and what a typist waiting 25 ms per key would take.
void BM_ReleaseToLastKeyX11(benchmark::State& state) {
  const int variant = static_cast<int>(state.range(0));
  const std::string layout = variant == 1 ? "de" : "us";
  if (test::RunClient({"setxkbmap", "-layout", layout}).exitStatus != 0) {
    state.SkipWithError("setxkbmap failed");
    return;
  }
  const std::string user = "user@example.com";
  const std::string password = variant == 2 ? kCjkPassword16 : "Tq7!mZ2#rK9$wL4%";
  VaultTree tree(Collator::ForLocale("root"));
  auto item = std::make_unique<RecordData>();
  item->Name = user;
  item->Password = password;
  tree.AddRecord(tree.AddFolder("Web"), "Example Mail", std::move(item));

  X11Desktop desktop;
  auto keyboard = X11Keyboard::Open();
  keyboard->SetDrainHook([] { QCoreApplication::processEvents(); });
  RecordingMessageSink messages;
  QuickLoginSettingsDialog quickLoginSettings(desktop);
  test::Control<QCheckBox>(quickLoginSettings, "autoSubmitCheck")->setChecked(true);
  RecordPickerDialog recordPicker;
  QuickLoginController controller(tree, desktop, *keyboard, messages, quickLoginSettings,
                                  recordPicker);
  controller.Attach(desktop);
  QObject watch;
  WatchDescriptor(
      desktop.Descriptor(), [&] { desktop.ProcessPendingEvents(); }, &watch);
  X11Desktop presser;  // a connection of its own for the hotkey's XTest events
  Display* display = presser.display();
  const unsigned ctrl = XKeysymToKeycode(display, XK_Control_L),
                 alt = XKeysymToKeycode(display, XK_Alt_L), f = XKeysymToKeycode(display, XK_f);
  const std::string expected = user + "\t" + password + "\r";
  std::size_t keys = 0;
  for (std::size_t i = 0; i < expected.size();
       i += (static_cast<unsigned char>(expected[i]) >= 0xE0 ? 3 : 1))
    ++keys;

  for (auto _ : state) {
    test::ChildProcess target({MUROKEY_KEYTARGET, "--times", "Sign in - Example Mail"});
    if (!target.WaitForOutput(
            [](const std::string& o) { return o.find("READY") != std::string::npos; },
            std::chrono::seconds(10))) {
      state.SkipWithError("keytarget did not start");
      break;
    }
    // The hotkey goes down; once the run waits for its release, the keys go
    // up: F first (its grab ends), then Alt, then Ctrl, which keytarget sees.
    bool released = false;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
      if (released || !controller.Running()) return;
      released = true;
      for (const unsigned key : {f, alt, ctrl}) XTestFakeKeyEvent(display, key, False, CurrentTime);
      XSync(display, False);
    });
    during.start(1);
    for (const unsigned key : {ctrl, alt, f}) XTestFakeKeyEvent(display, key, True, CurrentTime);
    XSync(display, False);
    const bool typed = QTest::qWaitFor(
        [&] {
          const auto events = TimedEvents(target.Output());
          return released && !controller.Running() && !events.empty() && !events.back().press &&
                 events.back().keysym == "Return";
        },
        10000);
    const auto events = TimedEvents(target.Output());
    std::string text;
    unsigned long releaseTime = 0;
    for (const TimedEvent& e : events) {
      if (!e.press && e.keysym == "Control_L" && text.empty()) releaseTime = e.time;
      if (e.press) text += e.text;
    }
    if (!typed || text != expected || releaseTime == 0) {
      state.SkipWithError(("the login did not arrive whole: " + text).c_str());
      break;
    }
    state.SetIterationTime(static_cast<double>(events.back().time - releaseTime) / 1000.0);
  }
  state.counters["keys"] = static_cast<double>(keys);
  state.counters["fixed25ms_ms"] = static_cast<double>(keys) * 25.0;
  state.SetLabel(variant == 2 ? "us, Chinese password" : layout + ", ASCII password");
  test::RunClient({"setxkbmap", "-layout", "us"});
}
BENCHMARK(BM_ReleaseToLastKeyX11)
    ->DenseRange(0, 2)
    ->ArgName("variant")
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
#ifdef MUROKEY_BENCH_X11
  // A private X server for the real-desktop case; the other cases run on it too.
  murokey::test::XvfbServer xvfb;
  qputenv("QT_QPA_PLATFORM", "xcb");
#else
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
