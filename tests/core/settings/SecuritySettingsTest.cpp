// The security options of the settings file: kept as attributes after the
// six older ones, written only when they differ from their defaults.
#include <gtest/gtest.h>

#include "core/settings/Settings.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::ReadFile;
using test::TempDir;
using test::WriteFile;

// Sets a UTF-8 locale and gives each test its own temporary folder. dir_ is declared before path_,
// so it is built first and path_ can lie inside it.
class SecuritySettingsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseUtf8Locale(); }
  TempDir dir_;
  const std::string path_ = dir_ / "settings.xml";
};

// Holds the six older attributes and none of the security ones. A default Settings with only
// LastFile set writes exactly these bytes.
constexpr char kOlderFile[] =
    "<Settings LastFile=\"/v.vorq\" QuickLoginEnabled=\"True\" QuickLoginHotkey=\"49222\" "
    "AutoSubmit=\"True\" DefaultName=\"\" FirstTip=\"True\"/>";

TEST_F(SecuritySettingsTest, AFileWithoutThemReadsAsTheDefaultsAndDefaultsAddNothing) {
  WriteFile(path_, kOlderFile);
  Settings s;
  ReadSettings(path_, s);
  // The defaults are a 10-second clipboard delay, clearing the name off, locking on screen lock
  // on, and an idle lock of 0 minutes.
  EXPECT_EQ(s.ClipboardClearDelay, 10u);
  EXPECT_FALSE(s.ClearNameToo);
  EXPECT_TRUE(s.LockOnScreenLock);
  EXPECT_EQ(s.IdleLockMinutes, 0u);
  // Written back with the defaults: byte for byte the older file.
  WriteSettings(path_, s);
  // Defaults are never written, so writing the file back reproduces the older file byte for byte.
  EXPECT_EQ(ReadFile(path_), kOlderFile);
}

TEST_F(SecuritySettingsTest, ChangedValuesAreWrittenAfterTheOlderOnesAndReadBack) {
  struct Case {
    unsigned delay;
    bool nameToo;
    bool lockOnScreenLock;
    unsigned idle;
    std::string added;  // the attributes after FirstTip
  };
  // Only the values that differ from their defaults appear. They come in the order
  // ClipboardClearDelay, ClearNameToo, LockOnScreenLock, IdleLockMinutes. 3600 and 1440 are
  // accepted as values.
  const Case cases[] = {
      {0, false, true, 0, " ClipboardClearDelay=\"0\""},
      {10, true, true, 0, " ClearNameToo=\"True\""},
      {10, false, false, 0, " LockOnScreenLock=\"False\""},
      {10, false, true, 15, " IdleLockMinutes=\"15\""},
      {3600, true, false, 1440,
       " ClipboardClearDelay=\"3600\" ClearNameToo=\"True\" LockOnScreenLock=\"False\" "
       "IdleLockMinutes=\"1440\""},
  };
  for (const Case& c : cases) {
    Settings written;
    written.LastFile = "/v.vorq";
    written.ClipboardClearDelay = c.delay;
    written.ClearNameToo = c.nameToo;
    written.LockOnScreenLock = c.lockOnScreenLock;
    written.IdleLockMinutes = c.idle;
    WriteSettings(path_, written);
    std::string expected = kOlderFile;
    // size() - 2 is the position just before the closing "/>", so the added attributes come after
    // FirstTip.
    expected.insert(expected.size() - 2, c.added);
    EXPECT_EQ(ReadFile(path_), expected);
    Settings read;
    ReadSettings(path_, read);
    EXPECT_EQ(read.ClipboardClearDelay, c.delay) << c.added;
    EXPECT_EQ(read.ClearNameToo, c.nameToo) << c.added;
    EXPECT_EQ(read.LockOnScreenLock, c.lockOnScreenLock) << c.added;
    EXPECT_EQ(read.IdleLockMinutes, c.idle) << c.added;
    EXPECT_EQ(read.LastFile, "/v.vorq");
  }
}

TEST_F(SecuritySettingsTest, TheDesktopsPermissionToTypeIsKeptOnlyWhenThereIsOne) {
  struct Case {
    std::string token;  // the RemoteDesktop portal's restore token
    std::string added;
  };
  const Case cases[] = {
      {"", ""},
      {"5f0c2a4e-0b1d-4b7e-9d35-1c2f3a4b5c6d",
       " RemoteDesktopToken=\"5f0c2a4e-0b1d-4b7e-9d35-1c2f3a4b5c6d\""},
      {"a<b&\"c", " RemoteDesktopToken=\"a&lt;b&amp;&quot;c\""},
  };
  // An empty token writes no attribute. The characters <, & and " are written as XML entities, and
  // reading the file back restores the raw token.
  for (const Case& c : cases) {
    Settings written;
    written.LastFile = "/v.vorq";
    written.RemoteDesktopToken = c.token;
    WriteSettings(path_, written);
    std::string expected = kOlderFile;
    expected.insert(expected.size() - 2, c.added);
    EXPECT_EQ(ReadFile(path_), expected);
    Settings read;
    ReadSettings(path_, read);
    EXPECT_EQ(read.RemoteDesktopToken, c.token);
  }
  // After the other options.
  Settings both;
  both.LastFile = "/v.vorq";
  both.IdleLockMinutes = 5;
  both.RemoteDesktopToken = "t";
  WriteSettings(path_, both);
  std::string expected = kOlderFile;
  // The token comes after IdleLockMinutes.
  expected.insert(expected.size() - 2, " IdleLockMinutes=\"5\" RemoteDesktopToken=\"t\"");
  EXPECT_EQ(ReadFile(path_), expected);
}

TEST_F(SecuritySettingsTest, ValuesThatDoNotConvertAreReportedWithTheOlderValuesApplied) {
  // The delay must lie in 0..3600 and the idle minutes in 0..1440, and booleans must be True or
  // False. When a value is empty or overflows, the message names the attribute rather than quoting
  // the value.
  const std::pair<std::string, std::string> cases[] = {
      {" ClipboardClearDelay=\"-1\"", "'-1'"},
      {" ClipboardClearDelay=\"3601\"", "'3601'"},
      {" ClipboardClearDelay=\"\"", "ClipboardClearDelay"},
      {" ClearNameToo=\"maybe\"", "'maybe'"},
      {" LockOnScreenLock=\"2x\"", "'2x'"},
      {" IdleLockMinutes=\"1441\"", "'1441'"},
      {" IdleLockMinutes=\"99999999999\"", "IdleLockMinutes"},
  };
  for (const auto& [attribute, inMessage] : cases) {
    std::string document =
        "<Settings LastFile=\"/v.vorq\" QuickLoginEnabled=\"False\" QuickLoginHotkey=\"1\" "
        "AutoSubmit=\"True\" FirstTip=\"False\"/>";
    // The bad attribute goes in after FirstTip, just before "/>".
    document.insert(document.size() - 2, attribute);
    WriteFile(path_, document);
    Settings s;
    try {
      ReadSettings(path_, s);
      ADD_FAILURE() << "read: " << document;
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(inMessage), std::string::npos) << e.what();
    }
    // FirstTip is True by default, so reading False here shows that the older attributes were
    // applied before the error was thrown.
    EXPECT_FALSE(s.FirstTip) << document;
    EXPECT_EQ(s.LastFile, "/v.vorq");
  }
}

}  // namespace
}  // namespace murokey
