#include "platform/x11/X11Keyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace murokey {
namespace {

constexpr std::uint8_t kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;
constexpr std::uint8_t kVkCapsLock = 20, kVkNumLock = 144, kVkScrollLock = 145;

// Virtual key -> keysym for keys that are not characters of the layout (and
// the US meaning of the character keys, used when the layout lacks a key).
KeySym KeysymForVirtualKey(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return XK_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XK_0 + (vk - '0');
  if (vk >= 96 && vk <= 105) return XK_KP_0 + (vk - 96);
  if (vk >= 112 && vk <= 135) return XK_F1 + (vk - 112);  // F1 .. F24
  switch (vk) {
    case 3: return XK_Break;
    case 8: return XK_BackSpace;
    case 9: return XK_Tab;
    case 12: return XK_Clear;
    case 13: return XK_Return;
    case kVkShift: return XK_Shift_L;
    case kVkCtrl: return XK_Control_L;
    case kVkAlt: return XK_Alt_L;
    case 19: return XK_Pause;
    case kVkCapsLock: return XK_Caps_Lock;
    case 27: return XK_Escape;
    case 32: return XK_space;
    case 33: return XK_Prior;
    case 34: return XK_Next;
    case 35: return XK_End;
    case 36: return XK_Home;
    case 37: return XK_Left;
    case 38: return XK_Up;
    case 39: return XK_Right;
    case 40: return XK_Down;
    case 41: return XK_Select;
    case 42: return XK_Print;  // VK_PRINT
    case 43: return XK_Execute;
    case 44: return XK_Print;  // VK_SNAPSHOT
    case 45: return XK_Insert;
    case 46: return XK_Delete;
    case 47: return XK_Help;
    case 91: return XK_Super_L;
    case 92: return XK_Super_R;
    case 93: return XK_Menu;
    case 106: return XK_KP_Multiply;
    case 107: return XK_KP_Add;
    case 108: return XK_KP_Separator;
    case 109: return XK_KP_Subtract;
    case 110: return XK_KP_Decimal;
    case 111: return XK_KP_Divide;
    case kVkNumLock: return XK_Num_Lock;
    case kVkScrollLock: return XK_Scroll_Lock;
    case 160: return XK_Shift_L;
    case 161: return XK_Shift_R;
    case 162: return XK_Control_L;
    case 163: return XK_Control_R;
    case 164: return XK_Alt_L;
    case 165: return XK_Alt_R;
    case 186: return XK_semicolon;
    case 187: return XK_equal;
    case 188: return XK_comma;
    case 189: return XK_minus;
    case 190: return XK_period;
    case 191: return XK_slash;
    case 192: return XK_grave;
    case 219: return XK_bracketleft;
    case 220: return XK_backslash;
    case 221: return XK_bracketright;
    case 222: return XK_apostrophe;
    default: return NoSymbol;
  }
}

// The virtual key of a key whose unshifted keysym is `keysym`, 0 if the US
// keyboard has no such key.
std::uint8_t VirtualKeyForKeysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) return static_cast<std::uint8_t>('A' + (keysym - XK_a));
  if (keysym >= XK_A && keysym <= XK_Z) return static_cast<std::uint8_t>(keysym);
  if (keysym >= XK_0 && keysym <= XK_9) return static_cast<std::uint8_t>(keysym);
  switch (keysym) {
    case XK_space: return 32;
    case XK_Tab: return 9;
    case XK_Return: return 13;
    case XK_BackSpace: return 8;
    case XK_Escape: return 27;
    case XK_semicolon: return 186;
    case XK_equal: return 187;
    case XK_comma: return 188;
    case XK_minus: return 189;
    case XK_period: return 190;
    case XK_slash: return 191;
    case XK_grave: return 192;
    case XK_bracketleft: return 219;
    case XK_backslash: return 220;
    case XK_bracketright: return 221;
    case XK_apostrophe: return 222;
    default: return 0;
  }
}

// Virtual keys that Windows leaves to keyboard makers; character keys of the
// layout that have no US counterpart get one of these.
constexpr std::uint8_t kSpareVirtualKeys[] = {0xE2, 0xC1, 0xC2, 0xDF, 0xE1, 0xE3, 0xE4, 0xE6, 0xE9,
                                              0xEA, 0xEB, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF2,
                                              0xF3, 0xF4, 0xF5, 0x92, 0x93, 0x94, 0x95, 0x96};

