// The vault document's writer against the writer it replaced (kept here as
// the reference for the bytes), and its one-pass reader against the general
// XML parser: the same tree, or the same error, and the text handed back
// untouched whenever the reader leaves a document to the parser.
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

#include "core/files/SecureMemory.h"
#include "core/text/CodePage.h"
#include "core/text/Utf8.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"
#include "core/vault/VaultXmlReader.h"
#include "support/Locales.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::Dump;
using test::Item;
using test::ReadFile;
using test::RootCollator;
using test::TempDir;
using test::TestKey;

// ------------------------------------------------------- reference writer

// The escapes of an attribute value as the former writer made them: false
// (nothing appended) when checkUtf8 is set and the text is not UTF-8.
bool ReferenceEscapeUtf8(std::string& out, std::string_view text, bool checkUtf8) {
  // mark is the length of out before this value, so a failed UTF-8 check can drop everything
  // appended for it and leave out exactly as the caller passed it in.
  const size_t mark = out.size();
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = s[i];
    if (c >= 0x80) {
      // With checkUtf8, a byte at or above 0x80 takes the whole sequence length from
      // Utf8SequenceLength, and 0 means the text is not UTF-8. Without it, each such byte is
      // copied alone, so any byte sequence passes unescaped.
      const size_t len = checkUtf8 ? Utf8SequenceLength(s, i, text.size()) : 1;
      if (len == 0) {
        out.resize(mark);
        return false;
      }
      out.append(text.substr(i, len));
      i += len;
      continue;
    }
    // Only &, < and " are escaped, while > and ' are copied, since every value sits between double
    // quotes. Bytes below 0x20 become decimal references: a tab (9) gives "&#9;" and 0x1F gives
    // "&#31;". 0x7F is not below 0x20, so it is copied.
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20) {
          // The longest reference made here is "&#31;", five characters plus the terminator, which
          // fits in eight bytes.
          char numeric[8];
          std::snprintf(numeric, sizeof numeric, "&#%u;", static_cast<unsigned>(c));
          out += numeric;
        } else {
          out += static_cast<char>(c);
        }
    }
    ++i;
  }
  return true;
}

void ReferenceAttribute(std::string& out, const char* name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  // In a UTF-8 code page the value is first tried as it stands. If the code page is another one,
  // or the check fails and appends nothing, the value is converted with ToUtf8 and escaped again
  // without a check, starting right after the opening quote.
  if (!SystemCodePageIsUtf8() || !ReferenceEscapeUtf8(out, value, true))
    ReferenceEscapeUtf8(out, ToUtf8(std::string(value)), false);
  out += '"';
}

std::string ReferenceDocument(const VaultTree& tree) {
  // The line break after <Vorq> is written only before the first folder, so a tree without folders
  // gives "<Vorq></Vorq>", as the writer test checks.
  std::string out = "<Vorq>";
  bool first = true;
  // Folders are written flat, one after another, whatever their depth: each element is closed
  // before the walk reaches the next folder. Inside a folder, only its record children are
  // written, and a subfolder gets its own element when the walk reaches it.
  for (const Node* n = tree.AbsoluteNode(0); n != nullptr; n = tree.Next(n)) {
    if (n->Kind() != NodeKind::kFolder) continue;
    if (first) out += "\r\n";
    first = false;
    out += "  <Folder";
    ReferenceAttribute(out, "Name", n->Text());
    out += n->Expanded() ? " Expand=\"True\"" : " Expand=\"False\"";
    bool hasRecords = false;
    for (int i = 0; i < n->ChildCount(); ++i) {
      const Node* r = n->Child(i);
      if (r->Kind() != NodeKind::kRecord) continue;
      // The '>' that opens a folder's body is written only at its first record. A folder with no
      // records, or with only subfolders, closes as "<Folder .../>".
      if (!hasRecords) out += '>';
      hasRecords = true;
      const RecordData empty;
      // A record node without data, like "no fields" in the fixture, writes all four fields from a
      // default-constructed RecordData.
      const RecordData& item = r->Data() != nullptr ? *r->Data() : empty;
      out += "<Record";
      ReferenceAttribute(out, "Title", r->Text());
      ReferenceAttribute(out, "URL", item.URL);
      ReferenceAttribute(out, "Name", item.Name);
      ReferenceAttribute(out, "Password", item.Password);
      ReferenceAttribute(out, "Note", item.Note);
      out += "/>";
    }
    // Each folder ends with "\r\n", whether it closes with an end tag or self-closes.
    out += hasRecords ? "</Folder>\r\n" : "/>\r\n";
  }
  return out + "</Vorq>";
}

