#include "x11/X11Windows.h"

#include <X11/Xlib.h>

#include "x11/X11Errors.h"

namespace murokey::x11 {

unsigned long TopLevelOf(Display* display, unsigned long start) {
  const Window root = DefaultRootWindow(display);
  const Atom wmState = XInternAtom(display, "WM_STATE", False);
  Window window = start;
  Window childOfRoot = None;
  while (window != None && window != root) {
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool marked = false;
    Status ok = 0;
    Window rootReturn = None, parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    Checked(display, [&] {
      if (XGetWindowProperty(display, window, wmState, 0, 0, False, AnyPropertyType, &type, &format,
                             &items, &after, &data) == Success) {
        marked = type != None;
        if (data) XFree(data);
      }
      if (!marked) ok = XQueryTree(display, window, &rootReturn, &parent, &children, &count);
    });
    if (marked) return window;
    if (children) XFree(children);
    if (!ok) return 0;  // the window went away meanwhile
    if (parent == root) childOfRoot = window;
    window = parent;
  }
  return childOfRoot;
}

unsigned long FocusTracker::Focused(Display* display) {
  const Window root = DefaultRootWindow(display);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus == PointerRoot) {
    // The keys go to the window under the pointer.
    Window rootReturn = None, child = None;
    int rx, ry, wx, wy;
    unsigned mask;
    XQueryPointer(display, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
    focus = child;
  }
  if (focus == None || focus == root) return 0;
  if (focus != lastFocus_) {
    lastTop_ = TopLevelOf(display, focus);
    lastFocus_ = focus;
  }
  return lastTop_;
}

}  // namespace murokey::x11
