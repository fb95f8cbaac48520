// Finding a test client's window among the root window's children by its
// title (WM_NAME), as the X tests do before they give it the focus.
#pragma once

#include <string>

#include <X11/Xlib.h>

namespace murokey::test {

// The first child of the root window titled `title`, or None; with
// viewableOnly, only one that is mapped and viewable.
inline Window TopLevelNamed(Display* display, const std::string& title, bool viewableOnly = false) {
  Window root = None, parent = None, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return None;
  Window found = None;
  for (unsigned i = 0; i < count && found == None; ++i) {
    char* name = nullptr;
    if (!XFetchName(display, children[i], &name) || !name) continue;
    XWindowAttributes attributes;
    if (title == name &&
        (!viewableOnly || (XGetWindowAttributes(display, children[i], &attributes) &&
                           attributes.map_state == IsViewable)))
      found = children[i];
    XFree(name);
  }
  if (children) XFree(children);
  return found;
}

}  // namespace murokey::test
