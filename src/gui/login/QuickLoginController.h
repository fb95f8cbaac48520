// DoQuickLogin, the answer to the global hotkey: find the record for the
// window in front and type its login there, or let the user pick the record
// in the selection dialog first.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "platform/Desktop.h"

class QWidget;

namespace murokey {

class HotkeyService;
class Keyboard;
class MessageSink;
class TLoginForm;
class TSelectForm;
class VaultTree;

class QuickLoginController : public QObject {
  Q_OBJECT
 public:
  // Everything given must outlive the controller. `messages` receives the
  // keystroke engine's messages (caption "SendKeys"); the login form tells
  // whether an Enter follows the login.
  QuickLoginController(const VaultTree& tree, Desktop& desktop, Keyboard& keyboard,
                       MessageSink& messages, const TLoginForm& loginForm,
                       TSelectForm& selectForm, QObject* parent = nullptr);
  // The same, showing the engine's messages in message boxes of their own
  // (EngineMessageBox), as the program does.
  QuickLoginController(const VaultTree& tree, Desktop& desktop, Keyboard& keyboard,
                       const TLoginForm& loginForm, TSelectForm& selectForm,
                       QObject* parent = nullptr);
  ~QuickLoginController() override;

  // Makes every press of the service's hotkey run DoQuickLogin from the event
  // loop (not from inside the service's own event processing).
  void Attach(HotkeyService& hotkeys);

  // While true, hotkey presses are ignored: a run is waiting in the selection
  // dialog, in an engine message, or in its hand-back.
  bool Running() const { return running_; }

  // Tuning for tests and benchmarks. The hand-back waits delayMs (200) before
  // the target is brought back; typing waits at most modifierWaitMs (2000)
  // for the hotkey's modifiers to be released and at most activationWaitMs
  // (1000) for the target to be in front.
  void SetTiming(int delayMs, int modifierWaitMs, int activationWaitMs);
  // How the program brings its selection dialog to the front; the default
  // raises and activates it and asks the desktop for it as well.
  void SetBringProgramToFront(std::function<void(QWidget*)> bring);

 public slots:
  void DoQuickLogin();

 signals:
  // The selection dialog is about to be shown modally (for tests).
  void selectionDialogShown();

 private:
  void BringToFrontDefault(QWidget* window);
  void HandBack(WindowId target);
  void Type(const std::string& script);

  const VaultTree& tree_;
  Desktop& desktop_;
  Keyboard& keyboard_;
  std::unique_ptr<MessageSink> ownMessages_;
  MessageSink& messages_;
  const TLoginForm& loginForm_;
  TSelectForm& selectForm_;
  std::function<void(QWidget*)> bringProgramToFront_;
  int delayMs_ = 200;
  int modifierWaitMs_ = 2000;
  int activationWaitMs_ = 1000;
  bool running_ = false;
};

// Calls `process` whenever the descriptor has input, and also each time the
// event loop is about to sleep, which catches events a library has already
// read into its own queue. For the X11 desktop's connection:
//   WatchDescriptor(desktop.Descriptor(), [&]{ desktop.ProcessPendingEvents(); }, parent)
// The returned object (owned by parent) ends the watch when deleted.
QObject* WatchDescriptor(int descriptor, std::function<void()> process, QObject* parent);

}  // namespace murokey
