#include "cli/Commands.h"

namespace murokey::cli {

std::vector<Command> KeyboardCommands() { return {}; }

}  // namespace murokey::cli
