// Writing a tree as the vault document, byte for byte as the file holds it:
// the Vorq root, each folder with its records, every value escaped.
//
// The text goes into a buffer of secret memory that is handed on whenever it
// fills, so the whole document is never held at once: a save encrypts and
// writes each part (EncryptingWriter), BuildDocument collects them.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "core/files/SecureMemory.h"

namespace murokey {

class Node;
class VaultTree;

// Where the document goes as it is written.
class DocumentSink {
 public:
  virtual ~DocumentSink() = default;
  // Takes text[0, n) or a beginning of it and returns how much it took; what
  // it leaves is handed again, first, with the text that follows. last: the
  // document ends here, and all of it must be taken.
  virtual std::size_t Take(char* text, std::size_t n, bool last) = 0;
};

class VaultXmlWriter {
 public:
  // The buffer's size; the sink is handed at least half of it at a time,
  // except at the end.
  static constexpr std::size_t kBuffer = 64 * 1024;

  explicit VaultXmlWriter(DocumentSink& sink);
  VaultXmlWriter(const VaultXmlWriter&) = delete;
  VaultXmlWriter& operator=(const VaultXmlWriter&) = delete;

  // Writes the document of tree and hands the last of it to the sink.
  void Write(const VaultTree& tree);

 private:
  void WriteFolder(const Node* folder, bool& descend);
  void WriteRecord(const Node* record);
  void Put(std::string_view text) {
    if (static_cast<std::size_t>(end_ - at_) >= text.size()) {
      std::memcpy(at_, text.data(), text.size());
      at_ += text.size();
    } else {
      PutLong(text);
    }
  }
  void PutLong(std::string_view text);
  // Writes value (text of the system code page) as UTF-8, escaped.
  void PutEscaped(std::string_view value);
  // Escapes UTF-8 text at at_, where there must be room for 6 bytes of
  // output for each byte of text and 16 more. With checkUtf8, returns false (at_ left
  // where it was) when the text is not valid UTF-8.
  bool EscapeInPlace(std::string_view text, bool checkUtf8);
  // Escapes valid UTF-8 text of any length, handing full buffers on.
  void EscapeLong(std::string_view text);
  // Makes room for n bytes (n at most half the buffer).
  void Room(std::size_t n) {
    if (static_cast<std::size_t>(end_ - at_) < n) Spill();
  }
  // Hands the buffer's text to the sink and keeps what it leaves.
  void Spill();

  DocumentSink& sink_;
  SecretString buffer_;
  char* begin_;
  char* at_;
  char* end_;
  bool utf8CodePage_;
};

}  // namespace murokey
