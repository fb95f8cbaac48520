// The built program in a Wayland session: it runs as a native Wayland
// client by itself, and the compositor's binding (murokey --quick-login, on
// release) makes it type the login of the record matched by the title of
// the window in front.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>

#include "support/PortableVault.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "wayland/SwaySession.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ChildProcess;
using test::SwaySession;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The user's keyboard (us layout): each argument one press and release.
::testing::AssertionResult Press(const SwaySession& sway, const std::vector<std::string>& keys) {
  std::vector<std::string> argv = {test::ExecutableDirectory() + "/wlpress", "us", "", "0"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  test::ScopedEnvironment env;
  env.Set("WAYLAND_DISPLAY", sway.Socket());
  const auto pressed = test::RunClient(argv);
  if (pressed.exitStatus != 0) return ::testing::AssertionFailure() << "wlpress: " << pressed.err;
  return ::testing::AssertionSuccess();
}

class ProgramWayland : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program, with its settings and a vault beside it (portable use):
    // master password "master", one record "Example Mail": alice / pw+1.
    bin_ = Folder() / "bin";
    fs::create_directories(bin_);
    fs::copy_file(MUROKEY_PROGRAM, bin_ / "murokey");
    test::WriteExampleMailVault(bin_);
    for (const auto& entry : fs::recursive_directory_iterator(bin_))
      ASSERT_EQ(chown(entry.path().c_str(), sway_.Uid(), static_cast<gid_t>(-1)), 0);
    ASSERT_EQ(chown(bin_.c_str(), sway_.Uid(), static_cast<gid_t>(-1)), 0);
  }

  const fs::path& Folder() const { return sway_.Folder(); }

  // A foot terminal titled "Example Mail - foot" in front, whatever reaches it
  // written to `typed` as it came.
  std::unique_ptr<ChildProcess> StartFootTarget(const fs::path& typed) {
    auto foot =
        sway_.StartClient({"foot", "--app-id=foot-target", "--title=Example Mail - foot", "--",
                           "sh", "-c", "stty raw -echo; exec cat > " + typed.string()},
                          {"LANG=C.UTF-8"});
    EXPECT_TRUE(sway_.WaitForFocus("foot-target")) << foot->ErrorOutput();
    EXPECT_TRUE(test::WaitUntil([&] { return fs::exists(typed); }, 10s));
    return foot;
  }

  // Starts the program in the session, with no platform chosen for it, and
  // opens the vault through the start-up dialog.
  // `env` ("NAME=value") goes on top of the session's.
  std::unique_ptr<ChildProcess> StartProgram(const std::vector<std::string>& env = {}) {
    std::vector<std::string> full = {"XDG_CONFIG_HOME=" + (Folder() / "config").string()};
    full.insert(full.end(), env.begin(), env.end());
    auto program = sway_.StartClient({(bin_ / "murokey").string()}, full);
    // The vault dialog comes up with the focus; the user types the master password.
    if (!sway_.WaitForWindow("murokey", 20s)) {
      ADD_FAILURE() << "no window of the program: " << program->ErrorOutput();
      return program;
    }
    EXPECT_TRUE(Press(sway_, {"m", "a", "s", "t", "e", "r", "Return"}));
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          return sway_.Command("[app_id=\"^murokey$\" title=\"^Murokey 3\"] nop").exitStatus == 0;
        },
        20s))
        << "the main window never showed: " << program->ErrorOutput() << "\nsway: " << sway_.Log();
    return program;
  }

  // A session bus with a tray host and a notification service (dbusdesk),
  // as the desktop's panel and notification daemon give it; its address,
  // for the program's environment.
  std::string StartBus() {
    const fs::path socket = fs::path(sway_.Socket()).parent_path() / "bus";
    const std::string address = "unix:path=" + socket.string();
    bus_ = sway_.StartClient({"dbus-daemon", "--session", "--nofork", "--address=" + address});
    if (!test::WaitUntil([&] { return fs::exists(socket) || !bus_->Running(); }, 10s) ||
        !bus_->Running()) {
      ADD_FAILURE() << "the session bus did not start: " << bus_->ErrorOutput();
      return address;
    }
    desk_ = sway_.StartClient({test::ExecutableDirectory() + "/dbusdesk"},
                              {"DBUS_SESSION_BUS_ADDRESS=" + address});
    if (!desk_->WaitForOutput(
            [](const std::string& out) { return out.find("READY") != std::string::npos; }, 10s)) {
      ADD_FAILURE() << "the tray host did not start: " << desk_->ErrorOutput();
    }
    return address;
  }

  // Whether the program's main window is mapped.
  bool MainWindowShows() {
    return sway_.Command("[app_id=\"^murokey$\" title=\"^Murokey 3\"] nop").exitStatus == 0;
  }

  // The binding as the manual gives it: the press is taken by the
  // compositor (or the window in front would get Ctrl+Alt+F), the command
  // runs on the release.
  SwaySession sway_{
      "bindsym --to-code Ctrl+Alt+f nop\n"
      "bindsym --to-code --release Ctrl+Alt+f exec \"$HOME/bin/murokey\" --quick-login\n"};
  fs::path bin_;
  std::unique_ptr<ChildProcess> bus_;
  std::unique_ptr<ChildProcess> desk_;
};

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST_F(ProgramWayland, TheBindingTypesTheMatchedLoginIntoFoot) {
  auto program = StartProgram();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(program->ErrorOutput().find("quick login is off"), std::string::npos)
      << program->ErrorOutput();

  const fs::path typed = Folder() / "foot.typed";
  auto foot = StartFootTarget(typed);
  ASSERT_FALSE(HasFailure());

  ASSERT_TRUE(Press(sway_, {"Control_L+Alt_L+f"}));
  std::string received;
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        received = ReadFile(typed);
        return received.find("alice\tpw+1\r") != std::string::npos;
      },
      10s))
      << "foot received: " << received << "\nprogram: " << program->ErrorOutput();
  // Nothing before the login: the binding's own keys never reach the terminal.
  EXPECT_EQ(received, "alice\tpw+1\r");
}

