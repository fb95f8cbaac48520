// The built program itself under a private X server: the vault opened through
// the start-up dialog by typing, a second start that only wakes the first, a
// login typed into another program by the global hotkey, and the settings
// written when the session ends it (SIGTERM). Quick login's safety in the
// real program: the focus moved to its own main window while the hotkey is
// held, and the session ending in the middle of typing.
#include <signal.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"
#include "support/ClientOutput.h"
#include "support/Process.h"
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

// Quick login in the real program, with a keytarget window as the login form
// and the program in a UTF-8 locale (Chinese passwords typed as characters).
class QuickLoginProgramTest : public test::ProgramX11Fixture {
 protected:
  void SetUp() override {
    ProgramX11Fixture::SetUp();
    if (const char* value = getenv("LC_ALL")) previousLcAll_ = value;
    setenv("LC_ALL", "C.UTF-8", 1);
    previousLocale_ = setlocale(LC_ALL, nullptr);
    ASSERT_NE(setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is missing";
  }
  void TearDown() override {
    setlocale(LC_ALL, previousLocale_.c_str());
    if (previousLcAll_.empty()) {
      unsetenv("LC_ALL");
    } else {
      setenv("LC_ALL", previousLcAll_.c_str(), 1);
    }
    ProgramX11Fixture::TearDown();
  }

  // The vault again, alice's password now `password`.
  void WriteVault(const std::string& password) {
    VaultTree tree;
    Node* web = tree.AddFolder("Web");
    auto item = std::make_unique<RecordData>();
    item->Name = "alice";
    item->Password = password;
    tree.AddRecord(web, "Example Mail", std::move(item));
    SaveDB(tree, bin_ + "v.vorq", "master");
  }

  // keytarget, titled so that the record matches, with the focus.
  std::unique_ptr<ChildProcess> StartKeyTarget() {
    auto target = std::make_unique<ChildProcess>(
        std::vector<std::string>{MUROKEY_KEYTARGET, "Sign in - Example Mail"});
    EXPECT_TRUE(target->WaitForOutput(
        [](const std::string& out) { return out.find("READY") != std::string::npos; }, 20s))
        << target->ErrorOutput();
    return target;
  }
  static std::string TargetWindow(ChildProcess& target) {
    return std::to_string(std::stoull(target.Output().substr(6), nullptr, 16));
  }

  static std::string Keymap() { return RunClient({"xmodmap", "-pke"}).out; }

  static std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  std::string previousLocale_;
  std::string previousLcAll_;
};

// The login window loses the focus to Murokey's own main window while the
// hotkey is still held: nothing is typed anywhere, and the vault the
// session end writes is the one that was opened. (Whether the program reads
// the hotkey before the focus moves or after, it must type nothing: the
// target has lost the focus, or the window in front is its own.)
TEST_F(QuickLoginProgramTest, FocusMovedToOurMainWindowWhileTheHotkeyIsHeldTypesNothing) {
  const std::string vaultBefore = FileBytes(bin_ + "v.vorq");
  ChildProcess program({Program()});
  ASSERT_TRUE(OpenVault(program));
  const std::string main = WaitForWindow(program.Pid(), test::kMainWindowName);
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
  // target, focused again, gets this one. (A press while the first run is
  // still ending is turned away: ask again.)
  Xdotool({"windowfocus", "--sync", TargetWindow(*target)});
  bool typed = false;
  for (int attempt = 0; attempt < 4 && !typed; ++attempt) {
    Xdotool({"key", "ctrl+alt+f"});
    typed = test::WaitUntil([&] { return !test::KeyTargetText(target->Output()).empty(); }, 5s);
  }
  EXPECT_TRUE(test::WaitUntil(
      [&] { return test::KeyTargetText(target->Output()) == "alice\tpw+1\r"; }, 10s))
      << "target: " << target->Output() << "\nprogram: " << program.ErrorOutput();
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const auto status = program.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << program.ErrorOutput();
  EXPECT_EQ(FileBytes(bin_ + "v.vorq"), vaultBefore);
  EXPECT_EQ(test::KeyTargetText(target->Output()), "alice\tpw+1\r");
}

// The session ends in the middle of typing a long Chinese password: typing
// stops and every keycode bound for it is empty again before the program
// ends.
TEST_F(QuickLoginProgramTest, SigtermWhileTypingStopsAndGivesTheKeymapBack) {
  std::string password;
  for (char32_t c = 0x4E00; c < 0x4E00 + 90;
       ++c) {  // 90 different characters, more than the spare keycodes
    password += static_cast<char>(0xE0 | (c >> 12));
    password += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    password += static_cast<char>(0x80 | (c & 0x3F));
  }
  WriteVault(password);
  ChildProcess program({Program()});
  ASSERT_TRUE(OpenVault(program));
  auto target = StartKeyTarget();
  const std::string keymapBefore = Keymap();
  Xdotool({"key", "ctrl+alt+f"});
  // Typing has begun once the first characters are bound.
  ASSERT_TRUE(test::WaitUntil([&] { return Keymap() != keymapBefore; }, 20s, 1ms))
      << program.ErrorOutput();
  ASSERT_EQ(kill(program.Pid(), SIGTERM), 0);
  const auto status = program.Wait(20s);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_EQ(*status, 0) << program.ErrorOutput();
  EXPECT_EQ(Keymap(), keymapBefore);
  // What arrived is the start of the login, not all of it.
  const std::string typed = test::KeyTargetText(target->Output());
  EXPECT_LT(typed.size(), std::string("alice\t").size() + password.size());
  EXPECT_EQ(typed, ("alice\t" + password).substr(0, typed.size()));
}

}  // namespace
}  // namespace murokey
