#include "gui/login/QuickLoginController.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <exception>

#include "ui/EngineMessageBox.h"
#include "gui/login/LoginUnit.h"
#include "core/login/QuickLogin.h"
#include "gui/login/SelectUnit.h"
#include "core/login/sndkey32.h"
#include "platform/Hotkey.h"
#include "platform/Keyboard.h"
#include "platform/MessageSink.h"
#include "core/vault/VaultTree.h"

namespace murokey {
namespace {

// Waits without blocking the program: its windows keep painting and the
// event loop keeps running (a hotkey press in between is turned away by the
// running flag).
void Wait(int ms) {
  if (ms <= 0) return;
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

template <typename Predicate>
bool WaitUntil(Predicate done, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    Wait(5);
  }
  return true;
}

class RunningFlag {
 public:
  explicit RunningFlag(bool& flag) : flag_(flag) { flag_ = true; }
  ~RunningFlag() { flag_ = false; }

 private:
  bool& flag_;
};

}  // namespace

QuickLoginController::QuickLoginController(const VaultTree& tree, Desktop& desktop,
                                           Keyboard& keyboard, MessageSink& messages,
                                           const TLoginForm& loginForm, TSelectForm& selectForm,
                                           QObject* parent)
    : QObject(parent),
      tree_(tree),
      desktop_(desktop),
      keyboard_(keyboard),
      messages_(messages),
      loginForm_(loginForm),
      selectForm_(selectForm) {
  bringProgramToFront_ = [this](QWidget* window) { BringToFrontDefault(window); };
}

QuickLoginController::QuickLoginController(const VaultTree& tree, Desktop& desktop,
                                           Keyboard& keyboard, const TLoginForm& loginForm,
                                           TSelectForm& selectForm, QObject* parent)
    : QObject(parent),
      tree_(tree),
      desktop_(desktop),
      keyboard_(keyboard),
      ownMessages_(std::make_unique<EngineMessageBox>()),
      messages_(*ownMessages_),
      loginForm_(loginForm),
      selectForm_(selectForm) {
  bringProgramToFront_ = [this](QWidget* window) { BringToFrontDefault(window); };
}

QuickLoginController::~QuickLoginController() = default;

void QuickLoginController::BringToFrontDefault(QWidget* window) {
  window->raise();
  window->activateWindow();
  // A window manager may refuse a background program's own request; the
  // desktop's request is made on the user's behalf.
  desktop_.BringToFront(static_cast<WindowId>(window->winId()));
}

void QuickLoginController::Attach(HotkeyService& hotkeys) {
  hotkeys.SetPressedHandler([this](std::uint32_t) {
    QMetaObject::invokeMethod(this, &QuickLoginController::DoQuickLogin, Qt::QueuedConnection);
  });
}

void QuickLoginController::SetTiming(int delayMs, int modifierWaitMs, int activationWaitMs) {
  delayMs_ = delayMs;
  modifierWaitMs_ = modifierWaitMs;
  activationWaitMs_ = activationWaitMs;
}

void QuickLoginController::SetBringProgramToFront(std::function<void(QWidget*)> bring) {
  bringProgramToFront_ = std::move(bring);
}

void QuickLoginController::DoQuickLogin() {
  if (running_) return;
  RunningFlag running(running_);

  const WindowId target = desktop_.ForegroundWindow();
  const std::string title = QuickLoginWindowTitle(desktop_.WindowTitle(target));

  std::string script;
  if (const Node* record = FindQuickLoginRecord(tree_, title); record && record->Data()) {
    script = LoginScript(*record->Data());
  } else {
    selectForm_.Fill(tree_);
    QTimer::singleShot(0, &selectForm_, [this] {
      if (selectForm_.isVisible()) bringProgramToFront_(&selectForm_);
    });
    emit selectionDialogShown();
    const int result = selectForm_.exec();
    if (result != QDialog::Accepted || selectForm_.SelectedRecord() == nullptr) return;
    script = selectForm_.SelectionScript();
  }

  HandBack(target);
  Type(script);
  if (loginForm_.AutoSubmitChecked()) Type(kSubmitScript);
}

void QuickLoginController::HandBack(WindowId target) {
  QCoreApplication::processEvents();
  Wait(delayMs_);
  // The user may still hold the hotkey's Ctrl, Alt or Shift; typed letters
  // would turn into shortcuts.
  WaitUntil([this] { return !desktop_.ModifiersHeld(); }, modifierWaitMs_);
  if (desktop_.BringToFront(target))
    WaitUntil([this, target] { return desktop_.ForegroundWindow() == target; },
              activationWaitMs_);
}

void QuickLoginController::Type(const std::string& script) {
  try {
    SendKeys(script, true, keyboard_, messages_);
  } catch (const std::exception& error) {
    messages_.Show(error.what(), "Error");
  }
}

QObject* WatchDescriptor(int descriptor, std::function<void()> process, QObject* parent) {
  auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [process] { process(); });
  if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, notifier,
                     [process] { process(); });
  }
  process();
  return notifier;
}

}  // namespace murokey
