// `cmake --install` of this build tree into a scratch prefix: the programs,
// the menu entry with its quick-login action, the icon at every size, the
// AppStream metainfo, the manual pages and the bash completion land where
// desktops, `man` and bash look for them, and say what the programs do.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <set>
#include <sstream>

#include "core/login/Autostart.h"
#include "support/Process.h"
#include "support/TempDir.h"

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

// The value of key in one group of a desktop entry ("Desktop Action X").
std::string GroupValue(const std::string& text, const std::string& group, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] == '[') {
      inside = line == "[" + group + "]";
    } else if (inside && line.rfind(key + "=", 0) == 0) {
      return line.substr(key.size() + 1);
    }
  }
  return "";
}

// A manual page as its words read: gunzipped, "\-" as "-".
std::string ManualText(const fs::path& page) {
  const auto r = test::RunClient({"gzip", "-dc", page.string()});
  EXPECT_EQ(r.exitStatus, 0) << page << ": " << r.err;
  return std::regex_replace(r.out, std::regex(R"(\\-)"), "-");
}

// Every match of the pattern's first group, in order.
std::set<std::string> AllMatches(const std::string& text, const std::string& pattern) {
  std::set<std::string> found;
  const std::regex re(pattern);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
       ++it) {
    found.insert((*it)[1]);
  }
  return found;
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<test::TempDir>();
    prefix_ = scratch_->path();
    const auto r = test::RunClient(
        {MUROKEY_CMAKE_COMMAND, "--install", MUROKEY_BINARY_DIR, "--prefix", prefix_.string()},
        60s);
    ASSERT_EQ(r.exitStatus, 0) << r.out << r.err;
  }
  static void TearDownTestSuite() { scratch_.reset(); }
  void SetUp() override { ASSERT_TRUE(fs::is_directory(prefix_ / "bin")) << "the install failed"; }

  static inline std::unique_ptr<test::TempDir> scratch_;
  static inline fs::path prefix_;
};

TEST_F(InstallTest, ProgramsEntryAndIconGoWhereDesktopsLook) {
  for (const char* program : {"bin/murokey", "bin/murokey-cli"}) {
    SCOPED_TRACE(program);
    const fs::path path = prefix_ / program;
    ASSERT_TRUE(fs::is_regular_file(path));
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none);
  }
  const fs::path icon = prefix_ / "share/icons/hicolor/scalable/apps/murokey.svg";
  ASSERT_TRUE(fs::is_regular_file(icon));
  EXPECT_NE(ReadFile(icon).find("<svg"), std::string::npos);

  const fs::path entry = prefix_ / "share/applications/murokey.desktop";
  ASSERT_TRUE(fs::is_regular_file(entry));
  const std::string text = ReadFile(entry);
  EXPECT_EQ(DesktopEntryValue(text, "Type"), "Application");
  EXPECT_EQ(DesktopEntryValue(text, "Name"), "Murokey");
  EXPECT_EQ(DesktopEntryValue(text, "Icon"), "murokey");  // the icon's file name, no suffix
  EXPECT_EQ(DesktopEntryValue(text, "Terminal"), "false");
  EXPECT_EQ(DesktopEntryValue(text, "Categories"), "Utility;Security;");
  const auto exec = DesktopEntryValue(text, "Exec");
  ASSERT_TRUE(exec.has_value());
  // Exec names the installed program by the path this install gave it:
  // KWin compares it with the running program's executable, literally.
  const std::string program = (prefix_ / "bin/murokey").string();
  EXPECT_EQ(SplitExecLine(*exec), std::vector<std::string>{program});
  // The Wayland interfaces KWin offers only to programs whose entry asks.
  const auto interfaces = DesktopEntryValue(text, "X-KDE-Wayland-Interfaces");
  ASSERT_TRUE(interfaces.has_value());
  std::set<std::string> asked;
  std::istringstream list(*interfaces);
  for (std::string name; std::getline(list, name, ',');) asked.insert(name);
  EXPECT_EQ(asked,
            (std::set<std::string>{"org_kde_plasma_window_management", "org_kde_kwin_fake_input"}));

  // The quick login as an action of the menu entry (a right click in most
  // menus and docks).
  EXPECT_EQ(DesktopEntryValue(text, "Actions"), "QuickLogin;");
  EXPECT_EQ(SplitExecLine(GroupValue(text, "Desktop Action QuickLogin", "Exec")),
            (std::vector<std::string>{program, "--quick-login"}));
  EXPECT_FALSE(GroupValue(text, "Desktop Action QuickLogin", "Name").empty());

  const auto validated = test::RunClient({"desktop-file-validate", entry.string()});
  EXPECT_EQ(validated.exitStatus, 0) << validated.out << validated.err;
  EXPECT_EQ(validated.out.find("error"), std::string::npos) << validated.out;
}

