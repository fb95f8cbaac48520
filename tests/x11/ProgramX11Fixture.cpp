/*
 * Copies the built program into a scratch folder, points the per-user environment variables there,
 * and puts them back afterwards. The helpers find the program's windows with xdotool and answer
 * its start-up vault dialog. SetUp must run before Program() or any helper is used.
 */
#include "x11/ProgramX11Fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <memory>

#include "support/PortableVault.h"

namespace murokey::test {

namespace fs = std::filesystem;

namespace {
// TearDown unsets each of these, then restores only the ones saved_ recorded, so a variable unset
// before SetUp stays unset.
constexpr const char* kPrivateVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR",
                                             "QT_QPA_PLATFORM"};
}  // namespace

void ProgramX11Fixture::SetUp() {
  scratchDir_ = std::make_unique<test::TempDir>();
  scratch_ = scratchDir_->path();
  bin_ = scratch_ + "/bin/";
  for (const char* sub : {"/bin", "/home", "/config", "/run"}) fs::create_directory(scratch_ + sub);
  // Replace gives mode 0700, the mode the XDG base directory rules ask of a runtime directory.
  fs::permissions(scratch_ + "/run", fs::perms::owner_all, fs::perm_options::replace);
  fs::copy_file(MUROKEY_PROGRAM, bin_ + "murokey");
  // Read before the setenv calls below overwrite the values.
  for (const char* name : kPrivateVariables)
    if (const char* value = getenv(name)) saved_.emplace_back(name, value);
  setenv("HOME", (scratch_ + "/home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (scratch_ + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (scratch_ + "/run").c_str(), 1);
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  test::WriteExampleMailVault(bin_);
}

void ProgramX11Fixture::TearDown() {
  // The scratch folder is deleted only after this, once nothing points into it.
  for (const char* name : kPrivateVariables) unsetenv(name);
  for (const auto& [name, value] : saved_) setenv(name.c_str(), value.c_str(), 1);
  scratchDir_.reset();
}

std::string ProgramX11Fixture::VisibleWindow(pid_t pid, const std::string& name) {
  std::vector<std::string> argv = {"xdotool", "search", "--onlyvisible", "--pid",
                                   std::to_string(pid)};
  if (!name.empty()) argv.insert(argv.end(), {"--name", name});
  const auto result = RunClient(argv);
  if (result.exitStatus != 0) return "";
  // xdotool prints one window id per line, and only the first is kept: "123\n456\n" gives "123".
  // With no newline, npos keeps the whole output.
  return result.out.substr(0, result.out.find('\n'));
}

std::string ProgramX11Fixture::WaitForWindow(pid_t pid, const std::string& name) {
  std::string window;
  // Polls every 50 ms for up to 20 s. The lambda stores each result in window, so on timeout it
  // holds the last empty answer.
  WaitUntil([&] { return !(window = VisibleWindow(pid, name)).empty(); }, 20s, 50ms);
  return window;
}

void ProgramX11Fixture::Xdotool(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const auto result = RunClient(argv);
  // A failed ASSERT returns only from this method, not from its caller.
  ASSERT_EQ(result.exitStatus, 0) << argv[1] << ": " << result.err;
}

bool ProgramX11Fixture::OpenVault(ChildProcess& program) {
  // Before the event loop, the vault dialog is the program's only window.
  const std::string dialog = WaitForWindow(program.Pid(), "");
  if (dialog.empty()) {
    ADD_FAILURE() << "no vault dialog: " << program.ErrorOutput();
    return false;
  }
  Xdotool({"windowfocus", "--sync", dialog});
  Xdotool({"type", "--delay", "5", "master"});
  Xdotool({"key", "Return"});
  if (WaitForWindow(program.Pid(), kMainWindowName).empty()) {
    ADD_FAILURE() << "the main window never showed: " << program.ErrorOutput();
    return false;
  }
  // Failed Xdotool steps only return from Xdotool, so they are caught here as fatal failures.
  return !::testing::Test::HasFatalFailure();
}

}  // namespace murokey::test
