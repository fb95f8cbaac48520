// Every message box, question and input box of the program goes through here,
// so that tests can answer them with scripted replies and see what was shown.
//
// The default shows a modal QMessageBox titled "Warning", "Error",
// "Information" or "Confirm" by kind (one fixed title per kind, whatever the
// text says), a QInputDialog for text, and a QFileDialog for file names.
#pragma once

#include <QString>
#include <memory>

class QWidget;

namespace murokey {

enum class MessageKind { Warning, Error, Information, Confirm };
// YesNoCancel: a choice of two actions and a way back (save / discard /
// cancel); closing the box is Cancel.
enum class MessageButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// Options of a save-file dialog. filter is in Qt's form:
// "Text (*.txt);;All (*)".
struct SaveFileRequest {
  QString caption;
  QString fileName;  // proposed name (may hold a folder)
  QString filter;
  QString defaultSuffix;  // without the dot; empty for none
  bool confirmOverwrite = true;
};

class MessageBoxSink {
 public:
  virtual ~MessageBoxSink() = default;
  virtual MessageAnswer Show(MessageKind kind, const QString& text, MessageButtons buttons,
                             QWidget* parent) = 0;
  // ok (never null here) tells OK from Cancel. Returns the typed text on OK.
  virtual QString InputText(const QString& caption, const QString& prompt, const QString& text,
                            int maxLength, bool* ok, QWidget* parent) = 0;
  // The chosen file name, or an empty string when the user cancels.
  virtual QString SaveFileName(const SaveFileRequest& request, QWidget* parent) = 0;
};

namespace Messages {

// The title of a message box of this kind: "Warning", "Error", ...
QString Title(MessageKind kind);

MessageAnswer Show(MessageKind kind, const QString& text,
                   MessageButtons buttons = MessageButtons::Ok, QWidget* parent = nullptr);
// Shorthands for the common cases.
inline void Error(const QString& text, QWidget* parent = nullptr) {
  Show(MessageKind::Error, text, MessageButtons::Ok, parent);
}
inline void Information(const QString& text, QWidget* parent = nullptr) {
  Show(MessageKind::Information, text, MessageButtons::Ok, parent);
}
inline void Warning(const QString& text, QWidget* parent = nullptr) {
  Show(MessageKind::Warning, text, MessageButtons::Ok, parent);
}
// A question with Yes and No; true for Yes.
inline bool Confirm(const QString& text, QWidget* parent = nullptr) {
  return Show(MessageKind::Confirm, text, MessageButtons::YesNo, parent) == MessageAnswer::Yes;
}

// A single-line input box. maxLength <= 0 means no limit. ok may be null.
QString InputText(const QString& caption, const QString& prompt, const QString& text,
                  int maxLength = 0, bool* ok = nullptr, QWidget* parent = nullptr);

QString SaveFileName(const SaveFileRequest& request, QWidget* parent = nullptr);

// Replaces where messages go; null restores the Qt dialogs. Returns the
// previous sink. The caller keeps ownership.
MessageBoxSink* Install(MessageBoxSink* sink);

}  // namespace Messages

}  // namespace murokey
