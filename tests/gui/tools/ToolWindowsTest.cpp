// The three tool windows under the offscreen platform: layout and texts,
// the collector's ticks and results, the generator's controls and modes,
// the meter's captions and bar.
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>
#include <utility>
#include <vector>

#include "core/text/CodePage.h"
#include "core/tools/PasswordGenerator.h"
#include "gui/tools/PasswordGeneratorWindow.h"
#include "gui/tools/PasswordMeterWindow.h"
#include "gui/tools/RandomCollectorWindow.h"
#include "support/Controls.h"
#include "support/Locales.h"
#include "support/Process.h"
#include "support/ScriptedCursor.h"
#include "support/ScriptedMessages.h"
#include "support/ScriptedRandom.h"
#include "support/TempDir.h"
#include "ui/Messages.h"

namespace murokey {
namespace {

using test::RepeatableRandom;
using test::ScriptedCursor;
using test::ScriptedRandom;

// Idempotent: an existing application is kept. argc and argv are static because QApplication keeps
// references to them.
void EnsureApp() {
  if (QApplication::instance()) return;
  static int argc = 1;
  static char name[] = "tools_gui_tests";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);  // lives until the process ends
  // QApplication takes the locale from the environment; the byte counts here
  // are those of UTF-8 whatever the machine runs (the GBK case sets its own).
  std::setlocale(LC_ALL, "C.UTF-8");
}

// The base checks fail fast. A run on another platform, or with a non-UTF-8 code set, would
// otherwise fail later as confusing geometry or byte-count mismatches.
class ToolWindows : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApp(); }
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"))
        << "run with QT_QPA_PLATFORM=offscreen";
    ASSERT_TRUE(SystemCodePageIsUtf8())
        << "these tests count bytes of UTF-8; the locale's code set is " << SystemCodeSet();
  }
};

// Ticks the collector by hand once the modal loop runs; a watchdog rejects
// it if the script does not end it, so a fault cannot hang the test.
void WhenShown(RandomCollectorWindow& collector, std::function<void()> script) {
  // A zero-interval single shot fires only once an event loop turns, which in these tests means
  // inside the collector's modal exec started by a click. script is captured by value because
  // WhenShown returns long before the lambda runs. Making the collector the context object drops
  // both timers if it is destroyed first.
  QTimer::singleShot(0, &collector, [&collector, script] {
    EXPECT_TRUE(collector.isVisible());
    script();
  });
  // The watchdog is harmless once the script has closed the window, because it checks isVisible
  // before rejecting.
  QTimer::singleShot(10000, &collector, [&collector] {
    if (collector.isVisible()) {
      ADD_FAILURE() << "the collector was still open after 10 s";
      collector.reject();
    }
  });
}

// Calls SampleCursor directly instead of waiting for sampleTimer, so the counts in these tests do
// not depend on real time.
void TickTimes(RandomCollectorWindow& collector, int n) {
  for (int i = 0; i < n; ++i) collector.SampleCursor();
}

// ---- random collector -------------------------------------------------------

class CollectorWindow : public ToolWindows {
 protected:
  ScriptedCursor cursor;
  ScriptedRandom random{4001};  // ticks 11 ms apart; extra word 4001
};

TEST_F(CollectorWindow, LayoutAndTexts) {
  RandomCollectorWindow w(cursor, random);
  // The frameless panel fills the whole 392x95 window.
  EXPECT_EQ(w.size(), QSize(392, 95));
  EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(test::Control<QFrame>(w, "panel")->geometry(), QRect(0, 0, 392, 95));
  EXPECT_EQ(test::Control<QLabel>(w, "promptLabel")->text(),
            QStringLiteral("请移动你的鼠标数秒正在创建自定义数据..."));
  EXPECT_EQ(test::Control<QLabel>(w, "promptLabel")->pos(), QPoint(23, 16));
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->geometry(), QRect(16, 38, 361, 17));
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->minimum(), 0);
  // The maximum is 96, matching the 96 accepted samples that close the window with OK.
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->maximum(), 96);
  EXPECT_EQ(test::Control<QPushButton>(w, "cancelButton")->text(), QStringLiteral("取消"));
  EXPECT_EQ(test::Control<QPushButton>(w, "cancelButton")->geometry(), QRect(158, 62, 75, 25));
  // The first showing samples every 30 ms. The timer stays stopped until the window is shown.
  EXPECT_EQ(test::Control<QTimer>(w, "sampleTimer")->interval(), 30);
  EXPECT_FALSE(test::Control<QTimer>(w, "sampleTimer")->isActive());
}

