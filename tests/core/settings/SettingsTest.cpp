/*
 * Tests the settings file and the search for the program's folders. The first fixture gives each
 * test a fresh temporary folder and a settings.xml path inside it. Its tests either write settings
 * with WriteSettings or write raw text with WriteFile, then read them back with ReadSettings and
 * compare each field. The second fixture points HOME at a temporary home folder and unsets the XDG
 * variables. FindProgramFolders, MakePrivateFolders, ResolveVaultPath and ExpandHome then give
 * results that depend only on that home folder and the bin_ folder.
 */
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

#include "core/files/UserFolders.h"
#include "core/settings/Settings.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;
namespace fs = std::filesystem;

class SettingsTest : public ::testing::Test {
 protected:
  // Switches to a UTF-8 locale before each test, so the Chinese DefaultName in
  // WrittenValuesReadBack can be compared byte for byte with the expected file text.
  void SetUp() override { test::UseUtf8Locale(); }
  TempDir dir_;
  // Members are initialised in declaration order, so dir_ already exists when path_ is built from
  // it.
  const std::string path_ = dir_ / "settings.xml";
};

// Holds the values of a default-constructed Settings, for tests that expect a read to leave them
// unchanged.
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
  // 0x6000 is 24576 and 'K' is 75, so the hotkey is 24651, the decimal text expected in the file.
  written.QuickLoginHotkey = 0x6000 | 'K';
  written.AutoSubmit = false;
  written.DefaultName = "张三 \"&<>\" O'Neil";
  written.FirstTip = false;
  WriteSettings(path_, written);
  // Booleans are written as "False", and the hotkey is written in decimal. In DefaultName only the
  // double quote, & and < are escaped, while > and the apostrophe stay as written.
  EXPECT_EQ(ReadFile(path_),
            "<Settings LastFile=\"\" QuickLoginEnabled=\"False\" QuickLoginHotkey=\"24651\" "
            "AutoSubmit=\"False\" DefaultName=\"张三 &quot;&amp;&lt;>&quot; O'Neil\" "
            "FirstTip=\"False\"/>");
  Settings read;
  // A non-empty LastFile before the read shows that the empty attribute overwrites the field and
  // is not skipped.
  read.LastFile = "will be replaced";
  ReadSettings(path_, read);
  EXPECT_EQ(read.LastFile, "");
  EXPECT_FALSE(read.QuickLoginEnabled);
  EXPECT_EQ(read.QuickLoginHotkey, 24651);
  EXPECT_FALSE(read.AutoSubmit);
  EXPECT_EQ(read.DefaultName, written.DefaultName);
  EXPECT_FALSE(read.FirstTip);

  // Second round with a path that holds a space. The default hotkey 49222 must survive a write and
  // read.
  written = Settings{};
  written.LastFile = "/home/user/my vaults/database.vorq";
  WriteSettings(path_, written);
  read = Settings{};
  ReadSettings(path_, read);
  EXPECT_EQ(read.LastFile, written.LastFile);
  EXPECT_EQ(read.QuickLoginHotkey, 49222);
  // Only settings.xml is left after two writes, so writing leaves no other file in the folder.
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"settings.xml"});
}

