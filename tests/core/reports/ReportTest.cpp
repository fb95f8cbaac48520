/*
 * Tests the plaintext vault report three ways: ReportText gives the file's bytes, ReportLines
 * gives the lines for the file or printout layout, and CreateReport writes the text to a path.
 * Each line of ReportText ends in CRLF; a folder gives a blank line, "[name]" and a blank line,
 * and each record gives five labelled lines and a blank line. Label bytes follow the code page of
 * the current locale, so the fixture sets C.UTF-8 before each test and the GBK test loads its own
 * locale. CreateReport gives the file mode 0600 and refuses anything at the path that is not a
 * plain file. Every failure is a ReportError whose step, errno and message the tests check.
 */
#include <langinfo.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <spawn.h>
#include <vector>

#include "core/reports/Report.h"
#include "support/FileSizeLimit.h"
#include "support/Locales.h"
#include "support/TempDir.h"
#include "support/TreeBuilder.h"

namespace murokey {
namespace {

using test::MakeTree;
using test::TempDir;

extern "C" char** environ;

// Reads in binary mode so that CRLF pairs and raw label bytes are compared exactly. A file that
// cannot be opened yields an empty string, because the stream has nothing to read.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The labels of the file, spelled out byte for byte (UTF-8).
const std::string kTitle = "  \xE6\xA0\x87\xE9\xA2\x98     : ";         // 标题
const std::string kUrl = "  \xE7\xBD\x91\xE5\x9D\x80     : ";           // 网址
const std::string kName = "  \xE7\x94\xA8\xE6\x88\xB7\xE5\x90\x8D : ";  // 用户名
const std::string kPassword = "  \xE5\xAF\x86\xE7\xA0\x81  : ";         // 密码
// Each label is two spaces, the label bytes, some padding spaces and ": ". The padding differs
// from label to label, and these exact bytes are what ReportText is expected to emit under a UTF-8
// code page.
const std::string kNote = "  \xE8\xAF\xB4\xE6\x98\x8E      : ";         // 说明

// The report starts under the C or a UTF-8 locale, where the code page is UTF-8.
class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(std::setlocale(LC_ALL, "C.UTF-8")) << "no C.UTF-8 locale"; }
  // Returns to "C" so that a locale set here, or the GBK locale set by one test, does not carry
  // into the next test.
  void TearDown() override { std::setlocale(LC_ALL, "C"); }
};

// Nine lines: a blank line, "[Web]", a blank line, five field lines and the blank line that closes
// the record, each ending in CRLF.
TEST_F(ReportTest, OneFolderOneRecordIsNineLines) {
  auto tree = MakeTree({{"Web", {{"Mail", "https://mail.example", "alice", "pw1", "hi"}}}});
  const std::string expected =
      "\r\n"
      "[Web]\r\n"
      "\r\n" +
      kTitle + "Mail\r\n" + kUrl + "https://mail.example\r\n" + kName + "alice\r\n" + kPassword +
      "pw1\r\n" + kNote + "hi\r\n" + "\r\n";
  // With no labels argument, ReportText uses the file layout's labels in the current code page.
  EXPECT_EQ(ReportText(*tree), expected);
}

TEST_F(ReportTest, FoldersRecordsEmptyFieldsAndNotes) {
  // Folders come in sorted order whatever the order of adding; Empty is left out.
  auto tree = MakeTree({
      {"Shops", {{"Zoo", "", "", "", ""}}},
      {"Empty", {}},
      {"Banks", {{"B2", "u2", "n2", "p2", "line one\r\nline two"}, {"B1", "u1", "n1", "p1", ""}}},
  });
  // Banks comes before Shops and B1 before B2, although both were added in the other order. The
  // empty folder adds no bytes at all. Empty fields leave the label with nothing after it, and the
  // note's inner CRLF is copied unchanged.
  const std::string expected =
      "\r\n[Banks]\r\n\r\n" + kTitle + "B1\r\n" + kUrl + "u1\r\n" + kName + "n1\r\n" + kPassword +
      "p1\r\n" + kNote + "\r\n\r\n" + kTitle + "B2\r\n" + kUrl + "u2\r\n" + kName + "n2\r\n" +
      kPassword + "p2\r\n" + kNote + "line one\r\nline two\r\n\r\n" + "\r\n[Shops]\r\n\r\n" +
      kTitle + "Zoo\r\n" + kUrl + "\r\n" + kName + "\r\n" + kPassword + "\r\n" + kNote + "\r\n\r\n";
  EXPECT_EQ(ReportText(*tree), expected);
}

