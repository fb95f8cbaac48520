/*
 * Connects to a Wayland compositor, binds the seat, window-list and input globals its registry
 * offers, and keeps a map of the compositor's toplevels with their title, app id, pid and
 * activation. The static callbacks of WaylandListeners receive every protocol event, each with
 * either the desktop or one Toplevel as its user data, and write into the desktop's private state;
 * the desktop's queries only read that state. Events are handled only inside ProcessPendingEvents
 * or Roundtrip, so ForegroundWindow runs a round trip before it reads. The window in front is
 * picked by an activation counter, not by the flag alone. Toplevels are heap objects held in
 * windows_ and freed only by RemoveWindow, on close, unmap or destruction.
 */
#include "wayland/WaylandDesktop.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <wayland-client.h>

#include <xkbcommon/xkbcommon.h>

#include "core/text/CodePage.h"
#include "fake-input-client-protocol.h"
#include "plasma-window-management-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace murokey {

namespace {

// Versions we speak; the compositor may offer more.
constexpr std::uint32_t kToplevelVersion = 2;
// Bound at version 1, the seat never sends its name event and its keyboard never sends repeat
// info, which is why kSeat and kKeyboard leave those slots null.
constexpr std::uint32_t kSeatVersion = 1;
// Plasma window management: window_with_uuid arrives from 13 on.
constexpr std::uint32_t kPlasmaVersion = 16;
// Fake input is bound only when the compositor offers at least this version, and then at exactly
// this one; otherwise fakeInput_ stays null and CanFakeInput answers false.
constexpr std::uint32_t kFakeInputVersion = 4;

}  // namespace