// The full run: show starts the timer at 30 ms with one reseed. 95 moving samples fill the bar to
// 95 and retune the interval to the scripted 11 ms spacing. The 96th sample hides the window,
// stops the timer, emits finished with Accepted, changes the digest and records the extra word.
TEST_F(CollectorWindow, NinetySixMovesCloseItWithOk) {
  RandomCollectorWindow w(cursor, random);
  cursor.KeepMoving();
  const RandomCollector::Digest before = w.CollectedDigest();
  int result = -1;
  QObject::connect(&w, &QDialog::finished, [&](int r) { result = r; });
  w.show();
  EXPECT_TRUE(test::Control<QTimer>(w, "sampleTimer")->isActive());
  EXPECT_EQ(test::Control<QTimer>(w, "sampleTimer")->interval(), 30);
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 0);
  // Showing reseeds the random source exactly once. GeneratorWindow tests count reseeds to tell
  // collections apart.
  EXPECT_EQ(random.reseeds, 1);

  TickTimes(w, 95);
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 95);
  EXPECT_EQ(test::Control<QTimer>(w, "sampleTimer")->interval(), 11);
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(result, -1);
  w.SampleCursor();
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 96);
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(test::Control<QTimer>(w, "sampleTimer")->isActive());
  EXPECT_EQ(result, QDialog::Accepted);
  EXPECT_NE(w.CollectedDigest(), before);
  EXPECT_EQ(w.Collector().ExtraWord(), 4001);
}

// A sample moves the bar only when the cursor differs from the last sample. (3, 4) counts once,
// five repeats at (3, 4) add nothing, and (3, 5) counts again.
TEST_F(CollectorWindow, StillCursorLeavesTheProgressBar) {
  RandomCollectorWindow w(cursor, random);
  w.show();
  cursor.Hold(3, 4);
  w.SampleCursor();
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 1);
  TickTimes(w, 5);  // the script is used up: the cursor stays at (3, 4)
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 1);
  cursor.Hold(3, 5);
  w.SampleCursor();
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 2);
  w.reject();
}

// After one accepted run, each cancel route reopens the window. Showing resets the bar and the
// sample count to 0 but keeps the 11 ms interval. After 40 samples, cancelling rejects and stops
// the timer, and CollectedDigest keeps the earlier accepted value, so a partial collection never
// replaces it.
TEST_F(CollectorWindow, CancelKeepsTheDigestAndTheNextShowingStartsAtZero) {
  RandomCollectorWindow w(cursor, random);
  cursor.KeepMoving();
  w.show();
  TickTimes(w, 96);
  ASSERT_EQ(w.result(), QDialog::Accepted);
  const RandomCollector::Digest first = w.CollectedDigest();

  // Both routes must behave the same: the cancel button clicked, and Esc sent to the dialog.
  const std::vector<std::pair<const char*, std::function<void()>>> ways = {
      {"button",
       [&] { QTest::mouseClick(test::Control<QPushButton>(w, "cancelButton"), Qt::LeftButton); }},
      {"Esc", [&] { QTest::keyClick(&w, Qt::Key_Escape); }},
  };
  for (const auto& [name, cancel] : ways) {
    w.show();
    EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 0) << name;
    EXPECT_EQ(w.Collector().SampleCount(), 0) << name;
    // The interval the last tick chose, not the first showing's 30 ms.
    EXPECT_EQ(test::Control<QTimer>(w, "sampleTimer")->interval(), 11) << name;
    TickTimes(w, 40);
    EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 40) << name;
    cancel();
    EXPECT_FALSE(w.isVisible()) << name;
    EXPECT_FALSE(test::Control<QTimer>(w, "sampleTimer")->isActive()) << name;
    EXPECT_EQ(w.result(), QDialog::Rejected) << name;
    EXPECT_EQ(w.CollectedDigest(), first) << name;
  }
}

