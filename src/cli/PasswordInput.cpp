/*
 * Reads passwords line by line from standard input, prompting on standard error with echo off when
 * standard input is a terminal. EchoOff restores the saved settings on scope exit, also when Next
 * throws.
 */
#include "cli/PasswordInput.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace murokey::cli {

namespace {

// Turns terminal echo off for its lifetime.
class EchoOff {
 public:
  EchoOff() {
    if (tcgetattr(STDIN_FILENO, &saved_) == 0) {
      termios quiet = saved_;
      quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
      // ECHONL still echoes the newline, so the cursor leaves the prompt line after Enter.
      quiet.c_lflag |= ECHONL;
      // active_ records whether settings were changed, so the destructor restores only then;
      // without a terminal nothing is touched.
      active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

PasswordInput::PasswordInput() : interactive_(isatty(STDIN_FILENO) == 1) {}

bool PasswordInput::ReadLine(std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getc(stdin)) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  // A final CR is dropped: "abc\r\n" reads as "abc".
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // any tells an empty line (true, line empty) from end of input (false).
  return any;
}

std::string PasswordInput::Next(const std::string& prompt, const std::string& what) {
  std::string line;
  if (interactive_) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    EchoOff quiet;
    if (!ReadLine(line)) throw std::runtime_error("no " + what + " given");
    return line;
  }
  if (!ReadLine(line)) throw std::runtime_error("no " + what + " on standard input");
  return line;
}

std::string PasswordInput::NextOrEmpty(const std::string& prompt) {
  std::string line;
  if (interactive_) {
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    EchoOff quiet;
    // The result is ignored, so end of input returns the empty string.
    ReadLine(line);
    return line;
  }
  ReadLine(line);
  return line;
}

}  // namespace murokey::cli
