// Quick login on a wlroots compositor end to end: a headless sway, real
// clients (foot, a Qt line edit, a GTK entry) as targets, the binding
// pressed through a virtual keyboard with the user's layout, and the login
// typed by the Wayland backend through the quick-login guard.
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "core/login/KeystrokeScript.h"
#include "core/login/QuickLogin.h"
#include "core/login/TargetGuard.h"
#include "core/vault/VaultTree.h"
#include "platform/MessageSink.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "wayland/SwaySession.h"
#include "wayland/WaylandDesktop.h"
#include "wayland/WaylandKeyboard.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;
using test::SwaySession;

constexpr char kBinding[] = "Control_L+Alt_L+f";

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class NoMessages : public MessageSink {
 public:
  void Show(const std::string& text, const std::string&) override { shown += text + "\n"; }
  std::string shown;
};

// A window that logins are typed into, and what it has received so far.
struct Target {
  std::string appId;
  std::string title;
  std::unique_ptr<ChildProcess> process;
  std::filesystem::path file;  // foot: the bytes the terminal's program read

  std::string Received() { return file.empty() ? process->Output() : ReadFile(file); }
  // The login as this kind of client shows it once Return has arrived.
  std::string Expected(const std::string& user, const std::string& password) const {
    if (!file.empty()) return user + "\t" + password + "\r";
    return "LOGIN " + user + "\t" + password + "\n";
  }
};

// The one sway of this program, its targets, and the backend under test.
class Session {
 public:
  Session() : sway_(Config()) {
    env_.Set("WAYLAND_DISPLAY", sway_.Socket());
    desktop_ = std::make_unique<WaylandDesktop>(sway_.Socket().c_str());
    if (!desktop_->SeesWindows() || !desktop_->CanType())
      throw std::runtime_error("sway offers no foreign-toplevel management or virtual keyboard");
    keyboard_ = std::make_unique<WaylandKeyboard>(*desktop_);
  }

  SwaySession& Sway() { return sway_; }
  WaylandDesktop& Desktop() { return *desktop_; }
  WaylandKeyboard& Keyboard() { return *keyboard_; }
  std::filesystem::path TriggerFile() const { return sway_.Folder() / "triggers"; }

  // Starts a target of `kind` ("foot", "qt", "gtk") and waits until it has the focus.
  Target& Start(const std::string& kind, const std::string& appId) {
    auto target = std::make_unique<Target>();
    target->appId = appId;
    target->title = "Login to " + appId + " - Murokey test";
    if (kind == "foot") {
      target->file = sway_.Folder() / (appId + ".typed");
      target->process =
          sway_.StartClient({"foot", "--app-id=" + appId, "--title=" + target->title, "--", "sh",
                             "-c", "stty raw -echo; exec cat > " + target->file.string()});
    } else if (kind == "qt") {
      target->process =
          sway_.StartClient({test::ExecutableDirectory() + "/qtlogin", target->title, appId},
                            {"QT_QPA_PLATFORM=wayland"});
    } else {
      target->process =
          sway_.StartClient({test::ExecutableDirectory() + "/gtklogin", target->title, appId});
    }
    if (!sway_.WaitForFocus(appId, 15s)) {
      throw std::runtime_error(kind + " target " + appId + " did not get the focus: " +
                               target->process->ErrorOutput() + "\nsway: " + sway_.Log());
    }
    if (kind == "foot" &&
        !test::WaitUntil([&] { return std::filesystem::exists(target->file); }, 10s)) {
      throw std::runtime_error("foot did not start its program");
    }
    // The terminal takes keys once a key of the user's reaches its program.
    if (kind == "foot" &&
        !(PressKey("us", "", 0, "space") &&
          test::WaitUntil([&] { return !ReadFile(target->file).empty(); }, 10s))) {
      throw std::runtime_error("foot passed no key to its program: " +
                               target->process->ErrorOutput());
    }
    if (kind != "foot" &&
        !target->process->WaitForOutput(
            [](const std::string& out) { return out.find("READY") != std::string::npos; }, 10s)) {
      throw std::runtime_error(kind + " target " + appId + " is not ready");
    }
    targets_.push_back(std::move(target));
    return *targets_.back();
  }

  // The user presses the binding on a keyboard with the given layout; the
  // compositor runs the binding's command once the keys are released.
  ::testing::AssertionResult PressBinding(const std::string& layout, const std::string& variant,
                                          int group) {
    const std::size_t before = Lines(ReadFile(TriggerFile()));
    const auto pressed = test::RunClient({test::ExecutableDirectory() + "/wlpress", layout, variant,
                                          std::to_string(group), kBinding});
    if (pressed.exitStatus != 0) return ::testing::AssertionFailure() << "wlpress: " << pressed.err;
    if (!test::WaitUntil([&] { return Lines(ReadFile(TriggerFile())) > before; }, 5s))
      return ::testing::AssertionFailure() << "the binding did not run; sway: " << sway_.Log();
    return ::testing::AssertionSuccess();
  }

