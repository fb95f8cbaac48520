/*
 * Turns a DocumentFault into a user message by counting its byte offset in the original text into
 * a line and a column, and maps pointers into a parsed buffer back to offsets.
 */
#include "core/vault/DocumentFault.h"

#include <algorithm>

namespace murokey {

namespace {

// "line 4, column 12": lines end at LF, CR LF or a lone CR; columns count
// characters, not bytes.
std::string LineAndColumn(std::string_view text, size_t offset) {
  // Offsets past the end are clamped, so the scans never read beyond the text.
  offset = std::min(offset, text.size());
  size_t line = 1;
  size_t lineStart = 0;
  for (size_t i = 0; i < offset; ++i) {
    const char c = text[i];
    // A CR directly before an LF is skipped here; the LF then ends the line, so CR LF counts once.
    if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++line;
      lineStart = i + 1;
    }
  }
  size_t column = 1;
  for (size_t i = lineStart; i < offset; ++i) {
    // Only UTF-8 continuation bytes (10xxxxxx) are left uncounted: with "aé" before the offset,
    // the bytes 'a' and 0xC3 count and 0xA9 does not, giving column 3.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

std::string FaultMessage(const DocumentFault& fault, std::string_view original) {
  return fault.headline + ": " + LineAndColumn(original, fault.offset) + ": " + fault.detail;
}

size_t OffsetOf(const char* p, const char* base, size_t size) {
  // A pointer outside [base, base + size] gives 0; base + size itself gives size.
  if (p < base || p > base + size) return 0;
  return static_cast<size_t>(p - base);
}

}  // namespace murokey
