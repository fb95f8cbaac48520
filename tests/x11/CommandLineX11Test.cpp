// The program's command line end to end: `murokey --quick-login` run from a
// shell makes the running copy type the login into the xterm in front,
// `murokey --show` brings its minimised window back, and the options that
// need no window work without a display and never start a copy.
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

#include "support/Process.h"
#include "support/WindowManager.h"
#include "x11/ProgramX11Fixture.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunClient;
namespace fs = std::filesystem;

using CommandLineX11Test = test::ProgramX11Fixture;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(CommandLineX11Test, QuickLoginFromAShellTypesIntoTheXtermInFront) {
  ChildProcess program({Program()});
  ASSERT_TRUE(OpenVault(program));

  // A terminal titled so that the record matches, running a reader that
  // keeps every byte it receives (no line editing, no echo).
  const std::string typed = scratch_ + "/typed";
  ChildProcess xterm({"xterm", "-T", "Terminal - Example Mail", "-geometry", "60x8+0+0", "-e", "sh",
                      "-c", "stty -icanon -echo && exec cat >\"$0\"", typed});
  ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(typed) || !xterm.Running(); }, 20s, 20ms))
      << "the reader never started";
  ASSERT_TRUE(xterm.Running()) << xterm.ErrorOutput();
  std::string window;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        const auto found = RunClient(
            {"xdotool", "search", "--onlyvisible", "--name", "^Terminal - Example Mail$"});
        window = found.out.substr(0, found.out.find('\n'));
        return found.exitStatus == 0 && !window.empty();
      },
      20s, 50ms));
  // In front: the keyboard focus (there is no window manager) and the pointer.
  Xdotool({"windowfocus", "--sync", window});
  Xdotool({"mousemove", "--window", window, "20", "20"});

  const auto trigger = RunClient({"sh", "-c", "\"$0\" --quick-login", Program()}, 20s);
  EXPECT_EQ(trigger.exitStatus, 0) << trigger.err;
  EXPECT_TRUE(
      test::WaitUntil([&] { return ReadFile(typed).find('\n') != std::string::npos; }, 20s, 20ms))
      << "the terminal got: '" << ReadFile(typed) << "'\nprogram: " << program.ErrorOutput();
  // User name, Tab, password, and the Enter of the automatic submit.
  EXPECT_EQ(ReadFile(typed), "alice\tpw+1\n");
  EXPECT_TRUE(program.Running());
}

TEST_F(CommandLineX11Test, ShowBringsTheMinimisedMainWindowBack) {
  const auto openbox = test::StartOpenbox();
  ASSERT_NE(RunClient({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).out.find("window id"),
            std::string::npos)
      << "openbox did not start: " << openbox->ErrorOutput();
  ChildProcess program({Program()});
  ASSERT_TRUE(OpenVault(program));
  const std::string mainWindow = VisibleWindow(program.Pid(), test::kMainWindowName);
  // Mapped is not yet settled in: the window manager goes on to make the new
  // window the active one, and an activation that reaches it after the
  // minimise below would bring the window straight back.
  std::string active;
  ASSERT_TRUE(test::WaitUntil(
      [&] {
        active = RunClient({"xdotool", "getactivewindow"}).out;
        return active == mainWindow + "\n";
      },
      20s, 20ms))
      << "the active window is " << active << ", not the main window " << mainWindow;
  Xdotool({"windowminimize", "--sync", mainWindow});
  ASSERT_TRUE(VisibleWindow(program.Pid(), test::kMainWindowName).empty());

  const auto show = RunClient({Program(), "--show"}, 20s);
  EXPECT_EQ(show.exitStatus, 0) << show.err;
  EXPECT_FALSE(WaitForWindow(program.Pid(), test::kMainWindowName).empty())
      << "--show left the main window minimised";
  EXPECT_TRUE(program.Running());
}

TEST_F(CommandLineX11Test, OptionsWithoutAWindowNeedNoDisplayAndStartNoCopy) {
  // No display at all: these must not even try one.
  auto run = [&](const std::string& option) {
    return RunClient({"env", "-u", "DISPLAY", Program(), option}, 20s);
  };
  const auto quickLogin = run("--quick-login");
  EXPECT_EQ(quickLogin.exitStatus, 1);
  EXPECT_NE(quickLogin.err.find("not running"), std::string::npos) << quickLogin.err;
  EXPECT_EQ(quickLogin.out, "");
  // Nothing of a running copy was left behind: no lock, no socket.
  EXPECT_TRUE(fs::is_empty(scratch_ + "/run"));

  const auto help = run("--help");
  EXPECT_EQ(help.exitStatus, 0) << help.err;
  EXPECT_EQ(help.out.rfind("Usage: murokey", 0), 0u) << help.out;
  EXPECT_NE(help.out.find("--quick-login"), std::string::npos);

  const auto version = run("--version");
  EXPECT_EQ(version.exitStatus, 0) << version.err;
  EXPECT_EQ(version.out.rfind("murokey ", 0), 0u) << version.out;

  const auto wrong = run("--quick-logon");
  EXPECT_EQ(wrong.exitStatus, 2);
  EXPECT_NE(wrong.err.find("unknown option '--quick-logon'"), std::string::npos) << wrong.err;
  EXPECT_NE(wrong.err.find("Usage: murokey"), std::string::npos) << wrong.err;
  EXPECT_EQ(wrong.out, "");
}

TEST_F(CommandLineX11Test, AWrongArgumentLeftAfterQtsOptionsStartsNothing) {
  // Qt takes -name and its value; what is left is not ours.
  const auto result = RunClient({Program(), "-name", "x", "vault.vorq"}, 20s);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_NE(result.err.find("unexpected argument 'vault.vorq'"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_empty(scratch_ + "/run"));
  EXPECT_FALSE(fs::exists(scratch_ + "/config/autostart"));
}

}  // namespace
}  // namespace murokey
