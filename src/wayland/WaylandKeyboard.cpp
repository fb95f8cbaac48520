#include "wayland/WaylandKeyboard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <thread>
#include <vector>
#include <wayland-client.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wayland/WaylandDesktop.h"

namespace murokey {

namespace {

constexpr std::uint8_t kVkShift = 16, kVkCtrl = 17, kVkAlt = 18;

}  // namespace

unsigned KeysymForVirtualKey(std::uint8_t vk) {
  if (vk >= 'A' && vk <= 'Z') return XKB_KEY_a + (vk - 'A');
  if (vk >= '0' && vk <= '9') return XKB_KEY_0 + (vk - '0');
  if (vk >= 96 && vk <= 105) return XKB_KEY_KP_0 + (vk - 96);
  if (vk >= 112 && vk <= 135) return XKB_KEY_F1 + (vk - 112);  // F1 .. F24
  switch (vk) {
    case 3: return XKB_KEY_Break;
    case 8: return XKB_KEY_BackSpace;
    case 9: return XKB_KEY_Tab;
    case 12: return XKB_KEY_Clear;
    case 13: return XKB_KEY_Return;
    case kVkShift: return XKB_KEY_Shift_L;
    case kVkCtrl: return XKB_KEY_Control_L;
    case kVkAlt: return XKB_KEY_Alt_L;
    case 19: return XKB_KEY_Pause;
    case 27: return XKB_KEY_Escape;
    case 32: return XKB_KEY_space;
    case 33: return XKB_KEY_Prior;
    case 34: return XKB_KEY_Next;
    case 35: return XKB_KEY_End;
    case 36: return XKB_KEY_Home;
    case 37: return XKB_KEY_Left;
    case 38: return XKB_KEY_Up;
    case 39: return XKB_KEY_Right;
    case 40: return XKB_KEY_Down;
    case 41: return XKB_KEY_Select;
    case 42: return XKB_KEY_Print;  // VK_PRINT
    case 43: return XKB_KEY_Execute;
    case 44: return XKB_KEY_Print;  // VK_SNAPSHOT
    case 45: return XKB_KEY_Insert;
    case 46: return XKB_KEY_Delete;
    case 47: return XKB_KEY_Help;
    case 91: return XKB_KEY_Super_L;
    case 92: return XKB_KEY_Super_R;
    case 93: return XKB_KEY_Menu;
    case 106: return XKB_KEY_KP_Multiply;
    case 107: return XKB_KEY_KP_Add;
    case 108: return XKB_KEY_KP_Separator;
    case 109: return XKB_KEY_KP_Subtract;
    case 110: return XKB_KEY_KP_Decimal;
    case 111: return XKB_KEY_KP_Divide;
    case 160: return XKB_KEY_Shift_L;
    case 161: return XKB_KEY_Shift_R;
    case 162: return XKB_KEY_Control_L;
    case 163: return XKB_KEY_Control_R;
    case 164: return XKB_KEY_Alt_L;
    case 165: return XKB_KEY_Alt_R;
    case 186: return XKB_KEY_semicolon;
    case 187: return XKB_KEY_equal;
    case 188: return XKB_KEY_comma;
    case 189: return XKB_KEY_minus;
    case 190: return XKB_KEY_period;
    case 191: return XKB_KEY_slash;
    case 192: return XKB_KEY_grave;
    case 219: return XKB_KEY_bracketleft;
    case 220: return XKB_KEY_backslash;
    case 221: return XKB_KEY_bracketright;
    case 222: return XKB_KEY_apostrophe;
    default: return XKB_KEY_NoSymbol;
  }
}

namespace {

std::vector<xkb_keysym_t> KeysymsOf(const std::u32string& characters) {
  std::vector<xkb_keysym_t> keysyms;
  for (char32_t c : characters) {
    // Control characters are keys (Tab, Return), already in every layout.
    if (c < 0x20 || c == 0x7F) continue;
    keysyms.push_back(xkb_utf32_to_keysym(c));
  }
  return keysyms;
}

}  // namespace

class WaylandFocusGuard : public KeyGuard {
 public:
  WaylandFocusGuard(WaylandKeyboard& keyboard, WaylandDesktop& desktop, WindowId window)
      : keyboard_(keyboard), desktop_(desktop), window_(window) {}
  bool MayPress() override {
    // The compositor has handled our last key, and whatever it said before
    // that (a focus change) is read now.
    keyboard_.Sync();
    return desktop_.IsActivated(window_);
  }

