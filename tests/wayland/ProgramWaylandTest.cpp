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

  // Starts the program in the session, with no platform chosen for it, and
  // opens the vault through the start-up dialog.
  std::unique_ptr<ChildProcess> StartProgram() {
    auto program = sway_.StartClient({(bin_ / "murokey").string()},
                                     {"XDG_CONFIG_HOME=" + (Folder() / "config").string()});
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

  // The binding as the manual gives it: the press is taken by the
  // compositor (or the window in front would get Ctrl+Alt+F), the command
  // runs on the release.
  SwaySession sway_{
      "bindsym --to-code Ctrl+Alt+f nop\n"
      "bindsym --to-code --release Ctrl+Alt+f exec \"$HOME/bin/murokey\" --quick-login\n"};
  fs::path bin_;
};

TEST_F(ProgramWayland, TheBindingTypesTheMatchedLoginIntoFoot) {
  auto program = StartProgram();
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(program->ErrorOutput().find("quick login is off"), std::string::npos)
      << program->ErrorOutput();

  const fs::path typed = Folder() / "foot.typed";
  auto foot = sway_.StartClient({"foot", "--app-id=foot-target", "--title=Example Mail - foot",
                                 "--", "sh", "-c", "stty raw -echo; exec cat > " + typed.string()},
                                {"LANG=C.UTF-8"});
  ASSERT_TRUE(sway_.WaitForFocus("foot-target")) << foot->ErrorOutput();
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(typed); }, 10s));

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

}  // namespace
}  // namespace murokey
