/*
 * Runs a headless sway compositor for the tests in a temporary folder, as an unprivileged system
 * user when the tests run as root. The constructor writes the config, starts sway through AsUser
 * and polls the runtime folder until both the Wayland socket and the IPC socket exist and IPC
 * answers, then starts a lasting virtual keyboard. StartClient gives each client the same emptied
 * environment pointing at those sockets. Command, Tree and the wait helpers query sway with
 * swaymsg over the IPC socket the constructor found.
 */
#include "wayland/SwaySession.h"

#include <pwd.h>
#include <unistd.h>

#include <fstream>
#include <stdexcept>

namespace murokey::test {

namespace fs = std::filesystem;

namespace {

// The unprivileged user the compositor and its clients run as when the
// tests run as root.
constexpr char kTestUser[] = "murokey-wayland";

// Reuses the account if it exists, otherwise creates it as a system user with no home and no login
// shell; if it still cannot be found, throws with useradd's error output.
const passwd* TestUser() {
  if (const passwd* user = getpwnam(kTestUser)) return user;
  const ClientResult made = RunClient({"useradd", "--system", "--no-create-home", "--home-dir",
                                       "/nonexistent", "--shell", "/usr/sbin/nologin", kTestUser});
  const passwd* user = getpwnam(kTestUser);
  if (!user) {
    throw std::runtime_error("cannot make the test user " + std::string(kTestUser) + ": " +
                             made.err);
  }
  return user;
}

// Any chown failure throws, so a session is never left half owned by root.
void OwnTo(const fs::path& path, uid_t uid, gid_t gid) {
  if (chown(path.c_str(), uid, gid) != 0) {
    throw std::runtime_error("cannot hand " + path.string() + " to the test user");
  }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

SwaySession::SwaySession(const std::string& config) {
  folder_ = dir_.path();
  runtime_ = folder_ / "runtime";
  fs::create_directory(runtime_);
  // Owner-only access is what a Wayland runtime directory is expected to have.
  fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
  // As root, the folder and runtime directory go to the test user so that sway, running as that
  // user, can write its config reads and sockets there.
  if (geteuid() == 0) {
    const passwd* user = TestUser();
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    dropPrivileges_ = true;
    OwnTo(folder_, uid_, gid_);
    OwnTo(runtime_, uid_, gid_);
  } else {
    uid_ = geteuid();
    gid_ = getegid();
  }
  const fs::path configFile = folder_ / "sway.conf";
  {
    std::ofstream out(configFile);
    // No Xwayland, one headless 1024x768 output and no borders, then the caller's lines (the
    // tests' bindings) appended.
    out << "xwayland disable\n"
           "output HEADLESS-1 resolution 1024x768\n"
           "default_border none\n"
        << config << "\n";
  }
  if (dropPrivileges_) OwnTo(configFile, uid_, gid_);

  // Headless backend, no input devices and a software renderer, so no display or GPU is needed.
  sway_ = std::make_unique<ChildProcess>(
      AsUser({"sway", "--config", configFile.string()},
             {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}));
  // The socket and the IPC socket appear once sway is up.
  const bool up = WaitUntil(
      [this] {
        std::error_code ignored;
        // The error_code overloads keep a directory that is changing or missing from throwing; the
        // lambda just reports not ready and is polled again every 20 ms.
        for (const auto& entry : fs::directory_iterator(runtime_, ignored)) {
          const std::string name = entry.path().filename().string();
          // Takes socket entries named like "wayland-1" and leaves out the "wayland-1.lock" file
          // beside them.
          if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos &&
              entry.is_socket(ignored)) {
            socket_ = entry.path().string();
          }
          if (name.rfind("sway-ipc.", 0) == 0 && entry.is_socket(ignored)) ipc_ = entry.path();
        }
        // Both sockets existing is not enough: a "nop" must also succeed, proving that IPC
        // commands are served.
        return !socket_.empty() && !ipc_.empty() && Command("nop").exitStatus == 0;
      },
      10s, 20ms);
  if (!up) {
    const std::string log = Log();
    throw std::runtime_error("headless sway did not come up within 10 s (socket '" + socket_ +
                             "', IPC '" + ipc_ + "'); its log:\n" + log);
  }
  // A desktop has a keyboard before its programs start. Without one a
  // program binds its keyboard only when the first keyboard appears, and
  // the keys sent right then are lost.
  keyboard_ = std::make_unique<ChildProcess>(std::vector<std::string>{
      "env", "WAYLAND_DISPLAY=" + socket_, MUROKEY_WLPRESS, "us", "", "0", "stay"});
  if (!keyboard_->WaitForOutput(
          [](const std::string& out) { return out.find("READY") != std::string::npos; }, 10s)) {
    throw std::runtime_error("the session's keyboard did not come up: " + keyboard_->ErrorOutput());
  }
}

SwaySession::~SwaySession() {
  // The keyboard client is stopped first, while sway is still there to serve it.
  if (keyboard_) keyboard_->Terminate();
  if (sway_) sway_->Terminate();
}

std::string SwaySession::Log() { return sway_ ? sway_->ErrorOutput() : std::string(); }

// Builds one command line: an optional setpriv prefix, then env -i with a fixed environment, the
// session's sockets once known, and the caller's assignments. Because env applies them in order, a
// caller's WAYLAND_DISPLAY overrides the session's. While the constructor starts sway, both
// sockets are still empty, so sway gets neither.
std::vector<std::string> SwaySession::AsUser(const std::vector<std::string>& argv,
                                             const std::vector<std::string>& env) const {
  std::vector<std::string> full;
  if (dropPrivileges_) {
    full = {"setpriv", "--reuid", std::to_string(uid_), "--regid", std::to_string(gid_),
            // Changing the user clears the death signal the child was given;
            // set it again, so nothing outlives a test that crashes.
            "--init-groups", "--pdeathsig", "TERM", "--"};
  }
  full.insert(full.end(),
              {"env", "-i", "HOME=" + folder_.string(), "XDG_RUNTIME_DIR=" + runtime_.string(),
               "LANG=C.UTF-8", "PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin",
               "XDG_SESSION_TYPE=wayland", "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1"});
  // Only the socket's file name is passed; clients resolve it under XDG_RUNTIME_DIR.
  if (!socket_.empty()) full.push_back("WAYLAND_DISPLAY=" + fs::path(socket_).filename().string());
  if (!ipc_.empty()) full.push_back("SWAYSOCK=" + ipc_);
  full.insert(full.end(), env.begin(), env.end());
  full.insert(full.end(), argv.begin(), argv.end());
  return full;
}

std::unique_ptr<ChildProcess> SwaySession::StartClient(const std::vector<std::string>& argv,
                                                       const std::vector<std::string>& env) {
  return std::make_unique<ChildProcess>(AsUser(argv, env));
}

// Callers treat exit status 0 as "the criteria matched a window" and use "nop" as a probe.
ClientResult SwaySession::Command(const std::string& command) {
  return RunClient({"swaymsg", "-s", ipc_, command}, 5s);
}

std::string SwaySession::Tree() {
  return RunClient({"swaymsg", "-s", ipc_, "-t", "get_tree"}, 5s).out;
}

bool SwaySession::WaitForWindow(const std::string& appId, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] { return Command("[app_id=" + Quoted("^" + appId + "$") + "] nop").exitStatus == 0; },
      timeout, 20ms);
}

bool SwaySession::WaitForNoWindow(const std::string& appId, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] { return Command("[app_id=" + Quoted("^" + appId + "$") + "] nop").exitStatus != 0; },
      timeout, 20ms);
}

bool SwaySession::WaitForFocus(const std::string& appId, std::chrono::milliseconds timeout) {
  return WaitUntil(
      [&] {
        return Command("[app_id=" + Quoted("^" + appId + "$") + " con_id=__focused__] nop")
                   .exitStatus == 0;
      },
      timeout, 20ms);
}

// Returns false if the window has not been focused within 10 s.
bool SwaySession::Focus(const std::string& appId) {
  // Asked again until it holds: a window still mapping is not yet there to
  // be focused, and one that maps after the request takes the focus itself.
  const std::string window = "app_id=" + Quoted("^" + appId + "$");
  return WaitUntil(
      [&] {
        if (Command("[" + window + " con_id=__focused__] nop").exitStatus == 0) return true;
        Command("[" + window + "] focus");
        return false;
      },
      10s, 20ms);
}

}  // namespace murokey::test
