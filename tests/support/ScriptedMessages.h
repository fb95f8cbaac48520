// The tests' one stand-in for the program's message boxes, input boxes and
// file dialogs: answers them from a script and records what was shown, so
// widget tests never block on a modal box. Installed for the lifetime of the
// object.
//
//   murokey::test::ScriptedMessages messages;
//   messages.Answer(murokey::MessageAnswer::Yes);   // the next question
//   mainWindow.DeleteSelected();
//   EXPECT_EQ(messages.Texts(), QStringList{"请确认项目删除."});
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "ui/Messages.h"

namespace murokey::test {

struct ShownMessage {
  MessageKind kind;
  QString text;
  MessageButtons buttons;
};

struct ShownInput {
  QString caption;
  QString prompt;
  QString text;
  int maxLength;
};

class ScriptedMessages : public MessageBoxSink {
 public:
  // What an input box or file dialog that the script did not answer gets:
  // Cancel, or Cancel and a test failure (where every dialog must be one the
  // test expects).
  enum Unscripted { kCancelUnscripted, kFailUnscripted };

  explicit ScriptedMessages(Unscripted unscripted = kCancelUnscripted)
      : previous_(Messages::Install(this)), failUnscripted_(unscripted == kFailUnscripted) {}
  ~ScriptedMessages() override { Messages::Install(previous_); }
  ScriptedMessages(const ScriptedMessages&) = delete;
  ScriptedMessages& operator=(const ScriptedMessages&) = delete;

  // The answers to the next message boxes, in order. Without a queued answer
  // an OK box gets Ok and a question gets No.
  void Answer(MessageAnswer answer) { answers_.push_back(answer); }
  // The next input box: the typed text, or nullopt for Cancel.
  void Input(std::optional<QString> text) { inputs_.push_back(std::move(text)); }
  // The next file dialog: the chosen name, or an empty string for Cancel.
  void FileName(const QString& name) { fileNames_.push_back(name); }

  const std::vector<ShownMessage>& Shown() const { return shown_; }
  const std::vector<ShownInput>& Inputs() const { return shownInputs_; }
  const std::vector<SaveFileRequest>& FileDialogs() const { return fileDialogs_; }
  QStringList Texts() const {
    QStringList texts;
    for (const ShownMessage& m : shown_) texts << m.text;
    return texts;
  }
  void Clear() {
    shown_.clear();
    shownInputs_.clear();
    fileDialogs_.clear();
  }
  // Whether every scripted answer was used.
  bool AllAnswered() const { return answers_.empty() && inputs_.empty() && fileNames_.empty(); }

  MessageAnswer Show(MessageKind kind, const QString& text, MessageButtons buttons,
                     QWidget*) override {
    shown_.push_back({kind, text, buttons});
    if (!answers_.empty()) {
      const MessageAnswer answer = answers_.front();
      answers_.pop_front();
      return answer;
    }
    switch (buttons) {
      case MessageButtons::YesNo: return MessageAnswer::No;
      case MessageButtons::OkCancel:
      case MessageButtons::YesNoCancel: return MessageAnswer::Cancel;
      case MessageButtons::Ok: break;
    }
    return MessageAnswer::Ok;
  }

  QString InputText(const QString& caption, const QString& prompt, const QString& text,
                    int maxLength, bool* ok, QWidget*) override {
    shownInputs_.push_back({caption, prompt, text, maxLength});
    std::optional<QString> reply;
    if (!inputs_.empty()) {
      reply = inputs_.front();
      inputs_.pop_front();
    } else if (failUnscripted_) {
      ADD_FAILURE() << "input box without a scripted answer: " << prompt.toStdString();
    }
    *ok = reply.has_value();
    return reply ? *reply : text;
  }

  QString SaveFileName(const SaveFileRequest& request, QWidget*) override {
    fileDialogs_.push_back(request);
    if (fileNames_.empty()) {
      if (failUnscripted_) ADD_FAILURE() << "file dialog without a scripted answer";
      return QString();
    }
    QString name = fileNames_.front();
    fileNames_.pop_front();
    return name;
  }

 private:
  MessageBoxSink* previous_;
  bool failUnscripted_;
  std::deque<MessageAnswer> answers_;
  std::deque<std::optional<QString>> inputs_;
  std::deque<QString> fileNames_;
  std::vector<ShownMessage> shown_;
  std::vector<ShownInput> shownInputs_;
  std::vector<SaveFileRequest> fileDialogs_;
};

}  // namespace murokey::test