// No manual ticks here: exec runs a real modal loop and sampleTimer drives all 96 samples by
// itself. The 20 s single shot turns a stalled collection into a Rejected result instead of a hung
// test.
TEST_F(CollectorWindow, ItsOwnTimerCompletesAModalCollection) {
  random.SetFallback(4000);  // every tick 10 ms after the one before
  RandomCollectorWindow w(cursor, random);
  cursor.KeepMoving();
  QTimer::singleShot(20000, &w, [&w] {
    if (w.isVisible()) w.reject();
  });
  EXPECT_EQ(w.exec(), QDialog::Accepted);
  EXPECT_EQ(w.Collector().SampleCount(), 96);
  EXPECT_EQ(test::Control<QProgressBar>(w, "progressBar")->value(), 96);
}

// ---- password generator ------------------------------------------------------

class GeneratorWindow : public ToolWindows {
 protected:
  // Generates; the collector must not appear.
  void GeneratePlain(PasswordGeneratorWindow& g, RandomCollectorWindow& c) {
    // If the click opens the collector's modal loop, this zero timer fires inside it, notes that
    // and rejects, so the test cannot block. In plain mode no loop opens, and the flag stays
    // false.
    bool collectorShown = false;
    QTimer::singleShot(0, &c, [&] {
      if (c.isVisible()) {
        collectorShown = true;
        c.reject();
      }
    });
    test::Control<QToolButton>(g, "generateButton")->click();
    EXPECT_FALSE(collectorShown);
  }

  // Upper-cases ASCII letters only, mirroring mouse mode with an even extra word, where every
  // letter of the generated text is upper-cased.
  static std::string Upper(std::string s) {
    for (char& ch : s) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return s;
  }

  test::ScriptedMessages messages{test::ScriptedMessages::kFailUnscripted};
  ScriptedCursor cursor;
};

TEST_F(GeneratorWindow, LayoutTextsAndDefaults) {
  ScriptedRandom random;
  RandomCollectorWindow c(cursor, random);
  PasswordGeneratorWindow g(c, random);
  EXPECT_EQ(g.windowTitle(), QStringLiteral("密码生成"));
  EXPECT_EQ(g.size(), QSize(388, 189));
  EXPECT_TRUE(g.windowFlags() & Qt::Tool);
  // Each row holds a box, its caption, its default state and its position. By default letters,
  // digits, mixed case and mouse mode are on, and signs are off.
  const std::tuple<QCheckBox*, const char*, bool, QPoint> boxes[] = {
      {test::Control<QCheckBox>(g, "lettersCheck"), "使用字母 ('A'..'Z')", true, {16, 16}},
      {test::Control<QCheckBox>(g, "signsCheck"), "使用特殊字符", false, {216, 16}},
      {test::Control<QCheckBox>(g, "digitsCheck"), "使用数字 ('0'..'9')", true, {16, 40}},
      {test::Control<QCheckBox>(g, "mixedCaseCheck"), "使用混合字符", true, {216, 40}},
      {test::Control<QCheckBox>(g, "mouseRandomCheck"),
       "高级随机字符收集 (使用鼠标, 强烈推荐)",
       true,
       {16, 64}},
  };
  for (const auto& [box, caption, checked, pos] : boxes) {
    EXPECT_EQ(box->text(), QString::fromUtf8(caption));
    EXPECT_EQ(box->isChecked(), checked) << caption;
    EXPECT_EQ(box->pos(), pos) << caption;
  }
  EXPECT_EQ(test::Control<QLabel>(g, "lengthLabel")->text(), QStringLiteral("长度:"));
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->minimum(), 4);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->maximum(), 64);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 8);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->geometry(), QRect(64, 88, 57, 22));
  // The slider runs from 0 while the box starts at 4, so the slider can sit below the smallest
  // length. LengthBoxAndBarKeepInStep covers that case.
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->minimum(), 0);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->maximum(), 64);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 8);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->tickInterval(), 8);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->geometry(), QRect(128, 88, 249, 25));
  EXPECT_EQ(test::Control<QToolButton>(g, "generateButton")->text(), QStringLiteral("生成"));
  EXPECT_FALSE(test::Control<QToolButton>(g, "generateButton")->icon().isNull());
  EXPECT_EQ(test::Control<QToolButton>(g, "generateButton")->toolButtonStyle(),
            Qt::ToolButtonTextBesideIcon);
  EXPECT_EQ(test::Control<QToolButton>(g, "generateButton")->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(test::Control<QLabel>(g, "outputLabel")->text(), QStringLiteral("输出:"));
  EXPECT_TRUE(test::Control<QLineEdit>(g, "outputEdit")->isReadOnly());
  EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->geometry(), QRect(16, 158, 357, 21));
  EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text(), QString());

  // Tab order, as the focus chain runs through the named controls.
  const std::vector<QWidget*> order = {test::Control<QLineEdit>(g, "outputEdit"),
                                       test::Control<QCheckBox>(g, "lettersCheck"),
                                       test::Control<QCheckBox>(g, "digitsCheck"),
                                       test::Control<QCheckBox>(g, "mixedCaseCheck"),
                                       test::Control<QCheckBox>(g, "signsCheck"),
                                       test::Control<QSpinBox>(g, "lengthBox"),
                                       test::Control<QCheckBox>(g, "mouseRandomCheck"),
                                       test::Control<QSlider>(g, "lengthSlider")};
  // Walks nextInFocusChain from outputEdit all the way back to it. Only the first sighting of each
  // named control is kept, and other widgets (for example a spin box's inner editor) are skipped,
  // so seen lists the named controls in chain order.
  std::vector<QWidget*> seen;
  QWidget* w = test::Control<QLineEdit>(g, "outputEdit");
  do {
    if (std::find(order.begin(), order.end(), w) != order.end() &&
        std::find(seen.begin(), seen.end(), w) == seen.end()) {
      seen.push_back(w);
    }
    w = w->nextInFocusChain();
  } while (w != test::Control<QLineEdit>(g, "outputEdit"));
  EXPECT_EQ(seen, order);
}

