// The desktop of a wlroots Wayland compositor (sway, Hyprland, river, labwc,
// Wayfire): the windows and which one is in front from foreign-toplevel
// management, and the seat that a virtual keyboard (WaylandKeyboard) types
// on. One connection of our own, beside the toolkit's, so that a round trip
// here sees the compositor's window events in the order it sent them.
//
// A WindowId is a number given to each toplevel as the compositor announces
// it; it is never reused, so a closed window never turns into another one.
//
// There is no global key grab and no way to read the keyboard's state on
// Wayland: the compositor's own binding starts quick login (murokey
// --quick-login), so HotkeyService registrations fail, and KeysHeld
// answers false.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/Desktop.h"
#include "platform/Hotkey.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;
struct zwp_virtual_keyboard_manager_v1;

namespace murokey {

class WaylandDesktop : public Desktop, public HotkeyService {
 public:
  // Connects to the compositor `socket` (a name in $XDG_RUNTIME_DIR or an
  // absolute path; null: $WAYLAND_DISPLAY) and learns its windows. Throws
  // std::runtime_error with a readable reason when there is no compositor.
  explicit WaylandDesktop(const char* socket = nullptr);
  ~WaylandDesktop() override;
  WaylandDesktop(const WaylandDesktop&) = delete;
  WaylandDesktop& operator=(const WaylandDesktop&) = delete;

  // What the compositor offers: the windows with their titles, and a
  // keyboard to type with.
  bool SeesWindows() const { return toplevels_ != nullptr; }
  bool CanType() const { return keyboards_ != nullptr && seat_ != nullptr; }

  // The toplevels with this app id are the program's own and never a target.
  void SetOwnAppId(std::string appId) { ownAppId_ = std::move(appId); }
  bool IsOwnWindow(WindowId window) const;
  std::string WindowAppId(WindowId window) const;
  // Whether the window is still open and is the one in front: activated,
  // and activated last of those the compositor calls activated, as far as
  // the events read so far tell (a state change counts from its first
  // event, before the compositor has sent all of the change).
  bool IsActivated(WindowId window) const;

  // The connection, for a QSocketNotifier, and the reading of what arrived
  // without blocking.
  int Descriptor() const;
  void ProcessPendingEvents();
  // Sends what is queued and waits until the compositor has handled it and
  // every event it sent before is read. False when the connection is lost.
  bool Roundtrip();

  wl_display* Display() const { return display_; }
  wl_seat* Seat() const { return seat_; }
  zwp_virtual_keyboard_manager_v1* KeyboardManager() const { return keyboards_; }

  // Desktop. ForegroundWindow and FocusedWindow ask the compositor first.
  WindowId ForegroundWindow() override;
  WindowId FocusedWindow() override;
  std::string WindowTitle(WindowId window) override;
  // Asks the compositor to activate the window.
  bool BringToFront(WindowId window) override;
  bool KeysHeld(unsigned vk) override;

  // HotkeyService: the compositor's binding does this job.
  std::uint32_t AddAtom(const std::string&) override { return 1; }
  void DeleteAtom(std::uint32_t) override {}
  bool RegisterHotkey(std::uint32_t, unsigned, unsigned) override { return false; }
  void UnregisterHotkey(std::uint32_t) override {}

 private:
  struct Toplevel {
    WaylandDesktop* desktop = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    WindowId id = 0;
    std::string title, appId;      // as last announced, pending until done
    bool activated = false;        // as last announced
    std::uint64_t activation = 0;  // when it last became activated
    std::string pendingTitle, pendingAppId;
    bool closed = false;
  };
  friend struct WaylandListeners;

  WindowId ActivatedWindow() const;

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
  std::map<WindowId, Toplevel*> windows_;
  WindowId nextId_ = 1;
  std::uint64_t activations_ = 0;
  std::string ownAppId_;
};

}  // namespace murokey
