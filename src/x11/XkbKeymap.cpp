#include "x11/XkbKeymap.h"

#include <algorithm>
#include <stdexcept>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XKBstr.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

namespace murokey {

unsigned long KeysymForCharacter(char32_t c) {
  return xkb_utf32_to_keysym(static_cast<std::uint32_t>(c));
}

char32_t CharacterForKeysym(unsigned long keysym) {
  // Function and keypad keys (0xFF00 to 0xFFFF) type their character only
  // as NumLock and the client's rules say; dead keys none at all.
  if (keysym >= 0xFF00 && keysym <= 0xFFFF) return 0;
  if (keysym >= XK_dead_grave && keysym <= 0xFE8F) return 0;
  return xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(keysym));
}

XkbKeymap XkbKeymap::Read(Display* display) {
  XkbDescPtr xkb =
      XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask | XkbModifierMapMask,
                XkbUseCoreKbd);
  if (!xkb || !xkb->map) {
    if (xkb) XkbFreeKeyboard(xkb, 0, True);
    throw std::runtime_error("the X server did not give its keyboard map");
  }
  XkbKeymap map;
  map.min_ = xkb->min_key_code;
  map.max_ = xkb->max_key_code;
  if (XkbGetControls(display, XkbAllControlsMask, xkb) == Success && xkb->ctrls)
    map.groups_ = std::clamp<int>(xkb->ctrls->num_groups, 1, XkbNumKbdGroups);

  map.types_.resize(xkb->map->num_types);
  for (int t = 0; t < xkb->map->num_types; ++t) {
    const XkbKeyTypeRec& type = xkb->map->types[t];
    map.types_[t].mask = type.mods.mask;
    for (int e = 0; e < type.map_count; ++e) {
      if (type.map[e].active)
        map.types_[t].entries.emplace_back(type.map[e].mods.mask, type.map[e].level);
    }
  }

  map.keys_.resize(static_cast<std::size_t>(map.max_) + 1);
  for (int kc = map.min_; kc <= map.max_; ++kc) {
    Key& key = map.keys_[static_cast<std::size_t>(kc)];
    key.groupInfo = XkbKeyGroupInfo(xkb, kc);
    const int groups = XkbKeyNumGroups(xkb, kc);
    for (int g = 0; g < groups; ++g) {
      Group group;
      group.type = xkb->map->key_sym_map[kc].kt_index[g];
      const int width = XkbKeyGroupWidth(xkb, kc, g);
      for (int level = 0; level < width; ++level) {
        const KeySym sym = XkbKeySymEntry(xkb, kc, level, g);
        group.syms.push_back(sym);
        group.chars.push_back(sym == NoSymbol ? 0 : CharacterForKeysym(sym));
      }
      key.groups.push_back(std::move(group));
    }
    // What pressing the key sets: the modifiers of its first action when
    // that sets some, else its modifier map entry.
    key.modifierMask = xkb->map->modmap ? xkb->map->modmap[kc] : 0;
    if (xkb->server && XkbKeyHasActions(xkb, kc)) {
      const XkbAction* action = XkbKeyActionEntry(xkb, kc, 0, 0);
      if (action && action->type == XkbSA_SetMods && action->mods.mask != 0)
        key.modifierMask = action->mods.mask;
    }
  }
  XkbFreeKeyboard(xkb, 0, True);
  return map;
}

bool XkbKeymap::Empty(unsigned keycode) const {
  if (keycode < static_cast<unsigned>(min_) || keycode > static_cast<unsigned>(max_)) return false;
  for (const Group& g : keys_[keycode].groups) {
    for (const unsigned long sym : g.syms)
      if (sym != NoSymbol) return false;
  }
  return true;
}

void XkbKeymap::Clear(unsigned keycode) {
  if (keycode < static_cast<unsigned>(min_) || keycode > static_cast<unsigned>(max_)) return;
  keys_[keycode].groups.clear();
  keys_[keycode].modifierMask = 0;
}

int XkbKeymap::KeyGroup(unsigned keycode, int group) const {
  if (keycode < static_cast<unsigned>(min_) || keycode > static_cast<unsigned>(max_)) return -1;
  const Key& key = keys_[keycode];
  const int n = static_cast<int>(key.groups.size());
  if (n == 0) return -1;
  if (group >= 0 && group < n) return group;
  switch (XkbOutOfRangeGroupAction(key.groupInfo)) {
    case XkbRedirectIntoRange: {
      const int to = XkbOutOfRangeGroupNumber(key.groupInfo);
      return to < n ? to : 0;
    }
    case XkbClampIntoRange: return group < 0 ? 0 : n - 1;
    default: return ((group % n) + n) % n;
  }
}

unsigned long XkbKeymap::Keysym(unsigned keycode, int keyGroup, int level) const {
  if (keyGroup < 0 || keycode > static_cast<unsigned>(max_)) return NoSymbol;
  const Key& key = keys_[keycode];
  if (keyGroup >= static_cast<int>(key.groups.size())) return NoSymbol;
  const Group& g = key.groups[static_cast<std::size_t>(keyGroup)];
  return level >= 0 && level < static_cast<int>(g.syms.size())
             ? g.syms[static_cast<std::size_t>(level)]
             : NoSymbol;
}

char32_t XkbKeymap::Character(unsigned keycode, int keyGroup, int level) const {
  if (keyGroup < 0 || keycode > static_cast<unsigned>(max_)) return 0;
  const Key& key = keys_[keycode];
  if (keyGroup >= static_cast<int>(key.groups.size())) return 0;
  const Group& g = key.groups[static_cast<std::size_t>(keyGroup)];
  return level >= 0 && level < static_cast<int>(g.chars.size())
             ? g.chars[static_cast<std::size_t>(level)]
             : 0;
}

