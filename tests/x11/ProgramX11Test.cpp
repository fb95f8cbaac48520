// The built program itself under a private X server: the vault opened through
// the start-up dialog by typing, a second start that only wakes the first, a
// login typed into another program by the global hotkey, and the settings
// written when the session ends it (SIGTERM).
//
// The program is copied into a scratch folder with a settings.xml beside
// it, which makes that folder hold the settings and the vault (portable
// use); HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into the scratch
// folder too, so no user file and no running copy of the user is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/Process.h"
#include "support/Xvfb.h"
#include "core/vault/Settings.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunClient;
namespace fs = std::filesystem;

class ProgramX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/murokey-program-XXXXXX";
    ASSERT_TRUE(mkdtemp(pattern)) << "cannot make a scratch folder";
    scratch_ = pattern;
    bin_ = scratch_ + "/bin/";
    for (const char* sub : {"/bin", "/home", "/config", "/run"}) fs::create_directory(scratch_ + sub);
    fs::permissions(scratch_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(MUROKEY_PROGRAM, bin_ + "murokey");
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
    setenv("HOME", (scratch_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch_ + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    VaultTree tree;
    Node* web = tree.AddFolder("Web");
    auto item = std::make_unique<TItem>();
    item->Name = "alice";
    item->Password = "pw+1";
    tree.AddRecord(web, "Example Mail", std::move(item));
    SaveDB(tree, bin_ + "v.vorq", "master");
    Settings settings;
    settings.LastFile = bin_ + "v.vorq";
    WriteSettings(bin_ + "settings.xml", settings);
  }

  void TearDown() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM"})
      unsetenv(name);
    for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(scratch_, ignored);
  }

  // The first visible window of the program whose name matches, or "".
  std::string VisibleWindow(pid_t pid, const std::string& name) {
    std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible", "--pid",
                                     std::to_string(pid)};
    if (!name.empty()) argv.insert(argv.end(), {"--name", name});
    const auto result = RunClient(argv);
    if (result.exitStatus != 0) return "";
    return result.out.substr(0, result.out.find('\n'));
  }
  std::string WaitForWindow(pid_t pid, const std::string& name) {
    std::string window;
    test::WaitUntil([&] { return !(window = VisibleWindow(pid, name)).empty(); }, 20s, 50ms);
    return window;
  }
  static void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = RunClient(argv);
    ASSERT_EQ(result.exitStatus, 0) << argv[1] << ": " << result.err;
  }

  test::XvfbServer xvfb_;
  std::string scratch_;
  std::string bin_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(ProgramX11Test, OpensTheVaultLogsInByHotkeyAndWritesTheSettingsOnSigterm) {
  ChildProcess program({bin_ + "murokey"});
  // Before the event loop, the vault dialog is the program's only window.
  const std::string dialog = WaitForWindow(program.Pid(), "");
  ASSERT_FALSE(dialog.empty()) << "no vault dialog: " << program.ErrorOutput();
  Xdotool({"windowfocus", "--sync", dialog});
  Xdotool({"type", "--delay", "5", "master"});
  Xdotool({"key", "Return"});
  ASSERT_FALSE(WaitForWindow(program.Pid(), "^Murokey 3\\.0$").empty())
      << "the main window never showed: " << program.ErrorOutput();

  // A second start only asks the running copy to come forward, and ends.
  const auto second = RunClient({bin_ + "murokey"}, 20s);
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
