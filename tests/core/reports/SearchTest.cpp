#include <gtest/gtest.h>

#include "core/reports/Search.h"
#include "support/TreeBuilder.h"

namespace murokey {
namespace {

using test::MakeTree;
using test::NodeNamed;

// Flat order: Alpha, a1 (Mail), a2 (News), Beta, b1 (Bank), Zebra (empty).
std::unique_ptr<VaultTree> SampleTree() {
  return MakeTree({
      {"Alpha",
       {{"Mail", "https://mail.example.org", "alice", "Tr0ub4dor", "first line\r\nsecond line"},
        {"News", "http://news.example", "bob", "s3cretPW", ""}}},
      {"Beta", {{"Bank", "n/a", "carol", "mail-pin", "caf\xC3\xA9 \xE7\xBD\x91\xE7\xAB\x99"}}},
      {"Zebra", {}},
  });
}

TEST(ContainsIgnoringAsciiCase, FoldsOnlyAsciiLetters) {
  struct Case {
    const char* haystack;
    const char* needle;
    bool found;
  };
  const Case cases[] = {
      {"Hello World", "WORLD", true},
      {"HELLO", "hello", true},
      {"hello", "hello!", false},  // needle longer than haystack
      {"aaab", "AAB", true},       // a partial match first, then the real one
      {"abcab", "CABX", false},
      {"xyz", "Z", true},  // at the very end
      {"", "a", false},
      {"abc", "", false},                     // the empty text is in nothing
      {"[x]", "{X}", false},                  // '[' and '{' are not letters
      {"@home", "`HOME", false},              // nor '@' and '`'
      {"caf\xC3\xA9", "CAF\xC3\x89", false},  // é and É differ outside ASCII
      {"caf\xC3\xA9", "CAF\xC3\xA9", true},
      {"\xE7\xBD\x91\xE7\xAB\x99", "\xE7\xAB\x99", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ContainsIgnoringAsciiCase(c.haystack, c.needle), c.found)
        << '"' << c.haystack << "\" / \"" << c.needle << '"';
  }
}

TEST(ContainsIgnoringAsciiCase, LongNeedle) {
  const std::string needle(300, 'q');  // beyond the on-stack buffer
  EXPECT_TRUE(ContainsIgnoringAsciiCase("x" + std::string(300, 'Q') + "y", needle));
  EXPECT_FALSE(ContainsIgnoringAsciiCase(std::string(299, 'Q'), needle));
}

TEST(NodeMatches, EachFieldAndNeverAFolder) {
  auto tree = SampleTree();
  Node* mail = NodeNamed(*tree, "Mail");
  Node* news = NodeNamed(*tree, "News");
  ASSERT_TRUE(mail && news);
  struct Case {
    const char* text;
    bool mail, news;
  };
  const Case cases[] = {
      {"mAIL", true, false},          // title
      {"MAIL.EXAMPLE", true, false},  // URL
      {"ALICE", true, false},         // user name
      {"s3cretpw", false, true},      // password only
      {"SECOND LINE", true, false},   // second line of the note
      {"line\r\nsec", true, false},   // across the line break
      {"example", true, true},
      {"Alpha", false, false},  // the folder's title is not the record's
      {"", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NodeMatches(mail, c.text), c.mail) << c.text;
    EXPECT_EQ(NodeMatches(news, c.text), c.news) << c.text;
  }
  EXPECT_FALSE(NodeMatches(NodeNamed(*tree, "Alpha"), "Alpha"));
  EXPECT_FALSE(NodeMatches(nullptr, "Mail"));
}

TEST(FindFrom, SearchesFromTheTop) {
  auto tree = SampleTree();
  struct Case {
    const char* text;
    const char* found;  // null: nothing
  };
  const Case cases[] = {
      {"zebra", nullptr},  // only in a folder's title
      {"alpha", nullptr},
      {"S3CRETPW", "News"},  // only in a password
      {"mail", "Mail"},      // Mail (title, URL) comes before Bank (password)
      {"N/A", "Bank"},
      {"CAF\xC3\xA9", "Bank"},
      {"caf\xC3\x89", nullptr},  // É is not é
      {"\xE7\xBD\x91\xE7\xAB\x99", "Bank"},
      {"", nullptr},
      {"nowhere", nullptr},
  };
  for (const Case& c : cases) {
    Node* found = FindFrom(*tree, 0, c.text);
    if (c.found) {
      ASSERT_NE(found, nullptr) << c.text;
      EXPECT_EQ(found->Text(), c.found) << c.text;
    } else {
      EXPECT_EQ(found, nullptr) << c.text << " found " << found->Text();
    }
  }
}

TEST(FindFrom, FindNextContinuesAfterTheSelectionWithoutWrapping) {
  auto tree = SampleTree();
  const std::string text = "MAIL";  // Mail (title, URL) and Bank (password)
  Node* first = FindFrom(*tree, FindNextStart(*tree, nullptr), text);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Text(), "Mail");
  Node* second = FindFrom(*tree, FindNextStart(*tree, first), text);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Text(), "Bank");
  // The last match selected: nothing further, and no return to the first.
  EXPECT_EQ(FindFrom(*tree, FindNextStart(*tree, second), text), nullptr);
  // A folder selected: its own first record comes next.
  Node* beta = NodeNamed(*tree, "Beta");
  EXPECT_EQ(FindFrom(*tree, FindNextStart(*tree, beta), "carol"), NodeNamed(*tree, "Bank"));
  EXPECT_EQ(FindFrom(*tree, FindNextStart(*tree, NodeNamed(*tree, "Alpha")), "example"),
            NodeNamed(*tree, "Mail"));
  // Starting positions outside the tree.
  EXPECT_EQ(FindFrom(*tree, -5, text), first);
  EXPECT_EQ(FindFrom(*tree, tree->Count(), text), nullptr);
}

TEST(FindFrom, MatchesTheSameNodesAsNodeMatchesInFlatOrder) {
  auto tree = SampleTree();
  for (const char* text : {"a", "E", "l", "x", "\r\n"}) {
    std::vector<Node*> expected;
    for (int i = 0; i < tree->Count(); ++i) {
      if (NodeMatches(tree->AbsoluteNode(i), text)) expected.push_back(tree->AbsoluteNode(i));
    }
    std::vector<Node*> walked;
    for (Node* n = FindFrom(*tree, 0, text); n;
         n = FindFrom(*tree, tree->AbsoluteIndex(n) + 1, text)) {
      walked.push_back(n);
    }
    EXPECT_EQ(walked, expected) << text;
    EXPECT_EQ(FindAll(*tree, text), expected) << text;
  }
}

}  // namespace
}  // namespace murokey
