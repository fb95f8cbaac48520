/*
 * Reads the command line in two passes. RunWithoutWindows looks at the raw argv before any
 * application object exists: it rejects unknown long options, prints help or the version, or sends
 * a quick-login request to the running copy. CheckStartArguments parses again what Qt left after
 * taking its own options. Both passes match arguments against the kOptions table through
 * ParseCommandLine, and any usage error prints the message and the usage text to stderr with
 * status 2.
 */
#include "app/CommandLine.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>

#include "app/Requests.h"
#include "app/SingleInstance.h"
#include "core/Version.h"

namespace murokey {

namespace {

// Usage mistakes end with this status, as with most command-line programs.
constexpr int kUsageError = 2;

struct Option {
  const char* name;
  StartMode mode;
};

constexpr Option kOptions[] = {
    {"--show", StartMode::kShow},       {"--quick-login", StartMode::kQuickLogin},
    {"--help", StartMode::kHelp},       {"-h", StartMode::kHelp},
    {"--version", StartMode::kVersion},
};

// Exact match against kOptions; anything not listed, Qt's options included, gives null.
const Option* Find(const std::string& argument) {
  for (const Option& option : kOptions) {
    if (argument == option.name) return &option;
  }
  return nullptr;
}

// True only for --quick-login, --help, -h and --version; --show and unknown arguments give false.
bool NeedsNoWindow(const std::string& argument) {
  const Option* option = Find(argument);
  return option && option->mode != StartMode::kStart && option->mode != StartMode::kShow;
}

int Wrong(const std::string& error) {
  std::fprintf(stderr, "murokey: %s\n\n%s", error.c_str(), UsageText().c_str());
  return kUsageError;
}

}  // namespace

// Repeating one option is accepted ("--show --show" gives kShow); two different ones ("--show
// --help") are an error. Parsing stops at the first error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool given = false;
  for (const std::string& argument : arguments) {
    const Option* option = Find(argument);
    if (!option) {
      // A leading dash marks an option that is not ours; anything else is a stray word.
      line.error = argument.starts_with('-') ? "unknown option '" + argument + "'"
                                             : "unexpected argument '" + argument + "'";
      return line;
    }
    if (given && option->mode != line.mode) {
      line.error = "give one option at most";
      return line;
    }
    line.mode = option->mode;
    given = true;
  }
  return line;
}

std::string UsageText() {
  return "Usage: murokey [OPTION]\n"
         "\n"
         "Murokey keeps your logins in one encrypted vault and types them into other\n"
         "programs. Without an option it starts, or brings the window of the Murokey\n"
         "that already runs to the front.\n"
         "\n"
         "Options:\n"
         "  --show         bring the main window of the running Murokey to the front;\n"
         "                 start Murokey when it is not running\n"
         "  --quick-login  make the running Murokey type the login for the window in\n"
         "                 front, as its quick-login hotkey does; bind it to a shortcut\n"
         "                 of your desktop when the hotkey is taken\n"
         "  -h, --help     show this help and end\n"
         "  --version      show the version and end\n"
         "\n"
         "Qt's own options (-display, -platform ...) are understood as well.\n";
}

std::string VersionText() { return std::string("murokey ") + Version() + "\n"; }

std::optional<int> RunWithoutWindows(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // Qt's options take one dash, so a long option that is not ours is wrong
  // before any display is needed to say so.
  for (const std::string& argument : arguments) {
    if (argument.starts_with("--") && !Find(argument)) {
      return Wrong("unknown option '" + argument + "'");
    }
  }
  // Anything else may hold Qt's options, which only Qt can tell apart.
  if (std::none_of(arguments.begin(), arguments.end(), NeedsNoWindow)) return std::nullopt;
  // Once a windowless option is present, every argument must be ours: "--help -platform xcb" ends
  // as a usage error, since Qt has not yet removed its options.
  const CommandLine line = ParseCommandLine(arguments);
  if (!line.error.empty()) return Wrong(line.error);
  switch (line.mode) {
    case StartMode::kHelp:
      std::fputs(UsageText().c_str(), stdout);
      // Status 1 when the text could not be flushed to stdout.
      return std::fflush(stdout) == 0 ? 0 : 1;
    case StartMode::kVersion:
      std::fputs(VersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case StartMode::kQuickLogin: {
      // Local sockets want an application object; no display is needed.
      QCoreApplication app(argc, argv);
      SingleInstance instance;
      return PassToRunningCopy(instance, InstanceRequest::kQuickLogin);
    }
    case StartMode::kStart:
    case StartMode::kShow: break;
  }
  return std::nullopt;
}

std::optional<int> CheckStartArguments(const QStringList& arguments) {
  std::vector<std::string> rest;
  // Index 0 is the program's name, which ParseCommandLine must not see.
  for (qsizetype i = 1; i < arguments.size(); ++i) rest.push_back(arguments[i].toStdString());
  const CommandLine line = ParseCommandLine(rest);
  if (!line.error.empty()) return Wrong(line.error);
  return std::nullopt;
}

}  // namespace murokey
