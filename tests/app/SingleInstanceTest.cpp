/*
 * Tests the single-instance mechanism, in which a lock file and a local socket, named by a key
 * inside a temporary folder, decide which process is primary and carry requests to it. Some tests
 * run the probe program as child processes through Probe and judge them by their printed lines and
 * exit codes. Others drive SingleInstance objects in this process and speak to the primary over a
 * raw QLocalSocket. They check the one-line protocol ("activate", a bare newline or "quick-login"
 * answered with "ok", any other line closed unanswered), leftovers of a killed primary,
 * connections from another uid and the per-user names.
 */
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "TrayTestSupport.h"
#include "app/SingleInstance.h"

namespace murokey {
namespace {

// One start of the probe program (see SingleInstanceProbe.cpp).
class Probe {
 public:
  // Starts the probe at once; the third argument is passed only when a request is given, so an
  // empty request is a plain start that may become primary.
  Probe(const QString& folder, const QString& key, const QString& request = {}) {
    process_.setProgram(QStringLiteral(MUROKEY_SINGLE_INSTANCE_PROBE));
    process_.setArguments(request.isEmpty() ? QStringList{folder, key}
                                            : QStringList{folder, key, request});
    process_.start();
  }
  // A primary probe runs its event loop until killed, so every still-running probe is killed here
  // and waited for up to 5 s, keeping no child alive past its test.
  ~Probe() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // Waits (bounded) until the probe has printed `line`.
  bool Said(const QString& line) {
    // One 10 s deadline covers every read in this call, however many times the loop waits.
    QDeadlineTimer deadline(10000);
    for (;;) {
      output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
      // Output is kept across calls, so a later Said still sees lines read earlier, and splitting
      // on newlines compares whole lines: "primary" does not match the line "no primary".
      if (output_.split('\n').contains(line)) return true;
      if (deadline.hasExpired()) return false;
      // waitForReadyRead also fails when the process has ended, so the last output may have come
      // with the exit; one final read is checked then. If the probe still runs, the loop returns
      // to the deadline check.
      if (!process_.waitForReadyRead(int(deadline.remainingTime())) &&
          process_.state() == QProcess::NotRunning) {
        output_ += QString::fromLocal8Bit(process_.readAllStandardOutput());
        return output_.split('\n').contains(line);
      }
    }
  }
  // Gives -1 when the probe is still running after 10 s, so a hung probe fails the comparison with
  // 0 or 1.
  int ExitCode() {
    process_.waitForFinished(10000);
    return process_.state() == QProcess::NotRunning ? process_.exitCode() : -1;
  }
  // SIGKILL cannot be caught, so the probe removes nothing and leaves its lock and socket behind,
  // which the crash tests rely on.
  void Crash() {
    ::kill(pid_t(process_.processId()), SIGKILL);
    process_.waitForFinished(5000);
  }
  std::string Output() const { return output_.toStdString(); }