  // A plain key of the user's keyboard, to the window in front.
  ::testing::AssertionResult PressKey(const std::string& layout, const std::string& variant,
                                      int group, const std::string& keys) {
    const auto pressed = test::RunClient(
        {test::ExecutableDirectory() + "/wlpress", layout, variant, std::to_string(group), keys});
    if (pressed.exitStatus != 0) return ::testing::AssertionFailure() << "wlpress: " << pressed.err;
    return ::testing::AssertionSuccess();
  }

  // Quick login as the program runs it: the window in front, its title, the
  // login typed and submitted through the guard.
  // `pressing`, when given, is told before every key press is let through.
  SendKeysResult TypeLogin(WindowId target, const std::string& user, const std::string& password,
                           std::function<void()> pressing = {}) {
    RecordData item;
    item.Name = user;
    item.Password = password;
    const std::string script = LoginScript(item);
    keyboard_->BeginTyping(ScriptCharacters(script));
    TargetGuard targetGuard(*desktop_, *keyboard_, target);
    struct Watched : KeyGuard {
      KeyGuard& guard;
      std::function<void()> pressing;
      Watched(KeyGuard& g, std::function<void()> p) : guard(g), pressing(std::move(p)) {}
      bool MayPress() override {
        if (pressing) pressing();
        return guard.MayPress();
      }
    } guard(targetGuard, std::move(pressing));
    NoMessages messages;
    SendKeysResult result = SendKeys(script, true, *keyboard_, messages, guard);
    if (result != SendKeysResult::kCancelled)
      result = SendKeys(kSubmitScript, true, *keyboard_, messages, guard);
    keyboard_->EndTyping();
    return result;
  }

 private:
  std::string Config() const {
    // The trigger file is named before the session exists: the folder is
    // the session's, so the command finds it through $HOME.
    // The press is the compositor's, so the window in front never sees it.
    return "bindsym --to-code Ctrl+Alt+f nop\n"
           "bindsym --to-code --release Ctrl+Alt+f exec echo x >> \"$HOME/triggers\"\n";
  }

  test::ScopedEnvironment env_;
  SwaySession sway_;
  std::unique_ptr<WaylandDesktop> desktop_;
  std::unique_ptr<WaylandKeyboard> keyboard_;
  std::vector<std::unique_ptr<Target>> targets_;
};

Session* session = nullptr;
std::string sessionError;

// The session lives from the first test that needs it to the end of the program.
class SessionEnd : public ::testing::Environment {
 public:
  void TearDown() override {
    delete session;
    session = nullptr;
  }
};
[[maybe_unused]] const auto* const sessionEnd = ::testing::AddGlobalTestEnvironment(new SessionEnd);

class WaylandQuickLogin : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Logins are held in the code page of the locale, UTF-8 here.
    if (!setlocale(LC_ALL, "C.UTF-8")) {
      sessionError = "the C.UTF-8 locale is missing";
      return;
    }
    if (session) return;
    try {
      session = new Session;
    } catch (const std::exception& error) {
      sessionError = error.what();
    }
  }
  void SetUp() override { ASSERT_NE(session, nullptr) << sessionError; }
};

struct Layout {
  const char* layout;
  const char* variant;
  int group;
};

struct Login {
  const char* name;
  const char* user;
  const char* password;
};

constexpr Layout kLayouts[] = {{"us", "", 0}, {"de", "", 0}, {"us,ru", ",", 1}};
constexpr Login kLogins[] = {
    {"ascii", "alice", "P4ss w0rd+^%~(x){y}!#$&*=?"},
    {"altgr", "bob", "@\xE2\x82\xAC{[]}\\~|\xC2\xB5\xC2\xB2\xC2\xB3"},  // @€{[]}\~|µ²³
    {"accented", "\xC3\xA9mile",
     "\xC3\xA0\xC3\xA9\xC3\xAE\xC3\xB5\xC3\xBC\xC3\xA7\xC3\xB1\xC3\x85"},  // émile àéîõüçñÅ
    {"cyrillic", "\xD0\xB8\xD0\xB2\xD0\xB0\xD0\xBD",                       // иван
     "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C \xD0\xA9\xD0\x81"},  // пароль ЩЁ
    {"cjk", "\xE5\xBC\xA0\xE4\xB8\x89",                                     // 张三
     "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\xE4\xB8\xAD\xE6\x96\x87"},  // 密码测试中文
};

