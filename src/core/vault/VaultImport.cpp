/*
 * Checks a vault document written by hand in two passes before import. PrescanImport walks the raw
 * bytes and refuses NUL bytes, invalid UTF-8 and any '&' that is neither one of the five
 * predefined entities nor a reference to a real, non-NUL character. ValidateImport then walks the
 * tree pugixml built from those bytes and allows only Vorq, then Folder, then Record, each with
 * known attributes given once. Each refusal throws a DocumentFault with a byte offset,
 * kCannotImport and a reason. Parsed nodes are located by pointer arithmetic, so base and size
 * must be the buffer pugixml parsed.
 */
#include "core/vault/VaultImport.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/text/CodePage.h"
#include "core/text/Utf8.h"
#include "core/vault/DocumentFault.h"
#include "core/vault/VaultFile.h"

namespace murokey {

namespace {

[[noreturn]] void ImportFault(size_t offset, const std::string& detail) {
  throw DocumentFault{offset, kCannotImport, detail};
}

bool HasLineBreak(const char* s) { return std::strpbrk(s, "\r\n") != nullptr; }

// Would the value come back unchanged from the system code page?
bool Representable(const char* utf8, bool utf8CodePage) {
  // With a UTF-8 code page every valid value survives. Otherwise the value is converted out and
  // back, and any character that is lost or replaced makes the round trip differ.
  if (utf8CodePage) return true;
  const std::string original(utf8);
  return ToUtf8(FromUtf8(original)) == original;
}

}  // namespace

void PrescanImport(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  // While this is set, bytes are still checked for NUL and UTF-8 but nothing else until the
  // terminator, so an '&' inside a comment, CDATA section or PI is not taken as a reference.
  const char* skipUntil = nullptr;  // end of a comment, CDATA section or PI
  auto startsWith = [&](size_t i, std::string_view what) {
    return text.compare(i, what.size(), what) == 0;
  };
  for (size_t i = 0; i < n;) {
    const unsigned char c = s[i];
    if (c == 0) ImportFault(i, "a NUL character (a value would be cut short there)");
    if (c >= 0x80) {
      // A length of zero marks an invalid sequence; otherwise the whole sequence is stepped over
      // at once.
      const size_t len = Utf8SequenceLength(s, i, n);
      if (len == 0) ImportFault(i, "bytes that are not UTF-8 (expected a UTF-8 document)");
      i += len;
      continue;
    }
    if (skipUntil != nullptr) {
      // The terminator is skipped whole, so its last characters are never read again as ordinary
      // text.
      if (startsWith(i, skipUntil)) {
        i += std::strlen(skipUntil);
        skipUntil = nullptr;
      } else {
        ++i;
      }
      continue;
    }
    // Only the opener is recognised here; i then advances by one, and the skip state handles the
    // bytes that follow.
    if (c == '<') {
      if (startsWith(i, "<!--"))
        skipUntil = "-->";
      else if (startsWith(i, "<![CDATA["))
        skipUntil = "]]>";
      else if (startsWith(i, "<?"))
        skipUntil = "?>";
    } else if (c == '&') {
      size_t j = i + 1;
      bool known = false;
      // A named match only sets known; its letters are plain ASCII that the next steps pass over
      // one by one.
      for (std::string_view name : {"amp;", "lt;", "gt;", "quot;", "apos;"}) {
        if (startsWith(j, name)) known = true;
      }
      if (!known && j < n && text[j] == '#') {
        ++j;
        const bool hex = j < n && text[j] == 'x';
        if (hex) ++j;
        unsigned long value = 0;
        size_t digits = 0;
        // At most nine digits are read, and a ninth makes the reference unknown. For example,
        // "&#x1F600;" reads five hex digits, giving 0x1F600, and is accepted; "&#65;" gives 65.
        for (; j < n && digits <= 8; ++j, ++digits) {
          const char d = text[j];
          int v;
          if (d >= '0' && d <= '9')
            v = d - '0';
          else if (hex && d >= 'a' && d <= 'f')
            v = d - 'a' + 10;
          else if (hex && d >= 'A' && d <= 'F')
            v = d - 'A' + 10;
          else
            break;
          value = value * (hex ? 16 : 10) + static_cast<unsigned long>(v);
        }
        // A reference needs at least one digit and a closing ';'. "&#;" or "&#65" without ';'
        // falls through to the unknown-reference fault below.
        if (digits > 0 && digits <= 8 && j < n && text[j] == ';') {
          if (value == 0)
            ImportFault(i, "a NUL character (&#0;): a value would be cut short there");
          // Surrogate code points and values above U+10FFFF name no character.
          if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            ImportFault(i, "a character reference to no character");
          }
          known = true;
        }
      }
      if (!known) {
        ImportFault(i,
                    "an '&' that starts no known reference (expected &amp; &lt; &gt; &quot; "
                    "&apos; or a character reference)");
      }
    }
    ++i;
  }
}

