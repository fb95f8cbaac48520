// The installed program in a headless KDE Plasma session (KWin): KWin hands
// its window list and fake input only to a program whose installed desktop
// entry asks for them and names its executable, so the program is installed
// into a scratch prefix and KWin reads that prefix's entries. Quick login
// (murokey --quick-login, as a shortcut runs it) types the login of the
// record matched by the active window's title into a Qt line edit, on the
// seat's own layout; a login with characters the layout lacks is refused
// whole, and a focus change while typing stops the rest. The program as it
// runs on GNOME is tried here too, with a stand-in for the desktop's portal.
//
// KWin, its session bus and every client run as the unprivileged test user. Debian's
// kwin_wayland carries a file capability that a container may refuse to
// exec; the session runs a copy without it.
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "core/vault/VaultTree.h"
#include "support/PortableVault.h"
#include "support/Process.h"
#include "support/TempDir.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::ChildProcess;

constexpr char kTestUser[] = "murokey-wayland";

const passwd* TestUser() {
  if (const passwd* user = getpwnam(kTestUser)) return user;
  const auto made = test::RunClient({"useradd", "--system", "--no-create-home", "--home-dir",
                                     "/nonexistent", "--shell", "/usr/sbin/nologin", kTestUser});
  if (const passwd* user = getpwnam(kTestUser)) return user;
  throw std::runtime_error("cannot make the test user: " + made.err);
}

void OwnTree(const fs::path& root, uid_t uid, gid_t gid) {
  if (chown(root.c_str(), uid, gid) != 0) throw std::runtime_error("cannot chown " + root.string());
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (lchown(entry.path().c_str(), uid, gid) != 0) {
      throw std::runtime_error("cannot chown " + entry.path().string());
    }
  }
}

// The folder "Web" with a login typeable on the us layout ("Example Mail")
// and one it cannot type ("Cyrillic Site").
Node* AddWebLogins(VaultTree& tree) {
  Node* web = tree.AddFolder("Web");
  auto mail = std::make_unique<RecordData>();
  mail->Name = "alice";
  mail->Password = "Pw+1!#{x}";
  tree.AddRecord(web, "Example Mail", std::move(mail));
  auto cyrillic = std::make_unique<RecordData>();
  cyrillic->Name = "bob";
  cyrillic->Password = "\xD0\xBF\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C";  // пароль
  tree.AddRecord(web, "Cyrillic Site", std::move(cyrillic));
  return web;
}

