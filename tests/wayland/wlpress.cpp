// The user's own keyboard, for tests: a virtual keyboard with an ordinary
// layout (rules evdev, model pc105) that presses keys as a person would:
// the keys of a combination down in order, then up in reverse order, with
// the layout's group locked as given.
//
//   wlpress LAYOUT VARIANT GROUP KEYS...
//   wlpress us,ru , 1 Control_L+Alt_L+f      # press the binding
//   wlpress de "" 0 a                          # a plain key
//   wlpress us "" 0 down:Control_L down:Alt_L f wait:/tmp/x up:Alt_L up:Control_L
//
// "down:" and "up:" press or release one key only; "wait:PATH" holds
// everything as it is until the file PATH exists (at most 10 s); "stay"
// prints READY and keeps the keyboard plugged in until the program is ended
// (a session's keyboard, present before its programs start).
// Each KEYS argument is keysym names joined by "+", found on the first level
// of the group (or the first group). WAYLAND_DISPLAY names the compositor.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <wayland-client.h>

#include <xkbcommon/xkbcommon.h>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {

wl_seat* seat;
zwp_virtual_keyboard_manager_v1* manager;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && !seat) {
    seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry{Global, GlobalRemove};

// The keycode with `keysym` on level 1 of `group`, else of any group; 0 if none.
xkb_keycode_t FindKey(xkb_keymap* keymap, xkb_keysym_t keysym, xkb_layout_index_t group) {
  for (int pass = 0; pass < 2; ++pass) {
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap);
         ++key) {
      const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, key);
      for (xkb_layout_index_t l = 0; l < layouts; ++l) {
        if (pass == 0 && l != group) continue;
        const xkb_keysym_t* syms = nullptr;
        const int n = xkb_keymap_key_get_syms_by_level(keymap, key, l, 0, &syms);
        for (int i = 0; i < n; ++i) {
          if (syms[i] == keysym) return key;
        }
      }
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: wlpress LAYOUT VARIANT GROUP KEYS...\n");
    return 2;
  }
  const xkb_layout_index_t group = static_cast<xkb_layout_index_t>(std::atoi(argv[3]));
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", argv[1], argv[2], ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!keymap) {
    std::fprintf(stderr, "wlpress: no layout %s(%s)\n", argv[1], argv[2]);
    return 2;
  }
  xkb_state* state = xkb_state_new(keymap);
  xkb_state_update_mask(state, 0, 0, 0, 0, 0, group);

  wl_display* display = wl_display_connect(nullptr);
  if (!display) {
    std::fprintf(stderr, "wlpress: no compositor\n");
    return 2;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (!seat || !manager) {
    std::fprintf(stderr, "wlpress: the compositor offers no virtual keyboard\n");
    return 2;
  }
  zwp_virtual_keyboard_v1* keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(manager, seat);
  char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::size_t size = std::strlen(text) + 1;
  const int fd = memfd_create("wlpress-keymap", MFD_CLOEXEC);
  if (fd < 0 || write(fd, text, size) != static_cast<ssize_t>(size)) return 2;
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<uint32_t>(size));
  close(fd);
  std::free(text);

  std::uint32_t time = 1;
  const auto send = [&](xkb_keycode_t key, bool press) {
    zwp_virtual_keyboard_v1_key(
        keyboard, time++, key - 8,
        press ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED);
    xkb_state_update_key(state, key, press ? XKB_KEY_DOWN : XKB_KEY_UP);
    zwp_virtual_keyboard_v1_modifiers(
        keyboard, xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE));
    wl_display_roundtrip(display);
  };
  zwp_virtual_keyboard_v1_modifiers(keyboard, 0, 0, 0, group);
  wl_display_roundtrip(display);

  const auto keyOf = [&](const std::string& name) -> xkb_keycode_t {
    const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
    return keysym == XKB_KEY_NoSymbol ? 0 : FindKey(keymap, keysym, group);
  };
  for (int a = 4; a < argc; ++a) {
    const std::string argument = argv[a];
    if (argument == "stay") {
      std::printf("READY\n");
      std::fflush(stdout);
      while (wl_display_dispatch(display) >= 0) {
      }
      return 0;
    }
    if (argument.rfind("wait:", 0) == 0) {
      const std::string path = argument.substr(5);
      for (int tries = 0; access(path.c_str(), F_OK) != 0; ++tries) {
        if (tries == 2000) {
          std::fprintf(stderr, "wlpress: %s never appeared\n", path.c_str());
          return 2;
        }
        usleep(5000);
      }
      continue;
    }
    if (argument.rfind("down:", 0) == 0 || argument.rfind("up:", 0) == 0) {
      const bool down = argument[0] == 'd';
      const xkb_keycode_t key = keyOf(argument.substr(down ? 5 : 3));
      if (key == 0) {
        std::fprintf(stderr, "wlpress: no key for %s\n", argument.c_str());
        return 2;
      }
      send(key, down);
      continue;
    }
    std::vector<xkb_keycode_t> keys;
    std::string combination = argument;
    std::size_t start = 0;
    while (start <= combination.size()) {
      const std::size_t plus = combination.find('+', start);
      const std::string name =
          combination.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
      const xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
      const xkb_keycode_t key = keysym == XKB_KEY_NoSymbol ? 0 : FindKey(keymap, keysym, group);
      if (key == 0) {
        std::fprintf(stderr, "wlpress: no key for %s\n", name.c_str());
        return 2;
      }
      keys.push_back(key);
      if (plus == std::string::npos) break;
      start = plus + 1;
    }
    for (xkb_keycode_t key : keys) send(key, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) send(*it, false);
  }
  zwp_virtual_keyboard_v1_destroy(keyboard);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
