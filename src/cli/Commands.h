// murokey-cli: each command is a function over the arguments that follow its
// name. It returns the process exit status; messages go to standard error.
#pragma once

#include <string>
#include <vector>

namespace murokey::cli {

using Args = std::vector<std::string>;

struct Command {
  const char* name;
  const char* usage;    // "VAULT FOLDER TITLE [--url U]"
  const char* summary;  // one line for --help
  int (*run)(const Args& args);
};

// Each file of commands hands out its own table; main.cpp lists the tables.
std::vector<Command> VaultCommands();
std::vector<Command> KeyboardCommands();
std::vector<Command> ToolCommands();
std::vector<Command> ReportCommands();

// Prints "murokey-cli: <message>" to standard error and returns 1.
int Fail(const std::string& message);

}  // namespace murokey::cli
