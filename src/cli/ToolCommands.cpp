#include "cli/Commands.h"

namespace murokey::cli {

std::vector<Command> ToolCommands() { return {}; }

}  // namespace murokey::cli
