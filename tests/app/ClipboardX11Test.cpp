// The clipboard where other programs meet it, under a private X server: a
// copied password is gone after the delay the user set and at exit, as
// another X client (xclip) reads it, but a later copy of the user's, made
// in another program or in ours, is never touched.
#include <QLabel>
#include <QTest>
#include <memory>

#include "ProgramFixture.h"
#include "gui/login/SecretClipboard.h"
#include "support/Process.h"
#include "support/Xvfb.h"

namespace murokey::test {
namespace {

// The delays are whole seconds counted by the program; each is long enough
// for what the test does inside it (starting xclip, copying again) on a
// machine busy with other work.
constexpr int kClearDelay = 5;

struct Clip {
  bool held = false;  // some client owns the clipboard with text
  std::string text;
};

// What another X client reads. While the program owns the clipboard xclip
// is answered from its event loop: pump it until xclip is done.
Clip ReadClipboard() {
  ChildProcess xclip({"xclip", "-o", "-selection", "clipboard"});
  EXPECT_TRUE(QTest::qWaitFor([&] { return !xclip.Running(); }, 10000)) << "xclip hangs";
  const std::optional<int> status = xclip.Wait(1s);
  return {status == 0, xclip.Output()};
}

class ClipboardX11Test : public ProgramTest {
 protected:
  void SetUp() override {
    ProgramTest::SetUp();
    vault_ = PathIn("v.vorq");
    WriteVault(vault_, "pass1",
               {{"Web", {{"Example Mail", "mail.example.com", "alice", "pw+1", ""}}}});
    StartAndOpen(vault_, "pass1");
    Main().SelectNode(Find("Web/Example Mail"));
  }

  QLabel* Countdown() { return Main().findChild<QLabel*>(QStringLiteral("clipboardPane")); }

  // Waits (bounded) until the clipboard reads as `expected` from outside.
  void ExpectClipboardBecomes(const Clip& expected) {
    Clip seen;
    const bool became = QTest::qWaitFor(
        [&] {
          seen = ReadClipboard();
          return seen.held == expected.held && seen.text == expected.text;
        },
        (kClearDelay + 10) * 1000);
    EXPECT_TRUE(became) << "the clipboard reads " << (seen.held ? "\"" + seen.text + "\"" : "empty")
                        << ", expected " << (expected.held ? "\"" + expected.text + "\"" : "empty");
  }

  XvfbServer xvfb_;  // before the application: ProgramTest::SetUp makes it
  std::string vault_;
};

TEST_F(ClipboardX11Test, ACopiedPasswordIsClearedAfterTheDelayWithACountdown) {
  Prefs().ClipboardClearDelay = kClearDelay;
  Main().CopyPassword();
  // Before the event loop runs again: the countdown starts at the delay.
  ASSERT_NE(Countdown(), nullptr);
  EXPECT_FALSE(Countdown()->isHidden());
  EXPECT_TRUE(Countdown()->text().contains(QString::number(kClearDelay)) ||
              Countdown()->text().contains(QString::number(kClearDelay - 1)))
      << Countdown()->text().toStdString();
  EXPECT_EQ(ReadClipboard().text, "pw+1");
  ExpectClipboardBecomes({false, ""});
  EXPECT_TRUE(Countdown()->isHidden());
}

TEST_F(ClipboardX11Test, ALaterCopyIsNeverCleared) {
  struct Case {
    const char* what;
    bool nameToo;
    std::function<void()> copyAfter;
    Clip after;  // what the clipboard holds once the delay is over
  };
  std::unique_ptr<ChildProcess> other;
  const Case cases[] = {
      {"another program's copy",
       false,
       [&] {
         // xclip in the foreground owns the clipboard until someone takes it.
         other = std::make_unique<ChildProcess>(
             std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i"}, "mine");
       },
       {true, "mine"}},
      {"our user name, kept by default", false, [&] { Main().CopyUserName(); }, {true, "alice"}},
      {"our user name, when the user asks", true, [&] { Main().CopyUserName(); }, {false, ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Prefs().ClipboardClearDelay = kClearDelay;
    Prefs().ClearNameToo = c.nameToo;
    Main().CopyPassword();
    ExpectClipboardBecomes({true, "pw+1"});
    c.copyAfter();
    if (c.after.held) {
      // The program sees its copy replaced and stops counting.
      ASSERT_TRUE(QTest::qWaitFor([&] { return !Main().Clipboard().HoldsOurs(); }, 10000));
      EXPECT_TRUE(QTest::qWaitFor([&] { return Countdown()->isHidden(); }, 10000));
      EXPECT_EQ(Main().Clipboard().SecondsLeft(), 0);
      // Nor does the exit's clearing touch it.
      Main().Clipboard().ClearIfOurs();
    }
    ExpectClipboardBecomes(c.after);
    other.reset();
  }
}

TEST_F(ClipboardX11Test, TheExitClearsTheCopiedPasswordWhateverTheDelay) {
  Prefs().ClipboardClearDelay = 0;  // never by time
  Main().CopyPassword();
  ExpectClipboardBecomes({true, "pw+1"});
  EXPECT_TRUE(Countdown()->isHidden());
  Main().Exit();
  ASSERT_TRUE(Main().HasEnded());
  ExpectClipboardBecomes({false, ""});
}

}  // namespace
}  // namespace murokey::test