// The protocol callbacks, in one place with access to the desktop's state.
struct WaylandListeners {
  // Called for each global during the constructor's first round trip. Each bind takes the lower of
  // the offered version and ours, e.g. Plasma offered at 18 is bound at 16, offered at 12 is bound
  // at 12.
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    // The user data is the desktop passed to wl_registry_add_listener in the constructor.
    auto* desktop = static_cast<WaylandDesktop*>(data);
    // A later seat is skipped because seat_ is already set.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !desktop->seat_) {
      // The first seat: a desktop session has one.
      desktop->seat_ = static_cast<wl_seat*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
      // Its keyboard matters only on KWin, known once every global is read.
      wl_seat_add_listener(desktop->seat_, &kSeat, desktop);
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
      desktop->toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                           std::min(version, kToplevelVersion)));
      // The listener is attached before control returns to dispatching, so the toplevels the
      // manager announces in answer to the bind reach NewToplevel.
      zwlr_foreign_toplevel_manager_v1_add_listener(desktop->toplevels_, &kManager, desktop);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
      // Bound at version 1 with no listener; CanType needs this manager and a seat.
      desktop->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    } else if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) == 0) {
      // Kept so that PlasmaWindowById knows whether the uuid announcement will follow.
      desktop->plasmaVersion_ = std::min(version, kPlasmaVersion);
      desktop->plasma_ = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
          registry, name, &org_kde_plasma_window_management_interface, desktop->plasmaVersion_));
      org_kde_plasma_window_management_add_listener(desktop->plasma_, &kPlasma, desktop);
    } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
               version >= kFakeInputVersion) {
      desktop->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(
          wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kFakeInputVersion));
      // KWin lets a fake input device send events once it has said who it is.
      org_kde_kwin_fake_input_authenticate(desktop->fakeInput_, "Murokey",
                                           "types logins into the window in front");
    }
  }

  // The seat's keyboard, for the layout that fake input (KWin) and the
  // RemoteDesktop portal (GNOME) type with.
  static void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    // Capabilities may be sent again when devices change; the null check asks for the keyboard
    // only once.
    if (keyboard && !desktop->seatKeyboard_) {
      desktop->seatKeyboard_ = wl_seat_get_keyboard(seat);
      wl_keyboard_add_listener(desktop->seatKeyboard_, &kKeyboard, desktop);
    }
  }
  // The descriptor belongs to this client and is closed on every path. The text is zero-terminated
  // inside the mapping, so strnlen stops before the terminator and never reads past size. The xkb
  // context is made on the first keymap and reused; a keymap that fails to compile leaves the
  // previous one in place.
  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0) {
      void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (text != MAP_FAILED) {
        if (!desktop->xkb_) desktop->xkb_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        xkb_keymap* keymap =
            desktop->xkb_
                ? xkb_keymap_new_from_buffer(desktop->xkb_, static_cast<const char*>(text),
                                             strnlen(static_cast<const char*>(text), size),
                                             XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
        // Compiling is finished by here, so the mapping is released right away.
        munmap(text, size);
        if (keymap) {
          xkb_keymap_unref(desktop->seatKeymap_);
          desktop->seatKeymap_ = keymap;
        }
      }
    }
    close(fd);
  }
  // Unused events still need functions: libwayland calls the listener slot of each event it
  // receives without checking it.
  static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  }
  // Only the active group is kept; SeatLayout reports it.
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t group) {
    static_cast<WaylandDesktop*>(data)->seatGroup_ = group;
  }

  // Plasma window management (KWin).
  static void ShowDesktopChanged(void*, org_kde_plasma_window_management*, std::uint32_t) {}
  // Before version 13 a window is announced by id only; from 13 on the uuid event carries it too,
  // so taking both would list each window twice.
  static void PlasmaWindowById(void* data, org_kde_plasma_window_management* manager,
                               std::uint32_t id) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    // From version 13 on the same window comes again with its uuid.
    if (desktop->plasmaVersion_ >= 13) return;
    Watch(desktop, org_kde_plasma_window_management_get_window(manager, id));
  }
  static void StackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
  static void StackingOrderUuids(void*, org_kde_plasma_window_management*, const char*) {}
  static void PlasmaWindowByUuid(void* data, org_kde_plasma_window_management* manager,
                                 std::uint32_t, const char* uuid) {
    Watch(static_cast<WaylandDesktop*>(data),
          org_kde_plasma_window_management_get_window_by_uuid(manager, uuid));
  }
  // The Toplevel becomes the window proxy's user data, which is how each Plasma* callback finds
  // its entry through Of.
  static void Watch(WaylandDesktop* desktop, org_kde_plasma_window* window) {
    WaylandDesktop::Toplevel* toplevel = desktop->AddWindow();
    toplevel->plasma = window;
    org_kde_plasma_window_add_listener(window, &kPlasmaWindow, toplevel);
  }
  // Plasma titles and app ids take effect at once; the foreign-toplevel ones wait for Done.
  static void PlasmaTitle(void* data, org_kde_plasma_window*, const char* title) {
    Of(data).title = title ? title : "";
  }
  static void PlasmaAppId(void* data, org_kde_plasma_window*, const char* appId) {
    Of(data).appId = appId ? appId : "";
  }
  // The flags are a bitmask; only the active bit matters here.
  static void PlasmaState(void* data, org_kde_plasma_window*, std::uint32_t flags) {
    WaylandDesktop::Toplevel& toplevel = Of(data);
    toplevel.desktop->SetActivated(toplevel,
                                   (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE) != 0);
  }
  static void PlasmaDesktop(void*, org_kde_plasma_window*, std::int32_t) {}
  static void PlasmaIconName(void*, org_kde_plasma_window*, const char*) {}
  // RemoveWindow frees the Toplevel, so the user data pointer must not be touched after this call.
  static void PlasmaUnmapped(void* data, org_kde_plasma_window*) {
    WaylandDesktop::Toplevel* toplevel = &Of(data);
    toplevel->desktop->RemoveWindow(toplevel);
  }
  static void PlasmaInitialState(void*, org_kde_plasma_window*) {}
  static void PlasmaParent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
  static void PlasmaGeometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t,
                             std::uint32_t, std::uint32_t) {}
  static void PlasmaIcon(void*, org_kde_plasma_window*) {}
  // Stored in a wider signed field where -1 means unknown, the value foreign-toplevel windows
  // keep.
  static void PlasmaPid(void* data, org_kde_plasma_window*, std::uint32_t pid) {
    Of(data).pid = pid;
  }
  static void PlasmaDesktopEntered(void*, org_kde_plasma_window*, const char*) {}
  static void PlasmaDesktopLeft(void*, org_kde_plasma_window*, const char*) {}
  static void PlasmaMenu(void*, org_kde_plasma_window*, const char*, const char*) {}
  static void PlasmaActivityEntered(void*, org_kde_plasma_window*, const char*) {}
  static void PlasmaActivityLeft(void*, org_kde_plasma_window*, const char*) {}
  static void PlasmaResourceName(void*, org_kde_plasma_window*, const char*) {}
  // Removed globals are not followed; their proxies stay until the destructor.
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  // The data here is the desktop; the handle's user data becomes the new Toplevel.
  static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                          zwlr_foreign_toplevel_handle_v1* handle) {
    WaylandDesktop::Toplevel* toplevel = static_cast<WaylandDesktop*>(data)->AddWindow();
    toplevel->handle = handle;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevel, toplevel);
  }
  // Clearing toplevels_ makes SeesWindows reflect the end and keeps the destructor from sending
  // stop to a destroyed proxy.
  static void ManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    desktop->toplevels_ = nullptr;
  }

  // Recovers the Toplevel set as user data in Watch or NewToplevel.
  static WaylandDesktop::Toplevel& Of(void* data) {
    return *static_cast<WaylandDesktop::Toplevel*>(data);
  }
  // Held as pending until Done, so a half-announced change is never read.
  static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    Of(data).pendingTitle = title ? title : "";
  }
  static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    Of(data).pendingAppId = appId ? appId : "";
  }
  static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  // The array holds 32-bit state values: 8 bytes means two entries. Any ACTIVATED entry marks the
  // window activated; an empty array deactivates it.
  static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    bool activated = false;
    const auto* state = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < states->size / sizeof(std::uint32_t); ++i) {
      if (state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) activated = true;
    }
    // Taken at once, not at "done": wlroots sends the new state right away
    // but "done" only when the compositor is next idle, which may be after
    // it has handled keys we sent meanwhile.
    WaylandDesktop::Toplevel& toplevel = Of(data);
    toplevel.desktop->SetActivated(toplevel, activated);
  }
  // Commits the pending title and app id together; before the first done both read as empty.
  static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    WaylandDesktop::Toplevel& toplevel = Of(data);
    toplevel.title = toplevel.pendingTitle;
    toplevel.appId = toplevel.pendingAppId;
  }
  static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    WaylandDesktop::Toplevel* toplevel = &Of(data);
    (void)handle;
    toplevel->desktop->RemoveWindow(toplevel);
  }

  // Static storage keeps these tables alive as long as any proxy that points at them; each slot
  // follows the protocol's event order.
  static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager{NewToplevel, ManagerFinished};
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevel{
      Title, AppId, OutputEnter, OutputLeave, State, Done, Closed};
  static constexpr wl_seat_listener kSeat{SeatCapabilities, nullptr};
  static constexpr wl_keyboard_listener kKeyboard{Keymap, Enter, Leave, Key, Modifiers, nullptr};
  static constexpr org_kde_plasma_window_management_listener kPlasma{
      ShowDesktopChanged, PlasmaWindowById, StackingOrder, StackingOrderUuids, PlasmaWindowByUuid};
  static constexpr org_kde_plasma_window_listener kPlasmaWindow{
      PlasmaTitle,        PlasmaAppId,       PlasmaState,
      PlasmaDesktop,      PlasmaIconName,    PlasmaUnmapped,
      PlasmaInitialState, PlasmaParent,      PlasmaGeometry,
      PlasmaIcon,         PlasmaPid,         PlasmaDesktopEntered,
      PlasmaDesktopLeft,  PlasmaMenu,        PlasmaActivityEntered,
      PlasmaActivityLeft, PlasmaResourceName};
};

