// The toolbar commands with their boxes answered through the message seam.
#include <QApplication>
#include <QFile>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

#include "core/reports/Report.h"
#include "gui/reports/ReportActions.h"
#include "support/ScriptedMessages.h"
#include "support/TempDir.h"
#include "support/TreeBuilder.h"

namespace murokey {
namespace {

using test::MakeTree;
using test::NodeNamed;
using test::ScriptedMessages;
using test::TempDir;

// Every test gets a fresh copy of these members: the two-folder tree, a message seam whose answers
// are queued before each call and used up in order, and a select callback that appends every node
// it receives to selected.
class ReportActionsTest : public ::testing::Test {
 protected:
  // Runs once for the suite. setenv with overwrite 0 keeps a platform already chosen in the
  // environment. argc and argv are static because QApplication keeps references to them for as
  // long as it lives. A QApplication made by an earlier suite is reused.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "reports_gui_test";
    static char* argv[] = {name, nullptr};
    if (!qApp) new QApplication(argc, argv);
  }

  // Flat order: Alpha, Mail, News, Beta, Bank.
  std::unique_ptr<VaultTree> tree = MakeTree({
      {"Alpha", {{"Mail", "https://mail.example", "alice", "pw", ""}, {"News", "", "", "", ""}}},
      {"Beta", {{"Bank", "", "", "mail-pin", ""}}},
  });
  // Each box a test expects must be scripted with Input or FileName before the call that shows it.
  ScriptedMessages messages{ScriptedMessages::kFailUnscripted};
  // Holds the nodes handed to select, in call order, so a test can check that a miss selects
  // nothing.
  std::vector<Node*> selected;
  SelectNodeFn select = [this](Node* node) { selected.push_back(node); };
};

// "MAIL" finds the record named "Mail", so case does not stop a match. The dialog opens holding
// the previous text "old", and the text typed there replaces searchText.
TEST_F(ReportActionsTest, SearchAsksThenSelectsTheFirstMatchFromTheTop) {
  std::string searchText = "old";
  messages.Input("MAIL");
  EXPECT_EQ(SearchTree(nullptr, *tree, searchText, select), NodeNamed(*tree, "Mail"));
  ASSERT_EQ(messages.Inputs().size(), 1u);
  EXPECT_EQ(messages.Inputs()[0].caption, QString::fromUtf8("查找文本"));
  EXPECT_EQ(messages.Inputs()[0].prompt, QString::fromUtf8("文本:"));
  EXPECT_EQ(messages.Inputs()[0].text, "old");  // starts with the last text
  EXPECT_EQ(messages.Inputs()[0].maxLength, 255);
  EXPECT_EQ(searchText, "MAIL");
  EXPECT_EQ(selected, std::vector<Node*>{NodeNamed(*tree, "Mail")});
  EXPECT_TRUE(messages.Shown().empty());
}

// The three queued answers feed the three calls in order. Cancel (nullopt) leaves searchText
// untouched. "nowhere" is stored even though nothing matches, and "" is stored as well. No call
// selects anything or shows a box.
TEST_F(ReportActionsTest, CancelKeepsTheTextAndAMissIsSilent) {
  std::string searchText = "kept";
  messages.Input(std::nullopt);
  messages.Input("nowhere");
  messages.Input("");
  EXPECT_EQ(SearchTree(nullptr, *tree, searchText, select), nullptr);
  EXPECT_EQ(searchText, "kept");
  EXPECT_EQ(SearchTree(nullptr, *tree, searchText, select), nullptr);
  EXPECT_EQ(searchText, "nowhere");
  EXPECT_EQ(SearchTree(nullptr, *tree, searchText, select), nullptr);
  EXPECT_EQ(searchText, "");  // OK stores even an empty text
  EXPECT_TRUE(selected.empty());
  EXPECT_TRUE(messages.Shown().empty());
}

// Only the first two calls prompt. Once searchText holds text, FindNextInTree searches at once,
// starting after the node it is given, or from the top when that node is nullptr.
TEST_F(ReportActionsTest, FindNextPromptsOnlyWithoutAText) {
  std::string searchText;
  // No text yet: the prompt comes first; Cancel stops.
  messages.Input(std::nullopt);
  EXPECT_EQ(FindNextInTree(nullptr, *tree, searchText, nullptr, select), nullptr);
  EXPECT_EQ(messages.Inputs().size(), 1u);
  EXPECT_TRUE(selected.empty());

  // Prompted again, then found from the top (nothing selected).
  messages.Input("mail");
  Node* first = FindNextInTree(nullptr, *tree, searchText, nullptr, select);
  EXPECT_EQ(first, NodeNamed(*tree, "Mail"));
  EXPECT_EQ(messages.Inputs().size(), 2u);

  // With a text no further prompt: continue after the selection, no wrap.
  Node* second = FindNextInTree(nullptr, *tree, searchText, first, select);
  // News does not match "mail", but Bank does, through its password "mail-pin", so the search
  // looks at fields besides names. Starting from Bank, the search finds nothing and returns
  // nullptr instead of wrapping to Mail.
  EXPECT_EQ(second, NodeNamed(*tree, "Bank"));
  EXPECT_EQ(FindNextInTree(nullptr, *tree, searchText, second, select), nullptr);
  EXPECT_EQ(messages.Inputs().size(), 2u);
  EXPECT_EQ(selected, (std::vector<Node*>{first, second}));

  // A folder selected: its first record.
  searchText = "a";
  // The name Beta contains "a", yet Bank is returned, so a selected folder is not itself a result
  // and the search goes on into its records.
  EXPECT_EQ(FindNextInTree(nullptr, *tree, searchText, NodeNamed(*tree, "Beta"), select),
            NodeNamed(*tree, "Bank"));
}

// Two file names are queued: the path for the first export, and "" for the second, which acts as
// Cancel. The file must be byte for byte the ReportText of the tree.
TEST_F(ReportActionsTest, ExportWritesTheReportAndWarns) {
  TempDir dir;
  const QString path = QString::fromStdString(dir / "Report.txt");
  messages.FileName(path);
  messages.FileName("");
  EXPECT_TRUE(ExportReport(nullptr, *tree));
  std::ifstream in(dir / "Report.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), ReportText(*tree));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
  EXPECT_EQ(messages.Shown()[0].text,
            QString::fromUtf8("文本报告写入到 ") + path +
                QString::fromUtf8(".\n它包含你所有的密码所以不能从属于错误的支持!"));

  // The second time the dialog proposes Report.txt again; Cancel does nothing.
  EXPECT_FALSE(ExportReport(nullptr, *tree));
  // Both dialogs offer the same default name, filter and overwrite prompt, even though the first
  // export wrote to a full path.
  ASSERT_EQ(messages.FileDialogs().size(), 2u);
  for (const SaveFileRequest& r : messages.FileDialogs()) {
    EXPECT_EQ(r.fileName, "Report.txt");
    EXPECT_EQ(r.filter, QString::fromUtf8("文本文件 (*.txt);;全部文件 (*.*)"));
    EXPECT_TRUE(r.confirmOverwrite);
  }
  // The count is still one, so a cancelled export shows no box of its own.
  EXPECT_EQ(messages.Shown().size(), 1u);
}

// The parent directory does not exist, so the file cannot be created. The error text ends with
// strerror(ENOENT) in the local 8-bit encoding. No warning follows and no file is left behind.
TEST_F(ReportActionsTest, AFailedExportShowsTheErrorAndNoWarning) {
  TempDir dir;
  const QString path = QString::fromStdString(dir / "missing/Report.txt");
  messages.FileName(path);
  EXPECT_FALSE(ExportReport(nullptr, *tree));
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Error);
  EXPECT_EQ(messages.Shown()[0].text,
            "Cannot create " + path + ": " + QString::fromLocal8Bit(std::strerror(ENOENT)));
  EXPECT_FALSE(QFile::exists(path));
}

// A vault whose only folder has no records yields a zero-byte file, yet it still succeeds and
// shows the warning.
TEST_F(ReportActionsTest, AnEmptyVaultStillWarns) {
  auto empty = MakeTree({{"Nothing", {}}});
  TempDir dir;
  messages.FileName(QString::fromStdString(dir / "Report.txt"));
  EXPECT_TRUE(ExportReport(nullptr, *empty));
  EXPECT_EQ(QFile(QString::fromStdString(dir / "Report.txt")).size(), 0);
  ASSERT_EQ(messages.Shown().size(), 1u);
  EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
}

}  // namespace
}  // namespace murokey