// An English interface hands in English labels, lined up in the fixed-width
// font of both the file and the printout.
TEST_F(ReportTest, TheCallersLabelsLabelTheLines) {
  auto tree = MakeTree({{"Web", {{"Mail", "https://mail.example", "alice", "pw1", "hi"}}}});
  // The English labels are the same for both layouts, so the file and the printout give identical
  // lines here.
  for (ReportLayout layout : {ReportLayout::File, ReportLayout::Printout}) {
    const ReportLabels english = LabelsFor(layout, UiLanguage::English);
    const std::vector<std::string> expected = {"",
                                               "[Web]",
                                               "",
                                               "  Title     : Mail",
                                               "  URL       : https://mail.example",
                                               "  User name : alice",
                                               "  Password  : pw1",
                                               "  Note      : hi",
                                               ""};
    EXPECT_EQ(ReportLines(*tree, english), expected);
  }
  EXPECT_EQ(ReportText(*tree, LabelsFor(ReportLayout::File, UiLanguage::English)),
            "\r\n[Web]\r\n\r\n  Title     : Mail\r\n  URL       : https://mail.example\r\n"
            "  User name : alice\r\n  Password  : pw1\r\n  Note      : hi\r\n\r\n");
  TempDir dir;
  // The file written must match ReportText with the same labels byte for byte.
  CreateReport(*tree, dir / "Report.txt", LabelsFor(ReportLayout::File, UiLanguage::English));
  std::ifstream in(dir / "Report.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            ReportText(*tree, LabelsFor(ReportLayout::File, UiLanguage::English)));
  // Without labels, the texts as written.
  EXPECT_EQ(ReportLines(*tree, ReportLayout::Printout),
            ReportLines(*tree, LabelsFor(ReportLayout::Printout, UiLanguage::Source)));
}

TEST_F(ReportTest, EmptyFoldersGiveNoLinesAtAll) {
  auto tree = MakeTree({{"A", {}}, {"B", {}}});
  // With no records at all, not even the folder headers appear.
  EXPECT_EQ(ReportText(*tree), "");
  EXPECT_TRUE(ReportLines(*tree, ReportLayout::Printout).empty());
  TempDir dir;
  CreateReport(*tree, dir / "Report.txt");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "Report.txt").c_str(), &st), 0);
  // The file is still created, and it is empty.
  EXPECT_EQ(st.st_size, 0);
}

TEST_F(ReportTest, PrintoutDiffersOnlyInTheTitleAndUrlLabels) {
  auto tree = MakeTree({{"F", {{"T", "U", "N", "P", "X"}}}});
  const std::vector<std::string> file = ReportLines(*tree, ReportLayout::File);
  const std::vector<std::string> print = ReportLines(*tree, ReportLayout::Printout);
  const std::vector<std::string> expected = {"",
                                             "[F]",
                                             "",
                                             "  \xE6\xA0\x87\xE9\xA2\x98    : T",    // four spaces
                                             "  \xE7\xBD\x91\xE5\x9D\x80      : U",  // six spaces
                                             kName + "N",
                                             kPassword + "P",
                                             kNote + "X",
                                             ""};
  EXPECT_EQ(print, expected);
  ASSERT_EQ(file.size(), print.size());
  for (size_t i = 0; i < file.size(); ++i) {
    // Only index 3 (title) and index 4 (URL) may differ between the layouts. The printout's title
    // label has four padding spaces where the file's has five, and its URL label has six where the
    // file's has five.
    EXPECT_EQ(file[i] == print[i], i != 3 && i != 4) << "line " << i;
  }
}