 private:
  QProcess process_;
  // Everything read from the probe's standard output so far.
  QString output_;
};

// folder_ is a new temporary folder for each test, so the lock and socket named after key_ never
// carry over from one test to the next.
class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { test::OffscreenApp(); }
  QTemporaryDir folder_;
  const QString key_ = QStringLiteral("murokey-test");
};

TEST_F(SingleInstanceTest, SecondStartBringsTheFirstToTheFront) {
  Probe first(folder_.path(), key_);
  ASSERT_TRUE(first.Said("primary")) << first.Output();
  // Two later starts in a row show that the primary keeps serving after its first request.
  for (int again = 0; again < 2; ++again) {
    Probe second(folder_.path(), key_);
    EXPECT_TRUE(second.Said("notified")) << second.Output();
    EXPECT_EQ(second.ExitCode(), 0);
  }
  EXPECT_TRUE(first.Said("activated")) << first.Output();

  // The quick login is a request of its own, not a plain activation.
  Probe trigger(folder_.path(), key_, QStringLiteral("quick-login"));
  // A quick-login probe never tries the lock, so it only passes its request on and exits 0.
  EXPECT_TRUE(trigger.Said("notified")) << trigger.Output();
  EXPECT_EQ(trigger.ExitCode(), 0);
  EXPECT_TRUE(first.Said("quick-login")) << first.Output();
}

TEST_F(SingleInstanceTest, WithoutARunningCopyARequestSaysSoAndStartsNothing) {
  // A long time allowed: waiting it out would answer "unanswered".
  SingleInstance sender(folder_.path(), key_);
  // Even with 60 s allowed the answer must be kNoPrimary, and no lock or socket file may appear: a
  // mere request creates neither.
  EXPECT_EQ(sender.Send(InstanceRequest::kQuickLogin, std::chrono::seconds(60)),
            RequestResult::kNoPrimary);
  EXPECT_FALSE(QFile::exists(folder_.filePath(key_ + ".lock")));
  EXPECT_FALSE(QFile::exists(folder_.filePath(key_ + ".socket")));
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheLockButDoesNotListenYetIsWaitedFor) {
  // A lock held with no socket behind it stands for a copy still starting, so the sender waits its
  // 300 ms and reports kUnanswered rather than kNoPrimary.
  QLockFile starting(folder_.filePath(key_ + ".lock"));
  ASSERT_TRUE(starting.tryLock(0));
  SingleInstance sender(folder_.path(), key_);
  EXPECT_EQ(sender.Send(InstanceRequest::kQuickLogin, std::chrono::milliseconds(300)),
            RequestResult::kUnanswered);
}

TEST_F(SingleInstanceTest, CopyThatCrashedIsTakenOver) {
  {
    Probe crashed(folder_.path(), key_);
    ASSERT_TRUE(crashed.Said("primary")) << crashed.Output();
    // Killed only after "primary" was printed, so the lock and socket already exist.
    crashed.Crash();
  }
  // What the crash left behind: the lock and the socket.
  ASSERT_TRUE(QFile::exists(folder_.filePath(key_ + ".lock")));
  ASSERT_TRUE(QFile::exists(folder_.filePath(key_ + ".socket")));

  // The new start must become primary despite the leftover files and then serve the next start.
  Probe next(folder_.path(), key_);
  ASSERT_TRUE(next.Said("primary")) << next.Output();
  Probe later(folder_.path(), key_);
  EXPECT_TRUE(later.Said("notified")) << later.Output();
  EXPECT_TRUE(next.Said("activated")) << next.Output();
}

TEST_F(SingleInstanceTest, WhatACrashedCopyLeftIsNoRunningCopy) {
  {
    Probe crashed(folder_.path(), key_);
    ASSERT_TRUE(crashed.Said("primary")) << crashed.Output();
    crashed.Crash();
  }
  // The stale lock and socket do not count as a running copy: the request reports "no primary" and
  // exit 1 at once.
  Probe trigger(folder_.path(), key_, QStringLiteral("quick-login"));
  EXPECT_TRUE(trigger.Said("no primary")) << trigger.Output();
  EXPECT_EQ(trigger.ExitCode(), 1);
}

TEST_F(SingleInstanceTest, LockAndRequestInOneProcess) {
  SingleInstance primary(folder_.path(), key_);
  SingleInstance other(folder_.path(), key_);
  SingleInstance otherUser(folder_.path(), key_ + "-other");
  ASSERT_TRUE(primary.TryBecomePrimary());
  // A second TryBecomePrimary from the holder keeps the lock; a different key gets a lock of its
  // own.
  EXPECT_TRUE(primary.TryBecomePrimary()) << "asking again keeps the lock";
  EXPECT_FALSE(other.TryBecomePrimary());
  EXPECT_TRUE(otherUser.TryBecomePrimary()) << "another name is another user";

  // A request from outside: a plain socket speaking the same line.
  QSignalSpy activated(&primary, &SingleInstance::activateRequested);
  QLocalSocket client;
  client.connectToServer(primary.ServerName());
  ASSERT_TRUE(client.waitForConnected(5000));
  // The primary answers "ok\n" and emits activateRequested exactly once.
  client.write("activate\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return client.canReadLine(); }, 5000));
  EXPECT_EQ(client.readLine(), "ok\n");

  // Anything else is not a request.
  QLocalSocket stranger;
  stranger.connectToServer(primary.ServerName());
  ASSERT_TRUE(stranger.waitForConnected(5000));
  // An unknown line makes the primary drop the connection without emitting anything, so the count
  // stays 1.
  stranger.write("hello\n");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_EQ(activated.count(), 1);

  // Nobody listening: the request gives up within its time.
  SingleInstance lonely(folder_.path(), key_ + "-nobody");
  // With no primary for this key, NotifyPrimary returns false after its 300 ms.
  EXPECT_FALSE(lonely.NotifyPrimary(std::chrono::milliseconds(300)));
}

// What older and newer copies write, as the primary reads it.
TEST_F(SingleInstanceTest, RequestsOnTheWire) {
  SingleInstance primary(folder_.path(), key_);
  ASSERT_TRUE(primary.TryBecomePrimary());
  QSignalSpy activated(&primary, &SingleInstance::activateRequested);
  QSignalSpy quickLogin(&primary, &SingleInstance::quickLoginRequested);

  // taken means the primary answers "ok"; the counts are the signals each line must cause.
  struct Case {
    const char* line;
    bool taken;
    int activations;
    int quickLogins;
  };
  // Matching is exact and case-sensitive: a bare newline counts as activate, while "QUICK-LOGIN"
  // or trailing words are turned away.
  const Case cases[] = {
      {"activate\n", true, 1, 0},  // every earlier version
      {"\n", true, 1, 0},          // a bare request
      {"quick-login\n", true, 0, 1},
      {"quick-login now\n", false, 0, 0},
      {"QUICK-LOGIN\n", false, 0, 0},
      {"hello\n", false, 0, 0},
  };
  // The spies are cleared and a new socket opened for each case, so the counts belong to that line
  // alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    activated.clear();
    quickLogin.clear();
    QLocalSocket client;
    client.connectToServer(primary.ServerName());
    ASSERT_TRUE(client.waitForConnected(5000));
    client.write(c.line);
    // The signal is waited for separately after the reply, so the counts below are checked only
    // once it has arrived.
    if (c.taken) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return client.canReadLine(); }, 5000));
      EXPECT_EQ(client.readLine(), "ok\n");
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return activated.count() + quickLogin.count() > 0; }, 5000));
    } else {
      // A refused line gets no reply: the connection is closed and nothing is left to read.
      EXPECT_TRUE(
          QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000));
      EXPECT_EQ(client.readAll(), "");
    }
    EXPECT_EQ(activated.count(), c.activations);
    EXPECT_EQ(quickLogin.count(), c.quickLogins);
  }

  // A line that comes in pieces counts once it is whole.
  activated.clear();
  quickLogin.clear();
  QLocalSocket slow;
  slow.connectToServer(primary.ServerName());
  ASSERT_TRUE(slow.waitForConnected(5000));
  // The first piece is flushed to the primary before another client is served, so no whole line
  // exists yet.
  slow.write("quick-");
  ASSERT_TRUE(slow.waitForBytesWritten(5000));
  QLocalSocket other;  // answered after the first piece has arrived
  other.connectToServer(primary.ServerName());
  ASSERT_TRUE(other.waitForConnected(5000));
  other.write("activate\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return other.canReadLine(); }, 5000));
  // While the other connection is answered, the half line must not yet count as a quick login.
  EXPECT_EQ(quickLogin.count(), 0);
  slow.write("login\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return slow.canReadLine(); }, 5000));
  EXPECT_EQ(slow.readLine(), "ok\n");
  // The completed line counts exactly once.
  EXPECT_TRUE(QTest::qWaitFor([&] { return quickLogin.count() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, AnotherUsersConnectionIsTurnedAway) {
  SingleInstance primary(folder_.path(), key_);
  ASSERT_TRUE(primary.TryBecomePrimary());
  // As if this process were someone else: its own connections are strangers'.
  primary.SetAcceptedUser(getuid() + 1);
  QSignalSpy activated(&primary, &SingleInstance::activateRequested);
  QSignalSpy quickLogin(&primary, &SingleInstance::quickLoginRequested);
  QLocalSocket client;
  client.connectToServer(primary.ServerName());
  ASSERT_TRUE(client.waitForConnected(5000));
  client.write("quick-login\n");
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_EQ(client.readAll(), "");
  EXPECT_EQ(activated.count(), 0);
  EXPECT_EQ(quickLogin.count(), 0);

  // The same connection from the accepted user is served.
  primary.SetAcceptedUser(getuid());
  QLocalSocket own;
  own.connectToServer(primary.ServerName());
  ASSERT_TRUE(own.waitForConnected(5000));
  own.write("quick-login\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return own.canReadLine(); }, 5000));
  EXPECT_EQ(own.readLine(), "ok\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return quickLogin.count() == 1; }, 5000));
}

TEST_F(SingleInstanceTest, NamesArePerUser) {
  const QString key = SingleInstanceKey();
  // The key carries the uid, for example "murokey-1000" for uid 1000, and a default-constructed
  // instance names both its socket and its lock after it.
  EXPECT_EQ(key, QStringLiteral("murokey-%1").arg(getuid()));
  SingleInstance instance;
  EXPECT_TRUE(instance.ServerName().endsWith("/" + key + ".socket"));
  EXPECT_TRUE(instance.LockPath().endsWith("/" + key + ".lock"));
}

}  // namespace
}  // namespace murokey
