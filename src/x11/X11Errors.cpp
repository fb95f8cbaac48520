#include "x11/X11Errors.h"

#include <algorithm>
#include <vector>

#include <X11/Xlib.h>

namespace murokey::x11 {
namespace {

struct ErrorTrap {
  Display* display;
  int lastError;
};
std::vector<ErrorTrap> g_traps;
XErrorHandler g_previousHandler = nullptr;

int TrapError(Display* display, XErrorEvent* event) {
  for (ErrorTrap& trap : g_traps) {
    if (trap.display == display) {
      trap.lastError = event->error_code;
      return 0;
    }
  }
  return g_previousHandler ? g_previousHandler(display, event) : 0;
}

ErrorTrap* TrapFor(Display* display) {
  for (ErrorTrap& trap : g_traps)
    if (trap.display == display) return &trap;
  return nullptr;
}

// Another library of the program (a toolkit opening its own Xlib connection
// later) may install its handler over ours; take the place back, keeping
// theirs as the one we pass other connections' errors to.
void EnsureTrapInstalled() {
  const XErrorHandler previous = XSetErrorHandler(TrapError);
  if (previous != TrapError) g_previousHandler = previous;
}

}  // namespace

void WatchErrors(Display* display) {
  if (!TrapFor(display)) g_traps.push_back({display, Success});
  EnsureTrapInstalled();
}

void UnwatchErrors(Display* display) {
  g_traps.erase(std::remove_if(g_traps.begin(), g_traps.end(),
                               [display](const ErrorTrap& t) { return t.display == display; }),
                g_traps.end());
  if (g_traps.empty()) {
    const XErrorHandler current = XSetErrorHandler(g_previousHandler);
    if (current != TrapError) XSetErrorHandler(current);  // someone else's by now
  }
}

int Checked(Display* display, void (*request)(void*), void* context) {
  EnsureTrapInstalled();
  XSync(display, False);
  ErrorTrap* trap = TrapFor(display);
  if (trap) trap->lastError = Success;
  request(context);
  XSync(display, False);
  trap = TrapFor(display);
  return trap ? trap->lastError : Success;
}

}  // namespace murokey::x11