TEST_F(ReportTest, PrintoutLinesSplitAValueOfSeveralLines) {
  // Line ends of every kind, an empty line inside and one at the end.
  auto tree = MakeTree({{"F", {{"T", "U", "N", "P", "one\r\ntwo\nthree\rfour\r\n\r\nsix\n"}}}});
  const std::vector<std::string> print = ReportLines(*tree, ReportLayout::Printout);
  const std::vector<std::string> notePart(print.begin() + 7, print.end());
  EXPECT_EQ(notePart,
            (std::vector<std::string>{kNote + "one", "two", "three", "four", "", "six", "", ""}));
  // The file keeps the note byte for byte.
  EXPECT_NE(ReportText(*tree).find(kNote + "one\r\ntwo\nthree\rfour\r\n\r\nsix\n\r\n"),
            std::string::npos);
}

TEST_F(ReportTest, CreateReportWritesTheTextPrivately) {
  auto tree = MakeTree({{"Web", {{"Mail", "u", "n", "secret", ""}}}});
  TempDir dir;
  const std::string path = dir / "Report.txt";
  {
    std::ofstream old(path, std::ios::binary);
    // Because the old file is longer than the new report, any bytes left over from it would show
    // up in the comparison below.
    old << std::string(5000, 'x');  // longer than the report: must be truncated
  }
  // The existing file is readable by all, so the 0600 check below shows that CreateReport tightens
  // the mode of a file that is already there.
  ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
  CreateReport(*tree, path);
  EXPECT_EQ(ReadFile(path), ReportText(*tree));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  const std::string fresh = dir / "new.txt";
  // With umask 0, a file created only under the process umask would come out more open than 0600.
  // The old umask is restored straight after the call.
  const mode_t old = ::umask(0);  // even a permissive umask gives 0600
  CreateReport(*tree, fresh);
  ::umask(old);
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ReportTest, FailuresNameTheFileAndTheReason) {
  auto tree = MakeTree({{"Web", {{"Mail", "u", "n", "secret", ""}}}});
  TempDir dir;
  { std::ofstream notADirectory(dir / "file"); }
  struct Case {
    std::string path;
    std::string step;
    int error;
  };
  // Paths that fail for root as well: a file standing where a folder should
  // be, a missing folder.
  const Case cases[] = {
      {dir / "file/Report.txt", "Cannot create", ENOTDIR},
      {dir / "missing/Report.txt", "Cannot create", ENOENT},
  };
  // Each path must throw ReportError. Its what() must be the step, a space, the path, ": " and
  // strerror of the errno.
  for (const Case& c : cases) {
    try {
      CreateReport(*tree, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const ReportError& e) {
      EXPECT_EQ(e.step(), c.step) << c.path;
      EXPECT_EQ(e.error(), c.error) << c.path;
      EXPECT_EQ(std::string(e.what()), c.step + " " + c.path + ": " + std::strerror(c.error));
    }
  }
}

// The report holds every password in clear: it is never written through
// whatever stands at the path unless that is a plain file, and the file it
// points to (or the FIFO's reader, or the device) gets nothing.
TEST_F(ReportTest, LinksFifosFoldersAndDevicesAtThePathAreRefused) {
  auto tree = MakeTree({{"Web", {{"Mail", "u", "n", "secret", ""}}}});
  TempDir dir;
  const std::string victim = dir / "victim.txt";
  { std::ofstream(victim) << "keep me"; }
  // The symbolic link points at a file that holds data; the next line adds a link whose target
  // does not exist.
  ASSERT_EQ(::symlink(victim.c_str(), (dir / "link.txt").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "nowhere.txt").c_str(), (dir / "dangling.txt").c_str()), 0);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir / "link.txt", "it is a symbolic link"},
      {dir / "dangling.txt", "it is a symbolic link"},
      {dir / "fifo", "it is a FIFO"},
      {dir / "folder", "it is a folder"},
      {"/dev/null", "it is a device"},
  };
  // Each kind of path must fail at the "Cannot create" step, with a message that names what stands
  // at the path.
  for (const Case& c : cases) {
    try {
      CreateReport(*tree, c.path);
      ADD_FAILURE() << "wrote the report to " << c.path;
    } catch (const ReportError& e) {
      EXPECT_EQ(e.step(), "Cannot create") << c.path;
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
  // Nothing was written through the link into its target.
  EXPECT_EQ(ReadFile(victim), "keep me");
  struct stat st {};
  // Opening through the dangling link did not create its target.
  EXPECT_NE(::lstat((dir / "nowhere.txt").c_str(), &st), 0) << "created the dangling link's target";
  EXPECT_EQ(::lstat((dir / "link.txt").c_str(), &st), 0);
  // The link itself was neither replaced nor removed.
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename());
  // Directory iteration order is unspecified, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names,
            (std::vector<std::string>{"dangling.txt", "fifo", "folder", "link.txt", "victim.txt"}));
}

