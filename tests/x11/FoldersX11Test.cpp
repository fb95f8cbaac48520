// Where the built program keeps its files, and start with the session, as a
// user meets them: the program installed in a bin folder of its own, started
// from another working folder (as a desktop starts it from the home folder),
// with HOME, XDG_CONFIG_HOME and XDG_DATA_HOME of the test's own. Each run
// answers the vault dialog by typing (xdotool) and is ended by SIGTERM, the
// end of the desktop session.
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "core/login/Autostart.h"
#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::RunClient;
namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec)) {
    names.push_back(fs::relative(entry.path(), folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class FoldersX11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string& sub : {bin_, home_, work_, run_}) fs::create_directories(sub);
    fs::permissions(run_, fs::perms::owner_all, fs::perm_options::replace);
    fs::copy_file(MUROKEY_PROGRAM, bin_ + "/murokey");
    env_.Set("HOME", home_);
    env_.Set("XDG_CONFIG_HOME", config_);
    env_.Set("XDG_DATA_HOME", data_);
    env_.Set("XDG_RUNTIME_DIR", run_);
    env_.Set("QT_QPA_PLATFORM", "xcb");
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    previousDir_ = cwd;
    ASSERT_EQ(chdir(work_.c_str()), 0);
  }
  void TearDown() override { EXPECT_EQ(chdir(previousDir_.c_str()), 0); }

  // The first visible window of the program whose name matches, or "".
  std::string WaitForWindow(pid_t pid, const std::string& name) {
    std::string window;
    test::WaitUntil(
        [&] {
          std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible", "--pid",
                                           std::to_string(pid)};
          if (!name.empty()) argv.insert(argv.end(), {"--name", name});
          const auto result = RunClient(argv);
          window = result.exitStatus == 0 ? result.out.substr(0, result.out.find('\n')) : "";
          return !window.empty();
        },
        20s, 50ms);
    return window;
  }
  static void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"xdotool"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = RunClient(argv);
    ASSERT_EQ(result.exitStatus, 0) << argv[1] << ": " << result.err;
  }

  // One run of the program: answer the vault dialog (focused, the caret in
  // its password field) with `answer`, then wait for the main window and end
  // the run as the session would.
  void RunOnce(const std::function<void(pid_t)>& answer) {
    ChildProcess program({bin_ + "/murokey"});
    const std::string dialog = WaitForWindow(program.Pid(), "");
    ASSERT_FALSE(dialog.empty()) << "no vault dialog: " << program.ErrorOutput();
    Xdotool({"windowfocus", "--sync", dialog});
    answer(program.Pid());
    ASSERT_FALSE(WaitForWindow(program.Pid(), "^Murokey 3\\.0$").empty())
        << "the main window never showed: " << program.ErrorOutput();
    ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
    const auto status = program.Wait(20s);
    ASSERT_TRUE(status.has_value()) << "the program did not end";
    EXPECT_EQ(*status, 0) << program.ErrorOutput();
  }
  // Creates the proposed vault with this password: password, confirmation,
  // OK, then OK in the box that says the vault was made.
  void RunCreatingTheProposedVault(const std::string& password) {
    RunOnce([&](pid_t pid) {
      Xdotool({"type", "--delay", "5", password});
      Xdotool({"key", "Tab"});
      Xdotool({"type", "--delay", "5", password});
      Xdotool({"key", "Return"});
      const std::string box = WaitForWindow(pid, "^Information$");
      ASSERT_FALSE(box.empty()) << "no box says the vault was made";
      Xdotool({"windowfocus", "--sync", box});
      Xdotool({"key", "Return"});
    });
  }
  // Opens the proposed vault with this password.
  void RunOpening(const std::string& password) {
    RunOnce([&](pid_t) {
      Xdotool({"type", "--delay", "5", password});
      Xdotool({"key", "Return"});
    });
  }

  std::string Entry() const { return config_ + "/autostart/Murokey 3.desktop"; }

  test::XvfbServer xvfb_;
  test::TempDir dir_;
  const std::string bin_ = dir_ / "opt/murokey/bin";
  const std::string home_ = dir_ / "home";
  const std::string work_ = dir_ / "home/work";  // the working folder
  const std::string config_ = dir_ / "config";
  const std::string data_ = dir_ / "data";
  const std::string run_ = dir_ / "run";
  test::ScopedEnvironment env_;
  std::string previousDir_;
};

TEST_F(FoldersX11Test, SettingsAndVaultGoToTheXdgFoldersAndStartingWithTheSessionStaysAsLeft) {
  // A settings file in the working folder is none of the program's business.
  { std::ofstream(work_ + "/settings.xml") << "<Settings/>"; }

  // First start: the entry is written, the proposed vault lies in the data
  // folder, the settings go to the configuration folder at the end.
  RunCreatingTheProposedVault("abcd");
  ASSERT_TRUE(fs::exists(Entry()));
  EXPECT_TRUE(GetStartup("Murokey 3"));
  const std::string vault = data_ + "/murokey/database.vorq";
  VaultTree tree;
  ASSERT_TRUE(fs::exists(vault)) << "files under data: "
                                 << ::testing::PrintToString(FilesIn(data_));
  EXPECT_TRUE(OpenVault(vault, "abcd", tree));
  Settings written;
  ReadSettings(config_ + "/murokey/settings.xml", written);
  EXPECT_EQ(written.LastFile, vault);
  for (const std::string& folder : {config_ + "/murokey", data_ + "/murokey", config_, data_}) {
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  }
  EXPECT_EQ(FilesIn(bin_), std::vector<std::string>{"murokey"});
  EXPECT_EQ(FilesIn(work_), std::vector<std::string>{"settings.xml"});

  // The user (or a desktop tool) removes the entry: later starts leave it so.
  fs::remove(Entry());
  RunOpening("abcd");
  EXPECT_FALSE(fs::exists(Entry()));
  RunOpening("abcd");
  EXPECT_FALSE(fs::exists(Entry()));

  // A desktop tool that switches the entry off instead of removing it.
  SetStartup("Murokey 3", true, bin_ + "/murokey");
  { std::ofstream(Entry(), std::ios::app) << "Hidden=true\n"; }
  const std::string hidden = test::RunClient({"cat", Entry()}).out;
  RunOpening("abcd");
  EXPECT_EQ(test::RunClient({"cat", Entry()}).out, hidden);
  EXPECT_FALSE(GetStartup("Murokey 3"));

  EXPECT_EQ(FilesIn(bin_), std::vector<std::string>{"murokey"});
  EXPECT_EQ(FilesIn(work_), std::vector<std::string>{"settings.xml"});
}

TEST_F(FoldersX11Test, ASettingsFileBesideTheExecutableKeepsEverythingThere) {
  Settings settings;
  settings.DefaultName = "portable";
  WriteSettings(bin_ + "/settings.xml", settings);

  RunCreatingTheProposedVault("abcd");
  VaultTree tree;
  EXPECT_TRUE(OpenVault(bin_ + "/database.vorq", "abcd", tree));
  Settings written;
  ReadSettings(bin_ + "/settings.xml", written);
  EXPECT_EQ(written.LastFile, bin_ + "/database.vorq");
  EXPECT_EQ(written.DefaultName, "portable");
  // Not a first start, and nothing outside the program's folder.
  EXPECT_FALSE(fs::exists(config_));
  EXPECT_FALSE(fs::exists(data_));
  EXPECT_TRUE(FilesIn(work_).empty());
}

}  // namespace
}  // namespace murokey