int XkbKeymap::Level(unsigned keycode, int keyGroup, unsigned mods) const {
  if (keyGroup < 0 || keycode > static_cast<unsigned>(max_)) return 0;
  const Key& key = keys_[keycode];
  if (keyGroup >= static_cast<int>(key.groups.size())) return 0;
  const int t = key.groups[static_cast<std::size_t>(keyGroup)].type;
  if (t < 0 || t >= static_cast<int>(types_.size())) return 0;
  const Type& type = types_[static_cast<std::size_t>(t)];
  const unsigned relevant = mods & type.mask;
  for (const auto& [entryMods, level] : type.entries) {
    if (entryMods == relevant) return level;
  }
  return 0;
}

unsigned XkbKeymap::ModifierMask(unsigned keycode) const {
  return keycode <= static_cast<unsigned>(max_) ? keys_[keycode].modifierMask : 0;
}

std::vector<XkbKeymap::ModifierKey> XkbKeymap::ModifierKeys(int group) const {
  // Shift first: of all the modifier keys it is the one every client takes
  // for what it is.
  static constexpr unsigned long kKinds[][2] = {{XK_Shift_L, XK_Shift_R},
                                                {XK_ISO_Level3_Shift, XK_ISO_Level3_Shift},
                                                {XK_ISO_Level5_Shift, XK_ISO_Level5_Shift}};
  std::vector<ModifierKey> found;
  for (const auto& kind : kKinds) {
    for (int kc = min_; kc <= max_; ++kc) {
      const auto keycode = static_cast<unsigned>(kc);
      const unsigned long sym = Keysym(keycode, KeyGroup(keycode, group), 0);
      const unsigned mask = keys_[keycode].modifierMask;
      if ((sym == kind[0] || sym == kind[1]) && mask != 0) {
        const bool known = std::any_of(found.begin(), found.end(),
                                       [mask](const ModifierKey& m) { return m.mask == mask; });
        if (!known) found.push_back({keycode, mask});
        break;
      }
    }
  }
  return found;
}

std::optional<XkbKeymap::Place> XkbKeymap::Find(char32_t c, int group, unsigned held,
                                                unsigned locked, bool plainOrShift,
                                                const std::vector<bool>* preferred) const {
  if (c == 0) return std::nullopt;
  const std::vector<ModifierKey> modifiers = ModifierKeys(group);
  // Every combination of the modifier keys, the smaller ones first.
  std::vector<std::size_t> sets;
  for (std::size_t set = 0; set < (std::size_t{1} << modifiers.size()); ++set) sets.push_back(set);
  std::stable_sort(sets.begin(), sets.end(), [](std::size_t a, std::size_t b) {
    return __builtin_popcountll(a) < __builtin_popcountll(b);
  });
  std::optional<Place> best;
  int bestRank = 0;
  for (int kc = min_; kc <= max_; ++kc) {
    const auto keycode = static_cast<unsigned>(kc);
    const int keyGroup = KeyGroup(keycode, group);
    if (keyGroup < 0) continue;
    const Group& g = keys_[keycode].groups[static_cast<std::size_t>(keyGroup)];
    for (int level = 0; level < static_cast<int>(g.chars.size()); ++level) {
      if (g.chars[static_cast<std::size_t>(level)] != c) continue;
      // The fewest modifier keys that select this level; one whose
      // modifier is held already adds nothing.
      for (std::size_t set : sets) {
        if (std::any_of(modifiers.begin(), modifiers.end(), [&](const ModifierKey& m) {
              return (set & (std::size_t{1} << (&m - modifiers.data()))) && (m.mask & held);
            }))
          continue;
        unsigned mods = held | locked;
        Place place{keycode, {}, false};
        for (std::size_t m = 0; m < modifiers.size(); ++m) {
          if (set & (std::size_t{1} << m)) {
            mods |= modifiers[m].mask;
            place.modifiers.push_back(modifiers[m].keycode);
          }
        }
        const bool shiftOnly = place.modifiers.size() == 1 && modifiers[0].mask == ShiftMask &&
                               place.modifiers[0] == modifiers[0].keycode;
        if (plainOrShift && !place.modifiers.empty() && !shiftOnly) continue;
        if (Level(keycode, keyGroup, mods) != level) continue;
        place.shiftOnly = shiftOnly;
        const bool first = preferred && keycode < preferred->size() && (*preferred)[keycode];
        const int rank = (preferred && !first ? 100 : 0) +
                         static_cast<int>(place.modifiers.size()) * 10 + std::min(level, 9);
        if (!best || rank < bestRank) {
          best = std::move(place);
          bestRank = rank;
        }
        break;
      }
    }
  }
  return best;
}

unsigned XkbKeymap::KeycodeForKeysym(unsigned long keysym, int group) const {
  for (int kc = min_; kc <= max_; ++kc) {
    const auto keycode = static_cast<unsigned>(kc);
    if (Keysym(keycode, KeyGroup(keycode, group), 0) == keysym) return keycode;
  }
  for (int kc = min_; kc <= max_; ++kc) {
    const auto keycode = static_cast<unsigned>(kc);
    for (std::size_t g = 0; g < keys_[keycode].groups.size(); ++g) {
      if (Keysym(keycode, static_cast<int>(g), 0) == keysym) return keycode;
    }
  }
  return 0;
}

}  // namespace murokey
