// The process's own memory as the kernel describes it in /proc/self/smaps:
// for tests that check where secrets lie (VmFlags "dd": left out of core
// dumps; "lo": locked in RAM).
#pragma once

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace murokey::test {

// AddressSanitizer maps its own shadow memory and makes mlock a no-op.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

struct Mapping {
  std::uintptr_t from = 0;
  std::uintptr_t to = 0;
  std::string perms;
  std::string name;
  std::string flags;  // VmFlags, space-separated, with a space on each side
};

inline std::vector<Mapping> Mappings() {
  std::vector<Mapping> mappings;
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  while (std::getline(smaps, line)) {
    std::istringstream head(line);
    std::uintptr_t from = 0, to = 0;
    char dash = 0;
    std::string perms, offset, device, inode;
    if (head >> std::hex >> from >> dash >> to && dash == '-' && head >> perms) {
      Mapping m;
      m.from = from;
      m.to = to;
      m.perms = perms;
      head >> offset >> device >> inode;
      std::getline(head >> std::ws, m.name);
      mappings.push_back(m);
    } else if (!mappings.empty() && line.rfind("VmFlags:", 0) == 0) {
      mappings.back().flags = line.substr(8) + " ";
    }
  }
  return mappings;
}

// The VmFlags of the mapping that holds p (" rd wr mr mw me dd lo ... "), or
// "" when none does.
inline std::string FlagsOfMappingAt(const void* p) {
  const auto address = reinterpret_cast<std::uintptr_t>(p);
  for (const Mapping& m : Mappings())
    if (m.from <= address && address < m.to) return m.flags;
  return "";
}

inline bool HasFlag(const std::string& flags, const std::string& flag) {
  return flags.find(" " + flag + " ") != std::string::npos;
}

}  // namespace murokey::test