TEST_F(WaylandQuickLogin, TypesEveryLoginExactlyIntoEachClientUnderEveryLayout) {
  Session& s = *session;
  std::vector<Target*> targets = {&s.Start("foot", "foot-target"), &s.Start("qt", "qt-target"),
                                  &s.Start("gtk", "gtk-target")};
  for (Target* target : targets) {
    for (const Layout& layout : kLayouts) {
      for (const Login& login : kLogins) {
        SCOPED_TRACE(target->appId + " / " + layout.layout + " group " +
                     std::to_string(layout.group) + " / " + login.name);
        ASSERT_TRUE(s.Sway().Focus(target->appId));
        const std::string before = target->Received();
        ASSERT_TRUE(s.PressBinding(layout.layout, layout.variant, layout.group));
        const WindowId front = s.Desktop().ForegroundWindow();
        ASSERT_NE(front, 0u);
        EXPECT_EQ(s.Desktop().WindowTitle(front), target->title);
        EXPECT_EQ(s.Desktop().WindowAppId(front), target->appId);
        EXPECT_EQ(s.TypeLogin(front, login.user, login.password), SendKeysResult::kDone);
        const std::string expected = target->Expected(login.user, login.password);
        std::string received;
        EXPECT_TRUE(test::WaitUntil(
            [&] {
              received = target->Received().substr(before.size());
              // The terminal shows every byte: nothing but the login.
              return target->file.empty() ? received.find(expected) != std::string::npos
                                          : received == expected;
            },
            5s))
            << "received: " << received << "\nsway: " << s.Sway().Log();
      }
    }
  }
}

// The binding fires on the release of its letter, while the user may still
// hold Ctrl and Alt, and lets go of them only while the login is being
// typed: the compositor keeps each keyboard's modifiers apart, so neither
// the held modifiers nor their release change a character.
TEST_F(WaylandQuickLogin, TypesExactlyWhileTheUserStillHoldsTheModifiersAndLetsGo) {
  Session& s = *session;
  const std::string user = "held";
  const std::string password = "Xy9-\xC3\xA9\xE4\xB8\xAD\xD0\x96q";  // Xy9-é中Жq
  int round = 0;
  for (const auto& [kind, appId] : {std::pair<std::string, std::string>{"foot", "foot-held"},
                                    {"qt", "qt-held"},
                                    {"gtk", "gtk-held"}}) {
    SCOPED_TRACE(appId);
    Target& target = s.Start(kind, appId);
    const std::string before = target.Received();
    const std::size_t triggers = Lines(ReadFile(s.TriggerFile()));
    const std::filesystem::path letGo = s.Sway().Folder() / ("let-go-" + std::to_string(++round));
    ChildProcess hand({test::ExecutableDirectory() + "/wlpress", "us", "", "0", "down:Control_L",
                       "down:Alt_L", "f", "wait:" + letGo.string(), "up:Alt_L", "up:Control_L"});
    ASSERT_TRUE(test::WaitUntil([&] { return Lines(ReadFile(s.TriggerFile())) > triggers; }, 5s))
        << "the binding did not run: " << hand.ErrorOutput();
    const WindowId front = s.Desktop().ForegroundWindow();
    int presses = 0;
    std::optional<int> handStatus;
    // After the fourth key the user lets go, and typing goes on once the
    // modifiers are up.
    EXPECT_EQ(s.TypeLogin(front, user, password,
                          [&] {
                            if (++presses != 4) return;
                            std::ofstream(letGo.string()) << "\n";
                            handStatus = hand.Wait(5s);
                          }),
              SendKeysResult::kDone);
    EXPECT_EQ(handStatus, 0) << hand.ErrorOutput();
    const std::string expected = target.Expected(user, password);
    std::string received;
    EXPECT_TRUE(test::WaitUntil(
        [&] {
          received = target.Received().substr(before.size());
          return target.file.empty() ? received.find(expected) != std::string::npos
                                     : received == expected;
        },
        5s))
        << "received: " << received;
  }
}

// A long password, so typing is still going when the focus moves.
std::string LongPassword() {
  std::string password;
  for (int i = 0; i < 5000; ++i) password += static_cast<char>('a' + i % 26);
  return password;
}

// Typing into `target` while `interrupt` runs (once the target shows its
// first characters): the guard must stop the run, and no other window may
// receive anything.
struct Interrupted {
  std::string front;  // app id of the window in front at the start
  SendKeysResult result = SendKeysResult::kDone;
  bool interrupted = false;
};

