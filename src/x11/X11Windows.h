// Where typed keys go on an X display: the top-level window that holds the
// keyboard focus. Shared by the desktop (the guard's check through it) and
// the keyboard (its check made in one step with the press).
#pragma once

typedef struct _XDisplay Display;

namespace murokey::x11 {

// The window's top-level window: the first ancestor (itself included) that
// a window manager has marked with WM_STATE, else the child of the root it
// sits in. 0 when the window went away meanwhile. The display must be
// watched for errors (X11Errors.h).
unsigned long TopLevelOf(Display* display, unsigned long window);

// The top-level window of the input focus (of the window under the pointer
// while the focus follows the pointer); 0 when no window has it. Remembers
// the last focus window's top level: the focus rarely moves while keys are
// typed, and a window that closes takes the focus with it.
class FocusTracker {
 public:
  unsigned long Focused(Display* display);
  void Forget() { lastFocus_ = lastTop_ = 0; }

 private:
  unsigned long lastFocus_ = 0, lastTop_ = 0;
};

}  // namespace murokey::x11
