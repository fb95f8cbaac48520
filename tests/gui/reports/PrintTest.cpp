// Printing through a real CUPS: a private cupsd with a cups-pdf queue; the
// PDF is read back with pdftotext and pdfinfo.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QPrinterInfo>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>

#include "CupsServer.h"
#include "gui/reports/ReportActions.h"
#include "support/ScriptedMessages.h"
#include "support/TreeBuilder.h"
#include "ui/Translation.h"

namespace murokey {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::CupsServer;
using test::MakeTree;
using test::RunClient;
using test::ScriptedMessages;

// pdftotext keeps the columns only roughly, so runs of spaces count as one.
std::string CollapseSpaces(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out += c;
  }
  return out;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The PDFs cups-pdf made for job number `job` since `since`.
std::vector<fs::path> PdfsOfJob(const std::string& dir, int job, fs::file_time_type since) {
  std::vector<fs::path> found;
  std::error_code ec;
  const std::string suffix = "-job_" + std::to_string(job) + ".pdf";
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.size() > suffix.size() && name.ends_with(suffix) &&
        entry.last_write_time(ec) >= since) {
      found.push_back(entry.path());
    }
  }
  return found;
}

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No lpoptions of the user may pick another default printer.
    ::setenv("HOME", home.path().c_str(), 1);
    ASSERT_NO_THROW(cups.Start()) << "cannot start a private CUPS";
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "reports_print_test";
    static char* argv[] = {name, nullptr};
    // Created after CUPS_SERVER is set, so Qt's print support talks to our server.
    if (!qApp) new QApplication(argc, argv);
  }

  struct Printed {
    bool ok = false;          // set once everything below has been read
    test::ClientResult text;  // pdftotext -layout
    test::ClientResult info;  // pdfinfo
  };

  // Prints tree with PrintReport as one job and reads the PDF back; a step
  // that fails adds the failure and leaves ok false. jobTitle: the job's
  // title in the interface's language.
  Printed PrintAndReadBack(const VaultTree& tree,
                           const std::string& jobTitle = "Murokey \xE6\x8A\xA5\xE5\x91\x8A") {
    Printed printed;
    const std::string outDir = test::CupsPdfOutputDir();
    const auto since = fs::file_time_type::clock::now() - 2s;
    // A PDF of an earlier run with the same job number would be taken for ours.
    for (const fs::path& old : PdfsOfJob(outDir, 1, fs::file_time_type::min())) {
      if (old.filename().string().rfind("Murokey", 0) == 0) fs::remove(old);
    }

    EXPECT_TRUE(PrintReport(nullptr, tree));
    EXPECT_TRUE(messages.Shown().empty());
    if (!cups.WaitForIdle(90s)) {
      ADD_FAILURE() << "the job did not finish\n" << cups.LogTail();
      return printed;
    }
    if (cups.Jobs().size() != 1u) {
      ADD_FAILURE() << "one job expected, not " << cups.Jobs().size();
      return printed;
    }

    // The job's title, as CUPS recorded it in the job's control file.
    const std::string controlFile = cups.SpoolDir() + "/c00001";
    EXPECT_TRUE(test::WaitUntil(
        [&] { return ReadFile(controlFile).find(jobTitle) != std::string::npos; }, 10s, 50ms))
        << "job-name \"" << jobTitle << "\" not in " << controlFile;

    std::vector<fs::path> pdfs;
    if (!test::WaitUntil([&] { return !(pdfs = PdfsOfJob(outDir, 1, since)).empty(); }, 30s,
                         100ms)) {
      ADD_FAILURE() << "no PDF in " << outDir << "\n" << cups.LogTail();
      return printed;
    }
    if (pdfs.size() != 1u) {
      ADD_FAILURE() << pdfs.size() << " PDFs of job 1";
      return printed;
    }
    const std::string pdf = pdfs[0].string();
    // cups-pdf names the file after the job's title.
    EXPECT_EQ(pdfs[0].filename().string().rfind("Murokey", 0), 0u) << pdf;

    printed.text = RunClient({"pdftotext", "-layout", pdf, "-"}, 30s);
    printed.info = RunClient({"pdfinfo", pdf}, 30s);
    fs::remove(pdf);
    EXPECT_EQ(printed.text.exitStatus, 0) << printed.text.err;
    EXPECT_EQ(printed.info.exitStatus, 0) << printed.info.err;
    printed.ok = printed.text.exitStatus == 0 && printed.info.exitStatus == 0;
    return printed;
  }

  test::TempDir home;
  CupsServer cups;
  ScriptedMessages messages{ScriptedMessages::kFailUnscripted};
};