// The program installed into a prefix with a vault beside it (portable use):
// master password "master"; records "Example Mail" (alice / Pw+1!#{x}) and
// "Cyrillic Site" (bob / пароль, not on the us layout).
class KdeSession : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch_ = std::make_unique<test::TempDir>();
    const fs::path folder = scratch_->path();
    prefix_ = folder / "prefix";
    const auto installed = test::RunClient(
        {MUROKEY_CMAKE_COMMAND, "--install", MUROKEY_BINARY_DIR, "--prefix", prefix_.string()},
        120s);
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;
  }
  static void TearDownTestSuite() { scratch_.reset(); }

  void SetUp() override {
    const passwd* user = TestUser();
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    folder_ = dir_.path();
    runtime_ = folder_ / "runtime";
    fs::create_directories(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directories(folder_ / "home");
    // This test's own copy of the installed tree, so the vault beside the
    // program is this test's.
    share_ = folder_ / "prefix" / "share";
    fs::copy(prefix_, folder_ / "prefix", fs::copy_options::recursive);
    program_ = folder_ / "prefix/bin/murokey";
    // The entry names the program where the install put it; this copy's
    // entry names this copy, as an install here would have written it.
    const fs::path entry = share_ / "applications/murokey.desktop";
    std::string text = ReadFile(entry);
    for (std::size_t at; (at = text.find(prefix_.string())) != std::string::npos;) {
      text.replace(at, prefix_.string().size(), (folder_ / "prefix").string());
    }
    std::ofstream(entry) << text;

    VaultTree tree;
    Node* web = AddWebLogins(tree);
    auto longer = std::make_unique<RecordData>();
    longer->Name = "carol";
    longer->Password = std::string(400, 'q');
    tree.AddRecord(web, "Long Form", std::move(longer));
    test::WritePortableVault(folder_ / "prefix/bin", tree);

    // The user's hands: a helper KWin trusts through an entry of its own.
    press_ = folder_ / "kwinpress";
    fs::copy_file(test::ExecutableDirectory() + "/kwinpress", press_);
    std::ofstream(share_ / "applications/murokey-test-kwinpress.desktop")
        << "[Desktop Entry]\nType=Application\nName=kwinpress\nExec=" << press_.string()
        << "\nNoDisplay=true\n"
           "X-KDE-Wayland-Interfaces=org_kde_plasma_window_management,org_kde_kwin_fake_input\n";
    // Without the file capability, which a container may refuse to exec.
    fs::copy_file("/usr/bin/kwin_wayland", folder_ / "kwin_wayland");
    OwnTree(folder_, uid_, gid_);

    // The session bus KWin wants, as dbus-run-session would give it, but a
    // process of the test's own, so it ends with the test.
    const std::string bus = "unix:path=" + (runtime_ / "bus").string();
    dbus_ = std::make_unique<ChildProcess>(
        AsUser({"dbus-daemon", "--session", "--nofork", "--address=" + bus}));
    ASSERT_TRUE(test::WaitUntil([&] { return fs::exists(runtime_ / "bus") || !dbus_->Running(); },
                                10s, 10ms) &&
                dbus_->Running())
        << "the session bus did not start: " << dbus_->ErrorOutput();
    kwin_ = std::make_unique<ChildProcess>(AsUser(
        {(folder_ / "kwin_wayland").string(), "--virtual", "--no-lockscreen",
         "--no-global-shortcuts", "--socket", "wayland-kde", "--width", "1024", "--height", "768"},
        {"QT_QPA_PLATFORM=offscreen", "DBUS_SESSION_BUS_ADDRESS=" + bus}));
    const bool up = test::WaitUntil(
        [&] { return fs::exists(runtime_ / "wayland-kde") || !kwin_->Running(); }, 20s, 20ms);
    ASSERT_TRUE(up && kwin_->Running())
        << "headless KWin did not come up: " << kwin_->ErrorOutput();
  }

  void TearDown() override {
    if (program_process_) program_process_->Terminate();
    if (kwin_) kwin_->Terminate();
    if (dbus_) dbus_->Terminate();
  }

  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::vector<std::string> AsUser(const std::vector<std::string>& argv,
                                  const std::vector<std::string>& env = {}) const {
    std::vector<std::string> full;
    if (geteuid() == 0) {
      full = {"setpriv",
              "--reuid",
              std::to_string(uid_),
              "--regid",
              std::to_string(gid_),
              "--init-groups",
              "--pdeathsig",
              "TERM",
              "--"};
    }
    full.insert(full.end(), {"env", "-i", "HOME=" + (folder_ / "home").string(),
                             "XDG_RUNTIME_DIR=" + runtime_.string(), "LANG=C.UTF-8",
                             "PATH=/usr/local/bin:/usr/bin:/bin", "XDG_SESSION_TYPE=wayland",
                             "XDG_CURRENT_DESKTOP=KDE", "WAYLAND_DISPLAY=wayland-kde",
                             "XDG_DATA_DIRS=" + share_.string() + ":/usr/local/share:/usr/share",
                             "XDG_CONFIG_HOME=" + (folder_ / "home/config").string(),
                             "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (runtime_ / "bus").string()});
    full.insert(full.end(), env.begin(), env.end());
    full.insert(full.end(), argv.begin(), argv.end());
    return full;
  }

  // The windows as KWin lists them, the active one marked.
  std::string Windows() {
    const auto r = test::RunClient(AsUser({press_.string(), "list", "-"}), 20s);
    return r.out + r.err;
  }

  // One run of the helper, to its end.
  ::testing::AssertionResult Press(const std::vector<std::string>& steps) {
    std::vector<std::string> argv{press_.string()};
    argv.insert(argv.end(), steps.begin(), steps.end());
    const auto r = test::RunClient(AsUser(argv), 20s);
    if (r.exitStatus != 0) {
      return ::testing::AssertionFailure() << "kwinpress exit " << r.exitStatus << ": " << r.err
                                           << "\nKWin: " << kwin_->ErrorOutput();
    }
    return ::testing::AssertionSuccess();
  }

  // Starts the installed program and opens the vault through its start-up
  // dialog, as the user would.
  void StartProgram() {
    program_process_ = std::make_unique<ChildProcess>(AsUser({program_.string()}));
    ASSERT_TRUE(Press({"wait-active", "\xE6\x95\xB0\xE6\x8D\xAE\xE5\xBA\x93", "type", "master",
                       "key", "Return", "wait-window", "Murokey 3"}))
        << "program: " << program_process_->ErrorOutput();
    EXPECT_EQ(program_process_->ErrorOutput().find("quick login is off"), std::string::npos)
        << program_process_->ErrorOutput();
  }

  std::unique_ptr<ChildProcess> StartTarget(const std::string& title) {
    auto target = std::make_unique<ChildProcess>(
        AsUser({test::ExecutableDirectory() + "/qtlogin", title, "qt-target", "report-edits"},
               {"QT_QPA_PLATFORM=wayland"}));
    EXPECT_TRUE(target->WaitForOutput(
        [](const std::string& out) { return out.find("READY") != std::string::npos; }, 20s))
        << target->ErrorOutput();
    EXPECT_TRUE(Press({"activate", title}));
    return target;
  }

  void QuickLogin() {
    const auto r = test::RunClient(AsUser({program_.string(), "--quick-login"}), 20s);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
  }

  static inline std::unique_ptr<test::TempDir> scratch_;
  static inline fs::path prefix_;
  test::TempDir dir_;
  fs::path folder_, runtime_, share_, program_, press_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  std::unique_ptr<ChildProcess> dbus_;
  std::unique_ptr<ChildProcess> kwin_;
  std::unique_ptr<ChildProcess> program_process_;
};

TEST_F(KdeSession, TitleMatchedLoginIsTypedOnTheLayout) {
  StartProgram();
  ASSERT_FALSE(HasFailure());
  // KWin identified the program before it made itself not dumpable; it is
  // not dumpable now (the files of its /proc folder then belong to root,
  // though it runs as the test user).
  struct stat info {};
  const std::string status = "/proc/" + std::to_string(program_process_->Pid()) + "/status";
  ASSERT_EQ(stat(status.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u) << "the program is still dumpable";
  EXPECT_NE(ReadFile(status).find("Uid:\t" + std::to_string(uid_)), std::string::npos);
  auto target = StartTarget("Example Mail - Qt");
  ASSERT_FALSE(HasFailure());
  QuickLogin();
  EXPECT_TRUE(target->WaitForOutput(
      [](const std::string& out) {
        return out.find("LOGIN alice\tPw+1!#{x}\n") != std::string::npos;
      },
      20s))
      << "the target printed: " << target->Output()
      << "\nprogram: " << program_process_->ErrorOutput();
}

TEST_F(KdeSession, LoginWithCharactersTheLayoutLacksIsNotTypedAtAll) {
  StartProgram();
  ASSERT_FALSE(HasFailure());
  auto refused = StartTarget("Cyrillic Site - Qt");
  ASSERT_FALSE(HasFailure());
  QuickLogin();
  // A later login that is typed shows the refused one has ended.
  auto typed = StartTarget("Example Mail - Qt");
  ASSERT_FALSE(HasFailure());
  QuickLogin();
  ASSERT_TRUE(typed->WaitForOutput(
      [](const std::string& out) { return out.find("LOGIN alice\t") != std::string::npos; }, 20s))
      << typed->Output() << "\nprogram: " << program_process_->ErrorOutput();
  // Not even the user name, which the layout has.
  EXPECT_EQ(refused->Output().find("EDIT"), std::string::npos) << refused->Output();
}

TEST_F(KdeSession, FocusMovedWhileTypingStopsTheRest) {
  StartProgram();
  ASSERT_FALSE(HasFailure());
  // The window the user turns to has a login of its own.
  auto bystander = StartTarget("Example Mail - Qt");
  ASSERT_FALSE(HasFailure());
  auto target = StartTarget("Long Form - Qt");
  ASSERT_FALSE(HasFailure());
  QuickLogin();
  // Once the password has begun, the user clicks the other window.
  ASSERT_TRUE(target->WaitForOutput(
      [](const std::string& out) { return out.find("EDIT carol\tq") != std::string::npos; }, 20s))
      << target->Output();
  ASSERT_TRUE(Press({"activate", "Example Mail - Qt"}));
  // The stopped run has ended once a quick login into the window now in
  // front is typed: a request that comes while a run types is not taken,
  // and the stopped run's notice may take the focus (on KWin it is a window
  // of its own), so each try brings that window to the front first.
  bool typed = false;
  for (int attempt = 0; attempt < 5 && !typed; ++attempt) {
    ASSERT_TRUE(Press({"activate", "Example Mail - Qt"}));
    QuickLogin();
    typed = bystander->WaitForOutput(
        [](const std::string& out) { return out.find("LOGIN alice\t") != std::string::npos; }, 5s);
  }
  ASSERT_TRUE(typed) << bystander->Output() << "\ntarget: " << target->Output().substr(0, 300)
                     << "\nwindows:\n"
                     << Windows() << "\nprogram: " << program_process_->ErrorOutput();
  // The long password stopped short. KWin cannot check the focus and take
  // a key in one step: the key already on its way when the focus moved may
  // reach the other window, never more (it lands before the other login).
  const std::string full = "EDIT carol\t" + std::string(400, 'q') + "\n";
  EXPECT_EQ(target->Output().find(full), std::string::npos);
  const std::string& got = bystander->Output();
  const std::size_t login = got.find("LOGIN ");
  const std::string user = got.substr(login + 6, got.find('\t', login) - login - 6);
  EXPECT_TRUE(user == "alice" || user == "qalice") << "keys that reached the other window: " << got;
  const int through = static_cast<int>(user.size()) - 5;
  std::printf("keys that reached the other window after the focus moved: %d\n", through);
  RecordProperty("keys_let_through", through);
}

// The program as it runs on GNOME, in this session: a copy that KWin does not
// know (so it is granted neither Plasma protocol), told by
// XDG_CURRENT_DESKTOP that the desktop is GNOME, with the stand-in portal
// (stubportal) on the session bus. Quick login opens the record list, the
// record typed into its filter is chosen with Enter, and the login goes to
// the portal as keysyms once the list has given the focus back; the
// portal's restore token lands in the settings file and is offered again on
// the next run. A login the seat's layout cannot type reaches the portal not
// at all. (Mutter itself typing the keysyms is not covered.)
TEST_F(KdeSession, OnGnomeThePickedLoginGoesThroughTheRemoteDesktopPortal) {
  const fs::path copy = folder_ / "gnome";
  fs::create_directories(copy);
  fs::copy_file(program_, copy / "murokey");
  {
    VaultTree tree;
    AddWebLogins(tree);
    test::WritePortableVault(copy, tree);
  }
  OwnTree(copy, uid_, gid_);
  const std::vector<std::string> gnome{"XDG_CURRENT_DESKTOP=GNOME"};

  ChildProcess portal(
      AsUser({MUROKEY_STUB_PORTAL, "--address=unix:path=" + (runtime_ / "bus").string()}));
  ASSERT_TRUE(portal.WaitForOutput(
      [](const std::string& out) { return out.find("ready\n") != std::string::npos; }, 20s))
      << portal.ErrorOutput();
  auto target = StartTarget("Sign-in Form - Qt");
  ASSERT_FALSE(HasFailure());
  program_process_ = std::make_unique<ChildProcess>(AsUser({(copy / "murokey").string()}, gnome));
  ASSERT_TRUE(Press({"wait-active", "\xE6\x95\xB0\xE6\x8D\xAE\xE5\xBA\x93", "type", "master", "key",
                     "Return", "wait-window", "Murokey 3"}))
      << "program: " << program_process_->ErrorOutput();
  EXPECT_EQ(program_process_->ErrorOutput().find("quick login is off"), std::string::npos)
      << program_process_->ErrorOutput();

  // One quick login into the form: the record list, filtered and chosen.
  const auto pick = [&](const std::string& filter) {
    ASSERT_TRUE(Press({"activate", "Sign-in Form - Qt"}));
    const auto r =
        test::RunClient(AsUser({(copy / "murokey").string(), "--quick-login"}, gnome), 20s);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The list: "快速登录 - 手动选择".
    ASSERT_TRUE(Press({"wait-active",
                       "\xE5\xBF\xAB\xE9\x80\x9F\xE7\x99\xBB\xE5\xBD\x95 - "
                       "\xE6\x89\x8B\xE5\x8A\xA8\xE9\x80\x89\xE6\x8B\xA9",
                       "type", filter, "key", "Return"}))
        << "windows:\n"
        << Windows() << "program: " << program_process_->ErrorOutput();
  };
  const auto calls = [&] { return portal.Output().substr(portal.Output().find("ready\n") + 6); };
  const auto closed = [&](int sessions) {
    return portal.WaitForOutput(
        [&](const std::string&) {
          std::size_t count = 0;
          for (std::size_t at = 0; (at = calls().find("Session.Close", at)) != std::string::npos;
               ++at) {
            ++count;
          }
          return count >= static_cast<std::size_t>(sessions);
        },
        20s);
  };

  pick("example");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(closed(1)) << calls() << "\nprogram: " << program_process_->ErrorOutput();
  // alice, Tab, Pw+1!#{x}, Return: each key pressed and let go, in order.
  std::string keys;
  for (unsigned keysym : {0x61u, 0x6cu, 0x69u, 0x63u, 0x65u, 0xff09u, 0x50u, 0x77u, 0x2bu, 0x31u,
                          0x21u, 0x23u, 0x7bu, 0x78u, 0x7du, 0xff0du}) {
    char line[64];
    std::snprintf(line, sizeof line, "keysym 0x%x down\nkeysym 0x%x up\n", keysym, keysym);
    keys += line;
  }
  EXPECT_EQ(calls(),
            "RemoteDesktop.CreateSession\n"
            "RemoteDesktop.SelectDevices types=1 persist_mode=2\n"
            "RemoteDesktop.Start\n" +
                keys + "Session.Close\n");
  EXPECT_NE(ReadFile(copy / "settings.xml").find("RemoteDesktopToken=\"token-1\""),
            std::string::npos)
      << ReadFile(copy / "settings.xml");

  // пароль: not on the us layout, so not one call to the portal.
  const std::string before = calls();
  pick("cyrillic");
  ASSERT_FALSE(HasFailure());
  // The next run, typed, shows the refused one has ended.
  pick("example");
  ASSERT_FALSE(HasFailure());
  ASSERT_TRUE(closed(2)) << calls() << "\nprogram: " << program_process_->ErrorOutput();
  EXPECT_EQ(calls()
                .substr(before.size())
                .rfind("RemoteDesktop.CreateSession\n"
                       "RemoteDesktop.SelectDevices types=1 persist_mode=2 "
                       "restore_token=token-1\n",
                       0),
            0u)
      << calls();
  EXPECT_NE(ReadFile(copy / "settings.xml").find("RemoteDesktopToken=\"token-2\""),
            std::string::npos)
      << ReadFile(copy / "settings.xml");
  // Nothing reached the form: the stand-in portal types nowhere.
  EXPECT_EQ(target->Output().find("EDIT"), std::string::npos) << target->Output();
}

}  // namespace
}  // namespace murokey