TEST_F(SettingsTest, ValuesAreConvertedByTheBooleanAndIntegerRules) {
  // The root element's name is not checked, and a declaration and a child element are accepted.
  // Booleans match without regard to case, and "0" reads as false.
  WriteFile(path_,
            "<?xml version=\"1.0\"?>\n<AnyRoot QuickLoginEnabled=\"false\" QuickLoginHotkey=\"0\" "
            "AutoSubmit=\"0\" FirstTip=\"TRUE\"><child/></AnyRoot>");
  Settings s;
  s.LastFile = "x";
  s.DefaultName = "y";
  // FirstTip is preset to false, so reading "TRUE" must really set it.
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
// DefaultName, FirstTip. A missing boolean or integer throws, but a missing string does not. So
// applied is the position of the failing value in that order.
TEST_F(SettingsTest, FailuresStopAtTheFailingValueWithEarlierValuesApplied) {
  struct Case {
    std::string document;
    std::string inMessage;
    int applied;  // how many of the six values were set before the failure
  };
  const std::string full =
      "LastFile=\"/v.vorq\" QuickLoginEnabled=\"False\" QuickLoginHotkey=\"1\" "
      "AutoSubmit=\"False\" "
      "DefaultName=\"me\" FirstTip=\"False\"";
  // Erases attr="value" from the opening name through the closing quote and leaves the spaces
  // around it. For example, removing QuickLoginHotkey leaves two spaces between its neighbours.
  auto without = [&](const std::string& attr) {
    std::string d = full;
    const size_t at = d.find(attr + "=");
    const size_t end = d.find('"', d.find('"', at) + 1);
    d.erase(at, end - at + 1);
    return "<Settings " + d + "/>";
  };
  // at lands just after attr=" (name length plus 2). The text up to the next quote is replaced, so
  // with("AutoSubmit", "") gives AutoSubmit="".
  auto with = [&](const std::string& attr, const std::string& value) {
    std::string d = full;
    const size_t at = d.find(attr + "=\"") + attr.size() + 2;
    d.replace(at, d.find('"', at) - at, value);
    return "<Settings " + d + "/>";
  };
  // For example, a missing QuickLoginHotkey gives 2, because LastFile and QuickLoginEnabled are
  // already set. 70000 is rejected even though it is all digits. Input that is not XML sets
  // nothing.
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
  for (const Case& c : cases) {
    WriteFile(path_, c.document);
    Settings s;
    try {
      ReadSettings(path_, s);
      // Reached only if the read did not throw.
      ADD_FAILURE() << "read: " << c.document;
    } catch (const std::runtime_error& e) {
      // The message must name the failing attribute or quoted value, and the file's path.
      EXPECT_NE(std::string(e.what()).find(c.inMessage), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path_), std::string::npos) << e.what();
    }
    // Each field holds either the value from full or the default, depending on applied. Full's
    // booleans are False, so "applied < 2" expects the default true.
    EXPECT_EQ(s.LastFile, c.applied >= 1 ? "/v.vorq" : "") << c.document;
    EXPECT_EQ(s.QuickLoginEnabled, c.applied < 2) << c.document;
    EXPECT_EQ(s.QuickLoginHotkey, c.applied >= 3 ? 1 : 49222) << c.document;
    EXPECT_EQ(s.AutoSubmit, c.applied < 4) << c.document;
    EXPECT_EQ(s.DefaultName, c.applied >= 5 ? "me" : "") << c.document;
    // FirstTip is the last value and every case fails at it or earlier, so it always keeps its
    // default.
    EXPECT_TRUE(s.FirstTip) << c.document;
  }
}

TEST_F(SettingsTest, WriteFailureIsReportedAndKeepsTheOldFile) {
  WriteFile(path_, "<Settings/>");
  const std::string missing = dir_ / "missing/settings.xml";
  // The target's folder does not exist. The unrelated file at path_ must keep its content.
  EXPECT_THROW(WriteSettings(missing, Settings{}), std::runtime_error);
  EXPECT_EQ(ReadFile(path_), "<Settings/>");
}

// Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type,
// so results compare directly with 0700.
mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

class ProgramFoldersTest : public ::testing::Test {
 protected:
  // Both folders are created here so later tests can check they are still empty. The XDG variables
  // start unset so that only HOME decides the defaults.
  void SetUp() override {
    fs::create_directories(home_);
    fs::create_directories(bin_);
    env_.Set("HOME", home_);
    env_.Set("XDG_CONFIG_HOME", std::nullopt);
    env_.Set("XDG_DATA_HOME", std::nullopt);
  }

  TempDir dir_;
  const std::string home_ = dir_ / "home/user";
  const std::string bin_ = dir_ / "bin";  // where the executable lies, writable
  test::ScopedEnvironment env_;
};

TEST_F(ProgramFoldersTest, InstalledUseKeepsSettingsAndVaultInTheXdgFolders) {
  struct Case {
    std::optional<std::string> configHome, dataHome;
    std::string settings, data;
  };
  const std::string other = dir_ / "other";
  const Case cases[] = {
      // Unset or empty: the defaults under the home folder.
      {std::nullopt, std::nullopt, home_ + "/.config/murokey/", home_ + "/.local/share/murokey/"},
      {"", "", home_ + "/.config/murokey/", home_ + "/.local/share/murokey/"},
      {other + "/conf", other + "/data/", other + "/conf/murokey/", other + "/data/murokey/"},
      // A relative value is invalid and ignored, not taken in the working folder.
      {"conf", "./data", home_ + "/.config/murokey/", home_ + "/.local/share/murokey/"},
  };
  for (const Case& c : cases) {
    env_.Set("XDG_CONFIG_HOME", c.configHome);
    env_.Set("XDG_DATA_HOME", c.dataHome);
    // bin_ holds no settings.xml, so these folders are never portable.
    const ProgramFolders folders = FindProgramFolders(bin_);
    EXPECT_FALSE(folders.portable);
    EXPECT_EQ(folders.settings, c.settings);
    EXPECT_EQ(folders.data, c.data);
    EXPECT_EQ(folders.SettingsPath(), c.settings + "settings.xml");
    EXPECT_EQ(folders.DefaultVaultPath(), c.data + "database.vorq");
  }
  // Asking creates nothing, neither under home nor beside the executable.
  EXPECT_TRUE(fs::is_empty(home_));
  EXPECT_TRUE(fs::is_empty(bin_));
}

