// A fault at a place in a vault document, and the message it becomes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace murokey {

// Thrown by the document's parser and checks; the public functions of the
// vault file turn it into a VaultError, counting the line and column in the
// document as it was before parsing, since in-place parsing rewrites the
// text it reads.
struct DocumentFault {
  std::size_t offset;
  std::string headline;  // "The vault document is not valid XML"
  std::string detail;    // what is wrong there and what was expected
};

inline constexpr char kNotXml[] = "The vault document is not valid XML";
inline constexpr char kCannotLoad[] = "The vault document cannot be loaded";
inline constexpr char kCannotImport[] = "The document cannot be imported";

// "headline: line 4, column 12: detail", the place counted in original.
std::string FaultMessage(const DocumentFault& fault, std::string_view original);

// Where a pointer into the parsed buffer lies. In-place parsing leaves every
// name and value inside the buffer, starting where it started in the text.
std::size_t OffsetOf(const char* p, const char* base, std::size_t size);

}  // namespace murokey
