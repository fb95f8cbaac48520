// The checks of a vault document written or edited by hand before it is
// imported (ImportTree in VaultFile.h): everything that loading would drop
// or change without a word is refused, with its line and column.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string_view>

namespace murokey {

// The checks on the raw bytes: UTF-8, NUL characters and references that a
// parser would pass on unchanged or cut a value short at. Throws
// DocumentFault.
void PrescanImport(std::string_view text);

// The checks on the parsed document (base and size: the buffer it was
// parsed in): its elements, attributes and values. Throws DocumentFault.
void ValidateImport(const pugi::xml_document& doc, const char* base, std::size_t size);

}  // namespace murokey