// The link works in both directions, but the slider follows the box only when the box value
// actually changes. Home puts the slider at 0, the box clamps to 4, and that change pulls the
// slider to 4. setValue(2) leaves the box at 4, so the slider stays at 2.
TEST_F(GeneratorWindow, LengthBoxAndBarKeepInStep) {
  ScriptedRandom random;
  RandomCollectorWindow c(cursor, random);
  PasswordGeneratorWindow g(c, random);
  // Home on the bar with the box at 8: the box says 4 and pulls the bar to 4.
  QTest::keyClick(test::Control<QSlider>(g, "lengthSlider"), Qt::Key_Home);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 4);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 4);
  // Below 4 with the box already at 4: the box does not change, so neither
  // does the bar.
  test::Control<QSlider>(g, "lengthSlider")->setValue(2);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 4);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 2);
  QTest::keyClick(test::Control<QSlider>(g, "lengthSlider"), Qt::Key_End);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 64);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 64);
  test::Control<QSlider>(g, "lengthSlider")->setValue(30);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 30);
  // Typing into the box moves the bar.
  test::Control<QSpinBox>(g, "lengthBox")->selectAll();
  QTest::keyClicks(test::Control<QSpinBox>(g, "lengthBox"), "17");
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 17);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 17);
  // 100 is above the box's maximum, so the box clamps it to 64 and the slider follows.
  test::Control<QSpinBox>(g, "lengthBox")->setValue(100);
  EXPECT_EQ(test::Control<QSpinBox>(g, "lengthBox")->value(), 64);
  EXPECT_EQ(test::Control<QSlider>(g, "lengthSlider")->value(), 64);
}

