// A window manager for tests that need one, on the test's X server.
//
//   const auto openbox = test::StartOpenbox();
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Process.h"

namespace murokey::test {

// Starts openbox and returns once it manages the screen. Openbox names
// itself on the root window (_NET_SUPPORTING_WM_CHECK) early in its start,
// before it has taken over the windows already there, and a window mapped
// in between may never be shown; the command given to --startup runs only
// once openbox is fully up. Throws (the test fails there) when it does not
// come up.
inline std::unique_ptr<ChildProcess> StartOpenbox() {
  auto openbox = std::make_unique<ChildProcess>(
      std::vector<std::string>{"openbox", "--sm-disable", "--startup", "echo openbox-ready"});
  if (!openbox->WaitForOutput(
          [](const std::string& out) { return out.find("openbox-ready\n") != std::string::npos; },
          std::chrono::seconds(20))) {
    throw std::runtime_error("openbox did not start: " + openbox->ErrorOutput());
  }
  return openbox;
}

}  // namespace murokey::test
