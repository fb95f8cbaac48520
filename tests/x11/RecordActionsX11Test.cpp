// The record buttons where other programs meet them, under a private X
// server: the clipboard as another X client reads it (xclip), and addresses
// handed to the desktop's opener (an xdg-open of the test's own, found first
// in PATH, that writes down what it was asked to open).
#include <sys/stat.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <string>

#include "gui/login/RecordActions.h"
#include "support/Process.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"
#include "support/XvfbApplication.h"

namespace murokey {
namespace {

using namespace std::chrono_literals;
using test::ChildProcess;

// Runs xclip against our clipboard. We own the selection, so xclip is
// answered from our event loop: pump it until xclip is done.
std::string ReadClipboard(const std::string& target) {
  std::vector<std::string> argv = {"xclip", "-o", "-selection", "clipboard"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  ChildProcess xclip(argv);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !xclip.Running(); }, 10000)) << "xclip hangs";
  EXPECT_EQ(xclip.ErrorOutput(), "") << target;
  return xclip.Output();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RecordActionsX11, ACopiedPasswordCarriesTheSecretHintAndTheUserNameDoesNot) {
  QLineEdit password;
  password.setEchoMode(QLineEdit::Password);
  password.setText("s3cr+t {x}");
  CopyPassword(36, password);
  const std::string targets = ReadClipboard("TARGETS");
  EXPECT_NE(targets.find("x-kde-passwordManagerHint\n"), std::string::npos) << targets;
  EXPECT_NE(targets.find("UTF8_STRING\n"), std::string::npos) << targets;
  EXPECT_EQ(ReadClipboard("x-kde-passwordManagerHint"), "secret");
  EXPECT_EQ(ReadClipboard(""), "s3cr+t {x}");

  QLineEdit name("alice");
  CopyUserName(36, name);
  const std::string nameTargets = ReadClipboard("TARGETS");
  EXPECT_EQ(nameTargets.find("x-kde-passwordManagerHint"), std::string::npos) << nameTargets;
  EXPECT_EQ(ReadClipboard(""), "alice");
}

TEST(RecordActionsX11, AddressesGoToTheDesktopsOpenerAndNothingIsRunDirectly) {
  test::TempDir dir;
  const std::string log = dir / "opened.log";
  const std::string marker = dir / "ran";
  std::filesystem::create_directory(dir / "bin");
  {
    std::ofstream opener(dir / "bin/xdg-open");
    opener << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << log << "'\n";
  }
  // A program that leaves a mark if anything runs it.
  {
    std::ofstream program(dir / "run-me");
    program << "#!/bin/sh\ntouch '" << marker << "'\n";
  }
  ASSERT_EQ(::chmod((dir / "bin/xdg-open").c_str(), 0755), 0);
  ASSERT_EQ(::chmod((dir / "run-me").c_str(), 0755), 0);

  test::ScopedEnvironment env;
  env.Set("PATH", dir / "bin" + ":" + std::getenv("PATH"));
  env.Set("HOME", dir / "home");
  // Desktops get their own openers; the plain session uses xdg-open.
  env.Set("XDG_CURRENT_DESKTOP", std::nullopt);
  env.Set("KDE_FULL_SESSION", std::nullopt);
  env.Set("DESKTOP_SESSION", std::nullopt);

  const std::pair<std::string, std::string> cases[] = {
      {dir / "run-me", "file://" + dir / "run-me"},
      {"~/notes.txt", "file://" + dir / "home/notes.txt"},
      {"file:///usr/share/doc", "file:///usr/share/doc"},
      {"example.com/login", "http://example.com/login"},
  };
  std::string expected;
  for (const auto& [text, opened] : cases) {
    QLineEdit url(QString::fromStdString(text));
    VisitAddress(72, url);
    expected += opened + "\n";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadFile(log) == expected; }, 10000))
        << "asked to open:\n"
        << ReadFile(log) << "expected:\n"
        << expected;
  }
  EXPECT_FALSE(std::filesystem::exists(marker)) << "the program named by the address was run";
}

}  // namespace
}  // namespace murokey

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (!::testing::GTEST_FLAG(list_tests)) {
    ::testing::AddGlobalTestEnvironment(
        new murokey::test::XvfbApplication("x11_record_actions_test"));
  }
  return RUN_ALL_TESTS();
}
