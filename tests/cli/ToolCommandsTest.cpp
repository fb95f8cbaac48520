// generate and strength through the built murokey-cli.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "support/Process.h"

namespace {

using Outcome = murokey::test::ClientResult;

// stdin is empty unless input is given.
Outcome RunCli(std::vector<std::string> args, const std::string& input = "") {
  args.insert(args.begin(), MUROKEY_CLI_PATH);
  return murokey::test::RunClient(args, std::chrono::seconds(30), input);
}

// Splits text at each '\n'. A last piece with no newline is dropped and reported: for "a\nb",
// start ends at 2 and the size is 3, so the result is {"a"} with a failure.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1) {
    lines.push_back(text.substr(start, nl - start));
  }
  EXPECT_EQ(start, text.size()) << "output does not end with a newline";
  return lines;
}

TEST(CliGenerate, OptionsChooseLengthPoolsAndCase) {
  struct Case {
    std::vector<std::string> args;
    size_t length;
    std::string allowed;
  };
  const std::string lower = "abcdefghijklmnopqrstuvwxyz";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  const std::string digits = "0123456789";
  const std::string signs = "_-=+*/\\?\"@#$%&";
  // The default is 8 characters from letters and digits. Lengths are clamped: 2 becomes 4 and 1000
  // becomes 64. --no-mixcase leaves only lower case.
  const Case cases[] = {
      {{}, 8, lower + upper + digits},
      {{"--length", "64", "--no-mixcase"}, 64, lower + digits},
      {{"--length", "2"}, 4, lower + upper + digits},
      {{"--length", "1000"}, 64, lower + upper + digits},
      {{"--no-letters", "--signs", "--length", "40"}, 40, digits + signs},
      {{"--no-digits", "--no-mixcase", "--length", "30"}, 30, lower},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"generate"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome r = RunCli(args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1u) << r.out;
    EXPECT_EQ(lines[0].size(), c.length) << lines[0];
    // npos means every character is in the allowed pool. It does not show that every pool was
    // used.
    EXPECT_EQ(lines[0].find_first_not_of(c.allowed), std::string::npos) << lines[0];
  }
}

TEST(CliGenerate, TwoRunsDiffer) {
  const Outcome a = RunCli({"generate", "--length", "64"});
  const Outcome b = RunCli({"generate", "--length", "64"});
  ASSERT_EQ(a.exitStatus, 0);
  ASSERT_EQ(b.exitStatus, 0);
  // Two 64-character outputs are all but certain to differ unless generation repeats.
  EXPECT_NE(a.out, b.out);
}

TEST(CliGenerate, RefusesAnEmptyPoolAndBadArguments) {
  // Covers an empty pool, a missing value, a non-number, a number with trailing text and an
  // unknown option.
  const std::vector<std::string> bad[] = {
      {"generate", "--no-letters", "--no-digits"},
      {"generate", "--length"},
      {"generate", "--length", "ten"},
      {"generate", "--length", "8x"},
      {"generate", "--colour"},
  };
  for (const auto& args : bad) {
    const Outcome r = RunCli(args);
    EXPECT_EQ(r.exitStatus, 1) << args.back();
    EXPECT_EQ(r.out, "") << args.back();
    // The error must start with the program name: rfind(..., 0) == 0 is a prefix test.
    EXPECT_EQ(r.err.rfind("murokey-cli: ", 0), 0u) << r.err;
  }
}

TEST(CliStrength, ScoreTabCaptionPerLine) {
  // One score line per input line. The empty line scores 0 ("n/a"), and the last line, with no
  // newline, is still scored.
  const Outcome r = RunCli({"strength"},
                           "\n"
                           "aaaa\n"
                           "abcdefgh\n"
                           "abcde1234\n"
                           "abcDE1234\r\n"
                           "abcDE1234!\n"
                           "\xE5\xAF\x86\xE7\xA0\x81\xE6\xB5\x8B\xE8\xAF\x95\n"
                           "no newline at the end");
  ASSERT_EQ(r.exitStatus, 0) << r.err;
  const std::vector<std::string> expected = {
      "0\tSecurity level: n/a",  "1\tSecurity level: Very Poor",  "5\tSecurity level: Poor",
      "9\tSecurity level: Good", "12\tSecurity level: Very Good", "16\tSecurity level: Excellent",
      "8\tSecurity level: Good", "10\tSecurity level: Good",
  };
  EXPECT_EQ(Lines(r.out), expected);
}

TEST(CliStrength, TakesNoArguments) {
  // An argument is refused with exit 1 and no output.
  const Outcome r = RunCli({"strength", "secret"});
  EXPECT_EQ(r.exitStatus, 1);
  EXPECT_EQ(r.out, "");
}

}  // namespace
