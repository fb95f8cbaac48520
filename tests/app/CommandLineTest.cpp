// The program's options as read from the arguments after its name.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace murokey {
namespace {

// One row of the table: the arguments after the program's name, the mode they should select, and
// the error text they should produce, which is empty when the arguments are accepted.
struct Case {
  std::vector<std::string> arguments;
  StartMode mode;
  std::string error;
};

// The same option given twice is accepted ("--show" "--show" selects kShow), but two different
// options are an error. Options match only exactly: a prefix, other letter case or an "=value"
// suffix is unknown.
TEST(CommandLineTest, OptionsAndMistakes) {
  const Case cases[] = {
      {{}, StartMode::kStart, ""},
      {{"--show"}, StartMode::kShow, ""},
      {{"--quick-login"}, StartMode::kQuickLogin, ""},
      {{"--help"}, StartMode::kHelp, ""},
      {{"-h"}, StartMode::kHelp, ""},
      {{"--version"}, StartMode::kVersion, ""},
      {{"--show", "--show"}, StartMode::kShow, ""},
      {{"--show", "--quick-login"}, StartMode::kShow, "give one option at most"},
      {{"--quick-login", "--help"}, StartMode::kQuickLogin, "give one option at most"},
      {{"--quick"}, StartMode::kStart, "unknown option '--quick'"},
      {{"--QUICK-LOGIN"}, StartMode::kStart, "unknown option '--QUICK-LOGIN'"},
      {{"-x"}, StartMode::kStart, "unknown option '-x'"},
      {{"--quick-login=1"}, StartMode::kStart, "unknown option '--quick-login=1'"},
      {{"vault.vorq"}, StartMode::kStart, "unexpected argument 'vault.vorq'"},
      {{"--quick-login", "extra"}, StartMode::kQuickLogin, "unexpected argument 'extra'"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Each argument in brackets, e.g. "[--show][--quick-login]", so the trace tells an empty
    // argument ("[]") from no arguments at all (empty text).
    for (const std::string& a : c.arguments) shown += "[" + a + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.error, c.error);
    // Only accepted rows have their mode compared; the modes written in error rows are never
    // checked.
    if (c.error.empty()) {
      EXPECT_EQ(line.mode, c.mode);
    }
  }
}

TEST(CommandLineTest, UsageNamesEveryOption) {
  const std::string usage = UsageText();
  // "-h," with its comma, because "-h" alone is found inside "--help" and would pass even if the
  // short option were missing.
  for (const char* option : {"--show", "--quick-login", "--help", "-h,", "--version"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
  // String literal concatenation: the program's name, the MUROKEY_VERSION macro's text and a
  // newline.
  EXPECT_EQ(VersionText(), "murokey " MUROKEY_VERSION "\n");
}

}  // namespace
}  // namespace murokey
