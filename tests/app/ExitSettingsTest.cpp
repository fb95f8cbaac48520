// A settings folder that cannot be written never costs the vault: the exit
// (the command, and the end of the session as SIGTERM brings it) saves the
// vault first, tells the user the settings were not written, and ends.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QDir>
#include <QTest>
#include <csignal>
#include <filesystem>
#include <linux/capability.h>

#include "ProgramFixture.h"
#include "app/SessionEnd.h"
#include "core/settings/Settings.h"
#include "support/Controls.h"

namespace murokey::test {
namespace {

namespace fs = std::filesystem;

// Root writes into folders of mode 0500; for as long as this lives the test
// process (its only thread that writes, the main one) has not that power,
// so the folder's mode bites as it does for the user.
class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    header_.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &=
        ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
    dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
  }
  ~WithoutDacOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  bool Dropped() const { return dropped_; }

 private:
  __user_cap_header_struct header_{};
  __user_cap_data_struct saved_[2]{};
  bool dropped_ = false;
};

class ExitSettingsTest : public ProgramTest {
 protected:
  // The settings in a folder of their own (as installed: ~/.config/murokey),
  // the vault in the data folder, opened at start-up.
  void StartWithSeparateFolders(const std::string& vault, const std::string& password) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(settingsFolder_)));
    Settings settings;
    settings.LastFile = vault;
    WriteSettings(settingsFolder_ + "settings.xml", settings);
    OnModal<OpenVaultDialog>([password](OpenVaultDialog& dialog) {
      Control<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromStdString(password));
      Control<QPushButton>(dialog, "okButton")->click();
    });
    ProgramOptions options;
    options.folders = ProgramFolders{settingsFolder_, Folder(), false};
    program_ = std::make_unique<Program>(options);
    program_->CreateWindows();
    ASSERT_EQ(Session().Path(), vault) << "the vault did not open";
  }

  void SetUp() override {
    ProgramTest::SetUp();
    settingsFolder_ = PathIn("config/murokey/");
  }

  std::string settingsFolder_;
};

enum class ExitBy { Command, Sigterm };

TEST_F(ExitSettingsTest, AReadOnlySettingsFolderStillSavesTheVaultTellsTheUserAndEnds) {
  for (const ExitBy by : {ExitBy::Command, ExitBy::Sigterm}) {
    SCOPED_TRACE(by == ExitBy::Command ? "exit command" : "SIGTERM");
    program_.reset();
    messages_.Clear();
    const std::string vault = PathIn("v.vorq");
    WriteVault(vault, "pass1", {{"Mail", {}}});
    StartWithSeparateFolders(vault, "pass1");
    const std::string settingsBefore = FileBytes(settingsFolder_ + "settings.xml");
    Session().Tree().AddFolder("My edit");
    Prefs().DefaultName = "changed, and lost";

    ASSERT_EQ(::chmod(settingsFolder_.c_str(), 0500), 0);
    {
      WithoutDacOverride notRoot;
      ASSERT_TRUE(notRoot.Dropped() || ::geteuid() != 0) << "cannot give up root's file access";
      if (by == ExitBy::Command) {
        Main().Exit();
      } else {
        // As main() wires it: the signal reaches the window through the
        // event loop.
        SessionEnd end;
        QObject::connect(&end, &SessionEnd::Ending, &Main(), [this] { Main().EndSession(); });
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([this] { return Main().HasEnded(); }, 10000))
            << "the program did not end; messages: "
            << messages_.Texts().join(QLatin1Char('|')).toStdString();
      }
    }
    ASSERT_EQ(::chmod(settingsFolder_.c_str(), 0700), 0);

    EXPECT_TRUE(Main().HasEnded());
    auto saved = ReadVault(vault, "pass1");
    ASSERT_TRUE(saved) << "the vault was not saved";
    const std::vector<std::string> outline = Outline(*saved);
    EXPECT_NE(std::find(outline.begin(), outline.end(), "My edit"), outline.end());
    ASSERT_EQ(messages_.Shown().size(), 1u) << messages_.Texts().join('|').toStdString();
    EXPECT_EQ(messages_.Shown()[0].kind, MessageKind::Error);
    const QString told = messages_.Texts()[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("设置无法保存"))) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromStdString(settingsFolder_))) << told.toStdString();
    EXPECT_EQ(FileBytes(settingsFolder_ + "settings.xml"), settingsBefore);
    EXPECT_EQ(std::distance(fs::directory_iterator(settingsFolder_), fs::directory_iterator()), 1)
        << "a temporary file was left beside the settings";
  }
}

}  // namespace
}  // namespace murokey::test
