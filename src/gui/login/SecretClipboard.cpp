/*
 * Keeps a timed copy on the clipboard only until its deadline. Put marks the data as ours and
 * starts a 100 ms tick. Tick clears the clipboard once SecondsLeft reaches zero and reports each
 * change of whole seconds. Stop ends the countdown whenever the clipboard stops holding our data
 * object.
 */
#include "gui/login/SecretClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

namespace murokey {

namespace {

QClipboard* Clipboard() { return QGuiApplication::clipboard(); }

}  // namespace

SecretClipboard::SecretClipboard(QObject* parent)
    : QObject(parent), delay_(std::chrono::seconds(10)), tick_(new QTimer(this)) {
  // Short ticks, so a delay of a second or two still ends near its time;
  // the pane is told only when the whole seconds change.
  tick_->setInterval(100);
  connect(tick_, &QTimer::timeout, this, &SecretClipboard::Tick);
  // Someone else's copy ends the countdown at once, not at the next tick.
  connect(Clipboard(), &QClipboard::dataChanged, this, [this] {
    if (counting_ && !HoldsOurs()) Stop();
  });
}

SecretClipboard::~SecretClipboard() { ClearIfOurs(); }

void SecretClipboard::SetDelay(std::chrono::milliseconds delay) { delay_ = delay; }

void SecretClipboard::Put(QMimeData* data, bool timed) {
  Clipboard()->setMimeData(data, QClipboard::Clipboard);
  // An untimed copy leaves ours_ null, so HoldsOurs is false and neither Tick nor the destructor
  // clears it.
  ours_ = timed ? data : nullptr;
  if (!timed || delay_.count() <= 0) {
    Stop();
    return;
  }
  deadline_ = std::chrono::steady_clock::now() + delay_;
  counting_ = true;
  tick_->start();
  shown_ = SecondsLeft();
  emit CountdownChanged(shown_);
}

bool SecretClipboard::HoldsOurs() const {
  // Compares the object's identity, not its content: the QPointer turns null once Qt deletes the
  // data object.
  return !ours_.isNull() && Clipboard()->mimeData(QClipboard::Clipboard) == ours_.data();
}

void SecretClipboard::ClearIfOurs() {
  if (HoldsOurs()) Clipboard()->clear(QClipboard::Clipboard);
  ours_ = nullptr;
  Stop();
}

int SecretClipboard::SecondsLeft() const {
  if (!counting_) return 0;
  const auto left = deadline_ - std::chrono::steady_clock::now();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounded up, so 2.3 s left shows as 3, and 0 appears only at the deadline.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

void SecretClipboard::Tick() {
  if (!HoldsOurs()) {
    Stop();
    return;
  }
  const int left = SecondsLeft();
  if (left == 0) {
    ClearIfOurs();
    return;
  }
  if (left != shown_) {
    shown_ = left;
    emit CountdownChanged(left);
  }
}

void SecretClipboard::Stop() {
  tick_->stop();
  // The timer stops in every case, but 0 is reported only if a countdown was running.
  if (!counting_) return;
  counting_ = false;
  shown_ = 0;
  emit CountdownChanged(0);
}

}  // namespace murokey
