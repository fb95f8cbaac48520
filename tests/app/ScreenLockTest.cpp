// Locking the vault: on the desktop's screen lock, heard on private buses
// (a dbus-daemon as the session bus, another as the system bus with a
// stand-in for logind that names this process's login session), and after
// the idle time. The tree is emptied, the vault dialog asks for the same
// vault, and the vault opens again with its password. Unsaved edits are
// saved first; when that fails the vault stays open and the user is told.
#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QTest>
#include <cstdlib>
#include <memory>

#include "ProgramFixture.h"
#include "app/ScreenLockWatch.h"
#include "gui/vault/SecurityDialog.h"
#include "support/Controls.h"
#include "support/Process.h"

namespace murokey::test {
namespace {

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_37");

// A dbus-daemon of the test's own; its address goes into `variable`.
class PrivateBus {
 public:
  explicit PrivateBus(const char* variable)
      : daemon_({"dbus-daemon", "--session", "--nofork", "--print-address=1"}) {
    if (!daemon_.WaitForOutput(
            [](const std::string& out) { return out.find('\n') != std::string::npos; }, 10s)) {
      throw std::runtime_error("dbus-daemon did not start: " + daemon_.ErrorOutput());
    }
    address_ = daemon_.Output().substr(0, daemon_.Output().find('\n'));
    ::setenv(variable, address_.c_str(), 1);
  }
  const std::string& Address() const { return address_; }

 private:
  ChildProcess daemon_;
  std::string address_;
};

// logind as far as the program asks it: GetSession names the session's
// object.
class FakeLoginManager : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("GetSession")) return false;
    asked = message.arguments().value(0).toString();
    connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(kSessionPath))));
    return true;
  }
  QString asked;
};

// Both buses for the whole test program, before Qt first touches D-Bus.
PrivateBus* sessionBus = nullptr;
PrivateBus* systemBus = nullptr;

class ScreenLockTest : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    vault_ = PathIn("v.vorq");
    logind_ = QDBusConnection::connectToBus(QString::fromStdString(systemBus->Address()),
                                            QStringLiteral("fake-logind"));
    ASSERT_TRUE(logind_.isConnected());
    ASSERT_TRUE(
        logind_.registerVirtualObject(QStringLiteral("/org/freedesktop/login1"), &manager_));
    ASSERT_TRUE(logind_.registerService(QStringLiteral("org.freedesktop.login1")));
    WriteVault(vault_, "pass1",
               {{"Web", {{"Example Mail", "mail.example.com", "alice", "pw+1", ""}}}});
  }
  void TearDown() override {
    ProgramTest::TearDown();
    logind_.unregisterService(QStringLiteral("org.freedesktop.login1"));
    logind_.unregisterObject(QStringLiteral("/org/freedesktop/login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
  }

  // Opens the vault and waits until the program knows its login session.
  void StartAndWatch() {
    StartAndOpen(vault_, "pass1");
    ScreenLockWatch* watch = program_->ScreenLock();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watch->SessionPath().isEmpty(); }, 10000))
        << "the program never asked logind for its session";
    EXPECT_EQ(watch->SessionPath(), kSessionPath);
    EXPECT_EQ(manager_.asked, QStringLiteral("7"));
  }

  // What the lock must have done by the time the vault dialog asks; then
  // the password opens the same vault again.
  void ExpectLockedThenOpen(const std::string& password) {
    OnModal<OpenVaultDialog>([this, password](OpenVaultDialog& dialog) {
      lockSeen_ = true;
      EXPECT_TRUE(Main().Locked());
      EXPECT_FALSE(Session().HasVault());
      EXPECT_EQ(Main().Vault().Count(), 0) << "the tree is still in memory";
      EXPECT_EQ(Control<QLineEdit>(dialog, "pathEdit")->text(), QString::fromStdString(vault_));
      EXPECT_TRUE(Control<QLineEdit>(dialog, "passwordEdit")->text().isEmpty());
      Control<QLineEdit>(dialog, "passwordEdit")->setText(QString::fromStdString(password));
      Control<QPushButton>(dialog, "okButton")->click();
    });
  }

  void WaitForUnlock() {
    ASSERT_TRUE(QTest::qWaitFor([this] { return lockSeen_ && AllStepsRan(); }, 10000))
        << "the vault dialog never asked";
    EXPECT_FALSE(Main().Locked());
    EXPECT_EQ(Session().Path(), vault_);
    EXPECT_NE(Find("Web/Example Mail"), nullptr);
  }

  void SendLogindLock(const QString& path) {
    ASSERT_TRUE(logind_.send(QDBusMessage::createSignal(
        path, QStringLiteral("org.freedesktop.login1.Session"), QStringLiteral("Lock"))));
  }

  std::string vault_;
  QDBusConnection logind_{QString()};
  FakeLoginManager manager_;
  bool lockSeen_ = false;
};

TEST_F(ScreenLockTest, LogindsLockOfThisSessionLocksAndThePasswordOpensTheVaultAgain) {
  StartAndWatch();
  // Another session's lock is not ours.
  SendLogindLock(QStringLiteral("/org/freedesktop/login1/session/_38"));
  Session().Tree().AddFolder("Unsaved edit");
  ExpectLockedThenOpen("pass1");
  SendLogindLock(kSessionPath);
  WaitForUnlock();
  // The edit was saved before the tree went.
  EXPECT_NE(Find("Unsaved edit"), nullptr);
  EXPECT_FALSE(Session().Modified());
}

