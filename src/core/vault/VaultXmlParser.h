// The general XML parser's side of loading a vault document (pugixml): any
// well-formed document, parsed in place, and the tree built from it. The
// program's own documents are read without it (VaultXmlReader.h); everything
// else comes here.
#pragma once

#include <cstddef>
#include <pugixml.hpp>

namespace murokey {

class SecretString;
class VaultTree;

inline constexpr unsigned kVaultParse = pugi::parse_default;
// Attribute values exactly as written: a line break typed into a note stays
// a line break instead of becoming a space. Document type declarations are
// kept as nodes so that they can be refused.
inline constexpr unsigned kImportParse =
    (pugi::parse_default | pugi::parse_doctype) & ~(pugi::parse_wconv_attribute | pugi::parse_eol);

// Parses text in place (the text is changed). Throws DocumentFault for text
// that is not well-formed. The parser itself never recurses, and neither
// does freeing the whole document; taking a subtree out of it does, so the
// depth of what is taken out is checked first (BuildTree for a vault,
// here for everything when checkDepth is set).
void ParseInPlace(pugi::xml_document& doc, char* text, std::size_t size, unsigned options,
                  bool checkDepth);

// Builds a complete new tree from the parsed document, then swaps it in;
// text is the buffer the document was parsed in, which the new tree keeps
// (text is left empty). Throws DocumentFault (tree unchanged).
void BuildTree(pugi::xml_document& doc, SecretString& text, VaultTree& tree);

}  // namespace murokey
