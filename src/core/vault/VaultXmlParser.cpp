#include "core/vault/VaultXmlParser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <span>
#include <string>

#include "core/files/SecureMemory.h"
#include "core/text/CodePage.h"
#include "core/vault/DocumentFault.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey {

namespace {

// pugixml keeps the whole parsed document, passwords included; wipe its
// blocks before they go back to the allocator.
void* PugiAllocate(size_t size) { return std::malloc(size); }
void PugiDeallocate(void* p) {
  if (p == nullptr) return;
  SecureWipe(p, malloc_usable_size(p));
  std::free(p);
}
struct PugiWipeOnFree {
  PugiWipeOnFree() noexcept { pugi::set_memory_management_functions(PugiAllocate, PugiDeallocate); }
} const pugiWipeOnFree;

// An attribute value in the code page.
std::string FromDocument(const char* value, bool utf8CodePage) {
  const std::string_view v(value);
  if (utf8CodePage && IsValidUtf8(v)) return std::string(v);
  // The value may be a password: the UTF-8 copy is wiped.
  std::string utf8(v);
  std::string local = FromUtf8(utf8);
  SecureClear(utf8);
  return local;
}

// pugixml's reason, and what the document should have had there. Nothing of
// the document itself: the text around a fault may be a password.
std::string ParseProblem(const pugi::xml_parse_result& result) {
  const char* expected = nullptr;
  switch (result.status) {
    case pugi::status_unrecognized_tag: expected = "an element name after '<'"; break;
    case pugi::status_bad_pi: expected = "'?>' at the end of a processing instruction"; break;
    case pugi::status_bad_comment: expected = "'-->' at the end of a comment"; break;
    case pugi::status_bad_cdata: expected = "']]>' at the end of a CDATA section"; break;
    case pugi::status_bad_doctype: expected = "a complete document type declaration"; break;
    case pugi::status_bad_pcdata: expected = "text or an element"; break;
    case pugi::status_bad_start_element:
      expected = "an attribute, '>' or '/>' in a start tag";
      break;
    case pugi::status_bad_attribute:
      expected = "'=' and a value in quotes after an attribute name";
      break;
    case pugi::status_bad_end_element: expected = "'>' at the end of an end tag"; break;
    case pugi::status_end_element_mismatch:
      expected = "the end tag of the element that is open";
      break;
    case pugi::status_no_document_element: expected = "a root element"; break;
    default: break;
  }
  std::string problem = result.description();
  if (expected != nullptr) problem += std::string(" (expected ") + expected + ")";
  return problem;
}

// Throws DocumentFault when an element below `top` (itself at depth
// `depth`, the root element being 1) lies deeper than kMaxDocumentDepth.
// Walks without recursion.
void CheckDepthBelow(const pugi::xml_node& top, int depth, const char* base, size_t size) {
  pugi::xml_node n = top.first_child();
  if (!n) return;
  ++depth;
  while (n) {
    if (depth > kMaxDocumentDepth && n.type() == pugi::node_element) {
      // The element's '<' stands just before its name.
      const size_t at = OffsetOf(n.name(), base, size);
      throw DocumentFault{at > 0 ? at - 1 : 0, "The vault document is nested too deeply",
                          "an element more than " + std::to_string(kMaxDocumentDepth) +
                              " levels deep (a vault needs 3)"};
    }
    if (pugi::xml_node child = n.first_child()) {
      n = child;
      ++depth;
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
      if (n == top) n = pugi::xml_node();
    }
    if (n) n = n.next_sibling();
  }
}

}  // namespace

void ParseInPlace(pugi::xml_document& doc, char* text, size_t size, unsigned options,
                  bool checkDepth) {
  const pugi::xml_parse_result result =
      doc.load_buffer_inplace(text, size, options, pugi::encoding_utf8);
  if (!result) {
    throw DocumentFault{static_cast<size_t>(std::max<ptrdiff_t>(result.offset, 0)), kNotXml,
                        ParseProblem(result)};
  }
  if (checkDepth) CheckDepthBelow(doc, 0, text, size);
}

