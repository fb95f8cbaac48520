// The built program itself under a private X server: the vault opened through
// the start-up dialog by typing, a second start that only wakes the first, a
// login typed into another program by the global hotkey, and the settings
// written when the session ends it (SIGTERM).
//
// The program's folder is the executable's folder when it is writable, so
// the program is copied into a scratch folder that holds the vault and the
// settings; HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR point into the scratch
// folder too, so no user file and no running copy of the user is touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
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
    for (const char* name : kEnvironment)
      if (const char* value = getenv(name)) saved_.emplace_back(name, value);
    // The program types Chinese passwords as characters in a UTF-8 locale;
    // the vault is written here in the same.
    setenv("LC_ALL", "C.UTF-8", 1);
    previousLocale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is missing";
    setenv("HOME", (scratch_ + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (scratch_ + "/run").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);

    WriteVault("pw+1");
    Settings settings;
    settings.LastFile = bin_ + "v.vorq";
    WriteSettings(bin_ + "settings.xml", settings);
  }

  void TearDown() override {
    setlocale(LC_ALL, previousLocale_.c_str());
    for (const char* name : kEnvironment) unsetenv(name);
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

  // The vault: "Example Mail" in "Web", user alice with `password`.
  void WriteVault(const std::string& password) {
    VaultTree tree;
    Node* web = tree.AddFolder("Web");
    auto item = std::make_unique<TItem>();
    item->Name = "alice";
    item->Password = password;
    tree.AddRecord(web, "Example Mail", std::move(item));
    SaveDB(tree, bin_ + "v.vorq", "master");
  }

  // Starts the program and opens the vault through its start-up dialog;
  // returns the main window.
  std::string OpenVault(ChildProcess& program) {
    // Before the event loop, the vault dialog is the program's only window.
    const std::string dialog = WaitForWindow(program.Pid(), "");
    EXPECT_FALSE(dialog.empty()) << "no vault dialog: " << program.ErrorOutput();
    if (dialog.empty()) return "";
    Xdotool({"windowfocus", "--sync", dialog});
    Xdotool({"type", "--delay", "5", "master"});
    Xdotool({"key", "Return"});
    const std::string main = WaitForWindow(program.Pid(), "^Murokey 3\\.0$");
    EXPECT_FALSE(main.empty()) << "the main window never showed: " << program.ErrorOutput();
    return main;
  }

  // keytarget, titled so that the record matches, with the focus.
  std::unique_ptr<ChildProcess> StartKeyTarget() {
    auto target = std::make_unique<ChildProcess>(std::vector<std::string>{MUROKEY_KEYTARGET, "Sign in - Example Mail"});
    EXPECT_TRUE(target->WaitForOutput([](const std::string& out) { return out.find("READY") != std::string::npos; }, 20s))
        << target->ErrorOutput();
    return target;
  }

  static std::string Keymap() { return RunClient({"xmodmap", "-pke"}).out; }

  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  static constexpr const char* kEnvironment[] = {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "QT_QPA_PLATFORM",
                                                 "LC_ALL"};
  test::XvfbServer xvfb_;
  std::string scratch_;
  std::string bin_;
  std::string previousLocale_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

// keytarget's report: the text its key presses typed.
std::string KeyTargetText(ChildProcess& target) {
  std::string text;
  std::istringstream in(target.Output());
  for (std::string line; std::getline(in, line);) {
    const auto at = line.find(" text=");
    if (line.rfind("press ", 0) != 0 || at == std::string::npos) continue;
    const std::string hex = line.substr(at + 6);
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return text;
}

TEST_F(ProgramX11Test, OpensTheVaultLogsInByHotkeyAndWritesTheSettingsOnSigterm) {
  ChildProcess program({bin_ + "murokey"});
  ASSERT_FALSE(OpenVault(program).empty());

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

namespace murokey {
namespace {

// The login window loses the focus to Murokey's own main window while the
// hotkey is still held: nothing is typed anywhere, and the vault the
// session end writes is the one that was opened. (Whether the program reads
// the hotkey before the focus moves or after, it must type nothing: the
// target has lost the focus, or the window in front is its own.)
TEST_F(ProgramX11Test, FocusMovedToOurMainWindowWhileTheHotkeyIsHeldTypesNothing) {
  const std::string vaultBefore = FileBytes(bin_ + "v.vorq");
  ChildProcess program({bin_ + "murokey"});
  const std::string main = OpenVault(program);
  ASSERT_FALSE(main.empty());
  // The caret in the title field of the record "Example Mail": keys that
  // landed there would rename it, and the session end would save that.
  Xdotool({"windowfocus", "--sync", main});
  Xdotool({"key", "Home", "Right", "Down", "Tab"});
  auto target = StartKeyTarget();
  Xdotool({"keydown", "ctrl+alt+f"});
  Xdotool({"windowfocus", "--sync", main});
  Xdotool({"keyup", "ctrl+alt+f"});
  // Had anything been typed, a second login would follow the first; the
  // target, now focused again, gets this one.
  Xdotool({"windowfocus", "--sync", std::to_string(std::stoull(target->Output().substr(6), nullptr, 16))});
  // (A press while the first run is still ending is turned away: ask again.)
  bool typed = false;
  for (int attempt = 0; attempt < 4 && !typed; ++attempt) {
    Xdotool({"key", "ctrl+alt+f"});
    typed = test::WaitUntil([&] { return !KeyTargetText(*target).empty(); }, 5s);
  }
  EXPECT_TRUE(test::WaitUntil([&] { return KeyTargetText(*target) == "alice\tpw+1\r"; }, 10s))
      << "target: " << target->Output() << "\nprogram: " << program.ErrorOutput();
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const auto status = program.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << program.ErrorOutput();
  EXPECT_EQ(FileBytes(bin_ + "v.vorq"), vaultBefore);
  EXPECT_EQ(KeyTargetText(*target), "alice\tpw+1\r");
}

// The session ends in the middle of typing a long Chinese password: typing
// stops and every keycode bound for it is empty again before the program
// ends.
TEST_F(ProgramX11Test, SigtermWhileTypingStopsAndGivesTheKeymapBack) {
  std::string password;
  for (char32_t c = 0x4E00; c < 0x4E00 + 90; ++c) {  // 90 different characters, more than the spare keycodes
    password += static_cast<char>(0xE0 | (c >> 12));
    password += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    password += static_cast<char>(0x80 | (c & 0x3F));
  }
  WriteVault(password);
  ChildProcess program({bin_ + "murokey"});
  ASSERT_FALSE(OpenVault(program).empty());
  auto target = StartKeyTarget();
  const std::string keymapBefore = Keymap();
  Xdotool({"key", "ctrl+alt+f"});
  // Typing has begun once the first characters are bound.
  ASSERT_TRUE(test::WaitUntil([&] { return Keymap() != keymapBefore; }, 20s, 1ms)) << program.ErrorOutput();
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const auto status = program.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << program.ErrorOutput();
  EXPECT_EQ(Keymap(), keymapBefore);
  // What arrived is the start of the login, not all of it.
  const std::string typed = KeyTargetText(*target);
  EXPECT_LT(typed.size(), std::string("alice\t").size() + password.size());
  EXPECT_EQ(typed, ("alice\t" + password).substr(0, typed.size()));
}

}  // namespace
}  // namespace murokey
