// keytarget [--times] [TITLE]: a window (titled "murokey keytarget" unless
// given) that takes the keyboard focus and reports every key event it
// receives, one line each, on standard output:
//
//   READY 0x200001                         (once, when mapped and focused)
//   press keysym=A state=0x1 text=41       (text: what the key types, UTF-8 in hex)
//   release keysym=A state=0x1
//
// With --times each event line starts with the server's time of the event
// in milliseconds: "press time=1234 keysym=...".
//
// The keysym is the one the event gives under its modifier state and group
// (XLookupString); its text is decoded with libxkbcommon, because
// XLookupString only speaks Latin-1 (no Euro sign, Greek or Cyrillic).
#include <cstdint>
#include <cstdio>
#include <string>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace {

std::string Utf8(unsigned long c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  bool times = false;
  const char* title = "murokey keytarget";
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--times") {
      times = true;
    } else {
      title = argv[i];
    }
  }
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "keytarget: cannot open display\n");
    return 1;
  }
  const Window win =
      XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 320, 120, 0, 0, 0xFFFFFF);
  XStoreName(dpy, win, title);
  XSelectInput(dpy, win, KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask);
  XMapRaised(dpy, win);
  // Xlib loads the keymap, and asks to hear of its changes, only at the first
  // lookup. Do it now, as any running program has long done, so a key bound
  // while we are getting ready is not looked up in a stale map.
  XKeysymToKeycode(dpy, XK_a);
  XSync(dpy, False);

  bool ready = false;
  while (true) {
    XEvent ev;
    XNextEvent(dpy, &ev);
    switch (ev.type) {
      case MapNotify: XSetInputFocus(dpy, win, RevertToParent, CurrentTime); break;
      case FocusIn:
        if (!ready) {
          ready = true;
          std::printf("READY 0x%lx\n", win);
          std::fflush(stdout);
        }
        break;
      case MappingNotify: XRefreshKeyboardMapping(&ev.xmapping); break;
      case KeyPress:
      case KeyRelease: {
        char buffer[64];
        KeySym keysym = NoSymbol;
        const int n = XLookupString(&ev.xkey, buffer, sizeof buffer, &keysym, nullptr);
        std::string text;
        const std::uint32_t c =
            keysym == NoSymbol ? 0 : xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
        if (c >= 0x20 || c == '\t' || c == '\r' || c == '\b' || c == 0x1B) {
          text = Utf8(c);
        } else {
          for (int i = 0; i < n; ++i)
            text += Utf8(static_cast<unsigned char>(buffer[i]));  // Latin-1
        }
        const char* name = keysym == NoSymbol ? nullptr : XKeysymToString(keysym);
        const std::string time = times ? "time=" + std::to_string(ev.xkey.time) + " " : "";
        if (ev.type == KeyPress) {
          std::printf("press %skeysym=%s state=0x%x text=%s\n", time.c_str(),
                      name ? name : "NoSymbol", ev.xkey.state, Hex(text).c_str());
        } else {
          std::printf("release %skeysym=%s state=0x%x\n", time.c_str(), name ? name : "NoSymbol",
                      ev.xkey.state);
        }
        std::fflush(stdout);
        break;
      }
      default: break;
    }
  }
}
