/*
 * Checks VaultTree: each sibling list stays sorted by the tree's collator through inserts,
 * renames, bulk building, moves and deletes. Every node is also reachable by a pre-order absolute
 * index. Texts reads a sibling list and verifies each node's row and parent links along the way.
 * Mirror rebuilds the tree only from observer notifications, and a seeded random run of edits must
 * leave it equal to the real tree after every step. The last tests compare the collator's direct
 * comparison with its sort keys across many locales.
 */
#include <clocale>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <random>

#include "core/text/CodePage.h"
#include "core/vault/VaultTree.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::Item;
using test::RootCollator;

// Reads the children of parent, or the top level when parent is null. It also checks that each
// node's Row() equals its position and Parent() points back, so every caller checks the tree's
// bookkeeping as well.
std::vector<std::string> Texts(const VaultTree& tree, const Node* parent) {
  std::vector<std::string> out;
  const int n = parent != nullptr ? parent->ChildCount() : tree.TopLevelCount();
  for (int i = 0; i < n; ++i) {
    const Node* c = parent != nullptr ? parent->Child(i) : tree.TopLevel(i);
    EXPECT_EQ(c->Row(), i);
    EXPECT_EQ(c->Parent(), parent);
    out.push_back(c->Text());
  }
  return out;
}

// "Forums" stands before "FTP Accounts" here although byte order would swap them ('T' is below
// 'o'). So these expectations hold only if the tree's collator is not plain byte comparison.
const std::vector<std::string> kBuiltIns = {"Business Sites",     "Forums",
                                            "FTP Accounts",       "General Sites",
                                            "Local Applications", "Web Mail Sites"};

TEST(VaultTree, BuiltInFoldersStandInOrderUnderTheCLocale) {
  // The locale is set both in the environment and for the process before the tree is built,
  // because the default-constructed tree takes the collator of the current locale.
  ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  VaultTree tree;  // the collator of the current locale
  tree.AddBuiltInFolders();
  EXPECT_EQ(Texts(tree, nullptr), kBuiltIns);
  for (int i = 0; i < tree.TopLevelCount(); ++i) {
    const Node* f = tree.TopLevel(i);
    EXPECT_EQ(f->Kind(), NodeKind::kFolder);
    // Built-in folders carry no record data, start collapsed and sit at level 0; none of them
    // counts as a record.
    EXPECT_FALSE(f->HasData());
    EXPECT_FALSE(f->Expanded());
    EXPECT_EQ(f->Level(), 0);
  }
  EXPECT_EQ(tree.RecordCount(), 0);
}

TEST(VaultTree, BuiltInFoldersKeepTheirOrderWhateverTheInsertionOrder) {
  VaultTree tree(RootCollator());
  // Inserting in reverse order still yields the sorted list, so AddFolder places each folder by
  // comparison, not by arrival.
  for (auto it = kBuiltIns.rbegin(); it != kBuiltIns.rend(); ++it) tree.AddFolder(*it);
  EXPECT_EQ(Texts(tree, nullptr), kBuiltIns);
}