// ---------------------------------------------------------------- fixture

// Every kind of value the writer meets: escapes, control characters, text
// of two to four bytes a character, bytes that are not UTF-8, empty fields,
// a record without fields, values longer than the writer's buffer, nested
// folders, and enough records for the document to pass through the buffer
// many times, split at every kind of place.
void FillVaried(VaultTree& tree) {
  // The string holds tab, LF, CR, 0x01, 0x02, 0x1F and 0x7F but no NUL, so it reaches both the
  // numeric-reference branch and the copied 0x7F.
  const std::string controls = std::string("nul-less \x01\x02\t\n\r\x1F\x7F end");
  Node* plain = tree.AddFolder("Web Mail Sites");
  Node* nasty = tree.AddFolder("a&b<c>d\"e'f &amp; ]]> \t tab");
  Node* wide = tree.AddFolder("Überweisungen 中文 😀");
  tree.AddFolder("");
  tree.AddFolder("Empty and expanded");
  // The last top-level folder is the one just added, "Empty and expanded", so a folder with no
  // records still carries Expand="True".
  tree.SetExpanded(tree.TopLevel(tree.TopLevelCount() - 1), true);
  tree.SetExpanded(nasty, true);
  Node* outer = tree.AddFolder("Outer");
  Node* inner = tree.AddFolder("Inner");
  tree.AddRecord(inner, "inside", Item("u", "", "", ""));
  // After the move, Outer holds both a folder and records, which the writer must flatten.
  EXPECT_TRUE(tree.Move(inner, outer));
  tree.AddRecord(outer, "outside", Item("v", "", "", ""));
  tree.AddNode(outer, "no fields", NodeKind::kRecord, nullptr);

  tree.AddRecord(nasty, "<Title \"quoted\">",
                 Item("http://x/?a=1&b=2", "名字", "p\"<&>'w", "one\r\ntwo\nthree\rfour\n"));
  tree.AddRecord(nasty, "", Item("", "", "", ""));
  tree.AddRecord(nasty, "controls", Item(controls, "\t", "\r\n", "\x1F"));
  tree.AddRecord(wide, "Ünïcödé 名字 😀", Item("ü", "€", "😀😀", "中文 & <\""));
  // The title and the four fields hold bytes that the fixture treats as not UTF-8, which sends the
  // writer down the ToUtf8 path.
  tree.AddRecord(wide, "not UTF-8 \xFF",
                 Item("\xC0\x80", "\xED\xA0\x80", "a\xE2\x82", "\xF4\x90\x80\x80"));
  std::string longNote;
  // Each of the 800 lines mixes escapes with two- to four-byte characters. longBad adds 0xFF only
  // at the very end, so the reference escapes a long valid prefix before discarding it and
  // converting the whole value.
  for (int i = 0; i < 800; ++i) longNote += "line & <b> \"q\" é中😀\r\n";
  std::string longBad = longNote + "\xFF";
  std::string huge;
  // Of the 20000 pieces, those with i divisible by 7 are "&\"<", which happens 2858 times and
  // gives 15 escaped bytes each. The other 17142 pieces are 8 letters each. Each huge value
  // therefore escapes to about 180000 bytes.
  for (int i = 0; i < 20000; ++i) huge += (i % 7 == 0) ? "&\"<" : "abcdefgh";
  tree.AddRecord(wide, "long values", Item(longNote, longBad, huge, huge + "é"));
  const char* kWords[] = {"mail", "bank & co", "shop <1>", "forum \"x\"", "cloud", "ünï"};
  // The password repeats i%40 copies of one byte of "a&<\"é\t" chosen by i%6. Since é is two
  // bytes, 4 and 5 pick its lead and trail bytes. Every third record (i%3 == 0) has an empty note.
  for (int i = 0; i < 1200; ++i) {
    std::string n = std::to_string(i);
    tree.AddRecord(plain, kWords[i % 6] + (" " + n),
                   Item("https://www." + n + ".example.com/login?a=" + n + "&b=" + kWords[i % 6],
                        "user" + n + "@example.org",
                        std::string(static_cast<size_t>(i % 40), "a&<\"é\t"[i % 6]) + n,
                        i % 3 == 0 ? "" : "note\r\n" + n));
  }
}

