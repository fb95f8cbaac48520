/*
 * Starts outside programs with fork and execvp, captures their standard output and error through
 * non-blocking pipes, and bounds every wait with a steady-clock deadline. The constructor sets up
 * the pipes, learns through a close-on-exec pipe whether exec succeeded, and writes any input.
 * Pump drains what the two output pipes hold into out_ and err_, and closes each descriptor at end
 * of file. Reap stores the exit status once in status_, and Wait, WaitForOutput and Terminate loop
 * over Reap and Pump until their deadline.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace murokey::test {
namespace {

using Clock = std::chrono::steady_clock;

// Clamped at zero, so a passed deadline gives a zero sleep or poll timeout; a negative poll
// timeout would block without end.
std::chrono::milliseconds Remaining(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? left : std::chrono::milliseconds(0);
}

// Closes only the ends that are open and marks both -1, so it can run on pairs that were never
// created and are still {-1, -1}.
void ClosePair(int fds[2]) {
  for (int i = 0; i < 2; ++i) {
    if (fds[i] >= 0) close(fds[i]);
    fds[i] = -1;
  }
}

}  // namespace

// The condition is checked at least once, even with a zero timeout; with a 20 ms timeout and a 5
// ms interval it runs about five times.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    if (condition()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::min(interval, Remaining(deadline)));
  }
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw std::invalid_argument("ChildProcess: no program given");
  name_ = argv[0];
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  // Every pipe is close-on-exec, so the child's copies vanish at exec; dup2 onto 0, 1 and 2 gives
  // the program copies without that flag. The input pipe is made only when there is input.
  int out[2] = {-1, -1}, err[2] = {-1, -1}, in[2] = {-1, -1}, execError[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0 ||
      pipe2(execError, O_CLOEXEC) != 0 || (!input.empty() && pipe2(in, O_CLOEXEC) != 0)) {
    const int e = errno;
    ClosePair(out), ClosePair(err), ClosePair(in), ClosePair(execError);
    throw std::runtime_error("cannot create pipes for '" + name_ + "': " + std::strerror(e));
  }
  // Taken before fork, so the child can tell whether its parent died before PR_SET_PDEATHSIG took
  // effect; getppid then differs and the child quits.
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ < 0) {
    const int e = errno;
    ClosePair(out), ClosePair(err), ClosePair(in), ClosePair(execError);
    throw std::runtime_error("cannot start '" + name_ + "': " + std::strerror(e));
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);
    // With no input the child reads /dev/null, so a program that reads standard input sees end of
    // file at once.
    const int stdinFd = input.empty() ? open("/dev/null", O_RDONLY) : in[0];
    if (stdinFd < 0 || dup2(stdinFd, 0) < 0 || dup2(out[1], 1) < 0 || dup2(err[1], 2) < 0)
      _exit(127);
    execvp(args[0], args.data());
    // errno is saved before write can change it; the parent turns it into the exception text.
    const int e = errno;
    (void)!write(execError[1], &e, sizeof e);
    _exit(127);
  }
  // The parent closes its copies of the write ends; otherwise a read would never see end of file.
  close(out[1]);
  close(err[1]);
  close(execError[1]);
  if (in[0] >= 0) close(in[0]);
  outFd_ = out[0];
  errFd_ = err[0];
  // Non-blocking, so Pump can read until EAGAIN without stalling on a pipe that is empty for now.
  fcntl(outFd_, F_SETFL, O_NONBLOCK);
  fcntl(errFd_, F_SETFL, O_NONBLOCK);

  // Blocks until exec succeeds, and close-on-exec shuts the write end so read returns 0, or fails,
  // and the child writes its errno (ENOENT for a missing program).
  int execErrno = 0;
  ssize_t n;
  do n = read(execError[0], &execErrno, sizeof execErrno);
  while (n < 0 && errno == EINTR);
  close(execError[0]);
  if (n == static_cast<ssize_t>(sizeof execErrno)) {
    if (in[1] >= 0) close(in[1]);
    Reap(true);
    close(outFd_), close(errFd_);
    outFd_ = errFd_ = -1;
    throw std::runtime_error("cannot run '" + name_ + "': " + std::strerror(execErrno));
  }
  if (in[1] >= 0) {
    // A child that ends without reading its input must not take the test
    // down with SIGPIPE; the write then just fails. Test inputs are small,
    // so the pipe holds them without blocking.
    signal(SIGPIPE, SIG_IGN);
    (void)!write(in[1], input.data(), input.size());
    close(in[1]);
  }
}

ChildProcess::~ChildProcess() { Terminate(); }

// Only open descriptors are polled; when both are closed it just sleeps the timeout, so the wait
// loops keep their pace.
void ChildProcess::Pump(std::chrono::milliseconds timeout) {
  pollfd fds[2];
  int count = 0;
  for (int fd : {outFd_, errFd_}) {
    if (fd >= 0) fds[count++] = {fd, POLLIN, 0};
  }
  if (count == 0) {
    std::this_thread::sleep_for(timeout);
    return;
  }
  if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(timeout.count())) <= 0) return;
  for (int i = 0; i < count; ++i) {
    // POLLHUP and POLLERR count too, so the read reaches end of file and the descriptor gets
    // closed.
    if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    int& fd = fds[i].fd == outFd_ ? outFd_ : errFd_;
    std::string& sink = fds[i].fd == outFd_ ? out_ : err_;
    char buffer[4096];
    while (true) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n > 0) {
        sink.append(buffer, static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // End of file or a real error closes the descriptor and sets it to -1; EAGAIN only means the
      // pipe is drained for now.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
        close(fd);
        fd = -1;
      }
      break;
    }
  }
}

const std::string& ChildProcess::Output() {
  Pump(std::chrono::milliseconds(0));
  return out_;
}

const std::string& ChildProcess::ErrorOutput() {
  Pump(std::chrono::milliseconds(0));
  return err_;
}

bool ChildProcess::WaitForOutput(const std::function<bool(const std::string&)>& condition,
                                 std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (true) {
    Pump(std::chrono::milliseconds(0));
    if (condition(out_)) return true;
    // outFd_ below zero means standard output reached end of file, so no later output can satisfy
    // the condition.
    if (outFd_ < 0 || Clock::now() >= deadline) return false;  // ended, or out of time
    Pump(std::min(Remaining(deadline), std::chrono::milliseconds(50)));
  }
}

bool ChildProcess::Reap(bool block) {
  // Once status_ holds the status, later calls return at once without calling waitpid again.
  if (status_) return true;
  if (pid_ <= 0) return false;
  int st = 0;
  pid_t r;
  do r = waitpid(pid_, &st, block ? 0 : WNOHANG);
  while (r < 0 && errno == EINTR);
  if (r != pid_) return false;
  // A child ended by SIGTERM (15) gets 143; one that calls exit(1) gets 1.
  status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return true;
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  while (!Reap(false)) {
    if (Clock::now() >= deadline) return std::nullopt;
    // Keep reading so a chatty child never blocks on a full pipe.
    Pump(std::min(Remaining(deadline), std::chrono::milliseconds(5)));
  }
  // Collect what is left in the pipes (a grandchild could keep them open,
  // so take only what is there now).
  for (int i = 0; i < 64 && (outFd_ >= 0 || errFd_ >= 0); ++i) {
    // Stops at the first pass that adds nothing, and after 64 passes at most.
    const std::size_t before = out_.size() + err_.size();
    Pump(std::chrono::milliseconds(0));
    if (out_.size() + err_.size() == before) break;
  }
  return status_;
}

bool ChildProcess::Running() { return !Reap(false); }

void ChildProcess::Terminate() {
  if (pid_ > 0 && !Reap(false)) {
    kill(pid_, SIGTERM);
    // Wait keeps draining the pipes while the child handles SIGTERM.
    if (!Wait(std::chrono::seconds(2))) {
      kill(pid_, SIGKILL);
      Reap(true);
    }
  }
  // The pipes are closed even when the child had already ended, so output not yet read is dropped.
  for (int* fd : {&outFd_, &errFd_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

ClientResult RunClient(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
                       const std::string& input) {
  ChildProcess child(argv, input);
  ClientResult result;
  // exitStatus stays -1 when Wait times out; output read up to then is still returned.
  if (const auto status = child.Wait(timeout)) result.exitStatus = *status;
  result.out = child.Output();
  result.err = child.ErrorOutput();
  return result;  // the destructor kills a client that ran out of time
}

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  // readlink does not end the text with a zero byte, so its length n is used; /build/tests/unit
  // gives /build/tests.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) throw std::runtime_error("cannot find the test executable's directory");
  std::string p(path, static_cast<std::size_t>(n));
  return p.substr(0, p.rfind('/'));
}

}  // namespace murokey::test
