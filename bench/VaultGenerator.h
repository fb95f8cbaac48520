// Synthetic vaults for the vault benchmarks: realistic field lengths, a few
// dozen folders, special characters and multi-line notes now and then.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/vault/VaultTree.h"

namespace murokey::bench {

// The fixed default seed makes every call with the same seed and count build the same vault; nodes
// are appended unsorted and FinishBulk runs once, after the last one.
inline void FillVault(VaultTree& tree, int records, uint32_t seed = 42) {
  std::mt19937 rng(seed);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  static const char* const kWords[] = {"mail", "bank",   "shop",   "forum", "cloud",
                                       "news", "game",   "travel", "music", "photo",
                                       "work", "school", "git",    "wiki"};
  auto word = [&] { return std::string(kWords[pick(14)]); };
  // One folder per 5,000 records on top of six: 1,000 records give 6 folders and 100,000 give 26;
  // the loop and the folders array stop at 64, which is reached from 290,000 records on.
  const int folderCount = 6 + records / 5000;
  Node* folders[64];
  const char* const builtIns[] = {"Business Sites",     "Forums",
                                  "FTP Accounts",       "General Sites",
                                  "Local Applications", "Web Mail Sites"};
  for (int f = 0; f < folderCount && f < 64; ++f) {
    // The first six folders take the built-in names and the rest are named "Folder <word> <f>".
    folders[f] = tree.AppendUnsorted(
        nullptr, f < 6 ? builtIns[f] : "Folder " + word() + " " + std::to_string(f),
        NodeKind::kFolder);
  }
  const std::string printable =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&<>\"'()*+,-./"
      ":;=?@[]^_{|}~";
  for (int i = 0; i < records; ++i) {
    auto item = std::make_unique<RecordData>();
    // The index i in the site makes each URL and title unique, even when the word repeats.
    const std::string site = word() + std::to_string(i);
    item->URL = "https://www." + site + ".example.com/login";
    item->Name = "user" + std::to_string(pick(100000)) + "@example.org";
    for (int k = 0; k < 16; ++k)
      item->Password += printable[static_cast<size_t>(pick(static_cast<int>(printable.size())))];
    // About one record in three gets a note, and about half of those get a second line after a
    // CRLF.
    if (pick(3) == 0) {
      item->Note = "Security question: first " + word() + "? Answer: " + word() + " " +
                   std::to_string(pick(1000));
      if (pick(2) == 0)
        item->Note += "\r\nRecovery code: " + std::to_string(rng()) + "-" + std::to_string(rng());
    }
    std::string title = word();
    // Every word in kWords is lowercase ASCII, so this turns its first letter into a capital.
    title[0] = static_cast<char>(title[0] - 'a' + 'A');
    title += " " + site;
    // The folder is chosen among the same min(folderCount, 64) folders the loop created, so the
    // index stays inside the filled part of folders.
    tree.AppendUnsorted(folders[pick(std::min(folderCount, 64))], title, NodeKind::kRecord,
                        std::move(item));
  }
  tree.FinishBulk();
  // Top-level nodes 0, 3, 6 and so on are expanded: with 26 folders, 9 of them.
  for (int f = 0; f < tree.TopLevelCount(); f += 3) tree.SetExpanded(tree.TopLevel(f), true);
}

}  // namespace murokey::bench
