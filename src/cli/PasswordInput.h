// Where murokey-cli takes passwords from: the lines of standard input when it
// is not a terminal (scripts, pipes), else a prompt without echo. Never the
// command line or the environment, where other users and shell histories
// could read them.
#pragma once

#include <string>

namespace murokey::cli {

class PasswordInput {
 public:
  PasswordInput();
  ~PasswordInput() = default;
  PasswordInput(const PasswordInput&) = delete;
  PasswordInput& operator=(const PasswordInput&) = delete;

  bool Interactive() const { return interactive_; }

  // The next password: prompted for on a terminal, else the next line of
  // standard input (without its line end). Throws std::runtime_error naming
  // `what` when standard input has no further line.
  std::string Next(const std::string& prompt, const std::string& what);
  // Like Next, but a missing line reads as the empty string.
  std::string NextOrEmpty(const std::string& prompt);

 private:
  bool ReadLine(std::string& line);
  bool interactive_;
};

}  // namespace murokey::cli
