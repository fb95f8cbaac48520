/*
 * Checks the first-run tip, a frameless, always-on-top, translucent popup drawn as a red arrow
 * with a bold white label. ShowFirstTip places it against the main window's left edge only while
 * the caller's flag is set, and clears that flag. A 3000 ms single-shot timer hides it, and hiding
 * the main window hides it at once. The fixture builds a fresh offscreen main window and tip for
 * each test. FireHideTimer lets tests hide the tip without waiting for the timer.
 */
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "TrayTestSupport.h"
#include "gui/tray/FirstRunTip.h"
#include "support/Controls.h"

namespace murokey {
namespace {

class TipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::OffscreenApp();
    main_ = std::make_unique<QWidget>();
    // The client area is 470x344 at (500,300); the offscreen platform adds a 2-pixel frame, so the
    // frame geometry reads back as (498,298) 474x348.
    main_->setGeometry(500, 300, 470, 344);
    main_->show();
    tip_ = std::make_unique<FirstRunTip>();
  }
  void FireHideTimer() {
    // Emits the timer's timeout by name, so the hide runs now rather than after 3000 ms; the
    // assert fails the test if no such timer or signal is found.
    ASSERT_TRUE(QMetaObject::invokeMethod(test::Control<QTimer>(*tip_, "hideTimer"), "timeout"));
  }

  std::unique_ptr<QWidget> main_;
  std::unique_ptr<FirstRunTip> tip_;
};

TEST_F(TipTest, LooksLikeAnArrowWithItsText) {
  // The arrow child must cover the same 212x68 area checked below, since the tip is nothing but
  // the arrow and its label.
  EXPECT_EQ(tip_->size(), QSize(212, 68));
  const Qt::WindowFlags flags = tip_->windowFlags();
  EXPECT_TRUE(flags & Qt::FramelessWindowHint);
  EXPECT_TRUE(flags & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(tip_->testAttribute(Qt::WA_TranslucentBackground));
  // A new tip starts hidden with its timer idle; only ShowFirstTip brings it up.
  EXPECT_FALSE(tip_->isVisible());

  EXPECT_EQ(test::Control<QLabel>(*tip_, "hintLabel")->text(), "工具提示在这里出现");
  EXPECT_EQ(test::Control<QLabel>(*tip_, "hintLabel")->pos(), QPoint(8, 26));
  EXPECT_TRUE(test::Control<QLabel>(*tip_, "hintLabel")->font().bold());
  EXPECT_EQ(test::Control<QLabel>(*tip_, "hintLabel")->font().pointSize(), 12);
  EXPECT_EQ(test::Control<QLabel>(*tip_, "hintLabel")->palette().color(QPalette::WindowText),
            QColor(Qt::white));
  EXPECT_EQ(test::Control<QWidget>(*tip_, "arrow")->geometry(), QRect(0, 0, 212, 68));

  EXPECT_EQ(test::Control<QTimer>(*tip_, "hideTimer")->interval(), 3000);
  EXPECT_TRUE(test::Control<QTimer>(*tip_, "hideTimer")->isSingleShot());
  EXPECT_FALSE(test::Control<QTimer>(*tip_, "hideTimer")->isActive());

  // Red arrow on a see-through ground: the point on the right, the corners
  // empty.
  const QImage picture = tip_->grab().toImage();
  // Column 205 is near the right end of the 212-pixel width and row 34 is half of 68, so this
  // samples the arrow's point; red above 150 with green below 100 means red.
  const QColor arrow = picture.pixelColor(205, 34);
  EXPECT_GT(arrow.red(), 150);
  EXPECT_LT(arrow.green(), 100);
  EXPECT_EQ(picture.pixelColor(2, 2).alpha(), 0);
  EXPECT_EQ(picture.pixelColor(209, 2).alpha(), 0);
  // The window mask follows the same shape, so the see-through corners are outside the window and
  // the arrow body is inside it.
  EXPECT_FALSE(tip_->mask().contains(QPoint(2, 2)));
  EXPECT_TRUE(tip_->mask().contains(QPoint(100, 34)));
}

TEST_F(TipTest, ShownOnceBesideTheMainWindow) {
  bool firstTip = true;
  // The flag is passed by reference; the call both shows the tip and clears the flag.
  tip_->ShowFirstTip(main_.get(), firstTip);
  EXPECT_FALSE(firstTip);
  ASSERT_TRUE(tip_->isVisible());
  // Right edge on the main window's left edge, middle 12 pixels above its
  // bottom, both taken from the outer frame (the offscreen platform draws a
  // 2-pixel frame): 498 - 212, 298 + 348 - 68 / 2 - 12.
  ASSERT_EQ(main_->frameGeometry(), QRect(498, 298, 474, 348));
  EXPECT_EQ(tip_->frameGeometry().topLeft(), QPoint(286, 600));
  // QRect::right() is left + width - 1, so 286 + 212 - 1 = 497, and adding one makes the tip meet
  // the main window's edge at 498 with no gap or overlap.
  EXPECT_EQ(tip_->frameGeometry().right() + 1, main_->frameGeometry().left());
  EXPECT_TRUE(test::Control<QTimer>(*tip_, "hideTimer")->isActive());

  // The flag is cleared: later hovers never bring it back.
  FireHideTimer();
  ASSERT_FALSE(tip_->isVisible());
  // The window moves so that a second showing would be noticeable; with the flag cleared, nothing
  // appears.
  main_->move(100, 100);
  tip_->ShowFirstTip(main_.get(), firstTip);
  EXPECT_FALSE(tip_->isVisible());
  EXPECT_FALSE(firstTip);
}

TEST_F(TipTest, NeverShownWithTheFlagCleared) {
  bool firstTip = false;
  // Repeated calls, as from several hovers, neither show the tip nor start its timer.
  for (int hover = 0; hover < 3; ++hover) tip_->ShowFirstTip(main_.get(), firstTip);
  EXPECT_FALSE(tip_->isVisible());
  EXPECT_FALSE(test::Control<QTimer>(*tip_, "hideTimer")->isActive());
}

TEST_F(TipTest, TimerHidesIt) {
  bool firstTip = true;
  tip_->ShowFirstTip(main_.get(), firstTip);
  ASSERT_TRUE(tip_->isVisible());
  FireHideTimer();
  EXPECT_FALSE(tip_->isVisible());
  EXPECT_FALSE(test::Control<QTimer>(*tip_, "hideTimer")->isActive());
}

TEST_F(TipTest, HidingTheMainWindowHidesItAtOnce) {
  bool firstTip = true;
  tip_->ShowFirstTip(main_.get(), firstTip);
  ASSERT_TRUE(tip_->isVisible());
  // No timer fires here, yet the tip is already hidden and its timer stopped.
  main_->hide();
  EXPECT_FALSE(tip_->isVisible());
  EXPECT_FALSE(test::Control<QTimer>(*tip_, "hideTimer")->isActive());
  // Showing the main window again does not bring the tip back.
  main_->show();
  EXPECT_FALSE(tip_->isVisible());
}

}  // namespace
}  // namespace murokey
