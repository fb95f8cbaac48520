/*
 * Starts a private Xvfb server in a forked child and learns its display number through the pipe
 * named by -displayfd. The constructor exports DISPLAY and remembers the value it replaced; the
 * destructor stops the server and restores or unsets DISPLAY. Xvfb's error output goes to an
 * unlinked log file that is read back only when start-up fails. Stop can be called more than once,
 * because it marks the server gone by setting pid_ to -1.
 */
#include "support/Xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "support/Process.h"

namespace murokey::test {
namespace {

using Clock = std::chrono::steady_clock;

// The log descriptor shares its file offset with the child's stderr, so after Xvfb writes the
// offset sits at the end; rewinding first lets the read start from the first byte.
std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  lseek(fd, 0, SEEK_SET);
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<std::size_t>(n));
  return text;
}

}  // namespace

XvfbServer::XvfbServer(std::chrono::milliseconds timeout,
                       const std::vector<std::string>& extraArguments) {
  // Xvfb's error output goes to an unlinked temporary file, to quote it if
  // the server does not come up.
  char logName[] = "/tmp/murokey-xvfb-XXXXXX";
  // dup2 clears close-on-exec on the new descriptor, so only the child's stderr copy survives
  // exec.
  const int log = mkostemp(logName, O_CLOEXEC);
  if (log < 0)
    throw std::runtime_error(std::string("Xvfb: cannot create a log file: ") +
                             std::strerror(errno));
  // The file lives on through the open descriptors, so nothing is left in /tmp whether Xvfb starts
  // or not.
  unlink(logName);

  int ready[2];
  // Both ends close on exec by default; the child reopens only the write end for Xvfb.
  if (pipe2(ready, O_CLOEXEC) != 0) {
    close(log);
    throw std::runtime_error(std::string("Xvfb: cannot create a pipe: ") + std::strerror(errno));
  }
  std::vector<std::string> argv = {"Xvfb",      "-displayfd", std::to_string(ready[1]),
                                   "-screen",   "0",          "1024x768x24",
                                   "-nolisten", "tcp",        "-noreset"};
  argv.insert(argv.end(), extraArguments.begin(), extraArguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  // Taken before fork so the child can tell whether its parent has already gone.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    const int e = errno;
    close(log), close(ready[0]), close(ready[1]);
    throw std::runtime_error(std::string("Xvfb: cannot fork: ") + std::strerror(e));
  }
  if (pid_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died between fork and prctl would never send the death signal, so the child
    // gives up instead of leaving a server with no owner.
    if (getppid() != parent) _exit(127);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(log, 2);
    fcntl(ready[1], F_SETFD, 0);  // the one descriptor Xvfb inherits
    execvp(args[0], args.data());
    // Reached only when execvp fails; the message lands in the log, which the parent quotes.
    const char message[] = "cannot run Xvfb (is the xvfb package installed?)\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
  }
  // With the parent's copy closed, Xvfb holds the only writer, so its exit shows up as end of file
  // on the read end.
  close(ready[1]);

  // Xvfb writes the display number, then a newline, once it accepts clients.
  std::string answer;
  const auto deadline = Clock::now() + timeout;
  bool ended = false;
  // Stops on a newline, on end of file or a read error (ended), or at the deadline; each poll
  // waits only the time still left, and EINTR loops back to recompute it.
  while (answer.find('\n') == std::string::npos && !ended) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    pollfd p{ready[0], POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    char buffer[32];
    const ssize_t n = read(ready[0], buffer, sizeof buffer);
    if (n > 0)
      answer.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      ended = true;
  }
  close(ready[0]);
  if (answer.find('\n') == std::string::npos) {
    // The server is reaped before its log is read, so the log holds all it wrote.
    Stop();
    const std::string output = ReadAll(log);
    close(log);
    throw std::runtime_error(std::string("Xvfb did not start") +
                             (ended ? " (it exited)" : " within the time limit") +
                             (output.empty() ? std::string() : ":\n" + output));
  }
  close(log);
  // atoi stops at the newline: an answer of "3\n" gives 3 and DISPLAY ":3".
  number_ = std::atoi(answer.c_str());
  display_ = ":" + std::to_string(number_);
  if (const char* old = std::getenv("DISPLAY")) previousDisplay_ = old;
  setenv("DISPLAY", display_.c_str(), 1);
}

XvfbServer::~XvfbServer() {
  Stop();
  if (previousDisplay_)
    setenv("DISPLAY", previousDisplay_->c_str(), 1);
  else
    unsetenv("DISPLAY");
}

void XvfbServer::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  // SIGTERM first, then up to 5 s of non-blocking waits; if it is still running, SIGKILL and a
  // blocking wait, so no zombie is left.
  const bool ended =
      WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(5));
  if (!ended) {
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
  pid_ = -1;
}

}  // namespace murokey::test
