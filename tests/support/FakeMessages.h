// A message sink for tests: answers input boxes and save dialogs from a
// script and keeps what was shown.
#pragma once

#include <QString>
#include <deque>
#include <stdexcept>
#include <vector>

#include "ui/Messages.h"

namespace murokey::test {

// One Show call: the kind and the text shown.
struct ShownMessage {
  MessageKind kind;
  QString text;
};

// The arguments of one InputText call, recorded before a scripted answer is taken.
struct InputCall {
  QString caption, prompt, text;
  int maxLength;
};

struct InputAnswer {
  bool ok;
  QString text;
};

// The constructor installs this sink in place of the previous one, and the destructor puts that
// one back. Nested fakes therefore must end in reverse order. Copying is deleted so that only one
// object restores previous_.
class FakeMessages : public MessageBoxSink {
 public:
  FakeMessages() { previous_ = Messages::Install(this); }
  ~FakeMessages() override { Messages::Install(previous_); }
  FakeMessages(const FakeMessages&) = delete;
  FakeMessages& operator=(const FakeMessages&) = delete;

  MessageAnswer Show(MessageKind kind, const QString& text, MessageButtons buttons,
                     QWidget*) override {
    shown.push_back({kind, text});
    // Every Yes/No question is answered Yes; every other box is answered Ok.
    return buttons == MessageButtons::YesNo ? MessageAnswer::Yes : MessageAnswer::Ok;
  }

  QString InputText(const QString& caption, const QString& prompt, const QString& text,
                    int maxLength, bool* ok, QWidget*) override {
    inputs.push_back({caption, prompt, text, maxLength});
    // An unexpected box is a test failure, not a hang.
    if (inputAnswers.empty()) throw std::logic_error("input box without a scripted answer");
    const InputAnswer answer = inputAnswers.front();
    inputAnswers.pop_front();
    *ok = answer.ok;
    // A cancelled answer returns empty text even if the script gave some, and *ok carries the
    // scripted flag.
    return answer.ok ? answer.text : QString();
  }

  QString SaveFileName(const SaveFileRequest& request, QWidget*) override {
    saveRequests.push_back(request);
    // The request is recorded before the throw, so the failure can still be checked against what
    // was asked.
    if (saveAnswers.empty()) throw std::logic_error("save dialog without a scripted answer");
    const QString answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }

  std::deque<InputAnswer> inputAnswers;
  std::deque<QString> saveAnswers;  // empty string: Cancel
  std::vector<ShownMessage> shown;
  std::vector<InputCall> inputs;
  std::vector<SaveFileRequest> saveRequests;

 private:
  MessageBoxSink* previous_ = nullptr;
};

}  // namespace murokey::test