// Each case builds fresh objects. reference, given the same seed and one Reseed, must reproduce
// the output exactly. That holds only if the window reseeds once, draws the characters from the
// same pool, and then applies MixCase when mixed case is on, all in that order.
TEST_F(GeneratorWindow, PlainModeReadsTheControlsAtTheClick) {
  struct Case {
    bool letters, numbers, signs, mixCase;
    int length;
  };
  const Case cases[] = {
      {true, true, false, true, 8}, {true, false, false, false, 12}, {false, true, true, true, 64},
      {true, true, true, true, 33}, {false, false, true, false, 4},
  };
  for (const Case& k : cases) {
    // Two generators with the same seed 7: random drives the window, and reference drives the
    // expected text.
    RepeatableRandom random(7), reference(7);
    RandomCollectorWindow c(cursor, random);
    PasswordGeneratorWindow g(c, random);
    test::Control<QCheckBox>(g, "mouseRandomCheck")->setChecked(false);
    test::Control<QCheckBox>(g, "lettersCheck")->setChecked(k.letters);
    test::Control<QCheckBox>(g, "digitsCheck")->setChecked(k.numbers);
    test::Control<QCheckBox>(g, "signsCheck")->setChecked(k.signs);
    test::Control<QCheckBox>(g, "mixedCaseCheck")->setChecked(k.mixCase);
    test::Control<QSpinBox>(g, "lengthBox")->setValue(k.length);
    GeneratePlain(g, c);

    reference.Reseed();
    std::string expected =
        ChooseFromRandom(BuildPool(k.letters, k.numbers, k.signs), reference, k.length);
    if (k.mixCase) MixCase(expected, reference);
    EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text().toStdString(), expected)
        << k.length;
  }
  EXPECT_TRUE(messages.Shown().empty());
}

// "2" is still uncommitted text in the box, below the minimum. The output has 4 characters, so
// generating clamps the length to the range.
TEST_F(GeneratorWindow, ALengthTypedOutsideTheRangeIsClamped) {
  RepeatableRandom random(3);
  RandomCollectorWindow c(cursor, random);
  PasswordGeneratorWindow g(c, random);
  test::Control<QCheckBox>(g, "mouseRandomCheck")->setChecked(false);
  test::Control<QSpinBox>(g, "lengthBox")->selectAll();
  QTest::keyClicks(test::Control<QSpinBox>(g, "lengthBox"),
                   "2");  // still being typed: below the minimum
  ASSERT_EQ(test::Control<QSpinBox>(g, "lengthBox")->cleanText(), QStringLiteral("2"));
  GeneratePlain(g, c);
  EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text().size(), 4);
}

// Signs are off by default, so the pool is letters plus digits. Each click opens the collector,
// takes 96 ticks and reseeds once. Character k comes from byte k of the digest, for 8 and 64
// characters alike. An odd extra word (4001) leaves letters as chosen, and an even one (4000)
// upper-cases them all.
TEST_F(GeneratorWindow, MouseModeTakesByteKForCharacterK) {
  // Odd words: no letter is upper-cased; even words: every letter is.
  for (const uint64_t word : {uint64_t{4001}, uint64_t{4000}}) {
    ScriptedRandom random(word);
    RandomCollectorWindow c(cursor, random);
    PasswordGeneratorWindow g(c, random);
    cursor.KeepMoving();
    for (const int length : {8, 64}) {
      test::Control<QSpinBox>(g, "lengthBox")->setValue(length);
      const int reseeds = random.reseeds;
      // Queued before the click, because the click blocks inside the collector's exec until it
      // closes.
      WhenShown(c, [&c] { TickTimes(c, 96); });
      test::Control<QToolButton>(g, "generateButton")->click();
      EXPECT_EQ(random.reseeds, reseeds + 1) << "a new collection each time";
      const std::string plain =
          ChooseFromDigest(BuildPool(true, true, false), c.CollectedDigest(), length);
      EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text().toStdString(),
                word % 2 ? plain : Upper(plain));
    }
  }
}

// The first generation uses the default length of 8. Each later collection is cancelled after 50
// ticks, once by the button and once by Esc, and the earlier output must survive both.
TEST_F(GeneratorWindow, MouseModeCancelledLeavesTheOutput) {
  ScriptedRandom random(4001);
  RandomCollectorWindow c(cursor, random);
  PasswordGeneratorWindow g(c, random);
  cursor.KeepMoving();
  WhenShown(c, [&c] { TickTimes(c, 96); });
  test::Control<QToolButton>(g, "generateButton")->click();
  const QString first = test::Control<QLineEdit>(g, "outputEdit")->text();
  ASSERT_EQ(first.size(), 8);

  const std::vector<std::function<void()>> cancels = {
      [&c] { QTest::mouseClick(test::Control<QPushButton>(c, "cancelButton"), Qt::LeftButton); },
      [&c] { QTest::keyClick(&c, Qt::Key_Escape); },
  };
  for (const auto& cancel : cancels) {
    WhenShown(c, [&c, cancel] {
      TickTimes(c, 50);
      cancel();
    });
    test::Control<QToolButton>(g, "generateButton")->click();
    EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text(), first);
  }
}

