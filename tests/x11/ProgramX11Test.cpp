// The built program itself under a private X server: the vault opened through
// the start-up dialog by typing, a second start that only wakes the first, a
// login typed into another program by the global hotkey, and the settings
// written when the session ends it (SIGTERM).
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>

#include "support/Process.h"
#include "core/vault/Settings.h"
#include "x11/ProgramX11Fixture.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunClient;
namespace fs = std::filesystem;

using ProgramX11Test = test::ProgramX11Fixture;

TEST_F(ProgramX11Test, OpensTheVaultLogsInByHotkeyAndWritesTheSettingsOnSigterm) {
  ChildProcess program({Program()});
  ASSERT_TRUE(OpenVault(program));

  // A second start only asks the running copy to come forward, and ends.
  const auto second = RunClient({Program()}, 20s);
  EXPECT_EQ(second.exitStatus, 0) << second.err;
  EXPECT_TRUE(program.Running());

  // Another program's login form, titled so that the record matches.
  ChildProcess target({MUROKEY_QUICKLOGIN_TARGET, "Sign in - Example Mail"});
  ASSERT_TRUE(target.WaitForOutput(
      [](const std::string& out) { return out.find("ready") != std::string::npos; }, 20s))
      << target.Output() << target.ErrorOutput();
  Xdotool({"key", "ctrl+alt+f"});
  EXPECT_TRUE(target.WaitForOutput(
      [](const std::string& out) {
        return out.find("name=alice\npassword=pw+1\n") != std::string::npos;
      },
      20s))
      << "target: " << target.Output() << "\nprogram: " << program.ErrorOutput();

  // The settings read at start-up are gone; the end of the session writes
  // them again.
  fs::remove(bin_ + "settings.xml");
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const auto status = program.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << program.ErrorOutput();
  ASSERT_TRUE(fs::exists(bin_ + "settings.xml"));
  Settings written;
  ReadSettings(bin_ + "settings.xml", written);
  EXPECT_EQ(written.LastFile, bin_ + "v.vorq");
  EXPECT_TRUE(written.QuickLoginEnabled);
  EXPECT_EQ(written.QuickLoginHotkey, Settings{}.QuickLoginHotkey);
}

}  // namespace
}  // namespace murokey
