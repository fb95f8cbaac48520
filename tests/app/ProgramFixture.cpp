/*
 * Fixture and helpers for tests that run the whole program. GuiApp makes one application for all
 * tests, and the free functions build vault files and read them back for comparison. ProgramTest
 * gives each test a scratch folder, a working directory and an environment before Start creates
 * the windows. Modal dialogs block inside calls such as Start, so a 5 ms timer started in SetUp
 * calls Tick, which passes the active modal widget to the front step queued by OnModal. Steps must
 * therefore be queued before the call that opens their dialog. TearDown checks that every step ran
 * and that the working folder stayed empty.
 */
#include "ProgramFixture.h"

#include <unistd.h>

#include <QDir>
#include <QTest>
#include <climits>
#include <fstream>
#include <sstream>

#include "core/settings/Settings.h"
#include "core/vault/VaultFile.h"
#include "gui/mainwindow/VaultTreeModel.h"
#include "support/Controls.h"
#include "support/EventWait.h"
#include "ui/Translation.h"

namespace murokey::test {

QApplication& GuiApp() {
  // These are statics because QApplication keeps a reference to argc and to argv for as long as it
  // lives.
  static int argc = 1;
  static char name[] = "murokey-gui-test";
  static char* argv[] = {name, nullptr};
  // Never destroyed: windows held by statics must not outlive it.
  static QApplication* app = [] {
    // The platform is set before the application is constructed, and only when unset, so a
    // platform named in the environment still wins.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Murokey 3"));
    // Closing the last dialog or window must not end the event loop that later tests still need.
    QApplication::setQuitOnLastWindowClosed(false);
    return a;
  }();
  return *app;
}

void WriteVault(const std::string& path, const std::string& password,
                const std::vector<FolderSpec>& folders) {
  VaultTree tree;
  for (const FolderSpec& f : folders) {
    Node* folder = tree.AddFolder(f.name);
    for (const RecordSpec& r : f.records) {
      auto item = std::make_unique<RecordData>();
      item->URL = r.url;
      item->Name = r.name;
      item->Password = r.password;
      item->Note = r.note;
      tree.AddRecord(folder, r.title, std::move(item));
    }
    // Folders start collapsed, so only a true flag needs a call.
    if (f.expanded) tree.SetExpanded(folder, true);
  }
  SaveDB(tree, path, password);
}

std::unique_ptr<VaultTree> ReadVault(const std::string& path, const std::string& password) {
  auto tree = std::make_unique<VaultTree>();
  // Null is returned when OpenVault fails, for example when the password is wrong.
  if (!OpenVault(path, password, *tree)) return nullptr;
  return tree;
}

std::vector<std::string> Outline(const VaultTree& tree) {
  std::vector<std::string> lines;
  for (int i = 0; i < tree.Count(); ++i) {
    const Node* node = tree.AbsoluteNode(i);
    // Only one parent level is joined, so the record "Gmail" in folder "Mail" gives "Mail/Gmail",
    // and the folder itself gives "Mail".
    lines.push_back(node->Parent() ? node->Parent()->Text() + "/" + node->Text() : node->Text());
  }
  return lines;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void ProgramTest::SetUp() {
  // The application must exist before widgets or the timer are used.
  GuiApp();
  ASSERT_TRUE(dir_.isValid());
  folder_ = dir_.path().toStdString() + "/";
  char cwd[PATH_MAX];
  // When getcwd fails, previousDir_ stays empty and TearDown skips changing back.
  if (getcwd(cwd, sizeof cwd)) previousDir_ = cwd;
  // The program runs in a working folder of its own, which must stay empty.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(WorkingFolder())));
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder_ + "home")));
  // Relative paths the program writes now land in the working folder, where TearDown finds them.
  ASSERT_EQ(chdir(WorkingFolder().c_str()), 0);
  // The config, data and home lookups done through these variables resolve inside the scratch
  // folder.
  environment_.Set("XDG_CONFIG_HOME", folder_ + "config");
  environment_.Set("XDG_DATA_HOME", folder_ + "data");
  environment_.Set("HOME", folder_ + "home");
  modalTimer_.setInterval(5);
  QObject::connect(&modalTimer_, &QTimer::timeout, [this] { Tick(); });
  modalTimer_.start();
}

