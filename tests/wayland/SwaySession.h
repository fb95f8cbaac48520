// A private headless sway for tests, with no display of the machine: the
// compositor and every client it shows run as an unprivileged user made for
// tests (sway refuses to run as root), in a runtime folder of their own.
//
//   test::SwaySession sway;                      // throws, saying what it saw
//   auto target = sway.StartClient({"foot", ...});
//   ASSERT_TRUE(sway.WaitForFocus("foot-target")) << sway.Log();
//
// The test process itself (root in CI) reaches the compositor through the
// socket's absolute path, Socket(). The session has a keyboard of its own
// (a virtual keyboard with the us layout) from the start, as a desktop has.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"

namespace murokey::test {

class SwaySession {
 public:
  // `config` is added to the session's sway configuration (bindings, say).
  explicit SwaySession(const std::string& config = "");
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // The Wayland socket, as an absolute path.
  std::string Socket() const { return socket_; }
  // A folder the session's user may write, for clients' output.
  const std::filesystem::path& Folder() const { return folder_; }
  // What sway has written to standard error.
  std::string Log();

  // Starts a client as the session's user, with the session's environment
  // (WAYLAND_DISPLAY, XDG_SESSION_TYPE=wayland, GDK_BACKEND=wayland, no
  // DISPLAY) and `env` ("NAME=value") on top.
  std::unique_ptr<ChildProcess> StartClient(const std::vector<std::string>& argv,
                                            const std::vector<std::string>& env = {});
  // A sway command; the exit status tells whether it matched and ran.
  ClientResult Command(const std::string& command);
  // sway's tree of outputs, workspaces and windows (swaymsg -t get_tree).
  std::string Tree();
  // Waits (bounded) until a window with this app id is mapped / focused.
  bool WaitForWindow(const std::string& appId, std::chrono::milliseconds timeout = 10s);
  bool WaitForFocus(const std::string& appId, std::chrono::milliseconds timeout = 10s);
  bool WaitForNoWindow(const std::string& appId, std::chrono::milliseconds timeout = 10s);
  // Focuses the window with this app id and waits until it has the focus.
  bool Focus(const std::string& appId);

  uid_t Uid() const { return uid_; }

 private:
  std::vector<std::string> AsUser(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env) const;

  TempDir dir_;
  std::filesystem::path folder_;
  std::filesystem::path runtime_;
  std::string socket_;
  std::string ipc_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropPrivileges_ = false;
  std::unique_ptr<ChildProcess> sway_;
  std::unique_ptr<ChildProcess> keyboard_;  // the session's own, always plugged in
};

}  // namespace murokey::test