// A compositor that lets no program type: sway, with its virtual keyboard
// hidden from the program by a proxy (wlfilter). Quick login is off; the
// binding makes the program say so, once, through the desktop's
// notification service (no window, so the focus stays in the window in
// front), nothing is typed, and the rest of the program works.
TEST_F(ProgramWayland, WithoutAWayToTypeTheBindingSaysSoOnceAndTheFocusStays) {
  const fs::path filtered = fs::path(sway_.Socket()).parent_path() / "wayland-filtered";
  auto filter = sway_.StartClient({test::ExecutableDirectory() + "/wlfilter", filtered.string(),
                                   sway_.Socket(), "zwp_virtual_keyboard_manager_v1",
                                   "org_kde_kwin_fake_input"});
  ASSERT_TRUE(filter->WaitForOutput(
      [](const std::string& out) { return out.find("READY") != std::string::npos; }, 10s))
      << filter->ErrorOutput();
  const std::string bus = StartBus();
  ASSERT_FALSE(HasFailure());
  auto program = StartProgram(
      {"WAYLAND_DISPLAY=" + filtered.filename().string(), "DBUS_SESSION_BUS_ADDRESS=" + bus});
  ASSERT_FALSE(HasFailure());
  EXPECT_NE(program->ErrorOutput().find("quick login is off"), std::string::npos)
      << program->ErrorOutput();

  const fs::path typed = Folder() / "foot.typed";
  auto foot = StartFootTarget(typed);
  ASSERT_FALSE(HasFailure());

  ASSERT_TRUE(Press(sway_, {"Control_L+Alt_L+f"}));
  EXPECT_TRUE(desk_->WaitForOutput(
      [](const std::string& out) { return out.find("NOTIFY ") != std::string::npos; }, 10s))
      << "no notice: " << desk_->Output() << "\nprogram: " << program->ErrorOutput();
  // Asked again: the running copy answers once it has handled the request.
  auto again = sway_.StartClient({(bin_ / "murokey").string(), "--quick-login"});
  EXPECT_EQ(again->Wait(10s), 0) << again->ErrorOutput();
  EXPECT_EQ(Count(desk_->Output(), "NOTIFY "), 1u) << desk_->Output();
  EXPECT_EQ(sway_.Command("[app_id=\"^foot-target$\" con_id=__focused__] nop").exitStatus, 0)
      << sway_.Tree();
  EXPECT_EQ(ReadFile(typed), "");
  EXPECT_TRUE(MainWindowShows());
  EXPECT_TRUE(program->Running()) << program->ErrorOutput();
}