// With letters and digits cleared, and signs off by default, no pool is left. In both modes the
// click shows a single warning, leaves the output as it was, opens no collector, and makes no
// draws from random.
TEST_F(GeneratorWindow, NoPoolTicked) {
  ScriptedRandom random(4001);
  RandomCollectorWindow c(cursor, random);
  PasswordGeneratorWindow g(c, random);
  test::Control<QCheckBox>(g, "mouseRandomCheck")->setChecked(false);
  GeneratePlain(g, c);
  const QString before = test::Control<QLineEdit>(g, "outputEdit")->text();
  const int draws = random.draws;
  test::Control<QCheckBox>(g, "lettersCheck")->setChecked(false);
  test::Control<QCheckBox>(g, "digitsCheck")->setChecked(false);
  for (const bool safe : {false, true}) {
    test::Control<QCheckBox>(g, "mouseRandomCheck")->setChecked(safe);
    messages.Clear();
    GeneratePlain(g, c);
    EXPECT_EQ(test::Control<QLineEdit>(g, "outputEdit")->text(), before);
    ASSERT_EQ(messages.Shown().size(), 1u);
    EXPECT_EQ(messages.Shown()[0].kind, MessageKind::Warning);
    EXPECT_EQ(messages.Shown()[0].text, QStringLiteral("请至少选择一种字符类型!"));
  }
  EXPECT_EQ(random.draws, draws);
}

// ---- strength meter ----------------------------------------------------------

class MeterWindow : public ToolWindows {};

// Grabs the bar and samples the pixel at a horizontal fraction of its width, at half its height.
// The mask drops the alpha byte, so the result compares directly with 0xRRGGBB constants.
QRgb PixelInBar(PasswordMeterWindow& m, double fraction) {
  const QImage image = test::Control<QProgressBar>(m, "strengthBar")->grab().toImage();
  return image.pixel(static_cast<int>(image.width() * fraction), image.height() / 2) & 0xFFFFFF;
}

TEST_F(MeterWindow, LayoutAndFirstCaption) {
  PasswordMeterWindow m;
  EXPECT_EQ(m.windowTitle(), QStringLiteral("密码测试"));
  EXPECT_EQ(m.size(), QSize(392, 101));
  EXPECT_TRUE(m.windowFlags() & Qt::Tool);
  EXPECT_EQ(test::Control<QLabel>(m, "passwordLabel")->text(), QStringLiteral("输入要测试的密码:"));
  EXPECT_EQ(test::Control<QLineEdit>(m, "passwordEdit")->geometry(), QRect(16, 24, 361, 21));
  EXPECT_EQ(test::Control<QLineEdit>(m, "passwordEdit")->echoMode(), QLineEdit::Normal);
  EXPECT_EQ(test::Control<QLabel>(m, "levelLabel")->text(), QStringLiteral("安全级别: 无"));
  EXPECT_EQ(test::Control<QLabel>(m, "levelLabel")->pos(), QPoint(16, 48));
  EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->geometry(), QRect(16, 64, 361, 21));
  EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->minimum(), 0);
  EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->maximum(), 16);
  EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->value(), 0);
  EXPECT_FALSE(test::Control<QProgressBar>(m, "strengthBar")->isTextVisible());
  EXPECT_FALSE(m.MeterColor().isValid());
}