// The keysym of an ASCII byte, NoSymbol for bytes without one.
KeySym KeysymForByte(unsigned char c) {
  if (c >= 0x20 && c <= 0x7E) return c;
  switch (c) {
    case '\b': return XK_BackSpace;
    case '\t': return XK_Tab;
    case '\n':
    case '\r': return XK_Return;
    case 0x1B: return XK_Escape;
    default: return NoSymbol;
  }
}

// Whether the keysym is one that KeysymForByte hands out.
bool TypesAscii(KeySym keysym) {
  return (keysym >= 0x20 && keysym <= 0x7E) || keysym == XK_BackSpace || keysym == XK_Tab ||
         keysym == XK_Return || keysym == XK_Escape;
}

// The keysym of a Unicode character: Latin-1 keysyms equal the code point,
// everything else uses the Unicode keysym range.
KeySym KeysymForCodepoint(char32_t c) {
  if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return c;
  return 0x01000000 | c;
}

}  // namespace

X11Keyboard::X11Keyboard(Display* display) : X11Keyboard(display, false) {}

X11Keyboard::X11Keyboard(Display* display, bool owned) : display_(display), owned_(owned) {
  int event, error, major = XkbMajorVersion, minor = XkbMinorVersion, opcode;
  if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
    if (owned_) XCloseDisplay(display_);
    throw std::runtime_error("the X server has no XTest extension, so keystrokes cannot be sent");
  }
  major = XkbMajorVersion;
  minor = XkbMinorVersion;
  if (!XkbQueryExtension(display_, &opcode, &event, &error, &major, &minor)) {
    if (owned_) XCloseDisplay(display_);
    throw std::runtime_error("the X server has no XKB extension");
  }
  RefreshKeymap();
}

std::unique_ptr<X11Keyboard> X11Keyboard::Open(const char* displayName) {
  const char* name = displayName ? displayName : std::getenv("DISPLAY");
  if (!name || !*name) throw std::runtime_error("DISPLAY is not set: there is no X display to type on");
  Display* display = XOpenDisplay(name);
  if (!display) throw std::runtime_error(std::string("cannot open the X display '") + name + "'");
  return std::unique_ptr<X11Keyboard>(new X11Keyboard(display, true));
}

X11Keyboard::~X11Keyboard() {
  RestoreKeymap();
  if (owned_) XCloseDisplay(display_);
}

void X11Keyboard::RefreshKeymap() {
  XDisplayKeycodes(display_, &minKeycode_, &maxKeycode_);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minKeycode_),
                                    maxKeycode_ - minKeycode_ + 1, &per);
  keysymsPerKeycode_ = map ? per : 0;
  keysyms_.assign(map, map ? map + static_cast<std::size_t>(per) * (maxKeycode_ - minKeycode_ + 1) : map);
  if (map) XFree(map);

  std::fill(std::begin(characterKeys_), std::end(characterKeys_), 0);
  layoutKeycodes_.clear();
  std::vector<std::uint8_t> spare(std::begin(kSpareVirtualKeys), std::end(kSpareVirtualKeys));
  std::reverse(spare.begin(), spare.end());

  // First the virtual key of every key that types something: by its first
  // level, or its second (the digits of a French layout), or a spare one.
  std::map<unsigned, std::uint8_t> keyVirtualKeys;
  std::vector<bool> usKey(static_cast<std::size_t>(maxKeycode_) + 1, false);
  for (int kc = minKeycode_; kc <= maxKeycode_; ++kc) {
    KeySym lower = NoSymbol, upper = NoSymbol;
    const std::size_t at = static_cast<std::size_t>(kc - minKeycode_) * keysymsPerKeycode_;
    if (keysymsPerKeycode_ > 0) lower = keysyms_[at];
    if (keysymsPerKeycode_ > 1) upper = keysyms_[at + 1];
    if (lower == NoSymbol) continue;
    if (!TypesAscii(lower) && !TypesAscii(upper)) continue;
    std::uint8_t vk = VirtualKeyForKeysym(lower);
    if (vk == 0 || layoutKeycodes_.count(vk)) vk = VirtualKeyForKeysym(upper);
    if (vk == 0 || layoutKeycodes_.count(vk)) {
      if (spare.empty()) continue;
      vk = spare.back();
      spare.pop_back();
    } else {
      usKey[static_cast<std::size_t>(kc)] = true;
    }
    layoutKeycodes_[vk] = static_cast<unsigned>(kc);
    keyVirtualKeys[static_cast<unsigned>(kc)] = vk;
  }

  // Then each ASCII byte: the first key that has it on its first level, else
  // the first that has it on its second; keys that a US keyboard has too
  // before the extra keys of a 105-key model (< on the key beside Shift) or
  // of multimedia keyboards (the parentheses of some keypads).
  for (unsigned c = 0; c < 128; ++c) {
    const KeySym wanted = KeysymForByte(static_cast<unsigned char>(c));
    if (wanted == NoSymbol) continue;
    KeyChoice choice = FindKeysym(wanted, [&usKey](unsigned kc) { return usKey[kc]; });
    if (choice.keycode == 0) choice = FindKeysym(wanted);
    const auto vk = keyVirtualKeys.find(choice.keycode);
    if (choice.keycode == 0 || vk == keyVirtualKeys.end()) continue;
    characterKeys_[c] = static_cast<std::uint16_t>(vk->second | (choice.shift ? kKeyCodeShift : 0));
  }
}

