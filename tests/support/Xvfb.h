// A private X server for tests that need a real display.
//
//   class MyX11Test : public ::testing::Test {
//    protected:
//     murokey::test::XvfbServer xvfb_;  // starts Xvfb, sets DISPLAY
//   };
//
// The server is `Xvfb -displayfd FD -screen 0 1024x768x24 -nolisten tcp
// -noreset` on a display number it picks itself, so tests can run in
// parallel. The constructor returns once the server accepts connections (it
// waits on the display-number pipe, bounded) and exports DISPLAY for this
// process and the programs it starts; the destructor stops the server and
// puts DISPLAY back. When Xvfb cannot be started the constructor throws
// std::runtime_error with Xvfb's own error output, so the test fails and
// says why: a test that needs X never skips.
//
// The keyboard is Xvfb's default: US layout, pc105 model. No window manager
// runs; start one with ChildProcess (e.g. openbox) when a test needs it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace murokey::test {

class XvfbServer {
 public:
  explicit XvfbServer(std::chrono::milliseconds timeout = std::chrono::seconds(10),
                      const std::vector<std::string>& extraArguments = {});
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  // ":N", as set in DISPLAY.
  const std::string& Display() const { return display_; }
  int DisplayNumber() const { return number_; }

 private:
  void Stop();

  pid_t pid_ = -1;
  int number_ = -1;
  std::string display_;
  std::optional<std::string> previousDisplay_;
};

}  // namespace murokey::test
