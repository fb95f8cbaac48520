// The keyboard's whole XKB keymap as plain tables, read through the XKB
// client API of Xlib: every key with all its groups and shift levels, the
// key types that pick a level from the modifiers, and the keys that set
// Shift, level 3 (AltGr) and level 5.
//
// Answers "which key, in which group, with which modifier keys pressed,
// types this character" the way the server (and every client after it)
// will compute the level: through the key's type for the group in effect,
// from the modifiers held and locked.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace murokey {

class XkbKeymap {
 public:
  // Reads the core keyboard's map, types, actions, modifier map and group
  // count. Throws std::runtime_error when the server will not give it.
  static XkbKeymap Read(Display* display);

  int MinKeycode() const { return min_; }
  int MaxKeycode() const { return max_; }
  // Groups of the keyboard (1 to 4).
  int Groups() const { return groups_; }

  // Whether the key has no symbols at all (a keycode free to bind).
  bool Empty(unsigned keycode) const;
  // Forgets the key's symbols (a keycode we bound ourselves).
  void Clear(unsigned keycode);
  // The group of the key in effect while keyboard group `group` is active
  // (keys with fewer groups wrap, clamp or redirect as their map says), or
  // -1 for a key without symbols.
  int KeyGroup(unsigned keycode, int group) const;
  // The symbol at level `level` (0-based) of the key's group `keyGroup`
  // (as KeyGroup answers), NoSymbol (0) past the group's width.
  unsigned long Keysym(unsigned keycode, int keyGroup, int level) const;
  // The level that modifier state `mods` selects on the key's group.
  int Level(unsigned keycode, int keyGroup, unsigned mods) const;
  // The real modifiers the key sets when pressed (from its action, else its
  // modifier map entry).
  unsigned ModifierMask(unsigned keycode) const;

  // A key of Shift, level 3 or level 5 that works while `group` is active:
  // its symbol there is Shift_L/R, ISO_Level3_Shift or ISO_Level5_Shift and
  // it sets a modifier when pressed.
  struct ModifierKey {
    unsigned keycode = 0;
    unsigned mask = 0;
  };
  std::vector<ModifierKey> ModifierKeys(int group) const;

  // How to type a character with keyboard group `group` active: the key,
  // and the modifier keys to hold while pressing it.
  struct Place {
    unsigned keycode = 0;
    std::vector<unsigned> modifiers;  // keycodes, pressed in this order
    bool shiftOnly = false;           // the only modifier is Shift
  };
  // The key that types character `c` while `group` is active, with the
  // fewest of the group's modifier keys pressed on top of `held` (modifiers
  // already down) and `locked`. With `plainOrShift` only no modifier key or
  // Shift alone will do. Keys marked in `preferred` come first, then the
  // others; among equals the lower keycode. Nothing when no key of the group
  // has it at a level those modifiers reach.
  std::optional<Place> Find(char32_t c, int group, unsigned held, unsigned locked,
                            bool plainOrShift, const std::vector<bool>* preferred = nullptr) const;
  // The character at a level of a key's group (0: none).
  char32_t Character(unsigned keycode, int keyGroup, int level) const;

  // The first key with `keysym` on its first level, in `group` if any key
  // has it there, else in any group; 0 when none.
  unsigned KeycodeForKeysym(unsigned long keysym, int group) const;

 private:
  struct Type {
    unsigned mask = 0;
    std::vector<std::pair<unsigned, int>> entries;  // active entries: modifiers -> level
  };
  struct Group {
    int type = 0;
    std::vector<unsigned long> syms;  // one per level
    std::vector<char32_t> chars;      // what each level types, 0: nothing
  };
  struct Key {
    std::vector<Group> groups;
    unsigned char groupInfo = 0;
    unsigned modifierMask = 0;
  };

  int min_ = 8, max_ = 255, groups_ = 1;
  std::vector<Type> types_;
  std::vector<Key> keys_;  // indexed by keycode
};

// The keysym that stands for a Unicode character (a legacy one where X has
// it, as the layouts use them), and the character a keysym types (0: none,
// also for keypad keys and dead keys, whose character depends on more than
// the key).
unsigned long KeysymForCharacter(char32_t c);
char32_t CharacterForKeysym(unsigned long keysym);

}  // namespace murokey
