// Quick login on a wlroots compositor, for real: a private headless sway,
// the binding pressed and released on a virtual keyboard with the us layout
// (wlpress), and the login typed by the Wayland backend into a GTK login
// form. The time runs from the binding's release to the moment the form
// reports the whole login: the compositor running the binding's command,
// the window in front and its title read, one layout upload, the settle,
// and the focus guard's round trips before each key press.
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/login/KeystrokeScript.h"
#include "core/login/QuickLogin.h"
#include "core/login/TargetGuard.h"
#include "core/vault/VaultTree.h"
#include "platform/MessageSink.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "wayland/SwaySession.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandKeyboard.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Discard : public MessageSink {
 public:
  void Show(const std::string&, const std::string&) override {}
};

std::size_t Lines(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string s = text.str();
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// variant 0: ASCII password, 1: Chinese password; the user name is ASCII.
void BM_ReleaseToLastKeyWayland(benchmark::State& state) {
  std::setlocale(LC_ALL, "C.UTF-8");
  const std::string user = "user@example.com";
  const std::string password =
      state.range(0) == 0 ? "Tq7!mZ2#rK9$wL4%"
                          : "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\xE4\xB8\xAD\xE6"
                            "\x96\x87\xE5\xAD\x97\xE7\xAC\xA6\xE5\xAE\x89\xE5\x85\xA8\xE7\x99"
                            "\xBB\xE5\xBD\x95\xE5\xAF\x86\xE9\x92\xA5\xE7\x9F\xAD\xE8\xAF\xAD";
  test::SwaySession sway(
      "bindsym --to-code Ctrl+Alt+f nop\n"
      "bindsym --to-code --release Ctrl+Alt+f exec echo x >> \"$HOME/triggers\"\n");
  test::ScopedEnvironment env;
  env.Set("WAYLAND_DISPLAY", sway.Socket());
  const std::string dir = test::ExecutableDirectory();
  auto target = sway.StartClient(
      {dir + "/../tests/wayland/gtklogin", "Login - Example Mail", "bench-target"});
  if (!sway.WaitForFocus("bench-target", 15s)) {
    state.SkipWithError("the GTK login form never got the focus");
    return;
  }
  WaylandDesktop desktop(sway.Socket().c_str());
  WaylandKeyboard keyboard(desktop);
  const std::filesystem::path triggers = sway.Folder() / "triggers";
  RecordData item;
  item.Name = user;
  item.Password = password;
  const std::string script = LoginScript(item);
  const std::string expected = "LOGIN " + user + "\t" + password + "\n";
  double bindingMs = 0, typingMs = 0, formMs = 0;
  for (auto _ : state) {
    const std::size_t before = Lines(triggers);
    const std::size_t seen = target->Output().size();
    const auto pressed =
        test::RunClient({dir + "/../tests/wayland/wlpress", "us", "", "0", "Control_L+Alt_L+f"});
    const Clock::time_point released = Clock::now();
    if (pressed.exitStatus != 0) {
      state.SkipWithError(("wlpress: " + pressed.err).c_str());
      return;
    }
    if (!test::WaitUntil([&] { return Lines(triggers) > before; }, 5s, 1ms)) {
      state.SkipWithError("the binding did not run");
      return;
    }
    // What the program does once the binding's request reaches it.
    const Clock::time_point triggered = Clock::now();
    const WindowId front = desktop.ForegroundWindow();
    if (desktop.WindowTitle(front) != "Login - Example Mail") {
      state.SkipWithError("the window in front is not the login form");
      return;
    }
    keyboard.BeginTyping(ScriptCharacters(script));
    TargetGuard guard(desktop, keyboard, front);
    Discard messages;
    SendKeys(script, true, keyboard, messages, guard);
    SendKeys(kSubmitScript, true, keyboard, messages, guard);
    keyboard.EndTyping();
    const Clock::time_point sent = Clock::now();
    if (!target->WaitForOutput(
            [&](const std::string& out) { return out.find(expected, seen) != std::string::npos; },
            5s)) {
      state.SkipWithError(
          ("the form did not get the login: " + target->Output().substr(seen)).c_str());
      return;
    }
    const Clock::time_point arrived = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(arrived - released).count());
    bindingMs += std::chrono::duration<double, std::milli>(triggered - released).count();
    typingMs += std::chrono::duration<double, std::milli>(sent - triggered).count();
    formMs += std::chrono::duration<double, std::milli>(arrived - sent).count();
  }
  state.counters["binding_ms"] = bindingMs / static_cast<double>(state.iterations());
  state.counters["typing_ms"] = typingMs / static_cast<double>(state.iterations());
  state.counters["form_ms"] = formMs / static_cast<double>(state.iterations());
  state.counters["uploads_per_login"] =
      static_cast<double>(keyboard.Uploads()) / static_cast<double>(state.iterations());
  state.counters["guard_syncs_per_login"] =
      static_cast<double>(keyboard.GuardSyncs()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_ReleaseToLastKeyWayland)
    ->ArgName("variant")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace murokey

BENCHMARK_MAIN();
