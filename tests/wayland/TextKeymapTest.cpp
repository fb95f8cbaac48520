// The layout made for a login: what a client compiles from the uploaded
// text must give every character on a key of its own, first level, with
// Tab and Return where programs expect them.
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "wayland/TextKeymap.h"

namespace murokey {
namespace {

// Holds an xkb context and a keymap compiled from text, each freed by its own unref deleter. The
// context is made with XKB_CONTEXT_NO_DEFAULT_INCLUDES, so the uploaded text must compile with no
// system include files behind it.
struct Compiled {
  std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{
      xkb_context_new(XKB_CONTEXT_NO_DEFAULT_INCLUDES), &xkb_context_unref};
  std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};

  // As a client does: from the text alone, no include files.
  explicit Compiled(const std::string& text) {
    // The keymap stays null when the text does not compile, so each test checks it with ASSERT_NE
    // before calling Keysyms.
    keymap.reset(xkb_keymap_new_from_string(context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS));
  }
  // The keysyms on the first level of an evdev keycode.
  std::vector<xkb_keysym_t> Keysyms(unsigned evdev) const {
    const xkb_keysym_t* syms = nullptr;
    // xkb keycodes are evdev keycodes plus 8 (Tab is evdev 15, so xkb 23). The lookup reads layout
    // 0, level 0.
    const int n = xkb_keymap_key_get_syms_by_level(keymap.get(), evdev + 8, 0, 0, &syms);
    // The count is clamped at zero, so a key with no symbols gives an empty vector rather than a
    // bad range.
    return std::vector<xkb_keysym_t>(syms, syms + std::max(n, 0));
  }
};

TEST(TextKeymap, EveryCharacterSitsAloneOnAKeyOfItsOwn) {
  // The wanted characters span ASCII, Latin with an accent, Cyrillic, CJK, one beyond the Basic
  // Multilingual Plane, the euro sign and space.
  const std::vector<xkb_keysym_t> wanted = {
      xkb_utf32_to_keysym(U'A'),          xkb_utf32_to_keysym(U'a'), xkb_utf32_to_keysym(U'@'),
      xkb_utf32_to_keysym(U'\u00E9'),     xkb_utf32_to_keysym(U'Ж'), xkb_utf32_to_keysym(U'中'),
      xkb_utf32_to_keysym(U'\U0001F511'), xkb_utf32_to_keysym(U'€'), xkb_utf32_to_keysym(U' ')};
  const auto keymap = MakeTextKeymap(wanted);
  ASSERT_TRUE(keymap.has_value());
  const Compiled compiled(keymap->text);
  ASSERT_NE(compiled.keymap, nullptr) << keymap->text;
  std::set<unsigned> used;
  for (xkb_keysym_t keysym : wanted) {
    SCOPED_TRACE(keysym);
    const unsigned evdev = keymap->KeycodeFor(keysym);
    ASSERT_NE(evdev, 0u);
    // The set catches two characters given the same keycode.
    EXPECT_TRUE(used.insert(evdev).second) << "keycode " << evdev << " holds two characters";
    EXPECT_EQ(compiled.Keysyms(evdev), std::vector<xkb_keysym_t>{keysym});
    // With exactly one level, no modifier state can turn this key into another symbol.
    EXPECT_EQ(xkb_keymap_num_levels_for_key(compiled.keymap.get(), evdev + 8, 0), 1u);
  }
}

TEST(TextKeymap, NamedKeysSitOnTheirUsualKeycodesWithTheirModifiers) {
  const auto keymap = MakeTextKeymap({});
  ASSERT_TRUE(keymap.has_value());
  const Compiled compiled(keymap->text);
  ASSERT_NE(compiled.keymap, nullptr);
  struct Case {
    xkb_keysym_t keysym;
    unsigned evdev;
  };
  for (const Case& c :
       {Case{XKB_KEY_Tab, 15}, Case{XKB_KEY_Return, 28}, Case{XKB_KEY_BackSpace, 14},
        Case{XKB_KEY_Shift_L, 42}, Case{XKB_KEY_Control_L, 29}, Case{XKB_KEY_Alt_L, 56}}) {
    EXPECT_EQ(keymap->KeycodeFor(c.keysym), c.evdev);
    EXPECT_EQ(compiled.Keysyms(c.evdev), std::vector<xkb_keysym_t>{c.keysym});
  }
  // Pressing the modifier keys sets the masks the keyboard sends.
  std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state(xkb_state_new(compiled.keymap.get()),
                                                               &xkb_state_unref);
  // These are the xkb keycodes 50, 37 and 64, for Shift_L, Control_L and Alt_L.
  xkb_state_update_key(state.get(), 42 + 8, XKB_KEY_DOWN);
  xkb_state_update_key(state.get(), 29 + 8, XKB_KEY_DOWN);
  xkb_state_update_key(state.get(), 56 + 8, XKB_KEY_DOWN);
  EXPECT_EQ(xkb_state_serialize_mods(state.get(), XKB_STATE_MODS_DEPRESSED),
            keymap->shiftMask | keymap->controlMask | keymap->altMask);
  // The masks must each be nonzero, or the equality above would hold even with no modifiers set.
  EXPECT_NE(keymap->shiftMask, 0u);
  EXPECT_NE(keymap->controlMask, 0u);
  EXPECT_NE(keymap->altMask, 0u);
}

TEST(TextKeymap, CharactersBeyondTheFreeKeysAreLeftOutNotMisplaced) {
  std::vector<xkb_keysym_t> many;
  // The loop takes consecutive code points from U+4E00 until there are capacity + 10 of them, so
  // exactly ten cannot get a key.
  for (char32_t c = 0x4E00; many.size() < TextKeymapCapacity() + 10; ++c)
    many.push_back(xkb_utf32_to_keysym(c));
  const auto keymap = MakeTextKeymap(many);
  ASSERT_TRUE(keymap.has_value());
  EXPECT_NE(keymap->KeycodeFor(many.front()), 0u);
  // A keycode of 0 means the character was left out.
  EXPECT_EQ(keymap->KeycodeFor(many.back()), 0u);
  // The last character that fits lies at evdev 247 or below, that is xkb keycode 255 or below.
  EXPECT_LE(keymap->KeycodeFor(many[TextKeymapCapacity() - 1]), 247u);
}

}  // namespace
}  // namespace murokey
