/*
 * Serves the desktop of an X11 display: it reports the window in front and its title, raises
 * windows, grabs hotkeys on the root window and tells whether keys are held. Each hotkey in grabs_
 * keeps its keysym, so when a MappingNotify or XKB event reports a new layout, GrabAgain moves the
 * grab to the keysym's new keycode; the same events mark the cached modifier keycodes stale.
 * ProcessPendingEvents must run when the connection has data, and it is the only place a grab
 * fires. Requests that can fail on a vanished window run inside x11::Checked. Whether a window
 * manager runs decides between EWMH messages and direct focus calls.
 */
#include "x11/X11Desktop.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "core/text/CodePage.h"
#include "x11/X11Errors.h"
#include "x11/X11Windows.h"

namespace murokey {
namespace {

// NumLock and CapsLock must not keep the hotkey from answering.
constexpr unsigned kLockVariants[] = {0, LockMask, Mod2Mask, LockMask | Mod2Mask};

// With only_if_exists False the atom is made when the server lacks it.
Atom Intern(Display* display, const char* name) { return XInternAtom(display, name, False); }

// One property as raw items; empty when absent or of another type.
std::vector<unsigned char> ReadProperty(Display* display, Window window, Atom property, Atom type,
                                        int* format = nullptr) {
  Atom actualType = None;
  int actualFormat = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned char> result;
  // Reads at most 4096 32-bit units without deleting; a longer value is cut. On a type mismatch
  // Xlib returns the actual type and no items, which the check below turns into an empty result.
  if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType,
                         &actualFormat, &items, &after, &data) == Success &&
      data != nullptr) {
    if (actualType != None && (type == AnyPropertyType || actualType == type)) {
      // Xlib hands 32-bit items as longs.
      const std::size_t itemSize = actualFormat == 32 ? sizeof(long) : actualFormat / 8;
      result.assign(data, data + items * itemSize);
      if (format) *format = actualFormat;
    }
    XFree(data);
  }
  return result;
}

// The first item only; None when the property is absent or too short.
Window ReadWindow(Display* display, Window window, Atom property) {
  const auto bytes = ReadProperty(display, window, property, XA_WINDOW);
  if (bytes.size() < sizeof(long)) return None;
  long value = 0;
  std::copy(bytes.begin(), bytes.begin() + sizeof(long), reinterpret_cast<unsigned char*>(&value));
  return static_cast<Window>(value);
}

}  // namespace

X11Desktop::X11Desktop(const char* displayName) {
  display_ = XOpenDisplay(displayName);
  if (!display_) {
    throw std::runtime_error(std::string("cannot open X display ") +
                             (displayName ? displayName : "$DISPLAY"));
  }
  root_ = DefaultRootWindow(display_);
  x11::WatchErrors(display_);
  int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
  // xkbEvent_ receives the base event code; -1 marks XKB as absent so ProcessPendingEvents never
  // compares against it.
  if (XkbQueryExtension(display_, &opcode, &xkbEvent_, &error, &major, &minor)) {
    const unsigned events = XkbNewKeyboardNotifyMask | XkbMapNotifyMask;
    XkbSelectEvents(display_, XkbUseCoreKbd, events, events);
  } else {
    xkbEvent_ = -1;
  }
}

// Synced so the ungrabs reach the server before errors stop being watched and the display closes.
X11Desktop::~X11Desktop() {
  for (const auto& [identifier, grab] : grabs_) Ungrab(grab);
  XSync(display_, False);
  x11::UnwatchErrors(display_);
  XCloseDisplay(display_);
}

int X11Desktop::Descriptor() const { return ConnectionNumber(display_); }

void X11Desktop::ProcessPendingEvents() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    // Refreshing Xlib's mapping lets XKeysymToKeycode in GrabAgain see the new layout.
    if (event.type == MappingNotify) {
      XRefreshKeyboardMapping(&event.xmapping);
      modifierKeycodesStale_ = true;
      GrabAgain();
      continue;
    }
    if (xkbEvent_ >= 0 && event.type == xkbEvent_) {
      // A new layout (setxkbmap, a desktop's layout switcher) or a changed
      // map: the hotkey's key may sit on another keycode now.
      modifierKeycodesStale_ = true;
      GrabAgain();
      continue;
    }
    if (event.type != KeyPress) continue;
    // Only the modifiers a hotkey can have count (not NumLock or CapsLock).
    const unsigned state =
        event.xkey.state & XModifiers(KeyModifiers::kShift | KeyModifiers::kCtrl |
                                      KeyModifiers::kAlt | KeyModifiers::kSuper);
    HotkeyHandle pressed = 0;
    for (const auto& [handle, grab] : grabs_) {
      if (grab.keycode == event.xkey.keycode && grab.modifiers == state) {
        pressed = handle;
        break;
      }
    }
    // The handler may run nested event loops and change the grabs, so it is
    // called only after the lookup.
    if (pressed != 0) NotifyPressed(pressed);
  }
}

