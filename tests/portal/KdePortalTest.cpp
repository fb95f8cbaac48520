// KDE Plasma's own GlobalShortcuts portal (xdg-desktop-portal with its KDE
// backend) in a headless KWin session: it offers the interface, and the
// quick-login shortcut is bound there with the user's trigger, by the same
// code the program uses (shortcutclient).
//
// Not covered: a press of the shortcut reaching the program. KDE's backend
// files a program's shortcuts under its app id, which the portal takes from
// the systemd scope Plasma starts the program in (app-murokey-....scope);
// a program started by this test has none, so its shortcut never reaches
// KWin's shortcut list. The press and release as the portal reports them
// are covered against the stand-in portal (PortalTest.cpp).
//
// KWin, the bus and the programs run as a user made for the test; the
// session runs a copy of kwin_wayland without its file capability, which a
// container may refuse to exec.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TestUser.h"

namespace murokey {
namespace {

namespace fs = std::filesystem;
using test::ChildProcess;
using namespace std::chrono_literals;

TEST(KdeGlobalShortcuts, KdesPortalBindsTheQuickLoginShortcut) {
  test::RequireRootForUsers();
  test::TestUser user("kde");
  test::TempDir dir;
  const fs::path folder = dir.path(), runtime = folder / "runtime";
  fs::create_directories(runtime);
  fs::create_directories(folder / "home");
  fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file("/usr/bin/kwin_wayland", folder / "kwin_wayland");
  fs::copy_file(test::ExecutableDirectory() + "/shortcutclient", folder / "shortcutclient");
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    ASSERT_EQ(::chown(entry.path().c_str(), user.Uid(), user.Gid()), 0) << entry.path();
  }
  ASSERT_EQ(::chown(folder.c_str(), user.Uid(), user.Gid()), 0);

  const std::string bus = "unix:path=" + (runtime / "bus").string();
  const auto asUser = [&](std::vector<std::string> argv) {
    std::vector<std::string> full{"env",
                                  "-i",
                                  "HOME=" + (folder / "home").string(),
                                  "XDG_RUNTIME_DIR=" + runtime.string(),
                                  "LANG=C.UTF-8",
                                  "PATH=/usr/local/bin:/usr/bin:/bin",
                                  "XDG_SESSION_TYPE=wayland",
                                  "XDG_CURRENT_DESKTOP=KDE",
                                  "WAYLAND_DISPLAY=wayland-kde",
                                  "DBUS_SESSION_BUS_ADDRESS=" + bus};
    full.insert(full.end(), argv.begin(), argv.end());
    return user.Command(full);
  };
  ChildProcess daemon(asUser({"dbus-daemon", "--session", "--nofork", "--address=" + bus}));
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(runtime / "bus") || !daemon.Running(); }, 10s,
                              10ms) &&
              daemon.Running())
      << "the session bus did not start: " << daemon.ErrorOutput();
  ChildProcess kwin(asUser({(folder / "kwin_wayland").string(), "--virtual", "--no-lockscreen",
                            "--socket", "wayland-kde", "--width", "1024", "--height", "768"}));
  ASSERT_TRUE(
      test::WaitUntil([&] { return fs::exists(runtime / "wayland-kde") || !kwin.Running(); }, 20s,
                      20ms) &&
      kwin.Running())
      << "headless KWin did not come up: " << kwin.ErrorOutput();

  // The portal and its KDE backend start on the first call, through the bus.
  ChildProcess client(asUser({(folder / "shortcutclient").string()}));
  const bool bound = client.WaitForOutput(
      [](const std::string& out) {
        return out.find("bound ") != std::string::npos ||
               out.find("bind failed") != std::string::npos;
      },
      60s);
  ASSERT_TRUE(bound) << "no answer from the portal: " << client.Output() << client.ErrorOutput()
                     << "\nbus: " << daemon.ErrorOutput();
  EXPECT_EQ(client.Output(), "offered 1\nbound CTRL+ALT+k\n") << "bus: " << daemon.ErrorOutput();
}

}  // namespace
}  // namespace murokey