// A write that fails part way (here: the file size limit) reports the
// failure, keeps the old report and leaves no partial plaintext behind.
TEST_F(ReportTest, FailedWriteLeavesTheOldFileAndNoTemporaryFile) {
  std::vector<test::FolderRow> folders{{"Big", {}}};
  // Three thousand records make the report far larger than the 20000-byte limit set below, so the
  // write has to fail part way through.
  for (int i = 0; i < 3000; ++i) {
    folders[0].records.push_back(
        {"record " + std::to_string(i), "https://example.com", "user", "pw", ""});
  }
  auto tree = MakeTree(folders);
  TempDir dir;
  const std::string path = dir / "Report.txt";
  { std::ofstream(path) << "old report"; }
  std::string message;
  try {
    // The limit is held only inside the try block. The write is expected to fail with EFBIG at the
    // "Cannot write" step, not at "Cannot create".
    test::FileSizeLimit full(20000);
    CreateReport(*tree, path);
  } catch (const ReportError& e) {
    message = e.what();
  }
  // If no exception is thrown, message stays empty and this check fails.
  EXPECT_EQ(message, "Cannot write " + path + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadFile(path), "old report");
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    names.push_back(e.path().filename());
  // Only the old report is left in the folder: no second file holding part of the report remains.
  EXPECT_EQ(names, std::vector<std::string>{"Report.txt"});
}

// Under a GBK locale the labels are written in GBK, and the values pass
// through as the bytes they are.
TEST_F(ReportTest, LabelsFollowTheCodePage) {
  TempDir dir;
  // An empty string from MakeLocale means the GBK locale was built inside the temporary folder.
  ASSERT_EQ(test::MakeLocale(dir.path(), "zh_CN.GBK"), "");
  // LOCPATH makes setlocale look for the locale in that folder. It is unset straight after the
  // locale has loaded.
  ASSERT_EQ(::setenv("LOCPATH", dir.path().c_str(), 1), 0);
  const char* set = std::setlocale(LC_ALL, "zh_CN.GBK");
  ::unsetenv("LOCPATH");
  ASSERT_NE(set, nullptr) << "the GBK locale made by localedef does not load";
  // The codeset check confirms that the loaded locale really reports GBK, so the label bytes below
  // are tested under that code page.
  ASSERT_STREQ(nl_langinfo(CODESET), "GBK");

  const std::string folder = "\xCD\xF8\xD5\xBE";  // 网站 in GBK
  const std::string title = "\xD3\xCA\xCF\xE4";   // 邮箱 in GBK
  // The folder and title are GBK bytes already, and the report copies them through unchanged.
  auto tree = MakeTree({{folder, {{title, "u", "n", "p", "x"}}}});
  const std::string expected = "\r\n[" + folder + "]\r\n\r\n" +
                               "  \xB1\xEA\xCC\xE2     : " + title + "\r\n" +  // 标题
                               "  \xCD\xF8\xD6\xB7     : u\r\n" +              // 网址
                               "  \xD3\xC3\xBB\xA7\xC3\xFB : n\r\n" +          // 用户名
                               "  \xC3\xDC\xC2\xEB  : p\r\n" +                 // 密码
                               "  \xCB\xB5\xC3\xF7      : x\r\n" +             // 说明
                               "\r\n";
  EXPECT_EQ(ReportText(*tree), expected);
  const std::vector<std::string> print = ReportLines(*tree, ReportLayout::Printout);
  ASSERT_EQ(print.size(), 9u);
  // The printout keeps the same padding rule as under UTF-8: four spaces after the title label and
  // six after the URL label.
  EXPECT_EQ(print[3], "  \xB1\xEA\xCC\xE2    : " + title);
  EXPECT_EQ(print[4], "  \xCD\xF8\xD6\xB7      : u");
}

}  // namespace
}  // namespace murokey