class VaultXmlTest : public ::testing::Test {
 protected:
  // Each test starts in a UTF-8 locale, and dir_ is a fresh temporary directory for the files it
  // writes.
  void SetUp() override { test::UseUtf8Locale(); }
  TempDir dir_;
};

TEST_F(VaultXmlTest, WriterGivesTheBytesOfTheFormerWriter) {
  VaultTree tree(RootCollator());
  FillVaried(tree);
  const std::string document = BuildDocument(tree);
  // Here 4 * 65536 is 262144 bytes; the two huge values alone exceed it.
  ASSERT_GT(document.size(), 4 * 65536u);
  EXPECT_EQ(document, ReferenceDocument(tree));
  // A save writes the same bytes as encrypting that document.
  const std::string saved = dir_ / "saved.vorq";
  const std::string direct = dir_ / "direct.vorq";
  // The files can match only if saving and XMLToFile encrypt the same document to the same bytes
  // for the same password and key.
  SaveDB(tree, saved, "pw", TestKey());
  XMLToFile(ReferenceDocument(tree), direct, "pw", TestKey());
  EXPECT_EQ(ReadFile(saved), ReadFile(direct));
  // And small trees, whose document ends inside the first buffer.
  VaultTree empty(RootCollator());
  EXPECT_EQ(BuildDocument(empty), ReferenceDocument(empty));
  EXPECT_EQ(BuildDocument(empty), "<Vorq></Vorq>");
  empty.AddFolder("one");
  EXPECT_EQ(BuildDocument(empty), ReferenceDocument(empty));
}

TEST_F(VaultXmlTest, WriterGivesTheBytesOfTheFormerWriterInAnotherCodePage) {
  // An empty result from MakeLocale means the GBK locale was generated under dir_, and LOCPATH
  // makes setlocale look for it there.
  ASSERT_EQ(test::MakeLocale(dir_.path(), "zh_CN.GBK"), "");
  ASSERT_EQ(setenv("LOCPATH", dir_.path().c_str(), 1), 0);
  ASSERT_NE(std::setlocale(LC_ALL, "zh_CN.GBK"), nullptr)
      << "the generated GBK locale does not load";
  VaultTree tree(RootCollator());
  tree.AddRecord(tree.AddFolder("\xD6\xD0\xCE\xC4 & <>"), "\xC3\xFB\xD7\xD6 \"t\"",
                 Item("\xB0\xA1\t", "", "a&b", "\r\n\xD6\xD0"));
  const std::string document = BuildDocument(tree);
  const std::string reference = ReferenceDocument(tree);
  // The locale and LOCPATH are restored before the comparisons, so later tests run in UTF-8
  // whichever expectation fails.
  std::setlocale(LC_ALL, "C.UTF-8");
  unsetenv("LOCPATH");
  EXPECT_EQ(document, reference);
  // The folder name's GBK bytes must come out in UTF-8, with & and < escaped and > left as it is.
  EXPECT_NE(document.find("中文 &amp; &lt;>"), std::string::npos) << document;
}

// ----------------------------------------------------------------- reader

// What the general parser makes of a document: the same text behind a
// comment, which the one-pass reader never takes.
std::string LoadedByParser(const std::string& document) {
  VaultTree tree(RootCollator());
  try {
    // A VaultError becomes an "error: " string, so a tree and a failure compare as plain text.
    LoadTree("<!---->" + document, tree);
  } catch (const VaultError& e) {
    return std::string("error: ") + e.what();
  }
  return Dump(tree);
}

std::string Loaded(const std::string& document) {
  VaultTree tree(RootCollator());
  try {
    // LoadTree gets the document as it stands and takes whichever path it chooses.
    LoadTree(document, tree);
  } catch (const VaultError& e) {
    return std::string("error: ") + e.what();
  }
  return Dump(tree);
}

