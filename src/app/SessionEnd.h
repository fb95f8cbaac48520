// The end of the desktop session reaches the program as SIGTERM or SIGHUP
// (or as the session manager's commit request). A signal handler may do
// almost nothing, so it writes one byte into a socket pair; the event loop
// sees the byte and emits Ending() on the user-interface thread.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace murokey {

class SessionEnd : public QObject {
  Q_OBJECT
 public:
  // Installs the handlers for SIGTERM and SIGHUP. One object per process.
  explicit SessionEnd(QObject* parent = nullptr);
  ~SessionEnd() override;

 signals:
  void Ending();

 private:
  void Drain();
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace murokey
