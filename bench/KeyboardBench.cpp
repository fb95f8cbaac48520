// Typing a quick-login script: a 64-character password, {TAB} and {ENTER}.
//
// BM_TypeLoginX11 sends it through the X11 keyboard (XTest, one XSync per
// event) into a private Xvfb that this program starts itself, so running the
// benchmark never types into your desktop. BM_TypeLoginEngineOnly runs the
// same script against the recording keyboard: the engine's own share.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <string>

#include "core/login/KeystrokeScript.h"
#include "platform/MessageSink.h"
#include "support/FakeKeyboard.h"
#include "support/Xvfb.h"
#include "x11/X11Keyboard.h"

namespace {

using namespace murokey;

// 64 characters: letters of both cases, digits and punctuation, several of
// them script characters that need escaping.
const std::string kPassword = "Tq7!mZ2#rK9$wL4%pX8^nB3&vC6*yH1(jD5)gF0_sA+eR{oU}iP~aS=dG-fH[jK]";
static_assert(sizeof("Tq7!mZ2#rK9$wL4%pX8^nB3&vC6*yH1(jD5)gF0_sA+eR{oU}iP~aS=dG-fH[jK]") == 65);

class SilentSink : public MessageSink {
 public:
  void Show(const std::string&, const std::string&) override { ++shown; }
  int shown = 0;
};

std::string LoginScript() { return EscapeForSendKeys(kPassword) + "{TAB}{ENTER}"; }

// Key events one run of the script sends (presses and releases, Shift included).
double EventsPerScript() {
  FakeKeyboard keyboard;
  SilentSink sink;
  SendKeys(LoginScript(), false, keyboard, sink);
  return static_cast<double>(keyboard.Events().size());
}

void BM_TypeLoginX11(benchmark::State& state) {
  static std::unique_ptr<murokey::test::XvfbServer> xvfb;
  std::unique_ptr<X11Keyboard> keyboard;
  try {
    if (!xvfb) xvfb = std::make_unique<murokey::test::XvfbServer>();
    keyboard = X11Keyboard::Open();
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const std::string script = LoginScript();
  SilentSink sink;
  for (auto _ : state) benchmark::DoNotOptimize(SendKeys(script, true, *keyboard, sink));
  if (sink.shown) state.SkipWithError("the script showed a message");
  state.counters["events"] = EventsPerScript();
}
// Wall time: the round trips to the X server are what the user waits for.
BENCHMARK(BM_TypeLoginX11)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TypeLoginEngineOnly(benchmark::State& state) {
  const std::string script = LoginScript();
  SilentSink sink;
  for (auto _ : state) {
    FakeKeyboard keyboard;
    benchmark::DoNotOptimize(SendKeys(script, true, keyboard, sink));
  }
  state.counters["events"] = EventsPerScript();
}
BENCHMARK(BM_TypeLoginEngineOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
