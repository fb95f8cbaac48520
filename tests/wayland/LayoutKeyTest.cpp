// Where a character sits on the user's layout, as KWin's fake input must
// type it: the key and the modifier keys (Shift, AltGr) of the active group,
// and no key at all for a character the group lacks.
#include <gtest/gtest.h>
#include <string>

#include <xkbcommon/xkbcommon.h>

#include "wayland/KWinKeyboard.h"

namespace murokey {
namespace {

// group indexes the comma-separated layout list; typable, shift and levelThree say whether a key
// and each modifier key are expected.
struct Case {
  const char* layout;
  std::uint32_t group;
  char32_t character;
  bool typable, shift, levelThree;
};

class LayoutKeyTest : public ::testing::TestWithParam<Case> {};

TEST_P(LayoutKeyTest, FindsTheKeyAndModifiersOrNone) {
  const Case& c = GetParam();
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  ASSERT_NE(context, nullptr);
  // evdev rules, pc105 model, the layout list ("us,ru" gives groups 0 and 1), and no variant or
  // options.
  const xkb_rule_names names{"evdev", "pc105", c.layout, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  ASSERT_NE(keymap, nullptr) << c.layout;
  const LayoutKey key = FindLayoutKey(keymap, c.group, c.character);
  // A keycode of 0 means no key was found.
  EXPECT_EQ(key.keycode != 0, c.typable);
  if (key.keycode != 0) {
    EXPECT_EQ(key.shift != 0, c.shift);
    EXPECT_EQ(key.levelThree != 0, c.levelThree);
    // Pressing what it says gives the character.
    xkb_state* state = xkb_state_new(keymap);
    // Pressing the returned modifier keys in a fresh state yields their modifier mask; key presses
    // alone do not switch group.
    if (key.shift) xkb_state_update_key(state, key.shift, XKB_KEY_DOWN);
    if (key.levelThree) xkb_state_update_key(state, key.levelThree, XKB_KEY_DOWN);
    const xkb_mod_mask_t mods = xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED);
    // Keeps the pressed modifiers and locks the tested group, the last argument being the locked
    // layout.
    xkb_state_update_mask(state, mods, 0, 0, 0, 0, c.group);
    // The round trip: the key under those modifiers in that group must give the character itself.
    EXPECT_EQ(xkb_state_key_get_utf32(state, key.keycode), c.character);
    xkb_state_unref(state);
  }
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
}

// de's é is only on a dead key, so it is not typable; in "us,ru" ж is plain and Ж needs Shift in
// group 1, while group 0 has no ж and group 1 has no Latin a.
INSTANTIATE_TEST_SUITE_P(Layouts, LayoutKeyTest,
                         ::testing::Values(Case{"us", 0, U'a', true, false, false},
                                           Case{"us", 0, U'A', true, true, false},
                                           Case{"us", 0, U'!', true, true, false},
                                           Case{"us", 0, U'{', true, true, false},
                                           Case{"us", 0, U'\u00E9', false, false, false},  // é
                                           Case{"us", 0, U'\u0436', false, false, false},  // ж
                                           Case{"de", 0, U'@', true, false, true},        // AltGr+Q
                                           Case{"de", 0, U'{', true, false, true},        // AltGr+7
                                           Case{"de", 0, U'\u00E4', true, false, false},  // ä
                                           Case{"de", 0, U'\u00E9', false, false,
                                                false},  // é: a dead key only
                                           Case{"us,ru", 1, U'\u0436', true, false, false},
                                           Case{"us,ru", 1, U'\u0416', true, true, false},
                                           Case{"us,ru", 0, U'\u0436', false, false, false},
                                           Case{"us,ru", 1, U'a', false, false, false}),
                         [](const ::testing::TestParamInfo<Case>& tested) {
                           // Commas become underscores since test names allow only letters, digits
                           // and underscores; the code point is written in decimal, so ж in group
                           // 1 of "us,ru" is named "us_ru_group1_U1078".
                           std::string name = tested.param.layout;
                           for (char& c : name) {
                             if (c == ',') c = '_';
                           }
                           return name + "_group" + std::to_string(tested.param.group) + "_U" +
                                  std::to_string(static_cast<unsigned>(tested.param.character));
                         });

}  // namespace
}  // namespace murokey
