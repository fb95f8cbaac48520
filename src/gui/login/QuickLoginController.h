// DoQuickLogin, the answer to the global hotkey: find the record for the
// window in front and type its login there, or let the user pick the record
// in the selection dialog first.
//
// The window in front when the hotkey was pressed (the target) is the only
// window that may receive the login's keys, and never one of our own:
//   - before typing, the run waits (bounded) until the server says every key
//     of the hotkey and every modifier is up — typed letters would otherwise
//     turn into shortcuts, and while the hotkey's letter is down its grab
//     takes the keys; still down after the wait: nothing is typed;
//   - with a matching record the target must still hold the focus then;
//     after the selection dialog the target is brought back, and must come;
//   - before every key press the target must still hold the focus
//     (TargetGuard); the moment it does not, typing stops, every key goes up
//     and nothing more is typed.
// What went wrong, and the engine's messages, are told after typing stops,
// without taking the focus (QuickLoginNotice, or the sink given).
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
class QuickLoginSettingsDialog;
struct RecordData;
class RecordPickerDialog;
class VaultTree;

class QuickLoginController : public QObject {
  Q_OBJECT
 public:
  // Everything given must outlive the controller. `messages` receives the
  // keystroke engine's messages (caption "SendKeys") and the run's own
  // notices (caption kQuickLoginCaption), all after typing has stopped; the
  // login form tells whether an Enter follows the login and which hotkey
  // to wait for.
  QuickLoginController(const VaultTree& tree, Desktop& desktop, Keyboard& keyboard,
                       MessageSink& messages, const QuickLoginSettingsDialog& quickLoginSettings,
                       RecordPickerDialog& recordPicker, QObject* parent = nullptr);
  // The same, telling the user through a QuickLoginNotice: the tray, or a
  // note that does not take the focus.
  QuickLoginController(const VaultTree& tree, Desktop& desktop, Keyboard& keyboard,
                       const QuickLoginSettingsDialog& quickLoginSettings,
                       RecordPickerDialog& recordPicker, QObject* parent = nullptr);
  ~QuickLoginController() override;

  // Makes every press of the service's hotkey run DoQuickLogin from the event
  // loop (not from inside the service's own event processing).
  void Attach(HotkeyService& hotkeys);

  // While true, hotkey presses are ignored: a run is waiting in the selection
  // dialog, for the hotkey's release, or typing.
  bool Running() const { return running_; }

  // Tuning for tests and benchmarks: a pause before typing (0), the longest
  // wait for the hotkey's keys to be released (3000 ms) and for the target
  // to come back after the selection dialog (1000 ms).
  void SetTiming(int delayMs, int releaseWaitMs, int activationWaitMs);
  // How the program brings its selection dialog to the front; the default
  // raises and activates it and asks the desktop for it as well.
  void SetBringProgramToFront(std::function<void(QWidget*)> bring);
  // Which windows are the program's own (never typed into). By default, on
  // X11, the native windows of the application's top-level widgets.
  void SetOwnWindows(std::function<bool(WindowId)> own);

  // A locked vault: `locked` tells whether the vault is locked, `unlock`
  // asks for its master password and tells whether it opened. A run finds
  // the vault locked, asks first and ends when it stays locked; once it is
  // open the target must take the focus back, as after the selection.
  void SetVaultLock(std::function<bool()> locked, std::function<bool()> unlock);

  // Where typing needs a session the desktop grants (the RemoteDesktop
  // portal): `open` is called once the login to type is known and checked,
  // before the wait for the target, and tells whether typing is allowed;
  // `close` ends the run's session, whatever way the run ends. Nothing is
  // typed when `open` fails.
  void SetTypingSession(std::function<bool()> open, std::function<void()> close);

  // Stops a run at its next key press and has the keyboard undo what typing
  // changed at once (the program is ending: SIGTERM, SIGHUP).
  void Stop();

 public slots:
  void DoQuickLogin();

 signals:
  // The selection dialog is about to be shown modally (for tests).
  void selectionDialogShown();

 private:
  void BringToFrontDefault(QWidget* window);
  // Waits until no modifier and not the hotkey's key (keysym `hotkeyKey`) are held,
  // and after a dialog not Enter either.
  bool WaitForRelease(std::uint32_t hotkeyKey, bool afterDialog);
  bool HandBack(WindowId target);
  bool OpenTypingSession();
  void TypeLogin(const std::string& script, WindowId target);
  // The notice naming the field of `item` that the keyboard cannot type
  // whole on the current layout, or null when all of it can be typed.
  const char* UntypableField(const RecordData& item);
  void Tell(const char* textUtf8);

  const VaultTree& tree_;
  Desktop& desktop_;
  Keyboard& keyboard_;
  std::unique_ptr<MessageSink> ownMessages_;
  MessageSink& messages_;
  const QuickLoginSettingsDialog& quickLoginSettings_;
  RecordPickerDialog& recordPicker_;
  std::function<void(QWidget*)> bringProgramToFront_;
  std::function<bool(WindowId)> ownWindow_;
  std::function<bool()> locked_;
  std::function<bool()> unlock_;
  std::function<bool()> openSession_;
  std::function<void()> closeSession_;
  bool sessionOpen_ = false;
  int delayMs_ = 0;
  int releaseWaitMs_ = 3000;
  int activationWaitMs_ = 1000;
  bool running_ = false;
  bool stopped_ = false;
};

// The caption of quick login's own notices (the quick-login dialog's title).
extern const char* const kQuickLoginCaption;
// Its notices, UTF-8: the hotkey was still held after the wait; the target
// lost the focus (before or while typing); the target is one of our windows.
// These are the texts as written; they are shown translated (context
// "murokey::QuickLoginController").
extern const char* const kQuickLoginKeysHeld;
extern const char* const kQuickLoginTargetLost;
extern const char* const kQuickLoginOwnWindow;
// A field of the login holds characters the desktop cannot type (only the
// user's own layout can be typed there); nothing was typed.
extern const char* const kQuickLoginUntypableName;
extern const char* const kQuickLoginUntypablePassword;
// The desktop did not allow typing (its permission was refused, or it has
// no way to type); nothing was typed.
extern const char* const kQuickLoginNotAllowed;
// Quick login was asked for on a desktop that lets no program see the
// window in front or type into it (a Wayland compositor without the
// protocols for either); everything else works.
extern const char* const kQuickLoginNoTyping;

// Calls `process` whenever the descriptor has input, and also each time the
// event loop is about to sleep, which catches events a library has already
// read into its own queue. For the X11 desktop's connection:
//   WatchDescriptor(desktop.Descriptor(), [&]{ desktop.ProcessPendingEvents(); }, parent)
// The returned object (owned by parent) ends the watch when deleted.
QObject* WatchDescriptor(int descriptor, std::function<void()> process, QObject* parent);

}  // namespace murokey