// A null socket lets libwayland use $WAYLAND_DISPLAY; on failure nothing is allocated yet, so
// throwing leaks nothing.
WaylandDesktop::WaylandDesktop(const char* socket) {
  display_ = wl_display_connect(socket);
  if (!display_) {
    throw std::runtime_error(std::string("cannot connect to the Wayland compositor ") +
                             (socket ? socket : "of $WAYLAND_DISPLAY"));
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &WaylandListeners::kRegistry, this);
  // The globals, then the windows the manager announces at once (and on
  // KWin their properties, and the seat's keyboard with its layout).
  Roundtrip();
  // Each round trip reaches the events caused by requests made in the one before: binds, then the
  // window announcements and seat capabilities, then the Plasma window properties and the keymap.
  Roundtrip();
  Roundtrip();
}

// Ids come from nextId_, which starts at 1 and only grows, so 0 never names a window and can mean
// "none" in ActivatedWindow and IsActivated.
WaylandDesktop::Toplevel* WaylandDesktop::AddWindow() {
  auto* toplevel = new Toplevel;
  toplevel->desktop = this;
  toplevel->id = nextId_++;
  windows_[toplevel->id] = toplevel;
  return toplevel;
}

// A stamp is taken only on a change from not activated to activated; a repeated activated event
// keeps the old stamp.
void WaylandDesktop::SetActivated(Toplevel& toplevel, bool activated) {
  if (activated && !toplevel.activated) toplevel.activation = ++activations_;
  toplevel.activated = activated;
}

// Erases first, then destroys whichever proxy the entry has, then deletes the entry; the caller's
// pointer is invalid afterwards.
void WaylandDesktop::RemoveWindow(Toplevel* toplevel) {
  windows_.erase(toplevel->id);
  if (toplevel->handle) zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
  if (toplevel->plasma) {
    // The destroy request exists from version 4 on; before, only our proxy goes.
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(toplevel->plasma)) >= 4) {
      org_kde_plasma_window_destroy(toplevel->plasma);
    } else {
      wl_proxy_destroy(reinterpret_cast<wl_proxy*>(toplevel->plasma));
    }
  }
  delete toplevel;
}

