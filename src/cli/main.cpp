/*
 * Entry point of murokey-cli. It protects the process memory and sets the locale. It then gathers
 * the command tables into one list and either prints help or the version, or runs the command
 * whose name matches the first argument, passing it the rest of the arguments. Fail writes a
 * one-line error to standard error and returns 1; commands call it directly, and main also uses it
 * for exceptions a command throws.
 */
#include <clocale>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/Commands.h"
#include "core/Version.h"
#include "core/files/SecureMemory.h"

namespace murokey::cli {

int Fail(const std::string& message) {
  std::fprintf(stderr, "murokey-cli: %s\n", message.c_str());
  return 1;
}

namespace {

std::vector<Command> AllCommands() {
  std::vector<Command> all;
  // The tables are read in this order, so help lists the vault commands first, and if two tables
  // shared a name, the lookup below would run the first one.
  for (auto table : {VaultCommands, KeyboardCommands, ToolCommands, ReportCommands}) {
    for (const Command& c : table()) all.push_back(c);
  }
  return all;
}

void PrintHelp(const std::vector<Command>& commands) {
  std::printf(
      "usage: murokey-cli COMMAND [ARGS...]\n"
      "       murokey-cli --help | --version\n\n");
  std::printf(
      "Reads and edits Murokey vaults. The master password is read from the first\n"
      "line of standard input, or asked for when standard input is a terminal.\n\n");
  for (const Command& c : commands) {
    std::printf("  %s %s\n      %s\n", c.name, c.usage, c.summary);
  }
}

}  // namespace
}  // namespace murokey::cli

int main(int argc, char** argv) {
  using namespace murokey::cli;
  // Before any password is read: no core file and no debugger may see it.
  murokey::ProtectProcessMemory();
  std::setlocale(LC_ALL, "");
  const std::vector<Command> commands = AllCommands();
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    PrintHelp(commands);
    // Giving no command at all is a usage error with status 2, while asking for help explicitly
    // succeeds.
    return argc < 2 ? 2 : 0;
  }
  if (std::string(argv[1]) == "--version") {
    std::printf("murokey-cli %s\n", murokey::Version());
    return 0;
  }
  const std::string name = argv[1];
  for (const Command& c : commands) {
    if (name == c.name) {
      try {
        // argc is at least 2 here, so argv + 2 to argv + argc is a valid range, and it is empty
        // when the command has no arguments.
        return c.run(Args(argv + 2, argv + argc));
      } catch (const std::exception& e) {
        return Fail(e.what());
      }
    }
  }
  return Fail("unknown command '" + name + "' (see murokey-cli --help)");
}