// Super takes whatever modifier the layout gives Super_L, Mod4 when it gives none.
unsigned X11Desktop::XModifiers(KeyModifiers modifiers) {
  unsigned mask = 0;
  if (HasModifiers(modifiers, KeyModifiers::kShift)) mask |= ShiftMask;
  if (HasModifiers(modifiers, KeyModifiers::kCtrl)) mask |= ControlMask;
  if (HasModifiers(modifiers, KeyModifiers::kAlt)) mask |= Mod1Mask;
  if (HasModifiers(modifiers, KeyModifiers::kSuper)) {
    const unsigned super = XkbKeysymToModifiers(display_, XK_Super_L);
    mask |= super != 0 ? super : Mod4Mask;
  }
  return mask;
}

// Returns 0 on failure; handles start at 1 because lastHandle_ is pre-incremented.
HotkeyHandle X11Desktop::RegisterHotkey(const KeyCombination& combination) {
  const KeySym keysym = combination.keysym;
  if (keysym == NoSymbol) return 0;
  const KeyCode keycode = XKeysymToKeycode(display_, keysym);
  if (keycode == 0) return 0;
  const Grab grab{keycode, XModifiers(combination.modifiers), keysym};
  if (!GrabKey(grab)) return 0;
  const HotkeyHandle handle = ++lastHandle_;
  grabs_[handle] = grab;
  return handle;
}

// Each combination is grabbed four times so NumLock and CapsLock states still trigger it; if any
// variant fails, all are released.
bool X11Desktop::GrabKey(const Grab& grab) {
  const int error = x11::Checked(display_, [&] {
    for (unsigned lock : kLockVariants)
      XGrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | lock, root_, False,
               GrabModeAsync, GrabModeAsync);
  });
  if (error != Success) {
    // Some variants may have been granted before the conflict; give them back.
    Ungrab(grab);
    XSync(display_, False);
    return false;
  }
  return true;
}

// A keysym with no keycode in the new layout keeps its old grab untouched.
void X11Desktop::GrabAgain() {
  for (auto& [identifier, grab] : grabs_) {
    const KeyCode keycode = XKeysymToKeycode(display_, grab.keysym);
    if (keycode == 0 || keycode == grab.keycode) continue;
    Grab moved = grab;
    moved.keycode = keycode;
    Ungrab(grab);
    // Should another program hold the combination on the new keycode, the
    // hotkey stays where it was: still ours, if not the key it was.
    if (GrabKey(moved)) {
      grab = moved;
    } else {
      GrabKey(grab);
    }
  }
  XSync(display_, False);
}

void X11Desktop::UnregisterHotkey(HotkeyHandle handle) {
  const auto it = grabs_.find(handle);
  if (it == grabs_.end()) return;
  Ungrab(it->second);
  grabs_.erase(it);
  XSync(display_, False);
}

void X11Desktop::Ungrab(const Grab& grab) {
  for (unsigned lock : kLockVariants)
    XUngrabKey(display_, static_cast<int>(grab.keycode), grab.modifiers | lock, root_);
}

// EWMH: the root names a check window, and that window must name itself.
bool X11Desktop::WindowManagerRunning() {
  const Atom check = Intern(display_, "_NET_SUPPORTING_WM_CHECK");
  const Window wm = ReadWindow(display_, root_, check);
  if (wm == None) return false;
  // A window manager that has gone leaves the root property behind; the
  // check window itself names itself only while it lives.
  Window self = None;
  // Checked because the named window may be gone, which raises an error.
  x11::Checked(display_, [&] { self = ReadWindow(display_, wm, check); });
  return self == wm;
}

// Order: _NET_ACTIVE_WINDOW when a window manager runs; else the input focus; for PointerRoot or
// None, the root's child under the pointer; then climbing to the top-level window. The root or
// nothing gives 0.
WindowId X11Desktop::ForegroundWindow() {
  focus_.Forget();  // a new run starts from a fresh look
  Window candidate = None;
  if (WindowManagerRunning())
    candidate = ReadWindow(display_, root_, Intern(display_, "_NET_ACTIVE_WINDOW"));
  if (candidate == None) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    if (focus == PointerRoot || focus == None) {
      Window rootReturn = None, child = None;
      int rx, ry, wx, wy;
      unsigned mask;
      XQueryPointer(display_, root_, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask);
      focus = child;
    }
    candidate = focus;
  }
  if (candidate == None || candidate == root_) return 0;
  return TopLevelOf(candidate);
}

unsigned long X11Desktop::TopLevelOf(unsigned long start) {
  return x11::TopLevelOf(display_, start);
}