 private:
  WaylandKeyboard& keyboard_;
  WaylandDesktop& desktop_;
  WindowId window_;
};

WaylandKeyboard::WaylandKeyboard(WaylandDesktop& desktop) : desktop_(desktop) {}

WaylandKeyboard::~WaylandKeyboard() {
  if (!keyboard_) return;
  ReleaseAll();
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  wl_display_flush(desktop_.Display());
}

std::uint16_t WaylandKeyboard::KeyForCharacter(unsigned char c) {
  switch (c) {
    case '\b': return 8;
    case '\t': return 9;
    case '\n':
    case '\r': return 13;
    case 0x1B: return 27;
    default: return kNoKey;
  }
}

unsigned WaylandKeyboard::ScanCodeForKey(std::uint8_t vk) {
  if (!keymap_) return 0;
  return keymap_->KeycodeFor(KeysymForVirtualKey(vk));
}

void WaylandKeyboard::SendKeyEvent(std::uint8_t vk, std::uint8_t, std::uint32_t flags) {
  const xkb_keysym_t keysym = KeysymForVirtualKey(vk);
  if (keysym != XKB_KEY_NoSymbol) Key(keysym, (flags & kKeyEventKeyUp) == 0);
}

KeyboardState WaylandKeyboard::GetKeyboardState() { return {}; }

bool WaylandKeyboard::TypeCharacter(char32_t codepoint) {
  const xkb_keysym_t keysym = xkb_utf32_to_keysym(codepoint);
  if (keysym == XKB_KEY_NoSymbol) return false;
  if (!Key(keysym, true)) return false;
  Key(keysym, false);
  return true;
}

void WaylandKeyboard::BeginTyping(const std::u32string& characters) {
  if (typing_++ > 0) return;
  Upload(characters);
}

void WaylandKeyboard::EndTyping() {
  if (typing_ == 0 || --typing_ > 0) return;
  ReleaseAll();
}

void WaylandKeyboard::UndoTyping() {
  ReleaseAll();
  wl_display_flush(desktop_.Display());
}

std::unique_ptr<KeyGuard> WaylandKeyboard::FocusGuard(WindowId window) {
  return std::make_unique<WaylandFocusGuard>(*this, desktop_, window);
}

bool WaylandKeyboard::Upload(const std::u32string& characters) {
  std::optional<TextKeymap> keymap = MakeTextKeymap(KeysymsOf(characters));
  if (!keymap) return false;
  if (!keyboard_) {
    // Made only now, with its layout right behind it: a keyboard without a
    // layout, should the compositor make it the seat's, leaves programs
    // starting meanwhile (foot) without one.
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(desktop_.KeyboardManager(),
                                                                        desktop_.Seat());
  }
  const int fd = memfd_create("murokey-keymap", MFD_CLOEXEC);
  if (fd < 0) return false;
  // The compositor maps the file and reads a zero-terminated string.
  const std::size_t size = keymap->text.size() + 1;
  const bool written = write(fd, keymap->text.c_str(), size) == static_cast<ssize_t>(size) &&
                       lseek(fd, 0, SEEK_SET) == 0;
  if (written) {
    zwp_virtual_keyboard_v1_keymap(keyboard_, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<std::uint32_t>(size));
  }
  // The request carries its own copy of the descriptor.
  close(fd);
  if (!written) return false;
  keymap_ = std::move(keymap);
  characters_ = characters;
  settled_ = false;
  ++uploads_;
  return true;
}

bool WaylandKeyboard::Key(unsigned keysym, bool press) {
  unsigned keycode = keymap_ ? keymap_->KeycodeFor(keysym) : 0;
  if (keycode == 0) {
    if (!press) return false;
    // A character the script did not announce: one more layout. Keys held
    // keep their keycodes (the named keys never move).
    std::u32string characters = characters_;
    if (const std::uint32_t c = xkb_keysym_to_utf32(keysym); c != 0) characters += char32_t(c);
    if (characters.size() > TextKeymapCapacity()) characters.erase(0, characters.size() / 2);
    if (!Upload(characters)) return false;
    keycode = keymap_->KeycodeFor(keysym);
    if (keycode == 0) return false;
  }
  if (!settled_) {
    // The new layout reaches the client with our first key; a client that
    // is still switching to it loses that key.
    SendModifiers();
    Sync();
    std::this_thread::sleep_for(settleTime_);
    settled_ = true;
  }
  // One key in flight: a press goes out only once the compositor has
  // handled every key before it (the focus guard's round trip does this
  // too, and then it costs nothing here).
  if (press && unsynced_) Sync();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  zwp_virtual_keyboard_v1_key(
      keyboard_, static_cast<std::uint32_t>(ms.count()), keycode,
      press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
  if (press) {
    down_.insert(keycode);
  } else {
    down_.erase(keycode);
  }
  std::uint32_t mask = 0;
  if (keysym == XKB_KEY_Shift_L || keysym == XKB_KEY_Shift_R) mask = keymap_->shiftMask;
  if (keysym == XKB_KEY_Control_L || keysym == XKB_KEY_Control_R) mask = keymap_->controlMask;
  if (keysym == XKB_KEY_Alt_L || keysym == XKB_KEY_Alt_R) mask = keymap_->altMask;
  if (mask != 0) {
    // The compositor leaves a virtual keyboard's modifier state to its client.
    modifiers_ = press ? (modifiers_ | mask) : (modifiers_ & ~mask);
    SendModifiers();
  }
  unsynced_ = true;
  wl_display_flush(desktop_.Display());
  return true;
}

void WaylandKeyboard::Sync() {
  desktop_.Roundtrip();
  unsynced_ = false;
}

void WaylandKeyboard::SendModifiers() {
  zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, 0, 0);
}

void WaylandKeyboard::ReleaseAll() {
  if (!keymap_ || !keyboard_) return;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  for (unsigned keycode : down_) {
    zwp_virtual_keyboard_v1_key(keyboard_, static_cast<std::uint32_t>(ms.count()), keycode,
                                WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  down_.clear();
  if (modifiers_ != 0) {
    modifiers_ = 0;
    SendModifiers();
  }
  Sync();
}

}  // namespace murokey
