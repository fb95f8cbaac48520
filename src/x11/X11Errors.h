// Xlib reports protocol errors through one process-wide handler whose
// default ends the program. Connections registered here have their errors
// noted instead (a grab another client holds arrives as BadAccess, a window
// that vanished while we read it as BadWindow); every other connection's
// errors go on to the handler that was there before.
#pragma once

#include <type_traits>

typedef struct _XDisplay Display;

namespace murokey::x11 {

// From now until UnwatchErrors, errors on `display` are noted, not fatal.
void WatchErrors(Display* display);
void UnwatchErrors(Display* display);

// Runs `request` and waits for the server's answer; returns the error code
// it raised (0, Success, when none). The display must be watched.
int Checked(Display* display, void (*request)(void*), void* context);

template <typename F>
int Checked(Display* display, F&& request) {
  using Request = std::remove_reference_t<F>;
  return Checked(
      display, [](void* f) { (*static_cast<Request*>(f))(); }, static_cast<void*>(&request));
}

}  // namespace murokey::x11
