// The test helper for outside programs.
#include <cstdlib>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

#include "support/Process.h"

namespace murokey::test {
namespace {

// printf's arguments hold shell characters, and they come back unchanged. cat echoes its input,
// false exits with 1, ls reports the missing path on standard error, and sleep 30 under a 100 ms
// timeout gives -1.
TEST(TestSupportProcess, RunsClientsWithArgumentsInputAndExitStatus) {
  const auto echoed = RunClient({"printf", "%s|%s", "two words", "$HOME;*"});
  EXPECT_EQ(echoed.exitStatus, 0);
  EXPECT_EQ(echoed.out, "two words|$HOME;*");  // no shell in between
  const auto cat = RunClient({"cat"}, 10s, "line one\nline two\n");
  EXPECT_EQ(cat.out, "line one\nline two\n");
  EXPECT_EQ(RunClient({"false"}).exitStatus, 1);
  const auto listing = RunClient({"ls", "/nonexistent-murokey-path"});
  EXPECT_NE(listing.exitStatus, 0);
  EXPECT_NE(listing.err.find("nonexistent-murokey-path"), std::string::npos);
  EXPECT_EQ(RunClient({"sleep", "30"}, 100ms).exitStatus, -1);
}

// The message text is strerror of the errno the child sent back over the exec-error pipe.
TEST(TestSupportProcess, ReportsAProgramThatCannotStart) {
  try {
    ChildProcess missing({"murokey-no-such-program"});
    ADD_FAILURE() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot run 'murokey-no-such-program': No such file or directory");
  }
}

// After Terminate, Wait returns at once with the status Reap already stored: 143 because SIGTERM
// ended sleep.
TEST(TestSupportProcess, WaitsForOutputAndTerminates) {
  ChildProcess cat({"cat"}, "ready\n");
  EXPECT_TRUE(cat.WaitForOutput([](const std::string& out) { return out == "ready\n"; }, 10s));
  ChildProcess sleeper({"sleep", "30"});
  EXPECT_FALSE(sleeper.WaitForOutput([](const std::string& out) { return !out.empty(); }, 50ms));
  EXPECT_TRUE(sleeper.Running());
  sleeper.Terminate();
  EXPECT_FALSE(sleeper.Running());
  EXPECT_EQ(sleeper.Wait(1s), 128 + 15);  // SIGTERM
}

// With a 1 ms interval the condition is called three times; one that never holds gives false after
// about 20 ms.
TEST(TestSupportProcess, WaitUntilIsBounded) {
  int calls = 0;
  EXPECT_TRUE(WaitUntil([&] { return ++calls == 3; }, 10s, 1ms));
  EXPECT_FALSE(WaitUntil([] { return false; }, 20ms));
}

}  // namespace
}  // namespace murokey::test