TEST_F(PrintTest, PrintsTheListingAsOneTitledJob) {
  ASSERT_NO_THROW(cups.AddPdfPrinter("MurokeyPDF", true));
  ASSERT_FALSE(QPrinterInfo::defaultPrinter().isNull());
  ASSERT_EQ(QPrinterInfo::defaultPrinter().printerName(), "MurokeyPDF");

  // Enough records for more than one page.
  std::vector<test::RecordRow> many;
  for (int i = 0; i < 40; ++i) {
    const std::string n = std::to_string(100 + i);
    many.push_back({"Rec" + n, "https://r" + n + ".example", "user" + n, "pw" + n, "note" + n});
  }
  auto tree = MakeTree({
      {"Alpha", {{"Mail", "https://mail.example", "alice", "Tr0ub4dor", "first note"}}},
      {"Empty", {}},
      {"\xE7\xBD\x91\xE7\xAB\x99", many},  // 网站
  });

  const Printed printed = PrintAndReadBack(*tree);
  ASSERT_TRUE(printed.ok);
  const auto& text = printed.text;
  const auto& info = printed.info;
  // The exact spacing of the printout's labels is checked on its lines
  // (ReportTest); here the labelled lines must be on paper.
  const std::string collapsed = CollapseSpaces(text.out);
  for (const char* expected : {
           "[Alpha]",
           "\xE6\xA0\x87\xE9\xA2\x98 : Mail",                  // 标题
           "\xE7\xBD\x91\xE5\x9D\x80 : https://mail.example",  // 网址
           "\xE7\x94\xA8\xE6\x88\xB7\xE5\x90\x8D : alice",     // 用户名
           "\xE5\xAF\x86\xE7\xA0\x81 : Tr0ub4dor",             // 密码, in clear
           "\xE8\xAF\xB4\xE6\x98\x8E : first note",            // 说明
           "[\xE7\xBD\x91\xE7\xAB\x99]", "Rec100",
           "\xE8\xAF\xB4\xE6\x98\x8E : note139",  // the last line: nothing lost at a page end
       }) {
    EXPECT_NE(collapsed.find(expected), std::string::npos) << expected << "\n--- text:\n"
                                                           << text.out;
  }
  EXPECT_EQ(text.out.find("[Empty]"), std::string::npos);
  EXPECT_NE(info.out.find("Title:"), std::string::npos);
  EXPECT_NE(info.out.find("Murokey"), std::string::npos) << info.out;
  const size_t pages = info.out.find("Pages:");
  ASSERT_NE(pages, std::string::npos);
  EXPECT_GE(std::atoi(info.out.c_str() + pages + 6), 2) << info.out;
}

TEST_F(PrintTest, ANoteOfSeveralLinesIsPrintedAsItsLines) {
  ASSERT_NO_THROW(cups.AddPdfPrinter("MurokeyPDF", true));
  auto tree = MakeTree({{"Alpha",
                         {{"Mail", "https://mail.example", "alice", "pw",
                           "first line\r\nsecond line\nthird line\r\n\r\nafter a gap"}}}});
  const Printed printed = PrintAndReadBack(*tree);
  ASSERT_TRUE(printed.ok);
  // The printed lines, spaces collapsed and trimmed, empty ones dropped.
  std::vector<std::string> lines;
  std::istringstream in(printed.text.out);
  for (std::string line; std::getline(in, line);) {
    line = CollapseSpaces(line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    while (!line.empty() && (line.front() == ' ' || line.front() == '\f')) line.erase(0, 1);
    if (!line.empty()) lines.push_back(line);
  }
  const std::vector<std::string> expected = {"\xE8\xAF\xB4\xE6\x98\x8E : first line",  // 说明
                                             "second line", "third line", "after a gap"};
  const auto at = std::find(lines.begin(), lines.end(), expected[0]);
  ASSERT_NE(at, lines.end()) << printed.text.out;
  EXPECT_EQ(std::vector<std::string>(at, lines.end()), expected) << printed.text.out;
}

TEST_F(PrintTest, AnEnglishInterfacePrintsEnglishLabels) {
  ASSERT_NO_THROW(cups.AddPdfPrinter("MurokeyPDF", true));
  ASSERT_TRUE(UseUiLanguage(UiLanguage::English));
  struct Restore {
    ~Restore() { UseUiLanguage(UiLanguage::Source); }
  } restore;
  auto tree = MakeTree({{"Alpha", {{"Mail", "https://mail.example", "alice", "pw", "hi"}}}});
  const Printed printed = PrintAndReadBack(*tree, "Murokey Report");
  ASSERT_TRUE(printed.ok);
  const std::string collapsed = CollapseSpaces(printed.text.out);
  for (const char* expected : {"Title : Mail", "URL : https://mail.example", "User name : alice",
                               "Password : pw", "Note : hi"}) {
    EXPECT_NE(collapsed.find(expected), std::string::npos) << expected << "\n" << printed.text.out;
  }
}

TEST_F(PrintTest, WithoutADefaultPrinterNothingIsPrinted) {
  // A printer exists, but none is the default.
  ASSERT_NO_THROW(cups.AddPdfPrinter("MurokeyPDF", false));
  ASSERT_TRUE(QPrinterInfo::defaultPrinter().isNull());
  auto tree = MakeTree({{"Alpha", {{"Mail", "u", "n", "p", ""}}}});
  EXPECT_FALSE(PrintReport(nullptr, *tree));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text, "There is no default printer currently selected");
  EXPECT_TRUE(cups.Jobs().empty());
}

}  // namespace
}  // namespace murokey
