// The main window with a 100,000-record vault open: selecting a record,
// typing one character into a field (title, user name, note), and opening the
// vault through the vault dialog beside the core's own open (what murokey-cli
// does) in the same run. Every iteration includes the repaint it causes.
// Also the making of the main window and the vault dialog at start-up, with
// the texts as written and in English (what the translation costs).
//
// The window runs on Qt's offscreen platform unless QT_QPA_PLATFORM says
// otherwise.
#include <stdlib.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "VaultGenerator.h"
#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultSession.h"
#include "core/vault/VaultTree.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/mainwindow/ProgramWindows.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "gui/mainwindow/VaultTreeView.h"
#include "gui/vault/OpenVaultDialog.h"
#include "support/Controls.h"
#include "ui/Translation.h"

namespace murokey::bench {
namespace {

constexpr char kPassword[] = "bench password";
constexpr int kRecords = 100000;

struct Vault {
  std::string dir;
  std::string path;
};

const Vault& VaultFile() {
  static Vault v = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "murokey-guibench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    Vault made{pattern, pattern + "/bench.vorq"};
    VaultTree tree;
    FillVault(tree, kRecords);
    SaveDB(tree, made.path, kPassword);
    std::atexit([] { std::filesystem::remove_all(VaultFile().dir); });
    return made;
  }();
  return v;
}

// The main window and the vault dialog, as the program makes them. They
// must go before the application object: main() drops them.
struct GuiParts {
  VaultSession session;
  Settings settings;
  ProgramWindows windows;
  std::unique_ptr<MainWindow> main;
  std::unique_ptr<OpenVaultDialog> dialog;
};
std::unique_ptr<GuiParts> parts;

GuiParts& Program() {
  if (!parts) {
    parts = std::make_unique<GuiParts>();
    parts->main = std::make_unique<MainWindow>(parts->session, parts->settings, parts->windows);
    // Absolute paths only: the folders are never reached.
    const ProgramFolders unused{"/nonexistent/", "/nonexistent/", false};
    parts->dialog = std::make_unique<OpenVaultDialog>(parts->session, unused);
    parts->windows.main = parts->main.get();
    parts->windows.openVault = parts->dialog.get();
    parts->main->show();
    if (!QTest::qWaitForWindowExposed(parts->main.get())) std::abort();
  }
  return *parts;
}

void DropProgramParts() { parts.reset(); }

// What the dialog's OK does with the path and password typed in.
void OpenThroughDialog() {
  OpenVaultDialog& dialog = *Program().dialog;
  test::Control<QLineEdit>(dialog, "pathEdit")->setText(QString::fromStdString(VaultFile().path));
  test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromLatin1(kPassword));
  test::Control<QPushButton>(dialog, "okButton")->click();
  QCoreApplication::processEvents();  // the tree's repaint
  if (Program().session.Path() != VaultFile().path) std::abort();
}

// The first record of the folder at this top-level row.
Node* RecordIn(int folderRow) {
  VaultTree& tree = Program().main->Vault();
  Node* folder = tree.TopLevel(folderRow % tree.TopLevelCount());
  return folder->Child(folder->ChildCount() / 2);
}

void BM_OpenCore(benchmark::State& state) {
  VaultFile();
  for (auto _ : state) {
    VaultTree tree;
    if (!OpenVault(VaultFile().path, kPassword, tree)) state.SkipWithError("cannot open");
    benchmark::DoNotOptimize(tree.Count());
  }
}

void BM_OpenThroughDialog(benchmark::State& state) {
  Program();
  for (auto _ : state) OpenThroughDialog();
}

void BM_SelectRecord(benchmark::State& state) {
  Program();
  if (Program().session.Path().empty()) OpenThroughDialog();
  // Records in two folders taken in turn, so every iteration changes the
  // selection and the fields.
  Node* a = RecordIn(0);
  Node* b = RecordIn(3);
  bool flip = false;
  for (auto _ : state) {
    Program().main->SelectNode(flip ? a : b);
    QCoreApplication::processEvents();
    flip = !flip;
  }
}

// One keystroke into a field of the selected record: a character, then its
// removal, in turn (each is one iteration).
void TypeInto(benchmark::State& state, QWidget* (*field)(MainWindow&)) {
  Program();
  if (Program().session.Path().empty()) OpenThroughDialog();
  MainWindow& main = *Program().main;
  main.SelectNode(RecordIn(1));
  QWidget* widget = field(main);
  main.activateWindow();
  if (!QTest::qWaitForWindowActive(&main)) state.SkipWithError("the window is not active");
  widget->setFocus();
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->end(false);
  if (auto* note = qobject_cast<QPlainTextEdit*>(widget)) note->moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  if (!widget->hasFocus()) state.SkipWithError("the field has no focus");
  bool remove = false;
  for (auto _ : state) {
    if (remove)
      QTest::keyClick(widget, Qt::Key_Backspace);
    else
      QTest::keyClick(widget, Qt::Key_X);
    QCoreApplication::processEvents();
    remove = !remove;
  }
  if (!Program().session.Modified()) state.SkipWithError("typing did not reach the record");
}

