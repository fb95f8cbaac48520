// generate: a password from the plain generator, as the generator window
// makes it with mouse mode off. strength: the meter's score and caption for
// each line of standard input.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "cli/Commands.h"
#include "core/tools/PasswordGenerator.h"
#include "core/tools/PasswordMeter.h"
#include "core/tools/Random.h"

namespace murokey::cli {

namespace {

int Generate(const Args& args) {
  PasswordOptions options;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--length") {
      if (i + 1 >= args.size()) return Fail("--length needs a number");
      const std::string& text = args[++i];
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(text.c_str(), &end, 10);
      if (text.empty() || *end != '\0') return Fail("--length needs a number, not '" + text + "'");
      // Beyond long long strtoll saturates, which the clamp treats alike.
      options.length = ClampPasswordLength(n);
    } else if (arg == "--no-letters") {
      options.letters = false;
    } else if (arg == "--no-digits") {
      options.digits = false;
    } else if (arg == "--signs") {
      options.signs = true;
    } else if (arg == "--no-mixcase") {
      options.mixCase = false;
    } else {
      return Fail("generate: unknown option '" + arg + "'");
    }
  }
  const std::optional<std::string> password = GeneratePlainPassword(options, SharedRandom());
  if (!password) return Fail("generate: no kind of character left to choose from");
  std::printf("%s\n", password->c_str());
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int Strength(const Args& args) {
  if (!args.empty())
    return Fail("strength takes no arguments; it reads passwords from standard input");
  std::string line;
  while (std::getline(std::cin, line)) {
    // Text written on Windows ends its lines with CR LF; the CR is not part
    // of the password.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const StrengthRating rating = RatePassword(line);
    std::printf("%d\t%s\n", rating.score, rating.caption.c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

std::vector<Command> ToolCommands() {
  return {
      {"generate", "[--length N] [--no-letters] [--no-digits] [--signs] [--no-mixcase]",
       "prints a random password (letters, digits, mixed case, length 8 unless told; "
       "length 4 to 64)",
       Generate},
      {"strength", "< PASSWORDS",
       "reads one password per line and prints its score (0 to 16), a tab and its level", Strength},
  };
}

}  // namespace murokey::cli