TEST_F(VaultXmlTest, ReaderBuildsTheTreeTheParserBuilds) {
  VaultTree tree(RootCollator());
  FillVaried(tree);
  const std::string written = BuildDocument(tree);
  // Equivalent spellings the reader also takes: other space between
  // attributes and before the end of a tag, other Boolean values, the
  // named references the writer does not use.
  const std::string spelled =
      "<Vorq>\n<Folder \t Name=\"x &apos;&gt;&quot;\"  Expand=\" -0.5e1 \" >\n"
      "<Record\r\nTitle=\"b&#9;&#0031;&#127;\" URL=\"\" Name=\"n\" Password=\"&lt;&amp;\" "
      "Note=\"a\" />\n  <Record Title=\"a\" URL=\"u\" Name=\"\" Password=\"\" Note=\"\"/>"
      "</Folder><Folder Name=\"\" Expand=\"0\"/><Folder Name=\"e\" Expand=\"tRUE\"></Folder>"
      "</Vorq>\r\n \t";
  for (const std::string& document : {written, spelled, std::string("<Vorq></Vorq>")}) {
    SecretString text(document);
    VaultTree fresh(RootCollator());
    // Read returns true when the reader takes the whole document. The tree is finished with
    // FinishBulk before it is dumped.
    ASSERT_TRUE(VaultXmlReader(text, fresh).Read()) << document.substr(0, 200);
    fresh.FinishBulk();
    // A successful read leaves the SecretString empty.
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(Dump(fresh), LoadedByParser(document));
    EXPECT_EQ(Loaded(document), LoadedByParser(document));
  }
  // The fields of a loaded vault are text of its own that edits can change.
  VaultTree loaded(RootCollator());
  LoadTree(written, loaded);
  Node* record = nullptr;
  for (int i = 0; i < loaded.TopLevelCount() && record == nullptr; ++i)
    if (loaded.TopLevel(i)->Text() == "Web Mail Sites") record = loaded.TopLevel(i)->Child(0);
  ASSERT_NE(record, nullptr);
  // Name is copied before the edit, so the checks show that a longer Password leaves Name intact.
  const std::string before = record->Data()->Name.c_str();
  loaded.SetField(record, &RecordData::Password, "changed & longer than before");
  EXPECT_EQ(record->Data()->Password, "changed & longer than before");
  EXPECT_EQ(record->Data()->Name, before);
}

