// `cmake --install` of this build tree into a scratch prefix: the programs,
// the menu entry and the icon land where desktops look for them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/login/Autostart.h"
#include "support/Process.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace murokey {
namespace {

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(InstallTest, ProgramsEntryAndIconGoWhereDesktopsLook) {
  std::string pattern = (fs::temp_directory_path() / "murokey-install-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path prefix = pattern;

  auto r = test::RunClient(
      {MUROKEY_CMAKE_COMMAND, "--install", MUROKEY_BINARY_DIR, "--prefix", prefix.string()}, 60s);
  ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;

  for (const char* program : {"bin/murokey", "bin/murokey-cli"}) {
    SCOPED_TRACE(program);
    const fs::path path = prefix / program;
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
  const fs::path icon = prefix / "share/icons/hicolor/scalable/apps/murokey.svg";
  ASSERT_TRUE(fs::is_regular_file(icon));
  EXPECT_NE(ReadFile(icon).find("<svg"), std::string::npos);

  const fs::path entry = prefix / "share/applications/murokey.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string text = ReadFile(entry);
  EXPECT_EQ(DesktopEntryValue(text, "Type"), "Application");
  EXPECT_EQ(DesktopEntryValue(text, "Name"), "Murokey");
  EXPECT_EQ(DesktopEntryValue(text, "Icon"), "murokey");  // the icon's file name, no suffix
  EXPECT_EQ(DesktopEntryValue(text, "Terminal"), "false");
  EXPECT_EQ(DesktopEntryValue(text, "Categories"), "Utility;Security;");
  const auto exec = DesktopEntryValue(text, "Exec");
  ASSERT_TRUE(exec.has_value());
  // Exec names the installed program, found through PATH.
  EXPECT_EQ(SplitExecLine(*exec), std::vector<std::string>{"murokey"});

  std::error_code ec;
  fs::remove_all(prefix, ec);
}

}  // namespace
}  // namespace murokey