X11Keyboard::KeyChoice X11Keyboard::FindKeysym(unsigned long keysym,
                                              const std::function<bool(unsigned)>& accept) const {
  for (int level = 0; level < std::min(keysymsPerKeycode_, 2); ++level) {
    for (int kc = minKeycode_; kc <= maxKeycode_; ++kc) {
      if (accept && !accept(static_cast<unsigned>(kc))) continue;
      if (keysyms_[static_cast<std::size_t>(kc - minKeycode_) * keysymsPerKeycode_ + level] == keysym) {
        return {static_cast<unsigned>(kc), level == 1};
      }
    }
  }
  return {};
}

std::uint16_t X11Keyboard::KeyForCharacter(unsigned char c) {
  if (c >= 128 || characterKeys_[c] == 0) return kNoKey;
  return characterKeys_[c];
}

unsigned X11Keyboard::KeycodeForVirtualKey(std::uint8_t vk) {
  if (const auto it = layoutKeycodes_.find(vk); it != layoutKeycodes_.end()) return it->second;
  const KeySym keysym = KeysymForVirtualKey(vk);
  return keysym == NoSymbol ? 0 : XKeysymToKeycode(display_, keysym);
}

unsigned X11Keyboard::ScanCodeForKey(std::uint8_t vk) {
  const unsigned keycode = KeycodeForVirtualKey(vk);
  return keycode >= 8 ? keycode - 8 : 0;
}

void X11Keyboard::FakeKey(unsigned keycode, bool press) {
  XTestFakeKeyEvent(display_, keycode, press ? True : False, CurrentTime);
  XSync(display_, False);
}

void X11Keyboard::SendKeyEvent(std::uint8_t vk, std::uint8_t /*scan*/, std::uint32_t flags) {
  // The keycode says everything X needs; the scan code and the extended flag
  // only matter to Windows.
  const unsigned keycode = KeycodeForVirtualKey(vk);
  if (keycode == 0) return;  // no such key on this keyboard: the event is dropped silently
  FakeKey(keycode, (flags & kKeyEventKeyUp) == 0);
  DiscardOwnEvents();
}

unsigned X11Keyboard::NumLockMask() {
  const unsigned mask = XkbKeysymToModifiers(display_, XK_Num_Lock);
  return mask ? mask : Mod2Mask;
}

bool X11Keyboard::KeyToggled(std::uint8_t vk) {
  if (vk == kVkScrollLock) {
    Bool on = False;
    const Atom name = XInternAtom(display_, "Scroll Lock", False);
    return XkbGetNamedIndicator(display_, name, nullptr, &on, nullptr, nullptr) && on;
  }
  XkbStateRec state;
  if (XkbGetState(display_, XkbUseCoreKbd, &state) != Success) return false;
  if (vk == kVkNumLock) return (state.locked_mods & NumLockMask()) != 0;
  if (vk == kVkCapsLock) return (state.locked_mods & LockMask) != 0;
  return false;
}

KeyboardState X11Keyboard::GetKeyboardState() {
  KeyboardState state{};
  char keys[32];
  XQueryKeymap(display_, keys);
  for (unsigned vk = 1; vk < 255; ++vk) {
    const unsigned keycode = KeycodeForVirtualKey(static_cast<std::uint8_t>(vk));
    if (keycode != 0 && (keys[keycode / 8] & (1 << (keycode % 8)))) state[vk] |= 0x80;
  }
  for (const std::uint8_t vk : {kVkCapsLock, kVkNumLock, kVkScrollLock}) {
    if (KeyToggled(vk)) state[vk] |= 1;
  }
  return state;
}