TEST_F(VaultXmlTest, ReaderLeavesOtherDocumentsToTheParserWithTheTextAsItWas) {
  // A good beginning first (values read and closed in place, one decoded),
  // so that the reader has changed the text before it stops.
  const std::string head =
      "<Vorq>\r\n  <Folder Name=\"f\" Expand=\"True\">"
      "<Record Title=\"t\" URL=\"u\" Name=\"n\" Password=\"p&amp;&#10;\" Note=\"\"/>";
  const std::string tail = "</Folder>\r\n</Vorq>";
  const std::string record = "<Record Title=\"r\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>";
  struct Case {
    const char* what;
    std::string document;
  };
  // Each case follows the valid head with exactly one thing the reader does not take.
  const Case cases[] = {
      {"attributes in another order",
       head + "<Record URL=\"u\" Title=\"t\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"an attribute missing",
       head + "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"\"/>" + tail},
      {"an attribute more",
       head + "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"\" Note=\"\" X=\"1\"/>" + tail},
      {"an attribute twice",
       head + "<Record Title=\"t\" Title=\"u\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" +
           tail},
      {"a folder without Expand", head + tail + "<Folder Name=\"g\"/>"},
      {"a comment", head + "<!-- c -->" + record + tail},
      {"text between records", head + "text" + record + tail},
      {"an element in a record",
       head + "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"><X/></Record>" +
           tail},
      {"another element", head + "<Other/>" + tail},
      {"a record outside a folder", head + tail.substr(0, 11) + record + "</Vorq>"},
      {"a character reference beyond ASCII",
       head + "<Record Title=\"&#233;\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"a hexadecimal reference",
       head + "<Record Title=\"&#x41;\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"a reference to NUL",
       head + "<Record Title=\"a&#0;b\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"an unknown entity",
       head + "<Record Title=\"&nbsp;\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"an '&' alone",
       head + "<Record Title=\"a & b\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"a line break as it is",
       head + "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"a\r\nb\tc\" Note=\"\"/>" + tail},
      {"single quotes",
       head + "<Record Title='t' URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"space around '='",
       head + "<Record Title = \"t\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"an end tag with space", head + "</Folder >\r\n</Vorq>"},
      {"an end tag in full",
       head + "<Record Title=\"t\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"></Record>" + tail},
      {"bytes that are not UTF-8",
       head + "<Record Title=\"\xFF\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"a NUL byte", head + "<Record Title=\"a" + std::string(1, '\0') +
                         "b\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>" + tail},
      {"text after the root", head + tail + "x"},
      {"a comment after the root", head + tail + "<!-- c -->"},
      {"a declaration first", "<?xml version=\"1.0\"?>" + head + tail},
      {"an Expand value that is no Boolean", head + tail + "<Folder Name=\"g\" Expand=\"maybe\"/>"},
      {"an end tag missing", head},
      {"a value not closed", head + "<Record Title=\"abc"},
      {"a tag not closed", head + "<Record Title=\"a\" URL=\"\" Name=\"\" Password=\"\" Note=\"\""},
      {"the wrong end tag", head + "</Vorq>\r\n</Folder>"},
      {"a nested folder", head + "</Folder>\r\n<Folder Name=\"a\" Expand=\"False\"><Folder "
                                 "Name=\"b\" Expand=\"False\"/></Folder></Vorq>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SecretString text(c.document);
    VaultTree fresh(RootCollator());
    EXPECT_FALSE(VaultXmlReader(text, fresh).Read());
    // The text must be byte for byte as given, even though the head's password "p&amp;&#10;" was
    // decoded in place, and the tree must stay without nodes.
    EXPECT_EQ(text.view(), c.document);
    EXPECT_EQ(fresh.Count(), 0);
    // The general parser's tree or error, with the fault's line and
    // column in the document as it was.
    EXPECT_EQ(Loaded(c.document), LoadedByParser(c.document));
  }
}

TEST_F(VaultXmlTest, OpeningADocumentLeftToTheParserGivesItsTreeOrItsError) {
  const std::string path = dir_ / "v.vorq";
  const std::string good =
      "<Vorq>\r\n  <Folder Name=\"f\" Expand=\"True\"><!-- c -->"
      "<Record Title=\"t\" URL=\"u\" Name=\"n\" Password=\"p&amp;\" "
      "Note=\"\"/></Folder>\r\n</Vorq>";
  // The good document is encrypted to the file. Its comment makes the one-pass reader leave it to
  // the parser inside OpenVault.
  XMLToFile(good, path, "pw", TestKey());
  VaultTree tree(RootCollator());
  ASSERT_TRUE(OpenVault(path, "pw", tree, TestKey()));
  EXPECT_EQ(Dump(tree), LoadedByParser(good));
  const std::string bad =
      "<Vorq>\r\n  <Folder Name=\"f\" Expand=\"True\">"
      "<Record Title=\"t\" URL=\"u\" Name=\"n\" Password=\"p&amp;\" Note=\"\"/></Folder>\r\n"
      "  <Folder Name=\"g\" Expand=\"perhaps\"/>\r\n</Vorq>";
  // On the third line, "  <Folder Name=\"g\" Expand=\"" takes columns 1 to 27, so the value
  // "perhaps" starts at column 28, the position the error must report.
  XMLToFile(bad, path, "pw", TestKey());
  try {
    OpenVault(path, "pw", tree, TestKey());
    // Reached only if OpenVault returns instead of throwing.
    ADD_FAILURE() << "a bad Expand value was taken";
  } catch (const VaultError& e) {
    EXPECT_EQ(std::string("error: ") + e.what(), LoadedByParser(bad));
    EXPECT_NE(std::string(e.what()).find("line 3, column 28"), std::string::npos) << e.what();
  }
  // The failed open leaves the tree exactly as the earlier successful one loaded it.
  EXPECT_EQ(Dump(tree), LoadedByParser(good));
}

}  // namespace
}  // namespace murokey