Interrupted TypeWhile(Session& s, Target& target, const std::function<void()>& interrupt) {
  Interrupted outcome;
  if (!s.Sway().Focus(target.appId)) return outcome;
  const WindowId front = s.Desktop().ForegroundWindow();
  outcome.front = s.Desktop().WindowAppId(front);
  std::atomic<int> presses{0};
  std::atomic<bool> done{false}, started{false};
  std::thread interrupter([&] {
    // Once some keys have gone out, the way a user would switch windows.
    if (test::WaitUntil([&] { return done || presses > 10; }, 10s) && !done) {
      outcome.interrupted = true;
      started = true;
      interrupt();
    }
  });
  outcome.result = s.TypeLogin(front, "guarded", LongPassword(), [&] {
    // Typing goes on only once the move is on its way, so it lands while
    // keys are still going out, wherever among them.
    if (++presses == 11) test::WaitUntil([&] { return started.load(); }, 10s);
  });
  done = true;
  interrupter.join();
  return outcome;
}

// How many keys the GTK window `bystander` has been pressed since its
// output was `seen`. All of ours have reached it once it shows a key the
// user pressed after them. Nothing when that key never shows.
std::optional<std::size_t> KeysSince(Session& s, Target& bystander, const std::string& seen) {
  if (!s.PressKey("us", "", 0, "F12")) return std::nullopt;
  std::string got;
  if (!test::WaitUntil(
          [&] {
            got = bystander.Received().substr(seen.size());
            return got.find("KEY F12\n") != std::string::npos;
          },
          5s))
    return std::nullopt;
  got.erase(got.find("KEY F12\n"));
  std::size_t keys = 0;
  for (std::size_t at = got.find("KEY "); at != std::string::npos; at = got.find("KEY ", at + 1))
    ++keys;
  return keys;
}

class WaylandFocusGuard : public WaylandQuickLogin {};

// A client cannot make the focus check and the key one step on Wayland: a
// focus change the compositor makes between our check and our key would
// let that key through. The guard checks only once the compositor answers
// at once, so the moment in between is a few microseconds: twenty focus
// moves, each while keys are going out, and not one key may reach the
// other window. How many did is printed.
TEST_F(WaylandFocusGuard, FocusMovedMidTypingStopsTypingWithNothingElsewhere) {
  Session& s = *session;
  Target& target = s.Start("qt", "qt-guarded");
  Target& bystander = s.Start("gtk", "gtk-bystander");
  int leaks = 0;
  for (int attempt = 0; attempt < 20; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    const std::string seen = bystander.Received();
    const Interrupted outcome =
        TypeWhile(s, target, [&] { s.Sway().Command("[app_id=\"^gtk-bystander$\"] focus"); });
    ASSERT_EQ(outcome.front, target.appId);
    ASSERT_TRUE(outcome.interrupted) << "typing ended before the focus could move";
    EXPECT_EQ(outcome.result, SendKeysResult::kCancelled);
    ASSERT_TRUE(s.Sway().WaitForFocus("gtk-bystander"));
    const std::optional<std::size_t> keys = KeysSince(s, bystander, seen);
    ASSERT_TRUE(keys.has_value()) << "the user's key did not reach the bystander";
    if (*keys > 0) ++leaks;
    EXPECT_EQ(*keys, 0u) << "keys reached the bystander: "
                         << bystander.Received().substr(seen.size());
  }
  std::printf("focus moves that let a key through: %d of 20\n", leaks);
  RecordProperty("leaks_in_20", leaks);
}

TEST_F(WaylandFocusGuard, StopsWhenTheWindowClosesOrTheWorkspaceIsEmpty) {
  Session& s = *session;
  Target& bystander = s.Start("gtk", "gtk-witness");
  struct Case {
    const char* name;
    const char* command;
  };
  const Case cases[] = {
      {"window closed", "[app_id=\"^qt-closing$\"] kill"},
      {"empty workspace", "workspace 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Target& target = s.Start("qt", "qt-closing");
    const std::string seen = bystander.Received();
    const Interrupted outcome = TypeWhile(s, target, [&] { s.Sway().Command(c.command); });
    ASSERT_EQ(outcome.front, target.appId);
    ASSERT_TRUE(outcome.interrupted) << "typing ended before the window went";
    EXPECT_EQ(outcome.result, SendKeysResult::kCancelled);
    s.Sway().Command("workspace 1");
    ASSERT_TRUE(s.Sway().Focus("gtk-witness"));
    const std::optional<std::size_t> keys = KeysSince(s, bystander, seen);
    ASSERT_TRUE(keys.has_value()) << "the user's key did not reach the witness";
    EXPECT_EQ(*keys, 0u) << "keys reached the witness: "
                         << bystander.Received().substr(seen.size());
    s.Sway().Command("[app_id=\"^qt-closing$\"] kill");
    ASSERT_TRUE(s.Sway().WaitForNoWindow("qt-closing"));
  }
}

}  // namespace
}  // namespace murokey
