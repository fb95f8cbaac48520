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

WaylandKeyboard::WaylandKeyboard(WaylandDesktop& desktop) : CompositorKeyboard(desktop) {}

WaylandKeyboard::~WaylandKeyboard() {
  if (!keyboard_) return;
  ReleaseAll();
  zwp_virtual_keyboard_v1_destroy(keyboard_);
  wl_display_flush(Desktop().Display());
}

void WaylandKeyboard::SendKeyEvent(std::uint32_t keysym, bool pressed) {
  if (Sendable(keysym)) Key(keysym, pressed);
}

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
  wl_display_flush(Desktop().Display());
}

bool WaylandKeyboard::Upload(const std::u32string& characters) {
  std::optional<TextKeymap> keymap = MakeTextKeymap(KeysymsOf(characters));
  if (!keymap) return false;
  if (!keyboard_) {
    // Made only now, with its layout right behind it: a keyboard without a
    // layout, should the compositor make it the seat's, leaves programs
    // starting meanwhile (foot) without one.
    keyboard_ = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(Desktop().KeyboardManager(),
                                                                        Desktop().Seat());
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
  KeyEvent(keycode, press);
  std::uint32_t mask = 0;
  if (keysym == XKB_KEY_Shift_L || keysym == XKB_KEY_Shift_R) mask = keymap_->shiftMask;
  if (keysym == XKB_KEY_Control_L || keysym == XKB_KEY_Control_R) mask = keymap_->controlMask;
  if (keysym == XKB_KEY_Alt_L || keysym == XKB_KEY_Alt_R) mask = keymap_->altMask;
  if (mask != 0) {
    // The compositor leaves a virtual keyboard's modifier state to its client.
    modifiers_ = press ? (modifiers_ | mask) : (modifiers_ & ~mask);
    SendModifiers();
  }
  wl_display_flush(Desktop().Display());
  return true;
}

void WaylandKeyboard::SendKey(std::uint32_t keycode, bool press) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start_);
  zwp_virtual_keyboard_v1_key(
      keyboard_, static_cast<std::uint32_t>(ms.count()), keycode,
      press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
}

void WaylandKeyboard::SendModifiers() {
  zwp_virtual_keyboard_v1_modifiers(keyboard_, modifiers_, 0, 0, 0);
}

void WaylandKeyboard::ReleaseAll() {
  if (!keymap_ || !keyboard_) return;
  ReleaseHeld();
  if (modifiers_ != 0) {
    modifiers_ = 0;
    SendModifiers();
  }
  Sync();
}

}  // namespace murokey
