// The program's command line:
//   murokey [--show | --quick-login | --help | --version]
// beside Qt's own options (-display, -platform, -session ...), which Qt takes
// out of the arguments when the application object is made.
//
// Read in two steps: before Qt starts, the options that need no window
// (--help, --version, --quick-login), so they work without a display and
// never start a copy, and any long option that is not ours (Qt's own take
// one dash); what is left once Qt has taken its options.
//
//   if (const auto status = RunWithoutWindows(argc, argv)) return *status;
//   QApplication app(argc, argv);
//   if (const auto status = CheckStartArguments(QCoreApplication::arguments()))
//     return *status;
#pragma once

#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace murokey {

enum class StartMode {
  kStart,       // no option: start, or bring the running copy to the front
  kShow,        // the same, said on purpose
  kQuickLogin,  // the running copy does its quick login; never starts a copy
  kHelp,
  kVersion,
};

struct CommandLine {
  StartMode mode = StartMode::kStart;
  std::string error;  // not empty: the arguments are wrong; says how
};

// The arguments after the program's name. More than one option, or
// anything that is not one of ours, is an error.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// What --help prints.
std::string UsageText();
// What --version prints: "murokey <version>".
std::string VersionText();

// The first step, on the raw arguments. Returns the exit status when the
// program ends here (help, version, a wrong command line beside one of
// those, or a quick-login request passed to the running copy); nothing when
// it goes on to start its windows.
std::optional<int> RunWithoutWindows(int argc, char** argv);

// The second step, on what Qt left (QCoreApplication::arguments(), the
// program's name first). Returns the exit status of a wrong command line
// after telling the user; nothing when the program starts.
std::optional<int> CheckStartArguments(const QStringList& arguments);

}  // namespace murokey