TEST_F(ProgramFoldersTest, ASettingsFileBesideTheExecutableMakesThatFolderHoldEverything) {
  WriteFile(bin_ + "/settings.xml", "<Settings/>");
  // With or without a trailing slash, the folders come back ending in exactly one slash.
  for (const std::string& given : {bin_, bin_ + "/"}) {
    const ProgramFolders folders = FindProgramFolders(given);
    EXPECT_TRUE(folders.portable);
    EXPECT_EQ(folders.settings, bin_ + "/");
    EXPECT_EQ(folders.data, bin_ + "/");
    EXPECT_EQ(folders.DefaultVaultPath(), bin_ + "/database.vorq");
    // A relative vault name resolves in the data folder, which here is the executable's folder.
    EXPECT_EQ(ResolveVaultPath("v.vorq", folders), bin_ + "/v.vorq");
  }
  // A folder of that name is no settings file.
  fs::remove(bin_ + "/settings.xml");
  fs::create_directory(bin_ + "/settings.xml");
  EXPECT_FALSE(FindProgramFolders(bin_).portable);
  // An empty executable folder is not portable either.
  EXPECT_FALSE(FindProgramFolders("").portable);
}

TEST_F(ProgramFoldersTest, TheRunningExecutableIsNotPortableByBeingWritable) {
  // The test runs from a writable build folder without a settings.xml.
  const ProgramFolders folders = FindProgramFolders();
  EXPECT_FALSE(folders.portable);
  EXPECT_EQ(folders.settings, home_ + "/.config/murokey/");
}

TEST_F(ProgramFoldersTest, TheDefaultFoldersLieInTheHomeFolderWhereverItIsFound) {
  // A HOME that ends in "//" still gives a single slash before .config and .local.
  env_.Set("HOME", home_ + "//");
  EXPECT_EQ(ConfigHome(), home_ + "/.config");
  EXPECT_EQ(DataHome(), home_ + "/.local/share");
  EXPECT_EQ(ExpandHome("~/v.vorq"), home_ + "/v.vorq");
  // Without HOME: the account's home folder.
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(pw, nullptr);
  env_.Set("HOME", std::nullopt);
  // Both sides are normalised, so a pw_dir that ends in a slash still compares equal.
  EXPECT_EQ(fs::path(ConfigHome()).lexically_normal(),
            (fs::path(pw->pw_dir) / ".config").lexically_normal());
}

TEST_F(ProgramFoldersTest, MissingFoldersAreMadePrivateAndExistingOnesLeftAlone) {
  // Under umask 022 new folders would get 0755. A 0700 result shows the mode is set regardless of
  // the mask. Home is set to 0755 to prove an existing folder is not changed.
  const mode_t oldMask = ::umask(022);
  ::chmod(home_.c_str(), 0755);
  const ProgramFolders folders = FindProgramFolders(bin_);
  MakePrivateFolders(folders.data);
  MakePrivateFolders(folders.settings);
  MakePrivateFolders(folders.settings);  // again: nothing to do
  ::umask(oldMask);
  // Every missing folder on the way is made private, including .local and .config.
  for (const std::string& made :
       {home_ + "/.local", home_ + "/.local/share", home_ + "/.local/share/murokey",
        home_ + "/.config", home_ + "/.config/murokey"}) {
    EXPECT_EQ(ModeOf(made), 0700u) << made;
  }
  EXPECT_EQ(ModeOf(home_), 0755u);

  // Something in the way is reported with the folder's name.
  WriteFile(dir_ / "file", "x");
  try {
    // A path under a regular file cannot be created. The error must name the blocking path,
    // dir_/file.
    MakePrivateFolders(dir_ / "file/murokey");
    ADD_FAILURE() << "a file in the way was not reported";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(dir_ / "file"), std::string::npos) << e.what();
  }
}

TEST_F(ProgramFoldersTest, VaultPathsResolveInTheDataFolderWithTheHomeExpanded) {
  const ProgramFolders folders = FindProgramFolders(bin_);
  const std::string data = home_ + "/.local/share/murokey/";
  // "~" alone becomes the home folder with no slash added. Relative names are joined to the data
  // folder without being normalised, so "./" stays. An empty name stays empty.
  const std::pair<std::string, std::string> cases[] = {
      {"~", home_},
      {"~/", home_ + "/"},
      {"~/vaults/v.vorq", home_ + "/vaults/v.vorq"},
      {"/abs/v.vorq", "/abs/v.vorq"},
      {"v.vorq", data + "v.vorq"},
      {"sub/v.vorq", data + "sub/v.vorq"},
      {"./v.vorq", data + "./v.vorq"},
      // Only the user's own home: another user's and a tilde inside stay as written.
      {"~other/v.vorq", data + "~other/v.vorq"},
      {"a/~/v.vorq", data + "a/~/v.vorq"},
      {"", ""},
  };
  for (const auto& [given, expected] : cases) {
    EXPECT_EQ(ResolveVaultPath(given, folders), expected) << given;
  }
  // ExpandHome on its own also leaves another user's tilde as written.
  EXPECT_EQ(ExpandHome("~other/v"), "~other/v");
}

}  // namespace
}  // namespace murokey