void ValidateImport(const pugi::xml_document& doc, const char* base, size_t size) {
  const bool utf8 = SystemCodePageIsUtf8();
  // at turns a pointer into the parse buffer into an offset. elementAt steps back one byte from
  // the name to the '<' before it, and gives 0 at the very start.
  auto at = [&](const char* p) { return OffsetOf(p, base, size); };
  auto elementAt = [&](const pugi::xml_node& e) {
    const size_t o = at(e.name());
    return o > 0 ? o - 1 : 0;
  };
  auto isText = [](const pugi::xml_node& x) {
    return x.type() == pugi::node_pcdata || x.type() == pugi::node_cdata;
  };
  // The attributes of an element: each allowed name once, values in the code page.
  auto checkAttributes = [&](const pugi::xml_node& e, std::initializer_list<const char*> allowed,
                             const char* what, const char* noLineBreaks,
                             const char* lineBreakWhat) {
    // Names already met on this element, so a repeat is caught where it appears the second time.
    std::vector<std::string> seen;
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute()) {
      bool ok = false;
      for (const char* name : allowed) ok = ok || std::strcmp(a.name(), name) == 0;
      if (!ok) {
        std::string list;
        for (const char* name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
        ImportFault(at(a.name()), std::string("an unknown attribute on a ") + what + " (expected " +
                                      (list.empty() ? std::string("none") : list) + ")");
      }
      if (std::find(seen.begin(), seen.end(), a.name()) != seen.end()) {
        ImportFault(at(a.name()), std::string("an attribute given twice on a ") + what);
      }
      seen.emplace_back(a.name());
      // Only the attribute named by noLineBreaks is checked for CR or LF; other values, such as
      // Note, may keep them.
      if (noLineBreaks != nullptr && std::strcmp(a.name(), noLineBreaks) == 0 &&
          HasLineBreak(a.value())) {
        ImportFault(at(a.value()), std::string("a line break in ") + lineBreakWhat);
      }
      if (!Representable(a.value(), utf8)) {
        ImportFault(at(a.value()),
                    "a character that the system code page (" + SystemCodeSet() + ") cannot hold");
      }
    }
  };

  pugi::xml_node root;
  // Top-level nodes: stray text is refused, other non-element nodes are passed over, and a second
  // element is refused.
  for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
    if (n.type() == pugi::node_doctype) {
      ImportFault(at(n.value()),
                  "a document type declaration (<!DOCTYPE>), which is not supported");
    }
    if (isText(n)) ImportFault(at(n.value()), "text outside the root element");
    if (n.type() != pugi::node_element) continue;
    if (root) ImportFault(elementAt(n), "a second root element (expected one Vorq element)");
    root = n;
  }
  if (!root) ImportFault(0, "no root element (expected a Vorq element)");
  if (std::strcmp(root.name(), "Vorq") != 0) {
    ImportFault(elementAt(root), "the root element is not Vorq (expected a vault document)");
  }
  // The empty list allows no attribute on Vorq, so any attribute fails with "(expected none)".
  checkAttributes(root, {}, "Vorq", nullptr, nullptr);
  for (pugi::xml_node f = root.first_child(); f; f = f.next_sibling()) {
    if (isText(f))
      ImportFault(at(f.value()), "text between the folders (expected Folder elements)");
    if (f.type() != pugi::node_element) continue;
    if (std::strcmp(f.name(), "Record") == 0) {
      ImportFault(elementAt(f), "a Record outside a Folder (expected Folder elements in Vorq)");
    }
    if (std::strcmp(f.name(), "Folder") != 0) {
      ImportFault(elementAt(f), "an element other than Folder in Vorq");
    }
    checkAttributes(f, {"Name", "Expand"}, "Folder", "Name", "a folder name");
    // Only the validity of Expand is checked here; the parsed value is discarded.
    if (const pugi::xml_attribute expand = f.attribute("Expand")) {
      bool value = false;
      if (!ParseBoolean(expand.value(), value)) {
        ImportFault(at(expand.value()),
                    "the Expand value of a folder is not a Boolean "
                    "(expected True, False or a number)");
      }
    }
    for (pugi::xml_node r = f.first_child(); r; r = r.next_sibling()) {
      if (isText(r)) ImportFault(at(r.value()), "text in a Folder (expected Record elements)");
      if (r.type() != pugi::node_element) continue;
      if (std::strcmp(r.name(), "Record") != 0) {
        ImportFault(elementAt(r), "an element other than Record in a Folder");
      }
      checkAttributes(r, {"Title", "URL", "Name", "Password", "Note"}, "Record", "Title",
                      "a record title");
      // A Record may contain nodes other than elements and text, but no elements and no text.
      for (pugi::xml_node x = r.first_child(); x; x = x.next_sibling()) {
        if (x.type() == pugi::node_element) ImportFault(elementAt(x), "an element inside a Record");
        if (isText(x)) ImportFault(at(x.value()), "text inside a Record");
      }
    }
  }
}

}  // namespace murokey
