#include "wayland/TextKeymap.h"

#include <algorithm>
#include <memory>
#include <set>

#include <xkbcommon/xkbcommon-keysyms.h>

namespace murokey {

namespace {

// XKB keycodes are evdev keycodes plus 8; Xwayland and many toolkits stop
// at 255.
constexpr unsigned kEvdevOffset = 8;
constexpr unsigned kLastEvdevKeycode = 255 - kEvdevOffset;

struct NamedKey {
  xkb_keysym_t keysym;
  unsigned evdev;
};

// Keys the keystroke script names, on the keycodes of a PC keyboard.
constexpr NamedKey kNamedKeys[] = {
    {XKB_KEY_Escape, 1},  {XKB_KEY_BackSpace, 14}, {XKB_KEY_Tab, 15},
    {XKB_KEY_Return, 28}, {XKB_KEY_Control_L, 29}, {XKB_KEY_Shift_L, 42},
    {XKB_KEY_Alt_L, 56},  {XKB_KEY_space, 57},     {XKB_KEY_F1, 59},
    {XKB_KEY_F2, 60},     {XKB_KEY_F3, 61},        {XKB_KEY_F4, 62},
    {XKB_KEY_F5, 63},     {XKB_KEY_F6, 64},        {XKB_KEY_F7, 65},
    {XKB_KEY_F8, 66},     {XKB_KEY_F9, 67},        {XKB_KEY_F10, 68},
    {XKB_KEY_F11, 87},    {XKB_KEY_F12, 88},       {XKB_KEY_Control_R, 97},
    {XKB_KEY_Print, 99},  {XKB_KEY_Alt_R, 100},    {XKB_KEY_Home, 102},
    {XKB_KEY_Up, 103},    {XKB_KEY_Prior, 104},    {XKB_KEY_Left, 105},
    {XKB_KEY_Right, 106}, {XKB_KEY_End, 107},      {XKB_KEY_Down, 108},
    {XKB_KEY_Next, 109},  {XKB_KEY_Insert, 110},   {XKB_KEY_Delete, 111},
    {XKB_KEY_Pause, 119}, {XKB_KEY_Super_L, 125},  {XKB_KEY_Super_R, 126},
    {XKB_KEY_Menu, 127},  {XKB_KEY_Shift_R, 54},
};

bool IsNamedKeycode(unsigned evdev) {
  return std::any_of(std::begin(kNamedKeys), std::end(kNamedKeys),
                     [evdev](const NamedKey& k) { return k.evdev == evdev; });
}

// The keycodes left for characters, lowest first.
std::vector<unsigned> CharacterKeycodes() {
  std::vector<unsigned> codes;
  for (unsigned evdev = 2; evdev <= kLastEvdevKeycode; ++evdev) {
    if (!IsNamedKeycode(evdev)) codes.push_back(evdev);
  }
  return codes;
}

std::string KeyName(unsigned evdev) { return "<K" + std::to_string(evdev + kEvdevOffset) + ">"; }

std::string KeysymName(xkb_keysym_t keysym) {
  char name[64];
  if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) return {};
  return name;
}

struct ContextDeleter {
  void operator()(xkb_context* c) const { xkb_context_unref(c); }
};
struct KeymapDeleter {
  void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};

}  // namespace

unsigned TextKeymap::KeycodeFor(xkb_keysym_t keysym) const {
  const auto it = keycodes.find(keysym);
  return it == keycodes.end() ? 0 : it->second;
}

std::size_t TextKeymapCapacity() { return CharacterKeycodes().size(); }

std::optional<TextKeymap> MakeTextKeymap(const std::vector<xkb_keysym_t>& keysyms) {
  TextKeymap result;
  for (const NamedKey& key : kNamedKeys) result.keycodes[key.keysym] = key.evdev;
  const std::vector<unsigned> free = CharacterKeycodes();
  std::size_t next = 0;
  for (xkb_keysym_t keysym : keysyms) {
    if (keysym == XKB_KEY_NoSymbol || result.keycodes.count(keysym)) continue;
    if (next == free.size()) break;
    if (KeysymName(keysym).empty()) continue;
    result.keycodes[keysym] = free[next++];
  }

  std::string keycodes = "xkb_keycodes \"murokey\" {\n  minimum = 8;\n  maximum = 255;\n";
  std::string symbols = "xkb_symbols \"murokey\" {\n";
  for (const auto& [keysym, evdev] : result.keycodes) {
    keycodes += "  " + KeyName(evdev) + " = " + std::to_string(evdev + kEvdevOffset) + ";\n";
    symbols += "  key " + KeyName(evdev) + " { [ " + KeysymName(keysym) + " ] };\n";
  }
  keycodes += "};\n";
  const auto modifierMap = [&](const char* modifier, std::initializer_list<xkb_keysym_t> keys) {
    symbols += std::string("  modifier_map ") + modifier + " {";
    const char* separator = " ";
    for (xkb_keysym_t key : keys) {
      symbols += separator + KeyName(result.keycodes.at(key));
      separator = ", ";
    }
    symbols += " };\n";
  };
  modifierMap("Shift", {XKB_KEY_Shift_L, XKB_KEY_Shift_R});
  modifierMap("Control", {XKB_KEY_Control_L, XKB_KEY_Control_R});
  modifierMap("Mod1", {XKB_KEY_Alt_L, XKB_KEY_Alt_R});
  modifierMap("Mod4", {XKB_KEY_Super_L, XKB_KEY_Super_R});
  symbols += "};\n";
  const std::string source = "xkb_keymap {\n" + keycodes +
                             "xkb_types \"murokey\" { include \"complete\" };\n"
                             "xkb_compat \"murokey\" { include \"complete\" };\n" +
                             symbols + "};\n";

  // Compiled here, and uploaded as xkbcommon writes it back: the compositor
  // and its clients then need none of the include files.
  std::unique_ptr<xkb_context, ContextDeleter> context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (!context) return std::nullopt;
  std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(xkb_keymap_new_from_string(
      context.get(), source.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
  if (!keymap) return std::nullopt;
  char* text = xkb_keymap_get_as_string(keymap.get(), XKB_KEYMAP_FORMAT_TEXT_V1);
  if (!text) return std::nullopt;
  result.text = text;
  std::free(text);
  const auto mask = [&](const char* name) -> std::uint32_t {
    const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), name);
    return index == XKB_MOD_INVALID ? 0 : 1u << index;
  };
  result.shiftMask = mask(XKB_MOD_NAME_SHIFT);
  result.controlMask = mask(XKB_MOD_NAME_CTRL);
  result.altMask = mask(XKB_MOD_NAME_ALT);
  return result;
}

}  // namespace murokey