// The tray on Wayland is a StatusNotifierItem: with a tray host on the
// session bus the program registers its icon there; a click on it
// (Activate) brings back the main window the user closed into the tray; a
// dialog of the main window is its transient (xdg_toplevel.set_parent),
// which sway floats over it rather than tiling it beside.
TEST_F(ProgramWayland, TrayItemBringsBackTheMainWindowAndDialogsFloatOverIt) {
  const std::string bus = StartBus();
  ASSERT_FALSE(HasFailure());
  auto program = StartProgram({"DBUS_SESSION_BUS_ADDRESS=" + bus});
  ASSERT_FALSE(HasFailure());
  std::string item;
  ASSERT_TRUE(desk_->WaitForOutput(
      [&](const std::string& out) {
        const std::size_t at = out.find("ITEM ");
        const std::size_t end = at == std::string::npos ? at : out.find(' ', at + 5);
        if (end == std::string::npos) return false;
        item = out.substr(at + 5, end - at - 5);
        return true;
      },
      20s))
      << "no item registered: " << desk_->Output() << "\nprogram: " << program->ErrorOutput();

  // Closed, the main window goes into the tray.
  sway_.Command("[app_id=\"^murokey$\" title=\"^Murokey 3\"] kill");
  ASSERT_TRUE(test::WaitUntil([&] { return !MainWindowShows(); }, 10s)) << sway_.Tree();
  EXPECT_TRUE(program->Running()) << program->ErrorOutput();
  auto click = sway_.StartClient(
      {"dbus-send", "--session", "--print-reply", "--dest=" + item, "/StatusNotifierItem",
       "org.kde.StatusNotifierItem.Activate", "int32:0", "int32:0"},
      {"DBUS_SESSION_BUS_ADDRESS=" + bus});
  EXPECT_EQ(click->Wait(10s), 0) << click->ErrorOutput();
  ASSERT_TRUE(test::WaitUntil([&] { return MainWindowShows(); }, 10s))
      << "the main window did not come back: " << sway_.Tree();

  // A dialog over it: the question before a record is deleted.
  ASSERT_TRUE(sway_.Focus("murokey"));
  ASSERT_TRUE(Press(sway_, {"Down", "Down", "Delete"}));
  const std::string question = "[app_id=\"^murokey$\" title=\"^Confirm$\" floating]";
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        return sway_.Command(question.substr(0, question.size() - 1) + " con_id=__focused__] nop")
                   .exitStatus == 0;
      },
      10s))
      << "no question floating over the main window with the focus: " << sway_.Tree();
  // Escape answers no: the question goes, the main window and the record stay.
  ASSERT_TRUE(Press(sway_, {"Escape"}));
  EXPECT_TRUE(
      test::WaitUntil([&] { return sway_.Command(question + " nop").exitStatus != 0; }, 10s))
      << sway_.Tree();
  EXPECT_TRUE(MainWindowShows());
}

}  // namespace
}  // namespace murokey