TEST(VaultTree, ResetFoldersAreTheSixTranslatedNames) {
  test::UseUtf8Locale();
  VaultTree tree(RootCollator());
  tree.AddResetFolders();
  std::vector<std::string> texts = Texts(tree, nullptr);
  // Both lists are sorted by bytes only to compare them as sets; the tree's own order follows the
  // collator, which can differ from std::sort.
  std::sort(texts.begin(), texts.end());
  std::vector<std::string> expected = {"商务网站", "论坛",         "FTP 帐号",
                                       "一般网站", "本地应用程序", "电子邮件"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

TEST(VaultTree, InsertRenameAndEqualTextsKeepSiblingsSorted) {
  VaultTree tree(RootCollator());
  Node* folder = tree.AddFolder("Forums");
  tree.AddRecord(folder, "mango", Item("u1", "", "", ""));
  tree.AddRecord(folder, "Banana", Item("u2", "", "", ""));
  Node* first = tree.AddRecord(folder, "apple", Item("u3", "", "", ""));
  // Case is ignored before it matters: "apple" < "Banana" < "mango" although 'B' is byte-wise
  // below 'a'.
  EXPECT_EQ(Texts(tree, folder), (std::vector<std::string>{"apple", "Banana", "mango"}));
  EXPECT_EQ(folder->Child(0), first);  // sorts before its siblings: placed first

  // Equal texts are allowed; a new one goes after the existing equals.
  Node* dupe = tree.AddRecord(folder, "Banana", Item("u4", "", "", ""));
  EXPECT_EQ(folder->Child(2), dupe);
  // The older "Banana" (URL u2) keeps row 1 and the new one (u4) goes to row 2.
  EXPECT_EQ(folder->Child(1)->Data()->URL, "u2");

  // Renaming moves the node to its new place (forwards and backwards).
  tree.SetText(first, "zebra");
  EXPECT_EQ(Texts(tree, folder), (std::vector<std::string>{"Banana", "Banana", "mango", "zebra"}));
  // The empty text sorts before every other text and moves the node from the end to row 0.
  tree.SetText(first, "");
  EXPECT_EQ(Texts(tree, folder), (std::vector<std::string>{"", "Banana", "Banana", "mango"}));
  tree.SetText(folder->Child(3), "Banana");  // "mango" -> "Banana": after both equals
  // The renamed node keeps its data: u1 now sits at row 3, after u2 and u4.
  EXPECT_EQ(folder->Child(3)->Data()->URL, "u1");
  EXPECT_EQ(tree.RecordCount(), 4);
}

TEST(VaultTree, BulkBuiltTreeIsSortedAndTakesInsertionsInPlace) {
  VaultTree tree(RootCollator());
  // AppendUnsorted only appends. The order is fixed by FinishBulk, which must come before any
  // sorted insert relies on it.
  Node* b = tree.AppendUnsorted(nullptr, "b", NodeKind::kFolder);
  Node* a = tree.AppendUnsorted(nullptr, "a", NodeKind::kFolder);
  for (const char* t : {"delta", "Alpha", "charlie", "alpha", "Bravo"}) {
    tree.AppendUnsorted(b, t, NodeKind::kRecord, Item(t, "", "", ""));
  }
  for (const char* t : {"x", "y"})
    tree.AppendUnsorted(a, t, NodeKind::kRecord, nullptr);  // already sorted
  // After sorting, "alpha" stands before "Alpha" even though it was appended later, so the order
  // comes from the collation, not from insertion.
  tree.FinishBulk();
  EXPECT_EQ(Texts(tree, nullptr), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(Texts(tree, b),
            (std::vector<std::string>{"alpha", "Alpha", "Bravo", "charlie", "delta"}));
  // Sorted inserts after the bulk build find their place: "beta" lands between "Alpha" and
  // "Bravo", and "xx" between "x" and "y".
  tree.AddRecord(b, "beta", nullptr);
  tree.AddRecord(a, "w", nullptr);
  tree.AddRecord(a, "xx", nullptr);
  EXPECT_EQ(Texts(tree, b),
            (std::vector<std::string>{"alpha", "Alpha", "beta", "Bravo", "charlie", "delta"}));
  EXPECT_EQ(Texts(tree, a), (std::vector<std::string>{"w", "x", "xx", "y"}));
  // 12 nodes: 2 folders plus 5 + 2 records from the bulk build and 3 added after it. 10 of them
  // are records.
  EXPECT_EQ(tree.Count(), 12);
  EXPECT_EQ(tree.RecordCount(), 10);
}

TEST(VaultTree, DeleteAndClearReleaseNodesAndItems) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  // Index 2 of the built-in order is "FTP Accounts".
  Node* ftp = tree.TopLevel(2);
  for (int i = 0; i < 5; ++i)
    tree.AddRecord(ftp, "r" + std::to_string(i), Item("a", "b", "c", "d"));
  tree.AddRecord(tree.TopLevel(0), "keep", Item("", "", "", ""));
  // 6 folders plus 5 records under FTP plus "keep" gives 12 nodes, 6 of them records.
  EXPECT_EQ(tree.Count(), 12);
  EXPECT_EQ(tree.RecordCount(), 6);
  tree.Delete(ftp->Child(1));
  EXPECT_EQ(Texts(tree, ftp), (std::vector<std::string>{"r0", "r2", "r3", "r4"}));
  tree.Delete(ftp);  // with its records
  // Deleting the folder takes its 4 remaining records too: 11 − 5 = 6 nodes, the 5 other folders
  // and "keep".
  EXPECT_EQ(tree.Count(), 6);
  EXPECT_EQ(tree.RecordCount(), 1);
  EXPECT_EQ(Texts(tree, nullptr),
            (std::vector<std::string>{"Business Sites", "Forums", "General Sites",
                                      "Local Applications", "Web Mail Sites"}));
  tree.Clear();
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.TopLevelCount(), 0);
  // On an empty tree even index 0 has no node.
  EXPECT_EQ(tree.AbsoluteNode(0), nullptr);
  // Leaks of the released records' data would fail the sanitizer build.
}

TEST(VaultTree, MoveTakesTheSortedPlaceAndRefusesCycles) {
  VaultTree tree(RootCollator());
  Node* a = tree.AddFolder("A");
  Node* b = tree.AddFolder("B");
  Node* r = tree.AddRecord(a, "m", Item("", "", "", ""));
  tree.AddRecord(b, "a", nullptr);
  tree.AddRecord(b, "z", nullptr);
  // The record "m" leaves A and takes the sorted place between "a" and "z" under B.
  EXPECT_TRUE(tree.Move(r, b));
  EXPECT_EQ(r->Parent(), b);
  EXPECT_EQ(Texts(tree, b), (std::vector<std::string>{"a", "m", "z"}));
  EXPECT_EQ(a->ChildCount(), 0);
  EXPECT_FALSE(tree.Move(b, b));
  // Moving B into itself or under its own child is refused, and the tree keeps its 5 nodes.
  EXPECT_FALSE(tree.Move(b, b->Child(0)));
  EXPECT_EQ(tree.Count(), 5);
  // A folder moved under another folder stands at the second level.
  EXPECT_TRUE(tree.Move(a, b));
  EXPECT_EQ(a->Level(), 1);
  EXPECT_EQ(tree.TopLevelCount(), 1);
  // RecordCount counts every node below the top level, so folder A counts once it is nested: 5
  // nodes − 1 top-level node = 4.
  EXPECT_EQ(tree.RecordCount(), 4);
}

TEST(VaultTree, AbsoluteOrderMatchesAPreOrderWalk) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  for (int i = 0; i < 30; ++i) {
    // Because 7 and 30 share no factor, i * 7 % 30 yields each of r0..r29 once in scrambled order.
    // The names go round-robin over the six folders, five each.
    tree.AddRecord(tree.TopLevel(i % 6), "r" + std::to_string(i * 7 % 30), nullptr);
  }
  // A nested folder with records makes the sibling lists uneven.
  Node* nested = tree.AddFolder("Nested");
  tree.AddRecord(nested, "x", nullptr);
  tree.AddRecord(nested, "y", nullptr);
  // After "Nested" is added, TopLevel(1) is "Forums", so the nested folder and its two records end
  // up one level down inside it.
  ASSERT_TRUE(tree.Move(nested, tree.TopLevel(1)));

  std::vector<const Node*> walk;
  // A plain recursive pre-order: each node, then its children in row order. This is the reference
  // the absolute index must match.
  std::function<void(const Node*)> visit = [&](const Node* n) {
    walk.push_back(n);
    for (int i = 0; i < n->ChildCount(); ++i) visit(n->Child(i));
  };
  for (int i = 0; i < tree.TopLevelCount(); ++i) visit(tree.TopLevel(i));

  ASSERT_EQ(tree.Count(), static_cast<int>(walk.size()));
  for (int i = 0; i < tree.Count(); ++i) {
    // AbsoluteNode and AbsoluteIndex must be exact inverses, and Next must step to the following
    // pre-order node, returning null after the last one.
    EXPECT_EQ(tree.AbsoluteNode(i), walk[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(tree.AbsoluteIndex(walk[static_cast<size_t>(i)]), i);
    EXPECT_EQ(tree.Next(walk[static_cast<size_t>(i)]),
              i + 1 < tree.Count() ? walk[static_cast<size_t>(i) + 1] : nullptr);
  }
  EXPECT_EQ(tree.AbsoluteNode(-1), nullptr);
  EXPECT_EQ(tree.AbsoluteNode(tree.Count()), nullptr);
  // The nested folder counts as a record here, just like the records themselves, since only
  // top-level nodes are excluded.
  EXPECT_EQ(tree.RecordCount(), tree.Count() - tree.TopLevelCount());
}

TEST(VaultTree, TakeFromSwapsTheWholeContentWithOneReset) {
  // Logs resets as "<" and ">" and each single insertion as "i", so the log shows whether TakeFrom
  // reported per-node changes.
  struct Resets : TreeObserver {
    std::string log;
    void AboutToReset() override { log += "<"; }
    void ResetDone() override { log += ">"; }
    void NodeInserted(Node*) override { log += "i"; }
  } observer;
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  tree.AddObserver(&observer);
  VaultTree other(RootCollator());
  Node* f = other.AddFolder("Only");
  other.AddRecord(f, "r", nullptr);
  tree.TakeFrom(other);
  // Exactly one reset pair and no "i": the whole content arrives as one reset, not as node-by-node
  // inserts.
  EXPECT_EQ(observer.log, "<>");
  EXPECT_EQ(test::Dump(tree), "F-[Only]\n  R-[r] {|||}\n");
  // The source tree is left empty, so no node ends up in both trees.
  EXPECT_EQ(other.Count(), 0);
  EXPECT_EQ(tree.Count(), 2);
}

// A copy of the tree kept only from the notifications, the way a Qt item
// model follows it: after any sequence of changes it must equal the tree.
class Mirror : public TreeObserver {
 public:
  // One mirrored node: the tree node it stands for and its own list of children, in row order.
  struct M {
    const Node* node;
    std::vector<std::unique_ptr<M>> children;
  };
  // Starts as a full copy of the tree's current content; later changes arrive only through the
  // notifications.
  explicit Mirror(const VaultTree& tree) : tree_(tree) { ResetDone(); }

  // Remembers where the insertion was announced so NodeInserted can check the node really landed
  // there and place its entry at that row.
  void NodeAboutToBeInserted(Node* parent, int row) override {
    pendingParent_ = parent;
    pendingRow_ = row;
  }
  void NodeInserted(Node* node) override {
    EXPECT_EQ(node->Parent(), pendingParent_);
    EXPECT_EQ(node->Row(), pendingRow_);
    auto& list = ListOf(pendingParent_);
    list.insert(list.begin() + pendingRow_, std::make_unique<M>(M{node, {}}));
  }
  // The entry is erased while the node still has its parent and row; its mirrored subtree goes
  // with it.
  void NodeAboutToBeRemoved(Node* node) override {
    auto& list = ListOf(node->Parent());
    ASSERT_EQ(list[static_cast<size_t>(node->Row())]->node, node);
    list.erase(list.begin() + node->Row());
  }
  void NodeAboutToMove(Node* node, Node* newParent, int newRow) override {
    auto& from = ListOf(node->Parent());
    const int oldRow = node->Row();
    ASSERT_EQ(from[static_cast<size_t>(oldRow)]->node, node);
    if (node->Parent() == newParent) {
      ASSERT_TRUE(newRow != oldRow && newRow != oldRow + 1) << "not a move in Qt's terms";
    }
    std::unique_ptr<M> m = std::move(from[static_cast<size_t>(oldRow)]);
    from.erase(from.begin() + oldRow);
    auto& to = ListOf(newParent);  // found before the node's own entry goes
    // Rows follow Qt's move convention: newRow counts positions before the node is taken out.
    // Example: in one parent, oldRow 1 and newRow 4 mean row 3 once the entry at row 1 has been
    // removed.
    const int row = (node->Parent() == newParent && newRow > oldRow) ? newRow - 1 : newRow;
    to.insert(to.begin() + row, std::move(m));
    moved_ = node;
    movedRow_ = row;
  }
  // Checks that the row the tree reports after the move equals the row the mirror computed when
  // the move was announced.
  void NodeMoved(Node* node) override {
    EXPECT_EQ(node, moved_);
    EXPECT_EQ(node->Row(), movedRow_);
  }
  void ResetDone() override {
    roots_.clear();
    for (int i = 0; i < tree_.TopLevelCount(); ++i) roots_.push_back(Copy(tree_.TopLevel(i)));
  }

  // Compares the mirror with the live tree from the top level down.
  bool Matches() const { return Same(roots_, nullptr); }

 private:
  static std::unique_ptr<M> Copy(const Node* n) {
    auto m = std::make_unique<M>(M{n, {}});
    for (int i = 0; i < n->ChildCount(); ++i) m->children.push_back(Copy(n->Child(i)));
    return m;
  }
  // Equal when each list has as many entries as the tree has children and every entry points to
  // the node at the same row, recursively.
  bool Same(const std::vector<std::unique_ptr<M>>& list, const Node* parent) const {
    const int n = parent != nullptr ? parent->ChildCount() : tree_.TopLevelCount();
    if (static_cast<int>(list.size()) != n) return false;
    for (int i = 0; i < n; ++i) {
      const Node* c = parent != nullptr ? parent->Child(i) : tree_.TopLevel(i);
      if (list[static_cast<size_t>(i)]->node != c ||
          !Same(list[static_cast<size_t>(i)]->children, c)) {
        return false;
      }
    }
    return true;
  }
  // Depth-first search over the whole mirror, so each lookup costs time in proportion to the
  // mirror's size.
  M* Find(std::vector<std::unique_ptr<M>>& list, const Node* node) {
    for (auto& m : list) {
      if (m->node == node) return m.get();
      if (M* found = Find(m->children, node)) return found;
    }
    return nullptr;
  }
  std::vector<std::unique_ptr<M>>& ListOf(const Node* parent) {
    if (parent == nullptr) return roots_;
    M* m = Find(roots_, parent);
    // A parent the mirror does not know means a notification was missed; throwing turns that into
    // a test failure instead of a wrong insert.
    if (m == nullptr) throw std::logic_error("parent not in the mirror");
    return m->children;
  }

  const VaultTree& tree_;
  std::vector<std::unique_ptr<M>> roots_;
  // Carry state from an "about to" notification to its matching "done" notification, so the two
  // must arrive in pairs.
  Node* pendingParent_ = nullptr;
  int pendingRow_ = -1;
  Node* moved_ = nullptr;
  int movedRow_ = -1;
};

TEST(VaultTree, NotificationsLetAViewFollowEveryChange) {
  VaultTree tree(RootCollator());
  Mirror mirror(tree);
  tree.AddObserver(&mirror);
  // A fixed seed makes the 400 steps the same on every run, so a failing step number can be
  // reproduced.
  std::mt19937 rng(1234);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  auto word = [&] {
    // Only 6 letters × 3 digits = 18 words, so equal texts are frequent and equal-text placement
    // is exercised.
    return std::string(1, static_cast<char>('a' + pick(6))) + std::to_string(pick(3));
  };
  tree.AddBuiltInFolders();
  for (int step = 0; step < 400; ++step) {
    // op 0 adds a folder, 1–3 add a record, 4–5 rename, 6 deletes only above 20 nodes and
    // otherwise falls through to a move like 7–8, and 9 toggles expansion.
    const int op = pick(10);
    const int folders = tree.TopLevelCount();
    if (folders == 0 || op == 0) {
      tree.AddFolder(word());
    } else if (op <= 3) {
      tree.AddRecord(tree.TopLevel(pick(folders)), word(), nullptr);
    } else if (op <= 5) {
      // The tree is never empty here, since an empty top level always takes the first branch, so
      // pick gets a positive count.
      tree.SetText(tree.AbsoluteNode(pick(tree.Count())), word());
    } else if (op == 6 && tree.Count() > 20) {
      tree.Delete(tree.AbsoluteNode(pick(tree.Count())));
    } else if (op <= 8) {
      Node* n = tree.AbsoluteNode(pick(tree.Count()));
      // Only level-1 nodes are moved, and only into top-level folders, so no move can create a
      // cycle.
      if (n->Level() == 1) tree.Move(n, tree.TopLevel(pick(folders)));
    } else {
      tree.SetExpanded(tree.TopLevel(pick(folders)), pick(2) == 1);
    }
    // ASSERT stops at the first step where the mirror and the tree part ways, and the message
    // names that step.
    ASSERT_TRUE(mirror.Matches()) << "after step " << step;
  }
  // Clearing must also be followed, and it leaves both the tree and the mirror empty.
  tree.Clear();
  EXPECT_TRUE(mirror.Matches());
}

TEST(VaultTree, CollatorFollowsTheLocaleAndConvertsFromTheCodePage) {
  test::UseUtf8Locale();
  // The root collation puts case and accents after the base letters, and
  // keeps "Forums" before "FTP" where byte order would not.
  const auto root = RootCollator();
  EXPECT_LT(root->SortKey("Forums"), root->SortKey("FTP Accounts"));
  EXPECT_LT(root->SortKey("apple"), root->SortKey("Banana"));
  EXPECT_LT(root->SortKey("a"), root->SortKey("A"));
  EXPECT_LT(root->SortKey("e"), root->SortKey("é"));
  EXPECT_LT(root->SortKey("é"), root->SortKey("f"));
  EXPECT_EQ(root->SortKey(""), root->SortKey(""));
  // Comparing two texts agrees with comparing their keys.
  const std::vector<std::string> texts = {"",    "a",    "A", "ab",   "a b", "Forums",
                                          "FTP", "中文", "é", "\xFF", "z"};
  for (const auto& a : texts) {
    for (const auto& b : texts) {
      const int byKeys = root->SortKey(a).compare(root->SortKey(b));
      const int direct = root->Compare(a, b);
      // Only the signs are compared, because both comparisons may return any magnitude.
      EXPECT_EQ((byKeys > 0) - (byKeys < 0), (direct > 0) - (direct < 0)) << a << " / " << b;
    }
  }
  // Swedish puts ä after z.
  const auto sv = Collator::ForLocale("sv_SE");
  EXPECT_GT(sv->SortKey("ä"), sv->SortKey("z"));
  // The same pair sorts the other way under the root collation, so ForLocale really applies the
  // locale's rules.
  EXPECT_LT(root->SortKey("ä"), root->SortKey("z"));
}

TEST(VaultTree, PlainTextsCompareAsTheirCollationKeysInEveryLocale) {
  // Letters, digits and spaces are compared without ICU where the locale's
  // rules allow it. Locales whose rules touch these characters (Danish
  // "aa", Czech "ch", Lithuanian "y", Hungarian digraphs, upper case first,
  // numeric order, ignorable spaces) must come out as their keys say all
  // the same. (A script reordering is left out: there ICU's own comparison
  // and its keys disagree.)
  std::mt19937 random(7);
  // The letters, digits and space cover the characters the listed locales have special rules for;
  // random texts of 0–5 of them mix those cases.
  const std::string alphabet = "aAbBcChHyYzZsSiIlLjJdD019 ";
  std::vector<std::string> texts = {"",   "a",   "A",  "aa",     "Aa",  "ab",    "a b",
                                    "ch", "Ch",  "cz", "hz",     "y",   "i",     "iz",
                                    "10", "9",   "a1", "A10",    "a9",  "ll",    "lz",
                                    "dz", "dzs", "gy", "Forums", "FTP", "Gmail", "gmail"};
  for (int i = 0; i < 120; ++i) {
    std::string t;
    const int length = static_cast<int>(random() % 6);
    for (int k = 0; k < length; ++k) t += alphabet[random() % alphabet.size()];
    // 28 fixed texts plus 120 random ones make 148 texts, so 148 × 148 pairs are checked per
    // locale.
    texts.push_back(t);
  }
  for (const char* locale : {"root",
                             "en_US",
                             "de_DE",
                             "da_DK",
                             "nb_NO",
                             "cs_CZ",
                             "sk_SK",
                             "lt_LT",
                             "hu_HU",
                             "es_ES@collation=traditional",
                             "sv_SE",
                             "fi_FI",
                             "tr_TR",
                             "cy_GB",
                             "zh_CN",
                             "ja_JP",
                             "th_TH",
                             "en@colNumeric=yes",
                             "en@colCaseFirst=upper",
                             "en@colAlternate=shifted"}) {
    SCOPED_TRACE(locale);
    const auto collator = Collator::ForLocale(locale);
    std::vector<std::string> keys;
    // Keys are built once per locale and reused for every pair.
    for (const auto& t : texts) keys.push_back(collator->SortKey(t));
    for (size_t a = 0; a < texts.size(); ++a) {
      for (size_t b = 0; b < texts.size(); ++b) {
        const int byKeys = keys[a].compare(keys[b]);
        const int direct = collator->Compare(texts[a], texts[b]);
        // An ASSERT ends the whole test at the first disagreement; SCOPED_TRACE adds the locale to
        // the message.
        ASSERT_EQ((byKeys > 0) - (byKeys < 0), (direct > 0) - (direct < 0))
            << "\"" << texts[a] << "\" / \"" << texts[b] << "\"";
      }
    }
  }
}

}  // namespace
}  // namespace murokey