// Builds a complete new tree from the parsed document, then swaps it in.
// Each element is taken out of the document once it is in the new tree, so
// the parser's memory is handed over to the tree as it grows instead of
// both being held in full at the same time. (Taking an element out frees
// its subtree recursively; ParseInPlace has bounded the depth.)
//
// text is the buffer the document was parsed in; the new tree keeps it
// (text is left empty). Where its values are already text of the code page
// (a UTF-8 code page and valid UTF-8), the records' fields are views of
// them there instead of copies: one block of secret memory for every field
// of the vault.
void BuildTree(pugi::xml_document& doc, SecretString& text, VaultTree& tree) {
  const bool utf8 = SystemCodePageIsUtf8();
  char* const base = text.data();
  const size_t size = text.size();
  // One check of the whole parsed buffer for all values: each lies in it
  // between ASCII delimiters (a quote, the NUL the parser put in place of
  // the closing one), so none can start or end inside a character. A
  // character reference to a surrogate fails the check, and the values are
  // then checked one by one.
  const bool asIs = utf8 && IsValidUtf8(text.view());
  auto inText = [&](const char* p) { return p >= base && p < base + size; };
  VaultTree fresh(tree.SharedCollator());
  fresh.KeepText(std::move(text));
  pugi::xml_node root = doc.document_element();
  // The depth is checked on the way, one subtree at a time, before that
  // subtree is taken out: a vault's records have no children, so this costs
  // a look per record instead of a second walk over the document.
  for (pugi::xml_node top = doc.first_child(); top; top = top.next_sibling()) {
    if (top != root && top.first_child()) CheckDepthBelow(top, 1, base, size);
  }
  // Attributes in the order this program writes them.
  static const char* const kRecordAttributes[] = {"Title", "URL", "Name", "Password", "Note"};
  for (pugi::xml_node f = root.first_child(); f;) {
    pugi::xml_node nextFolder = f.next_sibling();
    if (f.type() != pugi::node_element || std::strcmp(f.name(), "Folder") != 0) {
      if (f.first_child()) CheckDepthBelow(f, 2, base, size);
      f = nextFolder;
      continue;
    }
    const char* folderName = f.attribute("Name").value();
    Node* folder =
        asIs ? fresh.AppendUnsorted(nullptr, folderName, NodeKind::kFolder)
             : fresh.AppendUnsorted(nullptr, FromDocument(folderName, utf8), NodeKind::kFolder);
    for (pugi::xml_node r = f.first_child(); r;) {
      pugi::xml_node nextRecord = r.next_sibling();
      if (r.first_child()) CheckDepthBelow(r, 3, base, size);
      if (r.type() == pugi::node_element && std::strcmp(r.name(), "Record") == 0) {
        const char* values[5] = {"", "", "", "", ""};
        int matched = 0;
        pugi::xml_attribute a = r.first_attribute();
        for (; matched < 5 && a && std::strcmp(a.name(), kRecordAttributes[matched]) == 0;
             ++matched, a = a.next_attribute()) {
          values[matched] = a.value();
        }
        if (matched < 5 || a) {
          // Another order, or attributes missing or added: by name, the
          // first of a name counting, as a lookup by name would find it.
          bool seen[5] = {};
          std::fill(std::begin(values), std::end(values), "");
          for (a = r.first_attribute(); a; a = a.next_attribute()) {
            for (int k = 0; k < 5; ++k) {
              if (std::strcmp(a.name(), kRecordAttributes[k]) == 0) {
                if (!seen[k]) values[k] = a.value();
                seen[k] = true;
                break;
              }
            }
          }
        }
        bool viewable = asIs;
        std::span<char> fields[4];
        for (int k = 0; k < 4 && viewable; ++k) {
          char* value = const_cast<char*>(values[k + 1]);
          const size_t length = std::strlen(value);
          viewable = length == 0 || inText(value);
          fields[k] = std::span<char>(value, length);
        }
        if (viewable) {
          fresh.AppendRecordViewing(folder, values[0], fields);
        } else {
          auto item = std::make_unique<RecordData>();
          SecretString RecordData::*const members[] = {&RecordData::URL, &RecordData::Name,
                                                       &RecordData::Password, &RecordData::Note};
          for (int k = 0; k < 4; ++k) {
            std::string local = FromDocument(values[k + 1], utf8);
            (*item).*members[k] = local;
            SecureClear(local);
          }
          fresh.AppendUnsorted(folder, FromDocument(values[0], utf8), NodeKind::kRecord,
                               std::move(item));
        }
      }
      f.remove_child(r);
      r = nextRecord;
    }
    if (const pugi::xml_attribute expand = f.attribute("Expand")) {
      bool value = false;
      if (!ParseBoolean(expand.value(), value)) {
        throw DocumentFault{OffsetOf(expand.value(), base, size), kCannotLoad,
                            "the Expand value of a folder is not a Boolean "
                            "(expected True, False or a number)"};
      }
      if (value) fresh.SetExpanded(folder, true);
    }
    root.remove_child(f);
    f = nextFolder;
  }
  fresh.FinishBulk();
  tree.TakeFrom(fresh);
}

}  // namespace murokey