void ProgramTest::TearDown() {
  EXPECT_TRUE(steps_.empty()) << steps_.size() << " expected modal dialog(s) never showed";
  // The program is destroyed while the timer still runs, so a dialog shown at exit can still be
  // answered by a queued step. Checking the working folder afterwards also catches files written
  // on close.
  program_.reset();
  UseUiLanguage(UiLanguage::Source);
  modalTimer_.stop();
  EXPECT_TRUE(QDir(QString::fromStdString(WorkingFolder())).isEmpty())
      << "the program wrote into its working folder";
  if (!previousDir_.empty()) {
    EXPECT_EQ(chdir(previousDir_.c_str()), 0);
  }
}

void ProgramTest::Tick() {
  QWidget* modal = QApplication::activeModalWidget();
  // stepRunning_ stops re-entry: a step that clicks a button may start a nested event loop, the
  // timer keeps firing there, and Tick would otherwise run the same front step again. The counter
  // resets so grace time only counts while a modal stays unanswered.
  if (!modal || stepRunning_) {
    unexpectedTicks_ = 0;
    return;
  }
  if (!steps_.empty()) {
    auto step = steps_.front();
    stepRunning_ = true;
    // A step returns false when the modal is not its dialog type; it then stays queued and the
    // modal counts as unexpected.
    const bool ran = step(modal);
    stepRunning_ = false;
    if (ran) {
      steps_.pop_front();
      unexpectedTicks_ = 0;
      return;
    }
  }
  // A dialog nobody expected (or of the wrong kind): fail, and close it
  // after a grace period so the test ends instead of hanging.
  if (++unexpectedTicks_ > 400) {
    ADD_FAILURE() << "unexpected modal dialog: " << modal->metaObject()->className() << " \""
                  << modal->windowTitle().toStdString() << "\"";
    unexpectedTicks_ = 0;
    // Rejecting a QDialog makes its exec return, so the blocked call in the test can finish.
    if (auto* dialog = qobject_cast<QDialog*>(modal)) {
      dialog->reject();
    } else {
      modal->close();
    }
  }
}

void ProgramTest::WriteSettingsFor(const std::string& vaultPath) {
  Settings settings;
  settings.LastFile = vaultPath;
  // The file goes in folder_, which Start hands to the program as its folder.
  WriteSettings(PathIn("settings.xml"), settings);
}

void ProgramTest::UseLanguage(UiLanguage language) {
  ASSERT_TRUE(UseUiLanguage(language)) << "the translation does not load";
}

void ProgramTest::Start() {
  ProgramOptions options;
  options.folders = ProgramFolders{folder_, folder_, false};
  program_ = std::make_unique<Program>(options);
  // The vault dialog runs inside this call, so its step must already be queued.
  program_->CreateWindows();
}

void ProgramTest::StartAndOpen(const std::string& vaultPath, const std::string& password) {
  WriteSettingsFor(vaultPath);
  OnModal<OpenVaultDialog>([password](OpenVaultDialog& dialog) {
    test::Control<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromStdString(password));
    test::Control<QPushButton>(dialog, "okButton")->click();
  });
  Start();
  // The path only matches when the queued step's password opened the vault.
  ASSERT_EQ(Session().Path(), vaultPath) << "the vault did not open";
}

void ProgramTest::StartAndCancel() {
  OnModal<OpenVaultDialog>(
      [](OpenVaultDialog& dialog) { test::Control<QPushButton>(dialog, "cancelButton")->click(); });
  Start();
}

void ProgramTest::ShowMain() {
  Main().show();
  Main().activateWindow();
  ASSERT_TRUE(test::BecomesActive(Main()));
}

Node* ProgramTest::Find(const std::string& path) {
  const VaultTree& tree = Main().Vault();
  for (int i = 0; i < tree.Count(); ++i) {
    Node* node = tree.AbsoluteNode(i);
    const std::string full =
        node->Parent() ? node->Parent()->Text() + "/" + node->Text() : node->Text();
    // The path has the same form as Outline's lines; with duplicate names, the first node in tree
    // order wins.
    if (full == path) return node;
  }
  return nullptr;
}

}  // namespace murokey::test
