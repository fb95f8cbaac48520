// The built program under a private X server, for end-to-end tests.
//
// A program that finds "settings.xml" beside itself keeps everything in its
// own folder, so the program is copied into a scratch folder together with a
// vault ("v.vorq", master password "master", one record "Example Mail" in
// folder "Web": alice / pw+1) and settings naming it. HOME, XDG_CONFIG_HOME
// and XDG_RUNTIME_DIR point into the scratch folder too, so no user file
// and no running copy of the user is touched.
//
//   TEST_F(ProgramX11Fixture, Something) {
//     test::ChildProcess program({Program()});
//     ASSERT_TRUE(OpenVault(program));   // answers the start-up vault dialog
//     ...
//   }
#pragma once

#include <sys/types.h>

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Process.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

namespace murokey::test {

class ProgramX11Fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The copied program.
  std::string Program() const { return bin_ + "murokey"; }

  // The first visible window of the process whose name matches (any name
  // when empty), or "".
  std::string VisibleWindow(pid_t pid, const std::string& name);
  // The same, waited for (bounded); "" when it never shows.
  std::string WaitForWindow(pid_t pid, const std::string& name);
  // Runs xdotool with the arguments; a failure fails the test.
  static void Xdotool(const std::vector<std::string>& arguments);
  // Types the master password into the start-up vault dialog and waits
  // until the main window shows; false (with the reason added to the test's
  // failures) when either never shows.
  bool OpenVault(ChildProcess& program);

  XvfbServer xvfb_;
  std::unique_ptr<test::TempDir> scratchDir_;
  std::string scratch_;
  std::string bin_;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

// The main window's title, as xdotool --name wants it.
inline constexpr char kMainWindowName[] = "^Murokey 3\\.0$";

}  // namespace murokey::test
