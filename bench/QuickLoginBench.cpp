// Quick login's speed: the matching walk over a large vault, and the time
// from a hotkey press to the first key event (the 200 ms hand-back included),
// on the fake desktop and keyboard and, when the X11 backend is built, for
// real: xdotool presses the hotkey on a private Xvfb and the login is typed
// through XTest into a window of our own.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "gui/login/LoginUnit.h"
#include "core/login/QuickLogin.h"
#include "gui/login/QuickLoginController.h"
#include "gui/login/SelectUnit.h"
#include "platform/Hotkey.h"
#include "support/FakeDesktop.h"
#include "support/FakeKeyboard.h"
#include "core/vault/VaultTree.h"

#ifdef MUROKEY_BENCH_X11
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/x11/X11Desktop.h"
#include "platform/x11/X11Keyboard.h"
#include "support/Process.h"
#include "support/Xvfb.h"
#include "support/Controls.h"
#endif

namespace murokey {
namespace {

// Records titled like real sites ("mail4711", "bank Portal 12"), spread over
// 26 folders; the last record of the last folder is "Example Mail".
void FillTree(VaultTree& tree, int records) {
  std::mt19937 rng(7);
  static const char* const kWords[] = {"mail", "bank", "shop", "forum", "cloud", "news", "game",
                                       "travel", "music", "photo", "work", "school", "git", "wiki"};
  std::vector<Node*> folders;
  for (char c = 'A'; c <= 'Z'; ++c)
    folders.push_back(tree.AppendUnsorted(nullptr, std::string("Folder ") + c, kFolderImage));
  for (int i = 0; i < records - 1; ++i) {
    auto item = std::make_unique<TItem>();
    item->Name = "user" + std::to_string(i);
    item->Password = "pw" + std::to_string(rng());
    std::string title = std::string(kWords[rng() % 14]) + std::to_string(i);
    if (i % 3 == 0) title += " Portal";
    tree.AppendUnsorted(folders[rng() % folders.size()], title, kRecordImage, std::move(item));
  }
  auto last = std::make_unique<TItem>();
  last->Name = "alice";
  last->Password = "secret";
  tree.AppendUnsorted(folders.back(), "zz Example Mail", kRecordImage, std::move(last));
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
  void SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
    if (!first_) first_ = Clock::now();
    FakeKeyboard::SendKeyEvent(vk, scan, flags);
  }
  std::optional<Clock::time_point> first_;
};

void BM_HotkeyToFirstKey(benchmark::State& state) {
  VaultTree tree(Collator::ForLocale("root"));
  FillTree(tree, static_cast<int>(state.range(0)));
  FakeDesktop desktop;
  RecordingMessageSink messages;
  TLoginForm loginForm(desktop);
  TSelectForm selectForm;
  desktop.SetWindow(1, kWindowTitle);
  for (auto _ : state) {
    StopwatchKeyboard keyboard;
    QuickLoginController controller(tree, desktop, keyboard, messages, loginForm, selectForm);
    controller.Attach(desktop);
    desktop.SetForeground(1);
    const auto pressed = StopwatchKeyboard::Clock::now();
    desktop.Press(kHotkeyModControl | kHotkeyModAlt, 'F');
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
  std::uint16_t KeyForCharacter(unsigned char c) override { return real_.KeyForCharacter(c); }
  unsigned ScanCodeForKey(std::uint8_t vk) override { return real_.ScanCodeForKey(vk); }
  void SendKeyEvent(std::uint8_t vk, std::uint8_t scan, std::uint32_t flags) override {
    if (!first_) first_ = Clock::now();
    real_.SendKeyEvent(vk, scan, flags);
  }
  bool KeyToggled(std::uint8_t vk) override { return real_.KeyToggled(vk); }
  KeyboardState GetKeyboardState() override { return real_.GetKeyboardState(); }
  void SetKeyboardState(const KeyboardState& state) override { real_.SetKeyboardState(state); }
  bool TypeCharacter(char32_t c) override { return real_.TypeCharacter(c); }
  void DrainOwnKeyEvents() override { QCoreApplication::processEvents(); }
  std::optional<Clock::time_point> first_;

 private:
  X11Keyboard& real_;
};

// The time runs from starting xdotool (its own start-up included) to the
// first XTest event; the login lands in a text field of this process.
void BM_HotkeyToFirstKeyX11(benchmark::State& state) {
  VaultTree tree(Collator::ForLocale("root"));
  FillTree(tree, static_cast<int>(state.range(0)));
  X11Desktop desktop;
  X11Keyboard realKeyboard(desktop.display());
  RecordingMessageSink messages;
  TLoginForm loginForm(desktop);
  test::Control<QCheckBox>(loginForm, "AutoSubmit")->setChecked(false);
  TSelectForm selectForm;
  QObject watch;
  WatchDescriptor(desktop.Descriptor(), [&] { desktop.ProcessPendingEvents(); }, &watch);
  QWidget form;
  auto* name = new QLineEdit(&form);
  auto* password = new QLineEdit(&form);
  auto* layout = new QVBoxLayout(&form);
  layout->addWidget(name);
  layout->addWidget(password);
  form.setWindowTitle(QString::fromStdString(kWindowTitle));
  form.show();
  for (auto _ : state) {
    name->clear();
    password->clear();
    form.activateWindow();
    name->setFocus();
    if (!QTest::qWaitForWindowActive(&form)) {
      state.SkipWithError("the login window did not become active");
      break;
    }
    StopwatchX11Keyboard keyboard(realKeyboard);
    QuickLoginController controller(tree, desktop, keyboard, messages, loginForm, selectForm);
    controller.Attach(desktop);
    const auto pressed = StopwatchX11Keyboard::Clock::now();
    test::ChildProcess xdotool({"xdotool", "key", "ctrl+alt+f"});
    const bool typed = QTest::qWaitFor(
        [&] {
          return keyboard.first_.has_value() && !controller.Running() &&
                 name->text() == QStringLiteral("alice") &&
                 password->text() == QStringLiteral("secret");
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