void BM_TypeTitle(benchmark::State& state) {
  TypeInto(state,
           [](MainWindow& m) -> QWidget* { return test::Control<QLineEdit>(m, "titleEdit"); });
}
void BM_TypeName(benchmark::State& state) {
  TypeInto(state,
           [](MainWindow& m) -> QWidget* { return test::Control<QLineEdit>(m, "userNameEdit"); });
}
void BM_TypeNote(benchmark::State& state) {
  TypeInto(state,
           [](MainWindow& m) -> QWidget* { return test::Control<QPlainTextEdit>(m, "noteEdit"); });
}

// The worst keystroke: the title of a record in an expanded folder of about
// 6,000 records flips between "b" and "zb", so every keystroke moves the
// record from one end of its folder to the other.
void BM_TypeTitleMovingRecord(benchmark::State& state) {
  Program();
  if (Program().session.Path().empty()) OpenThroughDialog();
  MainWindow& main = *Program().main;
  Node* record = RecordIn(0);
  if (!record->Parent()->Expanded()) state.SkipWithError("the folder is not expanded");
  main.SelectNode(record);
  main.activateWindow();
  if (!QTest::qWaitForWindowActive(&main)) state.SkipWithError("the window is not active");
  test::Control<QLineEdit>(main, "titleEdit")->setFocus();
  test::Control<QLineEdit>(main, "titleEdit")->selectAll();
  QTest::keyClick(test::Control<QLineEdit>(main, "titleEdit"), Qt::Key_B);
  QTest::keyClick(test::Control<QLineEdit>(main, "titleEdit"), Qt::Key_Home);
  QCoreApplication::processEvents();
  bool remove = false;
  for (auto _ : state) {
    QTest::keyClick(test::Control<QLineEdit>(main, "titleEdit"),
                    remove ? Qt::Key_Backspace : Qt::Key_Z);
    QCoreApplication::processEvents();
    remove = !remove;
  }
  state.counters["folder_records"] = record->Parent()->ChildCount();
  if (record->Parent()->ChildCount() < 1000) state.SkipWithError("folder too small");
}

// The main window and the vault dialog made and dropped, as start-up makes
// them, in the language of the argument (0: as written, 1: English).
void BM_MakeWindows(benchmark::State& state) {
  const UiLanguage language = state.range(0) ? UiLanguage::English : UiLanguage::Source;
  if (!UseUiLanguage(language)) state.SkipWithError("the translation does not load");
  const ProgramFolders unused{"/nonexistent/", "/nonexistent/", false};
  for (auto _ : state) {
    VaultSession session;
    Settings settings;
    ProgramWindows windows;
    MainWindow main(session, settings, windows);
    OpenVaultDialog dialog(session, unused);
    benchmark::DoNotOptimize(&dialog);
  }
  UseUiLanguage(UiLanguage::Source);
  state.SetLabel(language == UiLanguage::English ? "English" : "as written");
}

// Installing the English translation and taking it out again.
void BM_LoadTranslation(benchmark::State& state) {
  for (auto _ : state) {
    if (!UseUiLanguage(UiLanguage::English)) state.SkipWithError("the translation does not load");
    UseUiLanguage(UiLanguage::Source);
  }
}

BENCHMARK(BM_MakeWindows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadTranslation)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OpenCore)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_OpenThroughDialog)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);
BENCHMARK(BM_SelectRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeTitle)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeTitleMovingRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeName)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TypeNote)->Unit(benchmark::kMillisecond)->UseRealTime();

// Prints the dialog's open time over the core's, from the same run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      times_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto core = times_.find("BM_OpenCore");
    const auto dialog = times_.find("BM_OpenThroughDialog");
    if (core == times_.end() || dialog == times_.end()) return;
    const auto [coreReal, coreCpu] = core->second;
    const auto [dialogReal, dialogCpu] = dialog->second;
    if (coreReal > 0 && coreCpu > 0)
      std::printf(
          "open through the dialog / core open: real %.2f (%.1f / %.1f ms), cpu %.2f (%.1f / "
          "%.1f ms)\n",
          dialogReal / coreReal, dialogReal, coreReal, dialogCpu / coreCpu, dialogCpu, coreCpu);
  }

 private:
  std::map<std::string, std::pair<double, double>> times_;  // real, cpu
};

}  // namespace

void DropProgram() { DropProgramParts(); }

}  // namespace murokey::bench

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  murokey::bench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  murokey::bench::DropProgram();
  return 0;
}
