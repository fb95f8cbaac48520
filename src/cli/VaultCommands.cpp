#include "cli/Commands.h"

namespace murokey::cli {

std::vector<Command> VaultCommands() { return {}; }

}  // namespace murokey::cli