// keyClicks appends, so the first three steps score "abcde", "abcde1234" and "abcde1234!". setText
// and clear replace the whole text.
TEST_F(MeterWindow, EveryChangeRescores) {
  PasswordMeterWindow m;
  m.show();
  struct Step {
    std::function<void()> edit;
    int score;
    const char* caption;
    QRgb color;
  };
  const Step steps[] = {
      {[&] { QTest::keyClicks(test::Control<QLineEdit>(m, "passwordEdit"), "abcde"); }, 4,
       "Security level: Poor", 0x1C9285},
      {[&] { QTest::keyClicks(test::Control<QLineEdit>(m, "passwordEdit"), "1234"); }, 9,
       "Security level: Good", 0x9ED889},
      {[&] { QTest::keyClicks(test::Control<QLineEdit>(m, "passwordEdit"), "!"); }, 13,
       "Security level: Very Good", 0xFFCA00},
      {[&] { test::Control<QLineEdit>(m, "passwordEdit")->setText(QStringLiteral("abcDE1234!")); },
       16, "Security level: Excellent", 0xFF0000},
      // Deleting down to nothing: n/a, an empty bar, the colour left as it was.
      {[&] { test::Control<QLineEdit>(m, "passwordEdit")->clear(); }, 0, "Security level: n/a",
       0xFF0000},
      {[&] {
         test::Control<QLineEdit>(m, "passwordEdit")->setText(QStringLiteral("aaaaaaaaaaaa"));
       },
       1, "Security level: Very Poor", 0x0054A6},
      // Four Chinese characters: twelve bytes of UTF-8, eleven distinct.
      {[&] { test::Control<QLineEdit>(m, "passwordEdit")->setText(QStringLiteral("密码测试")); }, 8,
       "Security level: Good", 0x6FC881},
  };
  // A filled bar is sampled halfway along its filled part. For a score of 4 that is 4 / 16 / 2 =
  // 0.125 of the width. For scores below 14 the point at 0.95 lies past the fill (13/16 ≈ 0.81),
  // so it must not show the colour.
  for (const Step& s : steps) {
    s.edit();
    EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->value(), s.score) << s.caption;
    EXPECT_EQ(test::Control<QLabel>(m, "levelLabel")->text(), QString::fromUtf8(s.caption));
    EXPECT_EQ(m.MeterColor(), QColor::fromRgb(s.color)) << s.caption;
    if (s.score > 0) {
      // Drawn in that colour: inside the filled part of the bar...
      EXPECT_EQ(PixelInBar(m, s.score / 16.0 / 2), s.color) << s.caption;
    }
    if (s.score < 14) {
      // ...and not beyond it.
      EXPECT_NE(PixelInBar(m, 0.95), s.color) << s.caption;
    }
  }
}

// Under code page 936 a Chinese character is two bytes, not three.
class MeterWindowGbk : public ToolWindows {
 protected:
  // The base checks run first, under UTF-8. Then a zh_CN.GBK locale is built in the temporary
  // directory, LOCPATH is pointed at it, and the locale is switched and confirmed as GBK.
  void SetUp() override {
    ToolWindows::SetUp();
    ASSERT_EQ(test::MakeLocale(dir_, "zh_CN.GBK"), "");
    ASSERT_EQ(setenv("LOCPATH", dir_.c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr) << "the GBK locale does not load";
    ASSERT_EQ(SystemCodeSet(), "GBK");
  }
  // Restores C.UTF-8 and drops LOCPATH, so later tests count UTF-8 bytes again.
  void TearDown() override {
    std::setlocale(LC_ALL, "C.UTF-8");
    unsetenv("LOCPATH");
  }
  test::TempDir scratch_;
  // Declared after scratch_, and members are initialised in declaration order, so the temporary
  // directory exists before its path is taken.
  const std::filesystem::path dir_ = scratch_.path();
};

// The same four characters take 8 bytes here, all distinct, and score 7. In UTF-8 they are 12
// bytes with 11 distinct and score 8 (EveryChangeRescores), so the meter counts bytes of the
// current code page.
TEST_F(MeterWindowGbk, CountsTheBytesOfTheCodePage) {
  PasswordMeterWindow m;
  const std::tuple<const char*, int, const char*> cases[] = {
      {"密码", 1, "Security level: Very Poor"},  // 4 bytes (6 in UTF-8)
      {"密码测试", 7, "Security level: Poor"},   // 8 distinct bytes
      {"密码Abcd1", 16, "Security level: Excellent"},
  };
  for (const auto& [text, score, caption] : cases) {
    test::Control<QLineEdit>(m, "passwordEdit")->setText(QString::fromUtf8(text));
    EXPECT_EQ(test::Control<QProgressBar>(m, "strengthBar")->value(), score) << text;
    EXPECT_EQ(test::Control<QLabel>(m, "levelLabel")->text(), QString::fromUtf8(caption)) << text;
  }
}

}  // namespace
}  // namespace murokey
