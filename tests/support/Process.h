// Running outside programs from tests, and waiting with a bound.
//
//   murokey::test::ChildProcess target({"xev", "-event", "keyboard"});
//   ASSERT_TRUE(target.WaitForOutput([](const std::string& out) {
//     return out.find("KeyPress") != std::string::npos;
//   }, 5s)) << target.Output();
//
//   auto r = murokey::test::RunClient({"xdotool", "key", "ctrl+alt+f"});
//   ASSERT_EQ(r.exitStatus, 0) << r.err;
//
// Programs are started with fork/exec and an argument vector (looked up in
// PATH), never through a shell, so arguments need no quoting. A child gets
// SIGTERM when the test process dies, so nothing is left running after a
// crash. Failures to start throw std::runtime_error with the reason, which a
// GoogleTest test reports as a failure.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace murokey::test {

using namespace std::chrono_literals;

// Checks `condition` every `interval` until it holds or `timeout` has passed;
// returns whether it held. The one way tests wait for something outside.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds interval = 5ms);

class ChildProcess {
 public:
  // Starts argv[0] with the other elements as its arguments. Standard output
  // and standard error are captured (see Output/ErrorOutput); standard input
  // is `input` followed by end of file (empty: /dev/null). Giving input sets
  // SIGPIPE to be ignored in the test process, so a child that does not read
  // it cannot kill the test.
  explicit ChildProcess(const std::vector<std::string>& argv, const std::string& input = "");
  ~ChildProcess();  // Terminate()
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // What the child has written so far (reads whatever is pending, never blocks).
  const std::string& Output();
  const std::string& ErrorOutput();

  // Waits until the standard output so far satisfies `condition`. False on
  // timeout, or when the child ends without it being satisfied.
  bool WaitForOutput(const std::function<bool(const std::string&)>& condition,
                     std::chrono::milliseconds timeout);

  // Waits for the child to end and returns its exit status (128 + signal
  // number when a signal ended it), or nothing on timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  bool Running();

  // SIGTERM, then SIGKILL if it has not ended within two seconds.
  void Terminate();

 private:
  // Reads pending output of both pipes, waiting at most `timeout` for some.
  void Pump(std::chrono::milliseconds timeout);
  bool Reap(bool block);

  std::string name_;
  pid_t pid_ = -1;
  int outFd_ = -1, errFd_ = -1;
  std::string out_, err_;
  std::optional<int> status_;
};

struct ClientResult {
  int exitStatus = -1;  // -1: timed out (the client was killed)
  std::string out;
  std::string err;
};

// Runs a short-lived client to its end (bounded by `timeout`).
ClientResult RunClient(const std::vector<std::string>& argv,
                       std::chrono::milliseconds timeout = 10s, const std::string& input = "");

// The directory of the running test executable, to find helper programs
// built beside it.
std::string ExecutableDirectory();

}  // namespace murokey::test
