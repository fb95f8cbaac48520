// Small helpers shared by the vault tests.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"
#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"

namespace murokey::test {

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + path);
}

// A key of the tests' own, so that the tests do not depend on the build's values.
inline VaultKey TestKey() {
  return VaultKey{{0x01, 0x02, 0xFE, 0x7F},
                  {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC,
                   0xDD, 0xEE, 0xFF}};
}

inline std::shared_ptr<const Collator> RootCollator() {
  static const std::shared_ptr<const Collator> c = Collator::ForLocale("root");
  return c;
}

// The whole tree as text: one line per node in absolute order, indented by
// level, with kind (F folder, R record), expanded state and fields. Equal
// dumps, equal trees.
inline std::string Dump(const VaultTree& tree) {
  std::string out;
  for (const Node* n = tree.AbsoluteNode(0); n != nullptr; n = tree.Next(n)) {
    out.append(static_cast<size_t>(n->Level()) * 2, ' ');
    out += std::string(n->Kind() == NodeKind::kFolder ? "F" : "R") + (n->Expanded() ? "+" : "-") +
           "[" + n->Text() + "]";
    if (const RecordData* i = n->Data()) {
      out.append(" {").append(i->URL).append("|").append(i->Name).append("|");
      out.append(i->Password).append("|").append(i->Note).append("}");
    }
    out += "\n";
  }
  return out;
}

inline std::unique_ptr<RecordData> Item(std::string url, std::string name, std::string password,
                                        std::string note) {
  return std::make_unique<RecordData>(
      RecordData{std::move(url), std::move(name), std::move(password), std::move(note)});
}

// Switches the process to the C.UTF-8 locale, so byte rules are those of UTF-8.
inline void UseUtf8Locale() {
  ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr) << "the C.UTF-8 locale is missing";
}

}  // namespace murokey::test
