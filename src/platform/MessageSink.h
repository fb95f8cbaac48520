// Where the keystroke engine (and other core code with a fixed user message)
// shows a message: a modal box in the program, standard error in the CLI, a
// list in tests. Show returns once the user has seen the message.
#pragma once

#include <string>

namespace murokey {

class MessageSink {
 public:
  virtual ~MessageSink() = default;
  virtual void Show(const std::string& text, const std::string& caption) = 0;
};

}  // namespace murokey
