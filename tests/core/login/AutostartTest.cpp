/*
 * Tests where the autostart desktop entry lives, how InitStartup, SetStartup and SwitchAutorun
 * write or remove it, how GetStartup reads it back, and the desktop-entry text helpers (string
 * escapes, Exec quoting and splitting, value lookup). Each fixture test runs in a fresh temporary
 * root, with HOME and XDG_CONFIG_HOME pointed inside it and restored afterwards. Entries are
 * checked through DesktopEntryValue and SplitExecLine, so the Exec line must parse back to the
 * exact path, not only match as text.
 */
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

#include "core/login/Autostart.h"

namespace fs = std::filesystem;

namespace murokey {
namespace {

// The entry's file name is this title plus ".desktop", as Entry() spells out.
const std::string kTitle = "Murokey 3";

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// ASSERT_TRUE here ends only this helper on failure; the calling test goes on.
void WriteFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  ASSERT_TRUE(out.good()) << path;
}

// Every test gets its own configuration home and home folder, and the
// caller's environment back afterwards.
class AutostartTest : public ::testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in place, hence the writable buffer. Both variables are saved
  // before setenv so TearDown can put them back. The "config" folder is not created, so writing an
  // entry must create its own folders.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "murokey-autostart-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    Save("XDG_CONFIG_HOME");
    Save("HOME");
    fs::create_directories(root_ / "home");
    fs::create_directories(root_ / "start");
    setenv("HOME", (root_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
  }
  // The root gets full owner rights first so its mode cannot block removal; the error_code keeps
  // cleanup from throwing.
  void TearDown() override {
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::permissions(root_, fs::perms::owner_all, ec);
    fs::remove_all(root_, ec);
  }
  // An unset variable is stored as nullopt so TearDown unsets it rather than setting it to an
  // empty value.
  void Save(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
  }
  fs::path Entry() const { return root_ / "config" / "autostart" / "Murokey 3.desktop"; }
  // The arguments of the entry's Exec line, read back as a desktop would.
  std::vector<std::string> ExecArguments() const {
    // No Exec key gives an empty list, which fails any comparison with a one-path list.
    auto exec = DesktopEntryValue(ReadFile(Entry()), "Exec");
    if (!exec) return {};
    return SplitExecLine(*exec);
  }

  fs::path root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// An absolute XDG_CONFIG_HOME is used as is; a relative or missing one falls back to HOME/.config.
TEST_F(AutostartTest, FolderFollowsXdgConfigHomeOrFallsBackToHome) {
  EXPECT_EQ(AutostartFolder(), (root_ / "config" / "autostart").string());
  EXPECT_EQ(AutostartEntryPath(kTitle), Entry().string());
  // A relative value is not a valid configuration home.
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(AutostartFolder(), (root_ / "home" / ".config" / "autostart").string());
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(AutostartFolder(), (root_ / "home" / ".config" / "autostart").string());
}

// With no settings file this counts as a first start: InitStartup returns true, leaves the error
// empty and writes an entry.
TEST_F(AutostartTest, FirstStartWritesTheEntryForThisExecutable) {
  std::string error;
  EXPECT_TRUE(InitStartup(kTitle, (root_ / "start" / "settings.xml").string(), &error));
  EXPECT_EQ(error, "");
  ASSERT_TRUE(fs::is_regular_file(Entry()));
  const std::string text = ReadFile(Entry());
  EXPECT_EQ(DesktopEntryValue(text, "Type"), "Application");
  EXPECT_EQ(DesktopEntryValue(text, "Name"), kTitle);
  EXPECT_EQ(DesktopEntryValue(text, "X-GNOME-Autostart-enabled"), "true");

  // /proc/self/exe is resolved through symlinks, so ExecutablePath must return the resolved path.
  const std::string self = fs::canonical("/proc/self/exe").string();
  EXPECT_EQ(ExecutablePath(), self);
  EXPECT_EQ(fs::path(self).filename(), "login_autostart_test");
  EXPECT_EQ(ExecArguments(), std::vector<std::string>{self});
  // Readable by the session, not only by us.
  EXPECT_EQ(fs::status(Entry()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

// An existing settings file marks a later start: InitStartup writes nothing and reports false;
// once an entry exists it reports true and keeps the entry's Exec path rather than this
// executable.
TEST_F(AutostartTest, LaterStartKeepsTheUsersChoice) {
  WriteFile(root_ / "start" / "settings.xml", "<Settings/>");
  EXPECT_FALSE(InitStartup(kTitle, (root_ / "start" / "settings.xml").string()));
  EXPECT_FALSE(fs::exists(Entry()));

  SetStartup(kTitle, true, "/usr/bin/murokey");
  EXPECT_TRUE(InitStartup(kTitle, (root_ / "start" / "settings.xml").string()));
  EXPECT_EQ(ExecArguments(), std::vector<std::string>{"/usr/bin/murokey"});
}

// Switching off deletes the file, a second switch-off is a no-op, and switching on writes this
// executable again.
TEST_F(AutostartTest, SwitchAutorunRemovesAndWritesAgain) {
  ASSERT_TRUE(InitStartup(kTitle, (root_ / "start" / "settings.xml").string()));
  SwitchAutorun(kTitle, false);
  EXPECT_FALSE(fs::exists(Entry()));
  EXPECT_FALSE(GetStartup(kTitle));
  SwitchAutorun(kTitle, false);  // already gone: nothing to do, no error
  EXPECT_FALSE(GetStartup(kTitle));
  SwitchAutorun(kTitle, true);
  EXPECT_TRUE(GetStartup(kTitle));
  EXPECT_EQ(ExecArguments(), std::vector<std::string>{ExecutablePath()});
}

// The same title maps to the same file, so the second path overwrites the first and the folder
// holds exactly one file.
TEST_F(AutostartTest, ASecondCopyTakesTheEntryOver) {
  SetStartup(kTitle, true, "/opt/one/murokey");
  SetStartup(kTitle, true, "/opt/two/murokey");
  EXPECT_EQ(ExecArguments(), std::vector<std::string>{"/opt/two/murokey"});
  EXPECT_EQ(std::distance(fs::directory_iterator(Entry().parent_path()), fs::directory_iterator()),
            1);
}

TEST_F(AutostartTest, ExecLineQuotesThePathAsDesktopsExpect) {
  struct Case {
    std::string path;
    std::string line;  // as written in the file
  };
  const Case cases[] = {
      {"/usr/bin/murokey", "Exec=/usr/bin/murokey"},
      {"/opt/My Apps/murokey", "Exec=\"/opt/My Apps/murokey\""},
      {"/opt/100%/murokey", "Exec=/opt/100%%/murokey"},
      {"/opt/it's/murokey", "Exec=\"/opt/it's/murokey\""},
      {"/opt/a$b/murokey", "Exec=\"/opt/a\\\\$b/murokey\""},
      {"/opt/a\\b/murokey", "Exec=\"/opt/a\\\\\\\\b/murokey\""},
      {"/opt/say \"hi\"/m`x`", "Exec=\"/opt/say \\\\\"hi\\\\\"/m\\\\`x\\\\`\""},
      {"/opt/50% off/m", "Exec=\"/opt/50%% off/m\""},
      {"/opt/new\nline/m", "Exec=\"/opt/new\\nline/m\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SetStartup(kTitle, true, c.path);
    const std::string text = ReadFile(Entry());
    // The newlines on both sides make the Exec line match as a whole line.
    EXPECT_NE(text.find("\n" + c.line + "\n"), std::string::npos) << text;
    EXPECT_EQ(ExecArguments(), std::vector<std::string>{c.path});
  }
}

// SetStartup throws a StartupError whose message starts with the title prefix and carries a
// reason; InitStartup reports the same text through its error argument.
TEST_F(AutostartTest, WriteFailureNamesTheTitleAndTheReason) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"configuration home is a file",
       [&] {
         WriteFile(root_ / "plain", "x");
         setenv("XDG_CONFIG_HOME", (root_ / "plain").c_str(), 1);
       }},
      {"read-only file system", [] { setenv("XDG_CONFIG_HOME", "/proc", 1); }},
      {"entry name taken by a folder", [&] { fs::create_directories(Entry() / "inside"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset first, since an earlier case may have pointed it elsewhere.
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    c.arrange();
    try {
      SetStartup(kTitle, true, "/usr/bin/murokey");
      ADD_FAILURE() << "no error raised";
    } catch (const StartupError& e) {
      const std::string message = e.what();
      const std::string prefix = "Failed to set data for 'Murokey 3': ";
      EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
      EXPECT_GT(message.size(), prefix.size()) << "no reason given";
    }
    std::string error;
    InitStartup(kTitle, (root_ / "start" / "settings.xml").string(), &error);
    EXPECT_EQ(error.rfind("Failed to set data for 'Murokey 3': ", 0), 0u) << error;
    // No temporary file is left behind where the folder exists.
    if (fs::is_directory(Entry().parent_path())) {
      // Only the entry itself may remain, so a failed write leaves no temporary file.
      for (const auto& f : fs::directory_iterator(Entry().parent_path())) {
        EXPECT_EQ(f.path(), Entry());
      }
    }
  }
}

// A configuration home that is a file reads as off, and deleting there raises nothing.
TEST_F(AutostartTest, UnreadableFolderOrEntryCountsAsOff) {
  WriteFile(root_ / "plain", "x");
  setenv("XDG_CONFIG_HOME", (root_ / "plain").c_str(), 1);
  EXPECT_FALSE(GetStartup(kTitle));
  SetStartup(kTitle, false);  // deleting where nothing can be read is silent
}

// Hidden=true or X-GNOME-Autostart-enabled=false switch the entry off only inside the [Desktop
// Entry] group; the same key under another group is ignored.
TEST_F(AutostartTest, EntrySwitchedOffByTheDesktopCountsAsOff) {
  struct Case {
    std::string extra;
    bool on;
  };
  const Case cases[] = {
      {"", true},
      {"Hidden=true\n", false},
      {"Hidden=false\n", true},
      {"X-GNOME-Autostart-enabled=false\n", false},
      {"[Other Group]\nHidden=true\n", true},
  };
  fs::create_directories(Entry().parent_path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.extra);
    WriteFile(Entry(), "[Desktop Entry]\nType=Application\nExec=murokey\n" + c.extra);
    EXPECT_EQ(GetStartup(kTitle), c.on);
  }
  // Switching on again rewrites the entry as ours.
  SetStartup(kTitle, true, "/usr/bin/murokey");
  EXPECT_TRUE(GetStartup(kTitle));
}

// Only a leading space becomes \s, and an unknown escape such as \; is left as written.
TEST(DesktopEntryText, StringEscapesRoundTrip) {
  for (std::string s : {"plain", " leading space", "tab\there", "back\\slash", "cr\rlf\n", ""}) {
    EXPECT_EQ(UnescapeDesktopString(EscapeDesktopString(s)), s);
  }
  EXPECT_EQ(EscapeDesktopString(" a b"), "\\sa b");
  EXPECT_EQ(UnescapeDesktopString("keep \\; as is"), "keep \\; as is");
}

// Runs of spaces separate arguments, %% becomes %, other field codes such as %f stay literal, and
// an unclosed quote or text glued after a closing quote throws invalid_argument.
TEST(DesktopEntryText, ExecLineSplitsLikeADesktop) {
  EXPECT_EQ(SplitExecLine("a  \"b c\" d%%e %f"),
            (std::vector<std::string>{"a", "b c", "d%e", "%f"}));
  EXPECT_EQ(SplitExecLine("\"\""), std::vector<std::string>{""});
  EXPECT_EQ(QuoteExecArgument(""), "\"\"");
  EXPECT_THROW(SplitExecLine("\"open"), std::invalid_argument);
  EXPECT_THROW(SplitExecLine("\"a\"b"), std::invalid_argument);
}

// Only keys of [Desktop Entry] count; spaces around = and a trailing \r are dropped, a localized
// key matches only by its exact name, and a missing key gives nullopt.
TEST(DesktopEntryText, ValueLooksOnlyInTheEntryGroup) {
  const std::string text =
      "# comment\n[Desktop Action x]\nName=Other\n[Desktop Entry]\nName[de]=Deutsch\n"
      "Name = Murokey 3\r\n";
  EXPECT_EQ(DesktopEntryValue(text, "Name"), "Murokey 3");
  EXPECT_EQ(DesktopEntryValue(text, "Name[de]"), "Deutsch");
  EXPECT_EQ(DesktopEntryValue(text, "Exec"), std::nullopt);
}

}  // namespace
}  // namespace murokey
