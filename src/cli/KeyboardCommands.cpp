// murokey-cli type: the keystroke script engine on the real X11 keyboard,
// the way quick login types: into the window that has the focus when typing
// starts, and only while it keeps it.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "cli/Commands.h"
#include "core/login/KeystrokeScript.h"
#include "core/login/TargetGuard.h"
#include "platform/MessageSink.h"
#ifdef MUROKEY_HAVE_X11
#include "x11/X11Desktop.h"
#include "x11/X11Keyboard.h"
#endif

namespace murokey::cli {
namespace {

// The engine's messages, one line each on standard error: "SendKeys: No Close".
class StandardErrorSink : public MessageSink {
 public:
  // Prints each engine message as "caption: text" on one line.
  void Show(const std::string& text, const std::string& caption) override {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  }
};

// One hour in milliseconds, the upper bound for --delay-ms.
constexpr long kMaxDelayMs = 3600L * 1000;

int Type(const Args& args) {
  const char* usage = "usage: murokey-cli type [--delay-ms N] SCRIPT";
  long delayMs = 0;
  std::string script;
  bool haveScript = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // --delay-ms is an option only before the script; once a script is taken, any further argument
    // fails.
    if (!haveScript && args[i] == "--delay-ms") {
      if (i + 1 >= args.size()) return Fail("type: --delay-ms needs a number of milliseconds");
      const std::string& value = args[++i];
      char* end = nullptr;
      delayMs = std::strtol(value.c_str(), &end, 10);
      // strtol must consume the whole text: "", "10x" and "-1" fail, while "250" gives a 250 ms
      // wait.
      if (value.empty() || *end != '\0' || delayMs < 0 || delayMs > kMaxDelayMs) {
        return Fail("type: --delay-ms needs a number of milliseconds from 0 to 3600000, not '" +
                    value + "'");
      }
    } else if (!haveScript && args[i] == "--" && i + 1 < args.size()) {
      // After "--" the next argument is the script even when it reads as "--delay-ms".
      script = args[++i];
      haveScript = true;
    } else if (!haveScript) {
      script = args[i];
      haveScript = true;
    } else {
      return Fail("type: give the script as one argument (quote it)\n" + std::string(usage));
    }
  }
  if (!haveScript) return Fail(usage);
#ifndef MUROKEY_HAVE_X11
  (void)delayMs;
  return Fail("type: unavailable, this murokey-cli was built without the X11 keyboard");
#else
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) return Fail("type: DISPLAY is not set; typing needs an X11 display");
  const auto keyboard = X11Keyboard::Open(display);
  X11Desktop desktop(display);
  // The wait comes before the modifier check and the focus lookup, so the target is whichever
  // window has focus once the delay ends.
  std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
  // Keys the user still holds from starting us would change what is typed.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  // Polls every 5 ms for up to 3 s; a modifier still down after that ends the command with nothing
  // typed.
  while (desktop.ModifiersHeld()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return Fail("type: a modifier key is still held down; nothing was typed");
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const WindowId target = desktop.FocusedWindow();
  // A zero window id means no focused window, so there is nothing to type into.
  if (target == 0) return Fail("type: no window has the keyboard focus; nothing was typed");
  StandardErrorSink sink;
  // The guard is built around the window chosen above; kCancelled below is the case where that
  // window lost focus during typing.
  TargetGuard guard(desktop, *keyboard, target);
  switch (SendKeys(script, true, *keyboard, sink, guard)) {
    case SendKeysResult::kDone: return 0;
    case SendKeysResult::kCancelled:
      return Fail("type: the window being typed into lost the keyboard focus; typing stopped");
    // kStopped ends with status 1 and no message of its own; anything the engine reported already
    // went through the sink.
    case SendKeysResult::kStopped: break;
  }
  return 1;
#endif
}

}  // namespace

std::vector<Command> KeyboardCommands() {
  return {
      {"type", "[--delay-ms N] SCRIPT",
       "waits N ms (default 0), then types the keystroke script into the focused window", Type},
  };
}

}  // namespace murokey::cli
