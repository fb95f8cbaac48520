#include "wayland/WaylandDesktop.h"

#include <poll.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <wayland-client.h>

#include "core/vault/CodePage.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace murokey {

namespace {

// Versions we speak; the compositor may offer more.
constexpr std::uint32_t kToplevelVersion = 2;
constexpr std::uint32_t kSeatVersion = 1;

}  // namespace

// The protocol callbacks, in one place with access to the desktop's state.
struct WaylandListeners {
  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !desktop->seat_) {
      // The first seat: a desktop session has one.
      desktop->seat_ = static_cast<wl_seat*>(
          wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
    } else if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0) {
      desktop->toplevels_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(
          wl_registry_bind(registry, name, &zwlr_foreign_toplevel_manager_v1_interface,
                           std::min(version, kToplevelVersion)));
      zwlr_foreign_toplevel_manager_v1_add_listener(desktop->toplevels_, &kManager, desktop);
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
      desktop->keyboards_ = static_cast<zwp_virtual_keyboard_manager_v1*>(
          wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
    }
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static void NewToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                          zwlr_foreign_toplevel_handle_v1* handle) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    auto* toplevel = new WaylandDesktop::Toplevel;
    toplevel->desktop = desktop;
    toplevel->handle = handle;
    toplevel->id = desktop->nextId_++;
    desktop->windows_[toplevel->id] = toplevel;
    zwlr_foreign_toplevel_handle_v1_add_listener(handle, &kToplevel, toplevel);
  }
  static void ManagerFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
    auto* desktop = static_cast<WaylandDesktop*>(data);
    zwlr_foreign_toplevel_manager_v1_destroy(manager);
    desktop->toplevels_ = nullptr;
  }

  static WaylandDesktop::Toplevel& Of(void* data) {
    return *static_cast<WaylandDesktop::Toplevel*>(data);
  }
  static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    Of(data).pendingTitle = title ? title : "";
  }
  static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    Of(data).pendingAppId = appId ? appId : "";
  }
  static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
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
    if (activated && !toplevel.activated) toplevel.activation = ++toplevel.desktop->activations_;
    toplevel.activated = activated;
  }
  static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    WaylandDesktop::Toplevel& toplevel = Of(data);
    toplevel.title = toplevel.pendingTitle;
    toplevel.appId = toplevel.pendingAppId;
  }
  static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    WaylandDesktop::Toplevel* toplevel = &Of(data);
    toplevel->desktop->windows_.erase(toplevel->id);
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    delete toplevel;
  }

  static constexpr wl_registry_listener kRegistry{Global, GlobalRemove};
  static constexpr zwlr_foreign_toplevel_manager_v1_listener kManager{NewToplevel, ManagerFinished};
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kToplevel{
      Title, AppId, OutputEnter, OutputLeave, State, Done, Closed};
};

WaylandDesktop::WaylandDesktop(const char* socket) {
  display_ = wl_display_connect(socket);
  if (!display_) {
    throw std::runtime_error(std::string("cannot connect to the Wayland compositor ") +
                             (socket ? socket : "of $WAYLAND_DISPLAY"));
  }
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &WaylandListeners::kRegistry, this);
  // The globals, then the windows the manager announces at once.
  Roundtrip();
  Roundtrip();
}

WaylandDesktop::~WaylandDesktop() {
  for (auto& [id, toplevel] : windows_) {
    zwlr_foreign_toplevel_handle_v1_destroy(toplevel->handle);
    delete toplevel;
  }
  if (toplevels_) zwlr_foreign_toplevel_manager_v1_stop(toplevels_);
  if (keyboards_) zwp_virtual_keyboard_manager_v1_destroy(keyboards_);
  if (seat_) wl_seat_destroy(seat_);
  wl_registry_destroy(registry_);
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

int WaylandDesktop::Descriptor() const { return wl_display_get_fd(display_); }

void WaylandDesktop::ProcessPendingEvents() {
  // The usual read sequence: never blocks, and leaves the queue empty.
  while (wl_display_prepare_read(display_) != 0) wl_display_dispatch_pending(display_);
  wl_display_flush(display_);
  pollfd fd{Descriptor(), POLLIN, 0};
  if (poll(&fd, 1, 0) > 0) {
    wl_display_read_events(display_);
  } else {
    wl_display_cancel_read(display_);
  }
  wl_display_dispatch_pending(display_);
}

bool WaylandDesktop::Roundtrip() { return wl_display_roundtrip(display_) >= 0; }

bool WaylandDesktop::IsOwnWindow(WindowId window) const {
  const auto it = windows_.find(window);
  return it != windows_.end() && !ownAppId_.empty() && it->second->appId == ownAppId_;
}

std::string WaylandDesktop::WindowAppId(WindowId window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? std::string() : it->second->appId;
}

bool WaylandDesktop::IsActivated(WindowId window) const {
  return window != 0 && ActivatedWindow() == window;
}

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

WindowId WaylandDesktop::ForegroundWindow() {
  Roundtrip();
  return ActivatedWindow();
}

WindowId WaylandDesktop::FocusedWindow() { return ForegroundWindow(); }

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

bool WaylandDesktop::BringToFront(WindowId window) {
  const auto it = windows_.find(window);
  if (it == windows_.end() || !seat_) return false;
  zwlr_foreign_toplevel_handle_v1_activate(it->second->handle, seat_);
  wl_display_flush(display_);
  return true;
}

bool WaylandDesktop::KeysHeld(unsigned) { return false; }

}  // namespace murokey
