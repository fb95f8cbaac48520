// Reading what the tests' small X clients report: one event or line of
// text per output line, text as hex so that any byte gets through.
#pragma once

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

namespace murokey::test {

// The lines of a client's output, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// "e4b8ad" -> the bytes E4 B8 AD.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The text keytarget's key presses typed, put together from its
// "press ... text=HEX" lines.
inline std::string KeyTargetText(const std::string& output) {
  std::string text;
  for (const std::string& line : Lines(output)) {
    const auto at = line.find(" text=");
    if (line.rfind("press ", 0) == 0 && at != std::string::npos)
      text += FromHex(line.substr(at + 6));
  }
  return text;
}

}  // namespace murokey::test