// _NET_WM_NAME as UTF-8 first, else WM_NAME converted to UTF-8, else its raw bytes when conversion
// fails.
std::string X11Desktop::WindowTitle(WindowId window) {
  if (window == 0) return {};
  std::string utf8;
  x11::Checked(display_, [&] {
    const auto name = ReadProperty(display_, window, Intern(display_, "_NET_WM_NAME"),
                                   Intern(display_, "UTF8_STRING"));
    if (!name.empty()) {
      utf8.assign(name.begin(), name.end());
      return;
    }
    XTextProperty text{};
    if (XGetWMName(display_, window, &text) && text.value) {
      char** list = nullptr;
      int count = 0;
      // Success is 0; a positive result counts unconvertible characters and still yields a list.
      if (Xutf8TextPropertyToTextList(display_, &text, &list, &count) >= Success && list) {
        if (count > 0 && list[0]) utf8 = list[0];
        XFreeStringList(list);
      } else {
        utf8.assign(reinterpret_cast<const char*>(text.value), text.nitems);
      }
      XFree(text.value);
    }
  });
  std::string title = FromUtf8(utf8.substr(0, utf8.find('\0')));
  title = title.substr(0, title.find('\0'));
  if (title.size() > kMaxWindowTitleBytes) title.resize(kMaxWindowTitleBytes);
  return title;
}

bool X11Desktop::BringToFront(WindowId window) {
  if (window == 0) return false;
  XWindowAttributes attributes;
  Status exists = 0;
  // A failed query means the window is gone; nothing is sent then.
  x11::Checked(display_, [&] { exists = XGetWindowAttributes(display_, window, &attributes); });
  if (!exists) return false;
  if (WindowManagerRunning()) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = Intern(display_, "_NET_ACTIVE_WINDOW");
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // source: a pager, i.e. on the user's behalf
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    // EWMH requests are sent to the root with these masks so the window manager receives them.
    XSendEvent(display_, root_, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XSync(display_, False);
  } else {
    x11::Checked(display_, [&] {
      XRaiseWindow(display_, window);
      XSetInputFocus(display_, window, RevertToParent, CurrentTime);
    });
  }
  // True once requested; the window manager may still refuse.
  return true;
}

WindowId X11Desktop::FocusedWindow() { return focus_.Focused(display_); }

const std::vector<unsigned>& X11Desktop::ModifierKeycodes() {
  if (!modifierKeycodesStale_) return modifierKeycodes_;
  modifierKeycodesStale_ = false;
  modifierKeycodes_.clear();
  // The keys on a modifier other than Lock and NumLock's, and the keys of
  // the modifier symbols (AltGr may set level 3 without a modifier map
  // entry of its own).
  const unsigned numLock = XkbKeysymToModifiers(display_, XK_Num_Lock);
  if (XModifierKeymap* map = XGetModifierMapping(display_)) {
    // The map has 8 rows of max_keypermod keycodes, zero-padded. Example: with 4 per row, Control
    // (row 2) fills entries 8 to 11.
    for (int mod = 0; mod < 8; ++mod) {
      if (mod == LockMapIndex || (numLock & (1u << mod))) continue;
      for (int k = 0; k < map->max_keypermod; ++k) {
        const KeyCode keycode = map->modifiermap[mod * map->max_keypermod + k];
        if (keycode != 0) modifierKeycodes_.push_back(keycode);
      }
    }
    XFreeModifiermap(map);
  }
  static constexpr KeySym kModifiers[] = {
      XK_Shift_L,    XK_Shift_R, XK_Control_L,        XK_Control_R,
      XK_Alt_L,      XK_Alt_R,   XK_Meta_L,           XK_Meta_R,
      XK_Super_L,    XK_Super_R, XK_ISO_Level3_Shift, XK_ISO_Level5_Shift,
      XK_Mode_switch};
  for (const KeySym keysym : kModifiers) {
    if (const KeyCode keycode = XKeysymToKeycode(display_, keysym))
      modifierKeycodes_.push_back(keycode);
  }
  return modifierKeycodes_;
}

// XQueryKeymap fills 256 bits: keycode 37 is bit 5 of byte 4. Any modifier key down, the keysym's
// current keycode, or a grab's keycode for the same keysym counts as held.
bool X11Desktop::KeysHeld(std::uint32_t keysym) {
  char keys[32];
  XQueryKeymap(display_, keys);
  const auto down = [&keys](unsigned keycode) {
    return keycode != 0 && keycode < 256 && (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
  };
  for (const unsigned keycode : ModifierKeycodes()) {
    if (down(keycode)) return true;
  }
  if (keysym == NoSymbol) return false;
  if (down(XKeysymToKeycode(display_, keysym))) return true;
  // The keycode a hotkey is grabbed on, should the layout have moved the
  // symbol since.
  for (const auto& [handle, grab] : grabs_) {
    if (grab.keysym == keysym && down(grab.keycode)) return true;
  }
  return false;
}

}  // namespace murokey
