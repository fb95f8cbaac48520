/*
 * Turns SIGTERM, SIGHUP and the session manager's commit request into one Ending() signal. The
 * handler writes a byte into one end of a socket pair, and a notifier on the other end wakes the
 * event loop, whose Drain empties it and emits. Handler and object share the file-level descriptor
 * pair.
 */
#include "app/SessionEnd.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>

namespace murokey {

namespace {

int fds[2] = {-1, -1};

void OnSignal(int) {
  const int saved = errno;
  const char byte = 1;
  // Nothing else is safe in here; a full pipe already holds a wake-up.
  [[maybe_unused]] ssize_t n = write(fds[0], &byte, 1);
  errno = saved;
}

}  // namespace

SessionEnd::SessionEnd(QObject* parent) : QObject(parent) {
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) == 0) {
    // Both ends are non-blocking, so the handler never waits on a full buffer and Drain's loop
    // ends when nothing is left rather than blocking.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    notifier_ = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::Drain);
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
  }
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager&) { emit Ending(); });
  }
}

SessionEnd::~SessionEnd() {
  // Default handlers come back before the descriptors close, so a late signal cannot write into a
  // closed descriptor.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  delete notifier_;
  notifier_ = nullptr;
  for (int& fd : fds) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
}

// Several signals before the loop runs yield one Ending(), since all their bytes are read in one
// pass.
void SessionEnd::Drain() {
  char buffer[64];
  bool any = false;
  while (read(fds[1], buffer, sizeof buffer) > 0) any = true;
  if (any) emit Ending();
}

}  // namespace murokey
