// murokey-cli search and export, run as a program on a vault written here.
#include <sys/stat.h>

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

#include "core/reports/Report.h"
#include "core/vault/VaultFile.h"
#include "support/Process.h"
#include "support/TempDir.h"
#include "support/TreeBuilder.h"

namespace murokey {
namespace {

using test::MakeTree;
using test::RunClient;
using namespace std::chrono_literals;

class ReportCliTest : public ::testing::Test {
 protected:
  // The vault is saved from `tree` before each test. Expected reports are computed from that same
  // tree.
  void SetUp() override { ASSERT_NO_THROW(SaveDB(*tree, vault, "master")); }

  std::unique_ptr<VaultTree> tree = MakeTree({
      {"Alpha",
       {{"Mail", "https://mail.example", "alice", "pw", "line 1\r\nline 2"},
        {"News", "", "bob", "", ""}}},
      {"Beta", {{"Bank", "", "", "MAIL-pin", ""}}},
      {"Empty", {}},
  });
  test::TempDir dir;
  std::string vault = dir / "v.vorq";
};

TEST_F(ReportCliTest, SearchListsFolderAndTitleInFlatOrder) {
  const auto r = RunClient({MUROKEY_CLI_PATH, "search", vault, "mail"}, 30s, "master\n");
  EXPECT_EQ(r.exitStatus, 0) << r.err;
  // Beta/Bank matches only through "MAIL-pin", so the search is case-insensitive and looks at
  // fields other than the title. Folder names are not searched.
  EXPECT_EQ(r.out, "Alpha\tMail\nBeta\tBank\n");
  const auto none = RunClient({MUROKEY_CLI_PATH, "search", vault, "Empty"}, 30s, "master\n");
  EXPECT_EQ(none.exitStatus, 0) << none.err;
  EXPECT_EQ(none.out, "");  // a folder's title matches nothing
}

// murokey-cli under the environment's language settings alone: none of the
// user's own reaches it.
std::vector<std::string> InLocale(std::vector<std::string> settings,
                                  const std::vector<std::string>& command) {
  // env -u removes the four language variables. The settings follow as NAME=VALUE, and then the
  // command runs.
  std::vector<std::string> argv = {"env", "-u",          "LANGUAGE", "-u",  "LC_ALL",
                                   "-u",  "LC_MESSAGES", "-u",       "LANG"};
  argv.insert(argv.end(), settings.begin(), settings.end());
  argv.insert(argv.end(), command.begin(), command.end());
  return argv;
}

TEST_F(ReportCliTest, ExportWritesTheReportFile) {
  const std::string report = dir / "Report.txt";
  const auto r = RunClient(InLocale({"LANG=C.UTF-8"}, {MUROKEY_CLI_PATH, "export", vault, report}),
                           30s, "master\n");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  // Opened in binary mode so the note's CRLF is compared as written. The report must be readable
  // by its owner only (0600).
  std::ifstream in(report, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ReportText(*tree));
  struct stat st {};
  ASSERT_EQ(::stat(report.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// The labels are English where the user reads English, as in the window
// program; the texts as written everywhere else.
TEST_F(ReportCliTest, ExportIsLabelledInTheUsersLanguage) {
  // LANGUAGE's list puts English first even when LANG is Chinese. LC_ALL=C overrides LANG=en_US,
  // so that case gets the Source texts.
  const struct {
    std::vector<std::string> settings;
    UiLanguage language;
  } cases[] = {
      {{"LANG=en_US.UTF-8"}, UiLanguage::English},
      {{"LANGUAGE=en:zh", "LANG=zh_CN.UTF-8"}, UiLanguage::English},
      {{"LANG=zh_CN.UTF-8"}, UiLanguage::Source},
      {{"LANG=de_DE.UTF-8"}, UiLanguage::Source},
      {{"LC_ALL=C", "LANG=en_US.UTF-8"}, UiLanguage::Source},
  };
  for (const auto& c : cases) {
    const std::string report = dir / "Report.txt";
    const auto r = RunClient(InLocale(c.settings, {MUROKEY_CLI_PATH, "export", vault, report}), 30s,
                             "master\n");
    ASSERT_EQ(r.exitStatus, 0) << c.settings.back() << ": " << r.err;
    std::ifstream in(report, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              ReportText(*tree, LabelsFor(ReportLayout::File, c.language)))
        << c.settings.front();
  }
}

TEST_F(ReportCliTest, WrongPasswordWritesNothing) {
  const std::string report = dir / "Report.txt";
  // On a wrong password, export writes no file and search prints nothing.
  const auto r = RunClient({MUROKEY_CLI_PATH, "export", vault, report}, 30s, "wrong\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("wrong master password"), std::string::npos) << r.err;
  EXPECT_FALSE(std::ifstream(report).good());
  const auto s = RunClient({MUROKEY_CLI_PATH, "search", vault, "mail"}, 30s, "wrong\n");
  EXPECT_EQ(s.exitStatus, 1);
  EXPECT_EQ(s.out, "");
}

TEST_F(ReportCliTest, ExportFailureNamesTheFile) {
  // The parent folder does not exist, so the report cannot be made; the error must name the full
  // path.
  const std::string report = dir / "missing/Report.txt";
  const auto r = RunClient({MUROKEY_CLI_PATH, "export", vault, report}, 30s, "master\n");
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_NE(r.err.find("Cannot create " + report), std::string::npos) << r.err;
}

}  // namespace
}  // namespace murokey
