#include "cli/Commands.h"

namespace murokey::cli {

std::vector<Command> ReportCommands() { return {}; }

}  // namespace murokey::cli
