/*
 * Routes every message box, input box and save dialog through one sink. Sink() returns the
 * installed sink, or a function-static QtMessages that builds the Qt dialogs when none is
 * installed. The Messages functions only forward to Sink(), so a sink passed to Install takes
 * effect from the next call. QtMessages maps the kinds and button sets onto QMessageBox icons and
 * standard buttons.
 */
#include "ui/Messages.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace murokey {

namespace {

class QtMessages : public MessageBoxSink {
 public:
  MessageAnswer Show(MessageKind kind, const QString& text, MessageButtons buttons,
                     QWidget* parent) override {
    // The box lives on the stack and exec makes it modal; parent may be null, leaving the box
    // ownerless.
    QMessageBox box(parent);
    box.setWindowTitle(Messages::Title(kind));
    box.setText(text);
    switch (kind) {
      case MessageKind::Warning: box.setIcon(QMessageBox::Warning); break;
      case MessageKind::Error: box.setIcon(QMessageBox::Critical); break;
      case MessageKind::Information: box.setIcon(QMessageBox::Information); break;
      case MessageKind::Confirm: box.setIcon(QMessageBox::Question); break;
    }
    switch (buttons) {
      case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
      case MessageButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        break;
      case MessageButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Ok);
        break;
      // With three choices Cancel is the default button, so pressing Enter picks neither action.
      case MessageButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setDefaultButton(QMessageBox::Cancel);
        break;
    }
    switch (box.exec()) {
      case QMessageBox::Yes: return MessageAnswer::Yes;
      case QMessageBox::No: return MessageAnswer::No;
      case QMessageBox::Cancel: return MessageAnswer::Cancel;
      default: break;
    }
    // Closing a Yes/No box by its title bar is a No: the safe answer.
    if (buttons == MessageButtons::YesNo) return MessageAnswer::No;
    if (buttons == MessageButtons::OkCancel || buttons == MessageButtons::YesNoCancel) {
      return MessageAnswer::Cancel;
    }
    return MessageAnswer::Ok;
  }

  QString InputText(const QString& caption, const QString& prompt, const QString& text,
                    int maxLength, bool* ok, QWidget* parent) override {
    QInputDialog dialog(parent);
    dialog.setWindowTitle(caption);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(text);
    if (maxLength > 0) {
      // QInputDialog has no length setting; its line edit does.
      if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(maxLength);
    }
    *ok = dialog.exec() == QDialog::Accepted;
    // On cancel the original text comes back, so a caller that ignores ok still gets a usable
    // value.
    return *ok ? dialog.textValue() : text;
  }

  QString SaveFileName(const SaveFileRequest& request, QWidget* parent) override {
    QFileDialog dialog(parent, request.caption, QString(), request.filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.defaultSuffix.isEmpty()) dialog.setDefaultSuffix(request.defaultSuffix);
    // Symlinks in the chosen path are kept as typed rather than resolved; overwrite confirmation
    // stays on unless the request turns it off.
    QFileDialog::Options options = QFileDialog::DontResolveSymlinks;
    if (!request.confirmOverwrite) options |= QFileDialog::DontConfirmOverwrite;
    dialog.setOptions(options);
    // fileName may name a folder as well as a file, and selectFile takes either.
    if (!request.fileName.isEmpty()) dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted) return QString();
    const QStringList files = dialog.selectedFiles();
    // An empty selection is answered with an empty string, the same as a cancel.
    return files.isEmpty() ? QString() : files.first();
  }
};

QtMessages& DefaultSink() {
  static QtMessages sink;
  return sink;
}

// The installed sink is not owned here; the caller must keep it alive while it is installed.
MessageBoxSink* current = nullptr;

MessageBoxSink& Sink() { return current ? *current : DefaultSink(); }

}  // namespace

namespace Messages {

// A value outside the four kinds gets an empty title.
QString Title(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning: return QStringLiteral("Warning");
    case MessageKind::Error: return QStringLiteral("Error");
    case MessageKind::Information: return QStringLiteral("Information");
    case MessageKind::Confirm: return QStringLiteral("Confirm");
  }
  return QString();
}

MessageAnswer Show(MessageKind kind, const QString& text, MessageButtons buttons, QWidget* parent) {
  return Sink().Show(kind, text, buttons, parent);
}

QString InputText(const QString& caption, const QString& prompt, const QString& text, int maxLength,
                  bool* ok, QWidget* parent) {
  // The sink always gets a real flag to write, as MessageBoxSink promises, even when the caller's
  // ok is null.
  bool accepted = false;
  QString result = Sink().InputText(caption, prompt, text, maxLength, &accepted, parent);
  if (ok) *ok = accepted;
  return result;
}

QString SaveFileName(const SaveFileRequest& request, QWidget* parent) {
  return Sink().SaveFileName(request, parent);
}

// Returning the previous sink lets a test put it back when done; null falls back to the Qt
// dialogs.
MessageBoxSink* Install(MessageBoxSink* sink) {
  MessageBoxSink* previous = current;
  current = sink;
  return previous;
}

}  // namespace Messages

}  // namespace murokey
