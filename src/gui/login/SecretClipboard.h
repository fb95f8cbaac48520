// What the program puts on the clipboard, and for how long. A copied
// password stays there only for the delay the user set (and never past the
// end of the program), and only if it is still the program's own copy: once
// the user has copied something else, anywhere, the clipboard is theirs and
// is left alone.
//
// "Still ours" is the clipboard's ownership, not a comparison of texts: the
// data object handed to Qt lives exactly as long as the program owns the
// selection with it (Qt deletes it when another program takes the clipboard
// or when the program puts something else there).
#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>

class QMimeData;
class QTimer;

namespace murokey {

class SecretClipboard : public QObject {
  Q_OBJECT
 public:
  explicit SecretClipboard(QObject* parent = nullptr);
  // Clears the clipboard if it still holds the program's copy.
  ~SecretClipboard() override;

  // How long a timed copy stays; zero or less: until the program ends.
  void SetDelay(std::chrono::milliseconds delay);
  std::chrono::milliseconds Delay() const { return delay_; }

  // Puts data on the clipboard (it takes the data). A timed copy is cleared
  // after the delay and at exit; an untimed one is the user's to keep and
  // stops the countdown of an earlier copy it replaces.
  void Put(QMimeData* data, bool timed);
  // Clears the clipboard now if it still holds a timed copy of ours.
  void ClearIfOurs();
  // Whether the clipboard holds a timed copy of ours.
  bool HoldsOurs() const;
  // Whole seconds until the clipboard is cleared (rounded up); 0 when no
  // countdown runs.
  int SecondsLeft() const;

 signals:
  // Once a second while a countdown runs, and with 0 when it ends (cleared,
  // or the clipboard changed hands).
  void CountdownChanged(int secondsLeft);

 private:
  void Tick();
  void Stop();

  std::chrono::milliseconds delay_;
  QPointer<QMimeData> ours_;
  QTimer* tick_;
  std::chrono::steady_clock::time_point deadline_{};
  bool counting_ = false;
  int shown_ = 0;  // the seconds last told
};

}  // namespace murokey