TEST_F(ScreenLockTest, TheScreenSaversActiveChangedLocksAndItsEndDoesNot) {
  StartAndWatch();
  const std::string variable = "DBUS_SESSION_BUS_ADDRESS=" + sessionBus->Address();
  auto screenSaver = [&](const char* interface, const char* path, bool active) {
    const ClientResult r = RunClient(
        {"env", variable, "dbus-send", "--session", "--type=signal", path,
         std::string(interface) + ".ActiveChanged", active ? "boolean:true" : "boolean:false"},
        10s);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
  };
  // Unlocking the screen changes nothing; the lock is heard from either
  // screen saver (KDE's and others', GNOME's).
  screenSaver("org.freedesktop.ScreenSaver", "/ScreenSaver", false);
  for (const auto& [interface, path] :
       {std::pair{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
        std::pair{"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"}}) {
    SCOPED_TRACE(interface);
    lockSeen_ = false;
    ExpectLockedThenOpen("pass1");
    screenSaver(interface, path, true);
    WaitForUnlock();
  }
}

TEST_F(ScreenLockTest, TheUserCanTurnTheScreenLockOff) {
  StartAndWatch();
  OnModal<SecurityDialog>([](SecurityDialog& dialog) {
    EXPECT_TRUE(Control<QCheckBox>(dialog, "lockOnScreenLockCheck")->isChecked());
    Control<QCheckBox>(dialog, "lockOnScreenLockCheck")->setChecked(false);
    dialog.accept();
  });
  Control<QAction>(Main(), "securityAction")->trigger();
  ASSERT_TRUE(AllStepsRan());
  EXPECT_FALSE(Prefs().LockOnScreenLock);
  SendLogindLock(kSessionPath);
  // The signal has arrived once a second one, sent after it, is heard.
  bool heard = false;
  QObject::connect(program_->ScreenLock(), &ScreenLockWatch::ScreenLocked, [&] { heard = true; });
  SendLogindLock(kSessionPath);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard; }, 10000));
  EXPECT_FALSE(Main().Locked());
  EXPECT_EQ(Session().Path(), vault_);
}

TEST_F(ScreenLockTest, ALockWaitsUntilTheProgramsDialogIsClosed) {
  StartAndWatch();
  bool heard = false;
  QObject::connect(program_->ScreenLock(), &ScreenLockWatch::ScreenLocked, [&] { heard = true; });
  OnModal<SecurityDialog>([&](SecurityDialog& dialog) {
    SendLogindLock(kSessionPath);
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard; }, 10000)) << "the lock never came";
    EXPECT_FALSE(Main().Locked());
    EXPECT_NE(Find("Web/Example Mail"), nullptr);
    dialog.reject();
  });
  ExpectLockedThenOpen("pass1");
  Control<QAction>(Main(), "securityAction")->trigger();
  WaitForUnlock();
}

TEST_F(ScreenLockTest, AVaultThatCannotBeSavedStaysOpenAndTheUserIsTold) {
  ASSERT_EQ(::chmod(vault_.c_str(), 0444), 0);
  messages_.Answer(MessageAnswer::Ok);  // the read-only notice at opening
  StartAndWatch();
  Session().Tree().AddFolder("Unsaved edit");
  messages_.Clear();
  bool heard = false;
  QObject::connect(program_->ScreenLock(), &ScreenLockWatch::ScreenLocked, [&] { heard = true; });
  SendLogindLock(kSessionPath);
  ASSERT_TRUE(QTest::qWaitFor([&] { return heard && !messages_.Texts().isEmpty(); }, 10000))
      << "nothing was told";
  EXPECT_FALSE(Main().Locked());
  EXPECT_EQ(Session().Path(), vault_);
  EXPECT_NE(Find("Unsaved edit"), nullptr);
  EXPECT_TRUE(Session().Modified());
  ASSERT_EQ(messages_.Texts().size(), 1);
  EXPECT_TRUE(messages_.Texts()[0].contains(QStringLiteral("没有锁定")))
      << messages_.Texts()[0].toStdString();
  ASSERT_EQ(::chmod(vault_.c_str(), 0600), 0);
}

TEST_F(ScreenLockTest, TheVaultLocksAfterTheIdleTime) {
  StartAndWatch();
  OnModal<OpenVaultDialog>([this](OpenVaultDialog& dialog) {
    lockSeen_ = true;
    EXPECT_TRUE(Main().Locked());
    EXPECT_EQ(Main().Vault().Count(), 0) << "the tree is still in memory";
    // No idle time from here on, or the open vault would lock again.
    Prefs().IdleLockMinutes = 0;
    Main().ApplySecuritySettings();
    Control<QLineEdit>(dialog, "passwordEdit")->setText(QStringLiteral("pass1"));
    Control<QPushButton>(dialog, "okButton")->click();
  });
  Main().SetIdleLockInterval(std::chrono::milliseconds(200));
  WaitForUnlock();
}

}  // namespace
}  // namespace murokey::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::unique_ptr<murokey::test::PrivateBus> session, system;
  if (!::testing::GTEST_FLAG(list_tests)) {
    try {
      session = std::make_unique<murokey::test::PrivateBus>("DBUS_SESSION_BUS_ADDRESS");
      system = std::make_unique<murokey::test::PrivateBus>("DBUS_SYSTEM_BUS_ADDRESS");
    } catch (const std::exception& e) {
      std::fprintf(stderr, "%s\n", e.what());
      return 1;
    }
    ::setenv("XDG_SESSION_ID", "7", 1);
    murokey::test::sessionBus = session.get();
    murokey::test::systemBus = system.get();
  }
  return RUN_ALL_TESTS();
}