void X11Keyboard::SetKeyboardState(const KeyboardState& state) {
  const bool wanted = (state[kVkNumLock] & 1) != 0;
  if (wanted == KeyToggled(kVkNumLock)) return;
  const unsigned mask = NumLockMask();
  XkbLockModifiers(display_, XkbUseCoreKbd, mask, wanted ? mask : 0);
  XSync(display_, False);
  DiscardOwnEvents();
}

void X11Keyboard::Tap(unsigned keycode, bool shift) {
  const unsigned shiftKeycode = shift ? KeycodeForVirtualKey(kVkShift) : 0;
  if (shiftKeycode) FakeKey(shiftKeycode, true);
  FakeKey(keycode, true);
  FakeKey(keycode, false);
  if (shiftKeycode) FakeKey(shiftKeycode, false);
}

unsigned X11Keyboard::SpareKeycode() {
  // From the top: the low keycodes are the ones layouts fill first.
  for (int kc = maxKeycode_; kc >= minKeycode_; --kc) {
    bool empty = true;
    for (int level = 0; level < keysymsPerKeycode_ && empty; ++level) {
      empty = keysyms_[static_cast<std::size_t>(kc - minKeycode_) * keysymsPerKeycode_ + level] == NoSymbol;
    }
    const bool inUse = std::any_of(borrowed_.begin(), borrowed_.end(),
                                   [kc](const Borrowed& b) { return b.keycode == static_cast<unsigned>(kc); });
    if (empty && !inUse) return static_cast<unsigned>(kc);
  }
  // All taken: the binding made longest ago gives its keycode back.
  if (borrowed_.empty()) return 0;
  const unsigned keycode = borrowed_.front().keycode;
  borrowed_.erase(borrowed_.begin());
  return keycode;
}

bool X11Keyboard::TypeCharacter(char32_t codepoint) {
  if (codepoint == 0 || codepoint > 0x10FFFF) return false;
  const KeySym keysym = KeysymForCodepoint(codepoint);
  if (const KeyChoice existing = FindKeysym(keysym); existing.keycode != 0) {
    Tap(existing.keycode, existing.shift);
    DiscardOwnEvents();
    return true;
  }
  const auto bound = std::find_if(borrowed_.begin(), borrowed_.end(),
                                  [keysym](const Borrowed& b) { return b.keysym == keysym; });
  if (bound != borrowed_.end()) {
    Tap(bound->keycode, false);
    DiscardOwnEvents();
    return true;
  }
  const unsigned spare = SpareKeycode();
  if (spare == 0) return false;
  // Both levels, so a Shift the script holds does not matter.
  KeySym both[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_, static_cast<int>(spare), 2, both, 1);
  XSync(display_, False);
  borrowed_.push_back({spare, keysym});
  Tap(spare, false);
  DiscardOwnEvents();
  return true;
}

void X11Keyboard::RestoreKeymap() {
  if (borrowed_.empty()) return;
  for (const Borrowed& b : borrowed_) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(display_, static_cast<int>(b.keycode), 2, none, 1);
  }
  borrowed_.clear();
  XSync(display_, False);
  DiscardOwnEvents();
}

void X11Keyboard::DrainOwnKeyEvents() {
  if (drainHook_) drainHook_();
}

void X11Keyboard::DiscardOwnEvents() {
  // A connection of our own only ever receives keymap notices, which the
  // next RefreshKeymap reads afresh; keep them from piling up. A borrowed
  // connection's events are its owner's to handle.
  if (!owned_) return;
  while (XPending(display_) > 0) {
    XEvent ev;
    XNextEvent(display_, &ev);
    if (ev.type == MappingNotify) XRefreshKeyboardMapping(&ev.xmapping);
  }
}

bool X11Keyboard::WaitForModifiersReleased(std::chrono::milliseconds timeout) {
  std::vector<unsigned> modifierKeycodes;
  for (const KeySym keysym : {XK_Shift_L, XK_Shift_R, XK_Control_L, XK_Control_R, XK_Alt_L, XK_Alt_R,
                              XK_Meta_L, XK_Meta_R}) {
    if (const KeyCode kc = XKeysymToKeycode(display_, keysym)) modifierKeycodes.push_back(kc);
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    char keys[32];
    XQueryKeymap(display_, keys);
    const bool held = std::any_of(modifierKeycodes.begin(), modifierKeycodes.end(),
                                  [&](unsigned kc) { return (keys[kc / 8] & (1 << (kc % 8))) != 0; });
    if (!held) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace murokey
