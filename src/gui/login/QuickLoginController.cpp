#include "gui/login/QuickLoginController.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/crypto/SecureWipe.h"
#include "core/login/KeystrokeScript.h"
#include "core/login/QuickLogin.h"
#include "core/login/TargetGuard.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "gui/login/QuickLoginNotice.h"
#include "gui/login/QuickLoginSettingsDialog.h"
#include "gui/login/RecordPickerDialog.h"
#include "platform/Hotkey.h"
#include "platform/Keyboard.h"
#include "platform/MessageSink.h"
#include "ui/QtText.h"

namespace murokey {

// Translated when they are told (Tell).
const char* const kQuickLoginCaption =
    QT_TRANSLATE_NOOP("murokey::QuickLoginController", "快速登录");
const char* const kQuickLoginKeysHeld = QT_TRANSLATE_NOOP(
    "murokey::QuickLoginController", "快速登录已取消: 热键的按键一直没有松开, 没有输入任何内容。");
const char* const kQuickLoginTargetLost =
    QT_TRANSLATE_NOOP("murokey::QuickLoginController",
                      "快速登录已停止: 登录窗口不再是活动窗口, 没有再输入任何按键。");
const char* const kQuickLoginOwnWindow =
    QT_TRANSLATE_NOOP("murokey::QuickLoginController", "快速登录不会在 Murokey 自己的窗口中输入。");
const char* const kQuickLoginUntypableName = QT_TRANSLATE_NOOP(
    "murokey::QuickLoginController",
    "快速登录已取消: 用户名中有当前键盘布局无法输入的字符, 没有输入任何内容。请复制用户名再粘贴。");
const char* const kQuickLoginNoTyping = QT_TRANSLATE_NOOP(
    "murokey::QuickLoginController",
    "快速登录在此桌面上不可用: 窗口合成器不让程序查看活动窗口或向其他窗口输入按键。"
    "Murokey 的其他功能照常可用, 请复制用户名和密码再粘贴。");
const char* const kQuickLoginUntypablePassword = QT_TRANSLATE_NOOP(
    "murokey::QuickLoginController",
    "快速登录已取消: 密码中有当前键盘布局无法输入的字符, 没有输入任何内容。请复制密码再粘贴。");

const char* const kQuickLoginNotAllowed =
    QT_TRANSLATE_NOOP("murokey::QuickLoginController",
                      "快速登录已取消: 桌面没有允许 Murokey 输入, 没有输入任何内容。");

namespace {

constexpr std::uint32_t kKeysymReturn = 0xFF0D;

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

// Keeps the engine's messages until typing has stopped: a box shown in the
// middle would take the focus, and the rest of the login would land in it.
class HeldMessages : public MessageSink {
 public:
  void Show(const std::string& text, const std::string& caption) override {
    for (auto& [shownCaption, texts] : messages_) {
      if (shownCaption == caption) {
        texts += "\n" + text;
        return;
      }
    }
    messages_.emplace_back(caption, text);
  }
  // One message per caption, its texts one per line, in the order they came.
  void PassOn(MessageSink& sink) {
    for (const auto& [caption, texts] : messages_) sink.Show(texts, caption);
    messages_.clear();
  }

