// The desktop of a Wayland compositor that tells its clients about windows:
// a wlroots one (sway, Hyprland, river, labwc, Wayfire) through foreign-
// toplevel management, with a virtual keyboard (WaylandKeyboard) to type;
// KWin through Plasma window management, with fake input (KWinKeyboard),
// both offered only to a program its installed desktop entry names. One connection of our own,
// beside the toolkit's, so that a round trip here sees the compositor's window events in the order
// it sent them.
//
// A WindowId is a number given to each toplevel as the compositor announces
// it; it is never reused, so a closed window never turns into another one.
//
// There is no global key grab and no way to read the keyboard's state on
// Wayland: the compositor's own binding starts quick login (murokey
// --quick-login), so HotkeyService registrations fail, and KeysHeld
// answers false (unless a shortcut service tells, SetKeysHeld).
#pragma once

#include <cstdint>
#include <functional>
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
struct org_kde_plasma_window_management;
struct org_kde_plasma_window;
struct org_kde_kwin_fake_input;
struct wl_keyboard;
struct xkb_context;
struct xkb_keymap;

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
  bool SeesWindows() const { return toplevels_ != nullptr || plasma_ != nullptr; }
  bool CanType() const { return keyboards_ != nullptr && seat_ != nullptr; }
  // KWin: fake input types keycodes of the seat's own layout (SeatKeymap).
  bool CanFakeInput() const { return fakeInput_ != nullptr; }
  org_kde_kwin_fake_input* FakeInput() const { return fakeInput_; }
  // The layout the seat's keyboard has now and its active group; null until
  // the compositor has sent one.
  xkb_keymap* SeatKeymap() const { return seatKeymap_; }
  std::uint32_t SeatLayout() const { return seatGroup_; }

  // The toplevels with this app id are the program's own and never a target.
  void SetOwnAppId(std::string appId) { ownAppId_ = std::move(appId); }
  bool IsOwnWindow(WindowId window) const;
  // Every window the compositor has announced and not closed.
  std::vector<WindowId> Windows() const;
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
  bool KeysHeld(std::uint32_t keysym) override;
  // Where a shortcut service knows whether its shortcut is still held (the
  // GlobalShortcuts portal), KeysHeld asks it.
  void SetKeysHeld(std::function<bool()> held) { keysHeld_ = std::move(held); }

  // HotkeyService: the compositor's binding does this job.
  HotkeyHandle RegisterHotkey(const KeyCombination&) override { return 0; }
  void UnregisterHotkey(HotkeyHandle) override {}

 private:
  struct Toplevel {
    WaylandDesktop* desktop = nullptr;
    zwlr_foreign_toplevel_handle_v1* handle = nullptr;
    org_kde_plasma_window* plasma = nullptr;
    std::int64_t pid = -1;  // Plasma windows: the owning process
    WindowId id = 0;
    std::string title, appId;      // as last announced, pending until done
    bool activated = false;        // as last announced
    std::uint64_t activation = 0;  // when it last became activated
    std::string pendingTitle, pendingAppId;
    bool closed = false;
  };
  friend struct WaylandListeners;

  WindowId ActivatedWindow() const;
  Toplevel* AddWindow();
  void SetActivated(Toplevel& toplevel, bool activated);
  void RemoveWindow(Toplevel* toplevel);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* toplevels_ = nullptr;
  zwp_virtual_keyboard_manager_v1* keyboards_ = nullptr;
  org_kde_plasma_window_management* plasma_ = nullptr;
  std::uint32_t plasmaVersion_ = 0;
  org_kde_kwin_fake_input* fakeInput_ = nullptr;
  wl_keyboard* seatKeyboard_ = nullptr;
  xkb_context* xkb_ = nullptr;
  xkb_keymap* seatKeymap_ = nullptr;
  std::uint32_t seatGroup_ = 0;
  std::map<WindowId, Toplevel*> windows_;
  WindowId nextId_ = 1;
  std::uint64_t activations_ = 0;
  std::string ownAppId_;
  std::function<bool()> keysHeld_;
};

}  // namespace murokey