// Windows go first, before the managers their proxies came from; the foreign-toplevel manager is
// asked to stop rather than destroyed here.
WaylandDesktop::~WaylandDesktop() {
  while (!windows_.empty()) RemoveWindow(windows_.begin()->second);
  if (toplevels_) zwlr_foreign_toplevel_manager_v1_stop(toplevels_);
  if (plasma_) org_kde_plasma_window_management_destroy(plasma_);
  if (fakeInput_) org_kde_kwin_fake_input_destroy(fakeInput_);
  if (seatKeyboard_) wl_keyboard_destroy(seatKeyboard_);
  xkb_keymap_unref(seatKeymap_);
  xkb_context_unref(xkb_);
  if (keyboards_) zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
  if (seat_) wl_seat_destroy(seat_);
  wl_registry_destroy(registry_);
  // Flushes so the destroy requests leave before the connection closes.
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

int WaylandDesktop::Descriptor() const { return wl_display_get_fd(display_); }

// prepare_read fails while events are queued, so those are dispatched first. After a successful
// prepare_read, read_events or cancel_read must follow, or other readers of the display would wait
// forever. poll with timeout 0 keeps this from blocking.
void WaylandDesktop::ProcessPendingEvents() {
  // The usual read sequence: never blocks, and leaves the queue empty.
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  // Sends requests that earlier callbacks or calls queued.
  wl_display_flush(display_);
  pollfd fd{Descriptor(), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

// wl_display_roundtrip returns a negative value when the connection has failed.
bool WaylandDesktop::Roundtrip() { return wl_display_roundtrip(display_) >= 0; }

// The pid test never matches foreign-toplevel windows, whose pid stays -1. The app id test needs
// ownAppId_ set, so two empty app ids never count as a match.
bool WaylandDesktop::IsOwnWindow(WindowId window) const {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  // KWin names the process of a window; wlroots only its app id.
  if (it->second->pid >= 0 && it->second->pid == getpid()) return true;
  return !ownAppId_.empty() && it->second->appId == ownAppId_;
}

// Ascending ids, from the map's order.
std::vector<WindowId> WaylandDesktop::Windows() const {
  std::vector<WindowId> ids;
  for (const auto& [id, toplevel] : windows_) ids.push_back(id);
  return ids;
}

std::string WaylandDesktop::WindowAppId(WindowId window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second->appId;
}

// Zero is excluded because ActivatedWindow returns 0 when no window is activated.
bool WaylandDesktop::IsActivated(WindowId window) const {
  return window != 0 && ActivatedWindow() == window;
}

// Activated windows always carry a stamp of at least 1, and >= lets a later id win a tie. Example:
// A activated (stamp 1), then B (stamp 2), with A still flagged activated: B is returned.
WindowId WaylandDesktop::ActivatedWindow() const {
  // Should a compositor leave the window it deactivated marked activated,
  // the one activated last is the one in front.
  WindowId front = 0;
  std::uint64_t latest = 0;
  for (const auto& [id, toplevel] : windows_) {
    if (toplevel->activated && toplevel->activation >= latest) {
      front = id;
      latest = toplevel->activation;
    }
  }
  return front;
}

// Reads the state even when the round trip fails, giving the last known answer.
WindowId WaylandDesktop::ForegroundWindow() {
  Roundtrip();
  return ActivatedWindow();
}

WindowId WaylandDesktop::FocusedWindow() { return ForegroundWindow(); }

// Cut at the first NUL before and after conversion, then capped at kMaxWindowTitleBytes.
std::string WaylandDesktop::WindowTitle(WindowId window) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return {};
  // Wayland titles are UTF-8; records are matched in the system code page.
  const std::string& utf8 = it->second->title;
  std::string title = FromUtf8(utf8.substr(0, utf8.find('\0')));
  title = title.substr(0, title.find('\0'));
  if (title.size() > kMaxWindowTitleBytes) title.resize(kMaxWindowTitleBytes);
  return title;
}

// Plasma is tried first: mask and value both ACTIVE set that one flag only. The foreign-toplevel
// request needs a seat. True means the request was sent, not that the window is in front yet.
bool WaylandDesktop::BringToFront(WindowId window) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return false;
  if (it->second->plasma) {
    org_kde_plasma_window_set_state(it->second->plasma,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE,
                                    ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE);
  } else if (seat_ && it->second->handle) {
    zwlr_foreign_toplevel_handle_v1_activate(it->second->handle, seat_);
  } else {
    return false;
  }
  // Flushed so the request goes out without waiting for the next dispatch.
  wl_display_flush(display_);
  return true;
}

// The keysym is not consulted; without a callback the answer is false.
bool WaylandDesktop::KeysHeld(std::uint32_t) { return keysHeld_ && keysHeld_(); }

}  // namespace murokey
