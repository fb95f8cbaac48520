// The test helper's private X server.
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "support/Process.h"
#include "support/Xvfb.h"

namespace murokey::test {
namespace {

// DISPLAY is set to a display with no server first, so the test can see the server replace it and
// the destructor put back exactly that value.
TEST(TestSupportXvfb, ServesItsOwnDisplayAndRestoresTheEnvironment) {
  setenv("DISPLAY", ":4242", 1);
  {
    XvfbServer xvfb;
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), xvfb.Display());
    EXPECT_EQ(xvfb.Display(), ":" + std::to_string(xvfb.DisplayNumber()));
    const auto info = RunClient({"xdpyinfo"});
    EXPECT_EQ(info.exitStatus, 0) << info.err;
    EXPECT_NE(info.out.find("1024x768 pixels"), std::string::npos);
    EXPECT_NE(info.out.find("XTEST"), std::string::npos);
  }
  EXPECT_EQ(std::string(std::getenv("DISPLAY")), ":4242");
  // After the scope the server is stopped and DISPLAY is ":4242" again, where nothing listens, so
  // xdpyinfo must fail.
  EXPECT_NE(RunClient({"xdpyinfo"}).exitStatus, 0);  // that server is gone
  unsetenv("DISPLAY");
}

}  // namespace
}  // namespace murokey::test
