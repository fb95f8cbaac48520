/*
 * Tests reading and writing the Settings record as one XML element with six attributes. The tests
 * cover the defaults kept when no file exists, the exact bytes written and their escaping, how
 * boolean and integer values are read, a read that stops at a failing value with the earlier
 * values already set, and a failed write. The last test checks where ProgramFolder and the paths
 * built on it lead, depending on XDG_CONFIG_HOME and on whether a settings file sits beside the
 * executable.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/vault/Settings.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// dir_ is declared before path_ because path_ is built from it. Each test gets a fresh folder, so
// it starts with no settings file.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseUtf8Locale(); }
  TempDir dir_;
  const std::string path_ = dir_ / "settings.xml";
};

// These are the values a freshly constructed Settings holds; a read without a file must leave
// every one of them.
void ExpectDefaults(const Settings& s) {
  EXPECT_EQ(s.LastFile, "");
  EXPECT_TRUE(s.QuickLoginEnabled);
  EXPECT_EQ(s.QuickLoginHotkey, 49222);
  EXPECT_TRUE(s.AutoSubmit);
  EXPECT_EQ(s.DefaultName, "");
  EXPECT_TRUE(s.FirstTip);
}

TEST_F(SettingsTest, NoFileKeepsTheDefaults) {
  Settings s;
  ReadSettings(path_, s);
  ExpectDefaults(s);
}

TEST_F(SettingsTest, WrittenValuesReadBack) {
  Settings written;
  written.LastFile = "";
  written.QuickLoginEnabled = false;
  // 0x6000 | 'K' is 24576 + 75 = 24651, the number expected in the written attribute and on
  // reading back.
  written.QuickLoginHotkey = 0x6000 | 'K';
  written.AutoSubmit = false;
  written.DefaultName = "张三 \"&<>\" O'Neil";
  written.FirstTip = false;
  WriteSettings(path_, written);
  // In attribute values, " & and < are written as entities, while > and ' are written as they are.
  // Non-ASCII text is written as its UTF-8 bytes.
  EXPECT_EQ(ReadFile(path_),
            "<Settings LastFile=\"\" QuickLoginEnabled=\"False\" QuickLoginHotkey=\"24651\" "
            "AutoSubmit=\"False\" DefaultName=\"张三 &quot;&amp;&lt;>&quot; O'Neil\" FirstTip=\"False\"/>");
  Settings read;
  // Prefilled, so the empty LastFile read back proves the read overwrites the field instead of
  // skipping it.
  read.LastFile = "will be replaced";
  ReadSettings(path_, read);
  EXPECT_EQ(read.LastFile, "");
  EXPECT_FALSE(read.QuickLoginEnabled);
  EXPECT_EQ(read.QuickLoginHotkey, 24651);
  EXPECT_FALSE(read.AutoSubmit);
  EXPECT_EQ(read.DefaultName, written.DefaultName);
  EXPECT_FALSE(read.FirstTip);

  // Second round: a path with spaces in LastFile and every other field at its default. The hotkey
  // reads back as 49222, and only settings.xml is left in the folder, so the write leaves no other
  // file behind.
  written = Settings{};
  written.LastFile = "/home/user/my vaults/database.vorq";
  WriteSettings(path_, written);
  read = Settings{};
  ReadSettings(path_, read);
  EXPECT_EQ(read.LastFile, written.LastFile);
  EXPECT_EQ(read.QuickLoginHotkey, 49222);
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"settings.xml"});
}

TEST_F(SettingsTest, ValuesAreConvertedByTheBooleanAndIntegerRules) {
  // Any root element name is accepted and its child is ignored. Booleans are read without regard
  // to case ("false", "TRUE") or as a number ("0").
  WriteFile(path_,
            "<?xml version=\"1.0\"?>\n<AnyRoot QuickLoginEnabled=\"false\" QuickLoginHotkey=\"0\" "
            "AutoSubmit=\"0\" FirstTip=\"TRUE\"><child/></AnyRoot>");
  Settings s;
  s.LastFile = "x";
  s.DefaultName = "y";
  // Set to false first, so reading "TRUE" is seen to change it.
  s.FirstTip = false;
  ReadSettings(path_, s);
  EXPECT_EQ(s.LastFile, "");  // missing strings read as empty
  EXPECT_EQ(s.DefaultName, "");
  EXPECT_FALSE(s.QuickLoginEnabled);
  EXPECT_EQ(s.QuickLoginHotkey, 0);
  EXPECT_FALSE(s.AutoSubmit);
  EXPECT_TRUE(s.FirstTip);
}

// Values are applied in the order LastFile, QuickLoginEnabled, QuickLoginHotkey, AutoSubmit,
// DefaultName, FirstTip. The checks below compare each field with what it holds once the read
// stops after "applied" of them. For example, applied 3 means the hotkey is still 49222 and
// AutoSubmit is still true.
TEST_F(SettingsTest, FailuresStopAtTheFailingValueWithEarlierValuesApplied) {
  struct Case {
    std::string document;
    std::string inMessage;
    int applied;  // how many of the six values were set before the failure
  };
  const std::string full =
      "LastFile=\"/v.vorq\" QuickLoginEnabled=\"False\" QuickLoginHotkey=\"1\" AutoSubmit=\"False\" "
      "DefaultName=\"me\" FirstTip=\"False\"";
  // Removes attr="value" with both quotes but not the space before it, so the neighbouring
  // attributes end up two spaces apart.
  auto without = [&](const std::string& attr) {
    std::string d = full;
    const size_t at = d.find(attr + "=");
    const size_t end = d.find('"', d.find('"', at) + 1);
    d.erase(at, end - at + 1);
    return "<Settings " + d + "/>";
  };
  // Replaces only the text between the quotes: at lands just past attr=", so
  // with("QuickLoginHotkey", "12ab") turns "1" into "12ab".
  auto with = [&](const std::string& attr, const std::string& value) {
    std::string d = full;
    const size_t at = d.find(attr + "=\"") + attr.size() + 2;
    d.replace(at, d.find('"', at) - at, value);
    return "<Settings " + d + "/>";
  };
  // The integer read rejects "70000" even though it is all digits. A truncated element and an
  // empty file both fail before any value is set.
  const Case cases[] = {
      {without("QuickLoginEnabled"), "QuickLoginEnabled", 1},
      {without("QuickLoginHotkey"), "QuickLoginHotkey", 2},
      {without("AutoSubmit"), "AutoSubmit", 3},
      {without("FirstTip"), "FirstTip", 5},
      {with("QuickLoginEnabled", "on"), "'on'", 1},
      {with("QuickLoginHotkey", "12ab"), "'12ab'", 2},
      {with("QuickLoginHotkey", "70000"), "'70000'", 2},
      {with("AutoSubmit", ""), "''", 3},
      {with("FirstTip", "yes"), "'yes'", 5},
      {"<Settings LastFile=\"/v.vorq\"", "not valid XML", 0},
      {"", "not valid XML", 0},
  };
  // Each case starts from a fresh Settings, so the checks after the catch see only what this read
  // applied.
  for (const Case& c : cases) {
    WriteFile(path_, c.document);
    Settings s;
    try {
      ReadSettings(path_, s);
      ADD_FAILURE() << "read: " << c.document;
    } catch (const std::runtime_error& e) {
      // The message must quote the offending value (or name the missing attribute) and must name
      // the file.
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    EXPECT_EQ(s.LastFile, c.applied >= 1 ? "/v.vorq" : "") << c.document;
    EXPECT_EQ(s.QuickLoginEnabled, c.applied < 2) << c.document;
    EXPECT_EQ(s.QuickLoginHotkey, c.applied >= 3 ? 1 : 49222) << c.document;
    EXPECT_EQ(s.AutoSubmit, c.applied < 4) << c.document;
    EXPECT_EQ(s.DefaultName, c.applied >= 5 ? "me" : "") << c.document;
    // FirstTip is last in the order, and every case fails at it or earlier, so it always keeps its
    // default of true.
    EXPECT_TRUE(s.FirstTip) << c.document;
  }
}

// The target folder does not exist, so the write must throw, and the settings file already written
// at path_ must be byte for byte unchanged.
TEST_F(SettingsTest, WriteFailureIsReportedAndKeepsTheOldFile) {
  WriteFile(path_, "<Settings/>");
  const std::string missing = dir_ / "missing/settings.xml";
  EXPECT_THROW(WriteSettings(missing, Settings{}), std::runtime_error);
  EXPECT_EQ(ReadFile(path_), "<Settings/>");
}

// One test for both cases: they share the file beside the test program.
TEST(ProgramFolder, IsTheExecutableFolderOnlyWhenSettingsSitThere) {
  char exe[4096];
  // readlink writes no terminating NUL, so n gives the length of the string built below.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  std::string folder(exe, static_cast<size_t>(n));
  // Keeps the trailing slash: "/build/tests/prog" becomes "/build/tests/".
  folder.erase(folder.rfind('/') + 1);
  ASSERT_EQ(access(folder.c_str(), W_OK), 0) << "the test runs from a writable build folder";
  const std::string beside = folder + "settings.xml";
  // A settings.xml already beside the program would switch to portable use from the start and
  // spoil the first half of the test.
  ASSERT_NE(access(beside.c_str(), F_OK), 0) << "left over from an earlier run: " << beside;

  // An installed program: its folder may be writable (root, ~/.local/bin),
  // yet nothing of the user's goes there.
  TempDir config;
  const char* previous = getenv("XDG_CONFIG_HOME");
  // The previous value is copied out now, because the pointer from getenv may not stay valid after
  // setenv. previous stays the test of whether the variable was set at all, since unset and empty
  // differ.
  const std::string saved = previous ? previous : "";
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  // With no settings beside the program, every path lies under $XDG_CONFIG_HOME/murokey/, and
  // relative vault paths are resolved against that folder.
  const std::string own = config / "murokey/";
  EXPECT_EQ(ProgramFolder(), own);
  EXPECT_EQ(DefaultVaultPath(), own + "database.vorq");
  EXPECT_EQ(SettingsPath(), own + "settings.xml");
  EXPECT_EQ(ResolveVaultPath("sub/v.vorq"), own + "sub/v.vorq");
  struct stat st {};
  // After these calls the folder exists, with mode 0700 exactly.
  ASSERT_EQ(stat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Portable use: settings beside the program keep everything there.
  WriteFile(beside, "<Settings/>");
  // Once settings.xml exists beside the program, the same calls resolve to the executable's
  // folder.
  EXPECT_EQ(ProgramFolder(), folder);
  EXPECT_EQ(DefaultVaultPath(), folder + "database.vorq");
  EXPECT_EQ(SettingsPath(), folder + "settings.xml");
  EXPECT_EQ(ResolveVaultPath("sub/v.vorq"), folder + "sub/v.vorq");
  EXPECT_EQ(ResolveVaultPath("/abs/v.vorq"), "/abs/v.vorq");
  // Removed before the environment is restored, so a later run passes the leftover check above.
  unlink(beside.c_str());

  if (previous) {
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

}  // namespace
}  // namespace murokey
