// The user at a KWin session, through its fake input and window list (KWin
// lets it do so when a desktop entry names it): each argument one step.
//
//   kwinpress type TEXT        types TEXT on the seat's layout
//   kwinpress key Return|Tab
//   kwinpress activate TITLE   brings the window whose title starts so to the front
//   kwinpress wait-active TITLE  waits until it is in front
//   kwinpress wait-window TITLE  waits until it exists
//   kwinpress list -           prints the windows' titles, "* " before the active one
//
// Prints READY once KWin has granted both interfaces; exits 2 saying why
// when it has not, 1 when a step fails.
#include <QString>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "wayland/KWinKeyboard.h"
#include "wayland/WaylandDesktop.h"

namespace {

using Clock = std::chrono::steady_clock;

bool WaitFor(murokey::WaylandDesktop& desktop, const auto& condition) {
  const auto end = Clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (Clock::now() > end || !desktop.Roundtrip()) return false;
    // Each round trip reads what KWin sent; nothing else to wait on.
    struct timespec pause {
      0, 5'000'000
    };
    nanosleep(&pause, nullptr);
  }
  return true;
}

murokey::WindowId WindowTitled(murokey::WaylandDesktop& desktop, const std::string& title) {
  for (murokey::WindowId id : desktop.Windows()) {
    if (desktop.WindowTitle(id).rfind(title, 0) == 0) return id;
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  // Titles are compared in the locale's code page, as the program does.
  std::setlocale(LC_ALL, "");
  try {
    murokey::WaylandDesktop desktop;
    if (!desktop.SeesWindows() || !desktop.CanFakeInput()) {
      std::fprintf(stderr, "kwinpress: KWin granted %s%s\n",
                   desktop.SeesWindows() ? "the window list but no fake input" : "no window list",
                   desktop.CanFakeInput() ? " but fake input" : "");
      return 2;
    }
    if (!WaitFor(desktop, [&] { return desktop.SeatKeymap() != nullptr; })) {
      std::fprintf(stderr, "kwinpress: the seat has no keyboard layout\n");
      return 2;
    }
    std::puts("READY");
    std::fflush(stdout);
    murokey::KWinKeyboard keyboard(desktop);
    for (int i = 1; i + 1 < argc; i += 2) {
      const std::string verb = argv[i], value = argv[i + 1];
      if (verb == "type") {
        for (char32_t c : QString::fromUtf8(value.c_str()).toStdU32String()) {
          if (!keyboard.TypeCharacter(c)) {
            std::fprintf(stderr, "kwinpress: cannot type U+%04X\n", unsigned(c));
            return 1;
          }
        }
      } else if (verb == "key") {
        // The keysyms of Return and Tab.
        const std::uint32_t keysym = value == "Return" ? 0xFF0D : value == "Tab" ? 0xFF09 : 0;
        if (keysym == 0) return 1;
        keyboard.SendKeyEvent(keysym, true);
        keyboard.SendKeyEvent(keysym, false);
      } else if (verb == "activate" || verb == "wait-active" || verb == "wait-window") {
        murokey::WindowId window = 0;
        if (!WaitFor(desktop, [&] { return (window = WindowTitled(desktop, value)) != 0; })) {
          std::fprintf(stderr, "kwinpress: no window '%s'\n", value.c_str());
          return 1;
        }
        if (verb == "activate") desktop.BringToFront(window);
        if (verb != "wait-window" &&
            !WaitFor(desktop, [&] { return desktop.IsActivated(window); })) {
          std::fprintf(stderr, "kwinpress: '%s' never became active\n", value.c_str());
          return 1;
        }
      } else if (verb == "list") {
        // For a test's failure message: the windows, the active one marked.
        desktop.Roundtrip();
        for (murokey::WindowId id : desktop.Windows()) {
          std::printf("%s%s\n", desktop.IsActivated(id) ? "* " : "  ",
                      desktop.WindowTitle(id).c_str());
        }
      } else {
        std::fprintf(stderr, "kwinpress: unknown step %s\n", verb.c_str());
        return 1;
      }
      keyboard.Sync();
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kwinpress: %s\n", error.what());
    return 2;
  }
}