TEST_F(InstallTest, PngIconsAtTheUsualSizes) {
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = ReadFile(prefix_ / "share/icons/hicolor" / name / "apps/murokey.png");
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The header chunk: width and height, big-endian, at bytes 16 and 20.
    auto byte = [&](size_t at) { return static_cast<unsigned char>(png[at]); };
    auto number = [&](size_t at) {
      return byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    EXPECT_EQ(number(16), size);
    EXPECT_EQ(number(20), size);
  }
}

TEST_F(InstallTest, MetainfoValidatesAndPointsAtTheMenuEntry) {
  const fs::path metainfo = prefix_ / "share/metainfo/org.murokey.Murokey.metainfo.xml";
  ASSERT_TRUE(fs::is_regular_file(metainfo));
  const std::string text = ReadFile(metainfo);
  EXPECT_NE(text.find("<id>org.murokey.Murokey</id>"), std::string::npos);
  const auto launchable = AllMatches(text, R"(<launchable type="desktop-id">([^<]+)<)");
  ASSERT_EQ(launchable.size(), 1u);
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/applications" / *launchable.begin()));

  const auto validated =
      test::RunClient({"appstreamcli", "validate", "--no-net", metainfo.string()}, 60s);
  EXPECT_EQ(validated.exitStatus, 0) << validated.out << validated.err;
}

TEST_F(InstallTest, ManualPagesDescribeEveryOptionAndCommand) {
  const fs::path man = prefix_ / "share/man/man1";
  const std::string program = ManualText(man / "murokey.1.gz");
  const auto help = test::RunClient({(prefix_ / "bin/murokey").string(), "--help"});
  ASSERT_EQ(help.exitStatus, 0) << help.err;
  const auto options = AllMatches(help.out, R"((--[a-z-]+))");
  EXPECT_EQ(options, (std::set<std::string>{"--help", "--quick-login", "--show", "--version"}));
  for (const std::string& option : options) {
    EXPECT_NE(program.find(option), std::string::npos) << "murokey.1 misses " << option;
  }

  const std::string cli = ManualText(man / "murokey-cli.1.gz");
  const auto cliHelp = test::RunClient({(prefix_ / "bin/murokey-cli").string(), "--help"});
  ASSERT_EQ(cliHelp.exitStatus, 0) << cliHelp.err;
  const auto commands = AllMatches(cliHelp.out, R"(\n  ([a-z-]+) )");
  ASSERT_GE(commands.size(), 10u) << cliHelp.out;
  for (const std::string& command : commands) {
    // Each command heads an entry of its own: ".TP", then the command in bold.
    const std::regex heading(R"(\n\.TP\n(\.BI? |\\fB))" + command + R"((\\fR)?[ \n])");
    EXPECT_TRUE(std::regex_search(cli, heading)) << "murokey-cli.1 misses " << command;
  }

  // The copyright and changelog every Debian package carries.
  EXPECT_TRUE(fs::is_regular_file(prefix_ / "share/doc/murokey/copyright"));
  const std::string changelog = ManualText(prefix_ / "share/doc/murokey/changelog.gz");
  EXPECT_EQ(changelog.rfind("murokey (", 0), 0u) << changelog;
}

// What bash offers after the words typed so far (the last one being
// completed), with the installed completion loaded as bash-completion loads it.
std::vector<std::string> Complete(const fs::path& prefix, const std::string& words) {
  const std::string script =
      "source /usr/share/bash-completion/bash_completion || exit 3\n"
      "source \"$0\" || exit 4\n"
      "COMP_LINE=\"$1\"; COMP_POINT=${#COMP_LINE}\n"
      "read -ra COMP_WORDS <<<\"$1\"\n"
      "[[ $1 == *' ' ]] && COMP_WORDS+=('')\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "_murokey_cli murokey-cli \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  const auto r =
      test::RunClient({"bash", "-c", script,
                       (prefix / "share/bash-completion/completions/murokey-cli").string(), words});
  EXPECT_EQ(r.exitStatus, 0) << "bash-completion (the Debian package) must be installed: " << r.err;
  std::vector<std::string> offered;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) offered.push_back(line);
  }
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST_F(InstallTest, BashCompletesTheCommandsAndTheirOptions) {
  // Every command of murokey-cli, and only those.
  const auto cliHelp = test::RunClient({(prefix_ / "bin/murokey-cli").string(), "--help"});
  const auto commands = AllMatches(cliHelp.out, R"(\n  ([a-z-]+) )");
  std::vector<std::string> expected(commands.begin(), commands.end());
  expected.push_back("--help");
  expected.push_back("--version");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Complete(prefix_, "murokey-cli "), expected);

  EXPECT_EQ(Complete(prefix_, "murokey-cli gen"), std::vector<std::string>{"generate"});
  EXPECT_EQ(Complete(prefix_, "murokey-cli generate --no-"),
            (std::vector<std::string>{"--no-digits", "--no-letters", "--no-mixcase"}));
  EXPECT_EQ(Complete(prefix_, "murokey-cli add v.vorq Web Mail --u"),
            (std::vector<std::string>{"--url", "--user"}));
  EXPECT_EQ(Complete(prefix_, "murokey-cli generate --length "), std::vector<std::string>{});
}

}  // namespace
}  // namespace murokey
