// Reading a vault document as this program writes it, in one pass over the
// text, straight into a tree: no parsed document in between, the fields
// views of the text itself.
//
// It knows the exact shape of the program's own documents: the Vorq root,
// folders with a Name and an Expand attribute, records with their five
// attributes in the written order, the escapes the writer uses, valid UTF-8
// in a UTF-8 code page. Anything else (another order of attributes, comments,
// other elements, other references, a fault anywhere) it leaves to the
// general XML parser, handing the text back exactly as it was; that parser
// then gives the same tree or the same error as it always did.
#pragma once

#include <cstddef>
#include <span>

namespace murokey {

class Node;
class SecretString;
class VaultTree;

class VaultXmlReader {
 public:
  // text is the whole document (followed by its NUL); fresh is an empty
  // tree in bulk loading (VaultTree::AppendUnsorted).
  VaultXmlReader(SecretString& text, VaultTree& fresh);
  VaultXmlReader(const VaultXmlReader&) = delete;
  VaultXmlReader& operator=(const VaultXmlReader&) = delete;

  // True: fresh holds the document's folders and records (FinishBulk is
  // left to the caller) and keeps text, which is empty now. False: the
  // document is not one this reader takes; text is as it was and fresh is
  // empty again.
  bool Read();

 private:
  bool ReadFolders();
  template <std::size_t N>
  bool Literal(const char (&literal)[N]);
  void SkipSpace();
  // Reads space, then nameIs ('Name="'), then the value.
  template <std::size_t N>
  bool Attribute(const char (&nameIs)[N], std::span<char>& value);
  // Reads a value that starts at p_, up to and past its closing quote.
  bool Value(std::span<char>& value);
  // The same for a value with references (stop: the first one), decoded
  // into secret memory the tree keeps.
  bool DecodedValue(const char* stop, std::span<char>& value);
  // Decoded values go on in a new block of at least need bytes, which
  // takes the keep bytes decoded at arena_ so far.
  void NewArenaBlock(std::size_t keep, std::size_t need);
  bool GiveUp();

  SecretString& text_;
  VaultTree& fresh_;
  char* p_;
  char* end_;
  // The text up to here may hold NULs in place of closing quotes.
  char* quotesEnd_;
  char* arena_ = nullptr;
  std::size_t arenaLeft_ = 0;
};

}  // namespace murokey