 private:
  std::vector<std::pair<std::string, std::string>> messages_;
};

bool ApplicationWindow(WindowId window) {
  if (window == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return false;
  for (const QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->internalWinId() != 0 && static_cast<WindowId>(widget->internalWinId()) == window)
      return true;
  }
  return false;
}

}  // namespace

QuickLoginController::QuickLoginController(const VaultTree& tree, Desktop& desktop,
                                           Keyboard& keyboard, MessageSink& messages,
                                           const QuickLoginSettingsDialog& quickLoginSettings,
                                           RecordPickerDialog& recordPicker, QObject* parent)
    : QObject(parent),
      tree_(tree),
      desktop_(desktop),
      keyboard_(keyboard),
      messages_(messages),
      quickLoginSettings_(quickLoginSettings),
      recordPicker_(recordPicker) {
  bringProgramToFront_ = [this](QWidget* window) { BringToFrontDefault(window); };
  ownWindow_ = ApplicationWindow;
}

QuickLoginController::QuickLoginController(const VaultTree& tree, Desktop& desktop,
                                           Keyboard& keyboard,
                                           const QuickLoginSettingsDialog& quickLoginSettings,
                                           RecordPickerDialog& recordPicker, QObject* parent)
    : QObject(parent),
      tree_(tree),
      desktop_(desktop),
      keyboard_(keyboard),
      ownMessages_(std::make_unique<QuickLoginNotice>()),
      messages_(*ownMessages_),
      quickLoginSettings_(quickLoginSettings),
      recordPicker_(recordPicker) {
  bringProgramToFront_ = [this](QWidget* window) { BringToFrontDefault(window); };
  ownWindow_ = ApplicationWindow;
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
  hotkeys.SetPressedHandler([this](HotkeyHandle) {
    QMetaObject::invokeMethod(this, &QuickLoginController::DoQuickLogin, Qt::QueuedConnection);
  });
}

void QuickLoginController::SetTiming(int delayMs, int releaseWaitMs, int activationWaitMs) {
  delayMs_ = delayMs;
  releaseWaitMs_ = releaseWaitMs;
  activationWaitMs_ = activationWaitMs;
}

void QuickLoginController::SetBringProgramToFront(std::function<void(QWidget*)> bring) {
  bringProgramToFront_ = std::move(bring);
}

void QuickLoginController::SetOwnWindows(std::function<bool(WindowId)> own) {
  ownWindow_ = std::move(own);
}

void QuickLoginController::SetVaultLock(std::function<bool()> locked,
                                        std::function<bool()> unlock) {
  locked_ = std::move(locked);
  unlock_ = std::move(unlock);
}

void QuickLoginController::SetTypingSession(std::function<bool()> open,
                                            std::function<void()> close) {
  openSession_ = std::move(open);
  closeSession_ = std::move(close);
}

bool QuickLoginController::OpenTypingSession() {
  if (!openSession_) return true;
  sessionOpen_ = openSession_();
  if (!sessionOpen_) Tell(kQuickLoginNotAllowed);
  return sessionOpen_;
}

void QuickLoginController::Stop() {
  stopped_ = true;
  keyboard_.UndoTyping();
}

void QuickLoginController::DoQuickLogin() {
  if (running_) return;
  RunningFlag running(running_);
  stopped_ = false;
  // A session the desktop granted for this run ends with it.
  struct CloseSession {
    QuickLoginController& run;
    ~CloseSession() {
      if (run.sessionOpen_ && run.closeSession_) run.closeSession_();
      run.sessionOpen_ = false;
    }
  } closeSession{*this};

  const WindowId target = desktop_.ForegroundWindow();
  const std::uint32_t hotkeyKey = HotkeyCombination(quickLoginSettings_.QuickLoginHotkey()).keysym;
  if (target != 0 && ownWindow_ && ownWindow_(target)) {
    Tell(kQuickLoginOwnWindow);
    return;
  }
  const std::string title = QuickLoginWindowTitle(desktop_.WindowTitle(target));
  // The master password first; the vault dialog then had the focus.
  bool asked = false;
  if (locked_ && locked_()) {
    if (!unlock_ || !unlock_()) return;
    asked = true;
  }

  std::string script;
  if (const Node* record = FindQuickLoginRecord(tree_, title); record && record->Data()) {
    script = LoginScript(*record->Data());
    if (const char* untypable = UntypableField(*record->Data())) {
      Tell(untypable);
      return;
    }
    if (!OpenTypingSession()) return;
    if (asked) {
      if (!WaitForRelease(hotkeyKey, true)) return;
      if (!HandBack(target)) {
        Tell(kQuickLoginTargetLost);
        return;
      }
      TypeLogin(script, target);
      return;
    }
    if (!WaitForRelease(hotkeyKey, false)) return;
    // The target must not have lost the focus meanwhile: the keys would go
    // to whatever has it now.
    if (desktop_.FocusedWindow() != target || target == 0) {
      Tell(kQuickLoginTargetLost);
      return;
    }
  } else {
    recordPicker_.Fill(tree_);
    QTimer::singleShot(0, &recordPicker_, [this] {
      if (recordPicker_.isVisible()) bringProgramToFront_(&recordPicker_);
    });
    emit selectionDialogShown();
    const int result = recordPicker_.exec();
    if (result != QDialog::Accepted || recordPicker_.SelectedRecord() == nullptr) return;
    script = recordPicker_.SelectionScript();
    if (const char* untypable = UntypableField(*recordPicker_.SelectedRecord()->Data())) {
      Tell(untypable);
      return;
    }
    if (!OpenTypingSession()) return;
    if (!WaitForRelease(hotkeyKey, true)) return;
    // Our dialog took the focus; the target must take it back.
    if (!HandBack(target)) {
      Tell(kQuickLoginTargetLost);
      return;
    }
  }
  TypeLogin(script, target);
}

bool QuickLoginController::WaitForRelease(std::uint32_t hotkeyKey, bool afterDialog) {
  const bool released = WaitUntil(
      [&] {
        // After the dialog, the Enter that closed it may still be down.
        return !desktop_.KeysHeld(hotkeyKey) && !(afterDialog && desktop_.KeysHeld(kKeysymReturn));
      },
      releaseWaitMs_);
  if (!released) Tell(kQuickLoginKeysHeld);
  return released;
}

bool QuickLoginController::HandBack(WindowId target) {
  QCoreApplication::processEvents();
  if (target == 0 || !desktop_.BringToFront(target)) return false;
  return WaitUntil([this, target] { return desktop_.FocusedWindow() == target; },
                   activationWaitMs_);
}

void QuickLoginController::TypeLogin(const std::string& script, WindowId target) {
  Wait(delayMs_);
  // The login and its Enter are one stretch of typing to the keyboard:
  // keycodes bound for characters of the login are given back after the
  // Enter, not before it.
  keyboard_.BeginTyping(ScriptCharacters(script));
  struct EndTyping {
    Keyboard& keyboard;
    ~EndTyping() { keyboard.EndTyping(); }
  } endTyping{keyboard_};
  HeldMessages held;
  TargetGuard guard(desktop_, keyboard_, target, [this] { return stopped_; });
  SendKeysResult result = SendKeysResult::kDone;
  try {
    result = SendKeys(script, true, keyboard_, held, guard);
    if (result != SendKeysResult::kCancelled && quickLoginSettings_.AutoSubmitChecked())
      result = SendKeys(kSubmitScript, true, keyboard_, held, guard);
  } catch (const std::exception& error) {
    // A conversion error ends the run; no Enter follows.
    held.Show(error.what(), "Error");
  }
  held.PassOn(messages_);
  if (result == SendKeysResult::kCancelled && !stopped_) Tell(kQuickLoginTargetLost);
}

const char* QuickLoginController::UntypableField(const RecordData& item) {
  // Checked whole before the first key: a login is typed entirely or not
  // at all, never up to a character the desktop cannot type.
  const auto typable = [this](std::string_view field) {
    std::string script = EscapeForSendKeys(field);
    std::u32string characters = ScriptCharacters(script);
    const bool all = std::all_of(characters.begin(), characters.end(),
                                 [this](char32_t c) { return keyboard_.CanTypeCharacter(c); });
    // Both hold the field's text: leave nothing of a password behind.
    SecureZero(script.data(), script.size());
    SecureZero(characters.data(), characters.size() * sizeof(char32_t));
    return all;
  };
  if (!typable(item.Name.view())) return kQuickLoginUntypableName;
  if (!typable(item.Password.view())) return kQuickLoginUntypablePassword;
  return nullptr;
}

void QuickLoginController::Tell(const char* textUtf8) {
  messages_.Show(FromQString(tr(textUtf8)), FromQString(tr(kQuickLoginCaption)));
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
