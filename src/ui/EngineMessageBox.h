// Shows the keystroke engine's messages ("Invalid KeyName", "Invalid Key
// Name", "No Close") as the program's message boxes: modal, no owner, the
// caption the engine gives ("SendKeys") and one OK button.
//
// The engine reports through platform/MessageSink.h; the main window's
// message seam (MessageBoxSink) takes no caption, so the engine's boxes are
// shown here.
#pragma once

#include <functional>
#include <string>

#include "platform/MessageSink.h"

namespace murokey {

class EngineMessageBox : public MessageSink {
 public:
  // `show` replaces the message box (tests, or a seam that takes a caption);
  // text and caption arrive as UTF-8.
  using Shower = std::function<void(const std::string& textUtf8, const std::string& captionUtf8)>;
  explicit EngineMessageBox(Shower show = {}) : show_(std::move(show)) {}

  // text and caption are in the system code page.
  void Show(const std::string& text, const std::string& caption) override;

 private:
  Shower show_;
};

}  // namespace murokey
