/*
 * Tests the vault file format and the path a save takes. The tests cover the XML document built
 * from a tree, the encrypted container checked against a reference computed here from Sha1 and
 * Rijndael, the check on the first six decrypted bytes, and the loading rules and error messages.
 * ReferenceDigest and ReferenceEncrypt rebuild the key and the ciphertext without the library's
 * own code, so equal bytes confirm the format. FailingSaveTest first saves a small vault, then
 * saves a large tree over it while a failure is forced, and checks what is left on disk.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <gtest/gtest.h>
#include <span>
#include <string_view>

#include "core/crypto/Rijndael.h"
#include "core/crypto/Sha1.h"
#include "core/vault/VaultFile.h"
#include "support/FileSizeLimit.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::Dump;
using test::Item;
using test::ReadFile;
using test::RootCollator;
using test::TempDir;
using test::TestKey;
using test::WriteFile;

// The key digest and cipher computed here from the primitives directly, as
// an independent reference for the container format.
std::array<uint8_t, 20> ReferenceDigest(const std::string& password, const VaultKey& key) {
  // SHA-1 over the password bytes followed by the first four bytes of key.constant. Its 20 bytes
  // are the 160-bit cipher key.
  std::array<uint8_t, 20> d{};
  Sha1 h;
  h.Init();
  h.Update(std::string_view(password));
  h.Update(std::span(key.constant.data(), 4));
  h.Final(d);
  return d;
}

// CBC over whole blocks, the chaining value encrypted once more for the tail.
std::string ReferenceEncrypt(const std::string& plain, const std::string& password,
                             const VaultKey& key) {
  Rijndael c;
  const auto digest = ReferenceDigest(password, key);
  c.Init(digest, 160, key.iv);
  // The chain starts as the IV and is kept here by hand; c is used only to encrypt single blocks.
  uint8_t chain[16];
  std::memcpy(chain, key.iv.data(), 16);
  std::string out;
  size_t i = 0;
  for (; i + 16 <= plain.size(); i += 16) {
    uint8_t block[16];
    for (int k = 0; k < 16; ++k) block[k] = static_cast<uint8_t>(plain[i + k]) ^ chain[k];
    c.EncryptBlock(block, chain);
    out.append(reinterpret_cast<char*>(chain), 16);
  }
  // For 17 bytes, one block is chained and byte 16 is XORed with pad[0]. For 6 bytes, no block is
  // chained and pad is the encrypted IV.
  if (i < plain.size()) {
    uint8_t pad[16];
    c.EncryptBlock(chain, pad);
    for (size_t k = 0; i + k < plain.size(); ++k) out += static_cast<char>(plain[i + k] ^ pad[k]);
  }
  c.Wipe();
  return out;
}

class VaultFileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseUtf8Locale(); }
  TempDir dir_;
  const VaultKey key_ = TestKey();
};

// "<Vorq></Vorq>" is 13 bytes, shorter than one block, so the whole file is the tail case: each
// byte is XORed with the encrypted IV.
TEST_F(VaultFileTest, EmptyVaultIsThirteenBytesOfEncryptedIvXorRootTags) {
  VaultTree tree(RootCollator());
  const std::string path = dir_ / "empty.vorq";
  EXPECT_EQ(BuildDocument(tree), "<Vorq></Vorq>");
  SaveDB(tree, path, "pass", key_);
  const std::string file = ReadFile(path);
  ASSERT_EQ(file.size(), 13u);

  Rijndael c;
  const auto digest = ReferenceDigest("pass", key_);
  c.Init(digest, 160, key_.iv);
  uint8_t eiv[16];
  c.EncryptBlock(key_.iv, eiv);
  const std::string plain = "<Vorq></Vorq>";
  for (size_t i = 0; i < 13; ++i) {
    EXPECT_EQ(static_cast<uint8_t>(file[i]), static_cast<uint8_t>(plain[i]) ^ eiv[i]) << i;
  }
  // The library's VaultKeyDigest must equal the reference digest computed above.
  EXPECT_TRUE(digest == VaultKeyDigest("pass", key_));

  VaultTree loaded(RootCollator());
  // The built-in folders are added first, so a Count of 0 shows that loading replaces the tree
  // instead of adding to it.
  loaded.AddBuiltInFolders();
  ASSERT_TRUE(OpenVault(path, "pass", loaded, key_));
  EXPECT_EQ(loaded.Count(), 0);
}

TEST_F(VaultFileTest, DocumentBytesAreExact) {
  VaultTree tree(RootCollator());
  Node* web = tree.AddFolder("Web Mail Sites");
  tree.AddFolder("Forums");
  tree.AddRecord(web, "Mail", Item("http://mail.example.com", "bob", "s3cret", "n"));
  tree.AddRecord(web, "Another", Item("", "", "", ""));
  tree.SetExpanded(web, true);
  // Folders and records appear in name order, not the order they were added. Each top-level folder
  // sits on its own CRLF line with two spaces before it, its records follow inline, and Expand is
  // written as True or False.
  EXPECT_EQ(BuildDocument(tree),
            "<Vorq>\r\n"
            "  <Folder Name=\"Forums\" Expand=\"False\"/>\r\n"
            "  <Folder Name=\"Web Mail Sites\" Expand=\"True\">"
            "<Record Title=\"Another\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>"
            "<Record Title=\"Mail\" URL=\"http://mail.example.com\" Name=\"bob\" "
            "Password=\"s3cret\" Note=\"n\"/>"
            "</Folder>\r\n"
            "</Vorq>");
}

TEST_F(VaultFileTest, FolderBelowTopLevelIsWrittenAsItsOwnFolderAndStrayRecordsAreNot) {
  VaultTree tree(RootCollator());
  Node* outer = tree.AddFolder("Outer");
  Node* inner = tree.AddFolder("Inner");
  tree.AddRecord(inner, "in", Item("u", "", "", ""));
  tree.AddRecord(outer, "out", Item("v", "", "", ""));
  ASSERT_TRUE(tree.Move(inner, outer));
  tree.AddNode(tree.AddRecord(outer, "rec", nullptr), "below a record", NodeKind::kRecord, nullptr);
  tree.AddNode(nullptr, "top-level record", NodeKind::kRecord, Item("", "", "", ""));
  // After Move, Inner lies below Outer yet is written as a separate folder after it. A record
  // added with null data ("rec") is written with every field empty. The record below a record and
  // the top-level record are not written.
  EXPECT_EQ(BuildDocument(tree),
            "<Vorq>\r\n"
            "  <Folder Name=\"Outer\" Expand=\"False\">"
            "<Record Title=\"out\" URL=\"v\" Name=\"\" Password=\"\" Note=\"\"/>"
            "<Record Title=\"rec\" URL=\"\" Name=\"\" Password=\"\" Note=\"\"/>"
            "</Folder>\r\n"
            "  <Folder Name=\"Inner\" Expand=\"False\">"
            "<Record Title=\"in\" URL=\"u\" Name=\"\" Password=\"\" Note=\"\"/>"
            "</Folder>\r\n"
            "</Vorq>");
}

TEST_F(VaultFileTest, ContainerIsCbcWithAnEncryptedChainTailForEveryLength) {
  const std::string path = dir_ / "v.vorq";
  // The lengths fall just below, at and past multiples of 16 and of 8192. Each file is exactly as
  // long as its text and matches the reference byte for byte.
  for (size_t len : {6u, 15u, 16u, 17u, 32u, 47u, 8192u, 8193u, 8192u * 2 + 5}) {
    // Starting with "<Vorq>" lets FileToXML's check on the first six bytes accept the text on
    // reading back.
    std::string doc = "<Vorq>";
    while (doc.size() < len) doc += static_cast<char>('a' + doc.size() % 26);
    XMLToFile(doc, path, "password", key_);
    const std::string file = ReadFile(path);
    ASSERT_EQ(file.size(), len);
    EXPECT_EQ(file, ReferenceEncrypt(doc, "password", key_)) << len;
    std::string back;
    ASSERT_TRUE(FileToXML(path, "password", back, key_));
    EXPECT_EQ(back, doc);
  }
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The file written is private: mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(VaultFileTest, SpecialCharactersAndLineBreaksSurviveSaveAndLoad) {
  VaultTree tree(RootCollator());
  // This text holds the characters XML must escape, a CDATA closer and a tab. The note below holds
  // all three line-break forms, which the find after loading shows survive as written.
  const std::string nasty = "a&b<c>d\"e'f &amp; ]]> \t tab";
  Node* f = tree.AddFolder(nasty);
  tree.AddRecord(
      f, "<Title \"quoted\">",
      Item("http://x/?a=1&b=2", "名字", "p\"<&>'w", "line one\r\nline two\nthree\rfour\n"));
  tree.AddRecord(f, "", Item("", "", "", ""));
  tree.SetExpanded(f, true);
  const std::string path = dir_ / "v.vorq";
  SaveDB(tree, path, "pw12", key_);
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(path, "pw12", loaded, key_));
  EXPECT_EQ(Dump(loaded), Dump(tree));
  EXPECT_NE(Dump(loaded).find("line one\r\nline two\nthree\rfour\n"), std::string::npos);
}

TEST_F(VaultFileTest, WrongPasswordAndForeignFilesChangeNothing) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  const std::string path = dir_ / "v.vorq";
  SaveDB(tree, path, "right", key_);
  const std::string foreign = dir_ / "foreign";
  WriteFile(foreign, "<Vorq> this is plain text, not a vault");
  const std::string empty = dir_ / "empty";
  WriteFile(empty, "");

  VaultTree target(RootCollator());
  target.AddFolder("Mine");
  const std::string before = Dump(target);
  std::string document = "untouched";
  // No failed read may touch the output string or the target tree. "Right" fails, so the password
  // is case-sensitive. The empty file returns false instead of throwing.
  for (const auto& [file, password] :
       {std::pair{path, "wrong"}, {path, "Right"}, {foreign, "right"}, {empty, "right"}}) {
    EXPECT_FALSE(FileToXML(file, password, document, key_)) << file << " " << password;
    EXPECT_FALSE(OpenVault(file, password, target, key_));
    EXPECT_EQ(document, "untouched");
    EXPECT_EQ(Dump(target), before);
  }
  // Another build's key constant is a wrong password too; so is another IV
  // where it touches the first six bytes (CBC: the IV's byte i only changes
  // the first block's byte i).
  VaultKey other = key_;
  // Byte 3 lies within the four bytes of the constant that the digest uses.
  other.constant[3] ^= 1;
  EXPECT_FALSE(FileToXML(path, "right", document, other));
  other = key_;
  other.iv[0] ^= 1;
  EXPECT_FALSE(FileToXML(path, "right", document, other));
  EXPECT_EQ(document, "untouched");
  // A missing file throws VaultError, while a wrong password only returns false.
  EXPECT_THROW(FileToXML(dir_ / "missing.vorq", "right", document, key_), VaultError);
}

TEST_F(VaultFileTest, ValidityTestIsExactOnTheFirstSixBytes) {
  const std::string path = dir_ / "v.vorq";
  struct Case {
    std::string document;
    bool valid;
  };
  // Only text that begins with exactly "<Vorq>" is accepted. Other case, leading whitespace, a
  // UTF-8 byte order mark and the five bytes "<Vorq" all fail, and the document then keeps its old
  // value.
  const Case cases[] = {
      {"<Vorq>", true},
      {"<Vorq></Vorq>", true},
      {"<vorq></vorq>", false},
      {"<VORQ></VORQ>", false},
      {" <Vorq></Vorq>", false},
      {"\r\n<Vorq></Vorq>", false},
      {"\xEF\xBB\xBF<Vorq></Vorq>", false},
      {"<Vorq", false},
      {"", false},
  };
  for (const Case& c : cases) {
    XMLToFile(c.document, path, "pw", key_);
    std::string document = "before";
    EXPECT_EQ(FileToXML(path, "pw", document, key_), c.valid) << c.document;
    EXPECT_EQ(document, c.valid ? c.document : "before");
  }
}

TEST_F(VaultFileTest, LoadSkipsStrayRecordsUnknownElementsAndReadsExpand) {
  const std::string document =
      "<Vorq>\r\n"
      "  <Record Title=\"stray\"/>\r\n"
      "  <!-- a comment --><Other Name=\"x\"><Folder Name=\"deep\"/></Other>\r\n"
      "  <Folder Name=\"b\" Expand=\"true\">text<Record Title=\"r2\" URL=\"u\"/><Unknown/>"
      "<Record Title=\"r1\" Name=\"n\" Password=\"p\" Note=\"o\"/><Folder "
      "Name=\"nested\"/></Folder>\r\n"
      "  <Folder Name=\"a\" Expand=\"1\"/>\r\n"
      "  <Folder Name=\"c\"/>\r\n"
      "  <Folder Name=\"d\" Expand=\"FALSE\"/>\r\n"
      "  <Folder Name=\"e\" Expand=\"0\"/>\r\n"
      "  <Folder Name=\"f\" Expand=\"TRUE\"/>\r\n"
      "  <Folder Name=\"g\" Expand=\"-2\"/>\r\n"
      "  <Folder/>\r\n"
      "</Vorq>\r\n";
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  LoadTree(document, tree);
  // Top-level records, comments, text, unknown elements and everything inside them (even a
  // Folder), and nested folders are all skipped; the built-in folders are replaced. Expand follows
  // ParseBoolean: "1", "TRUE" and "-2" expand, while a missing Expand collapses. A Folder without
  // Name becomes F-[] and sorts first.
  EXPECT_EQ(Dump(tree),
            "F-[]\n"
            "F+[a]\n"
            "F+[b]\n"
            "  R-[r1] {|n|p|o}\n"
            "  R-[r2] {u|||}\n"
            "F-[c]\n"
            "F-[d]\n"
            "F-[e]\n"
            "F+[f]\n"
            "F+[g]\n");
}

// Errors say where and what was expected, and never quote the document:
// the text around a fault may well be a password ("hunter2" stands by each
// fault here).
TEST_F(VaultFileTest, BadExpandOrParseErrorLeavesTheTreeExactlyAsItWas) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  // The tree is filled first, so every failing load can be checked to change nothing at all: no
  // folder loaded before the fault is kept.
  tree.AddRecord(tree.TopLevel(1), "keep", Item("u", "n", "p", "note"));
  const std::string before = Dump(tree);
  struct Case {
    std::string document;
    std::vector<std::string> inMessage;
  };
  const Case cases[] = {
      {"<Vorq>\r\n  <Folder Name=\"ok\" Expand=\"True\"><Record Title=\"x\" "
       "Password=\"hunter2\"/></Folder>\r\n"
       "  <Folder Name=\"hunter2\" Expand=\"yes\"/>\r\n</Vorq>",
       {"line 3, column 34", "Expand", "Boolean"}},
      {"<Vorq>\r\n  <Folder Name=\"a\" Expand=\"True\"><Record "
       "Title=\"hunter2\"</Folder>\r\n</Vorq>",
       {"line 2, column 57", "Error parsing start element tag", "expected an attribute"}},
      {"<Vorq>\r\n  <Folder Name=\"hunter2\" Expand=\"True\"/>\r\n  <Folder Name=\"b\">\r\n</Vorq>",
       {"line 4, column 3", "Start-end tags mismatch", "expected the end tag"}},
      {"<Vorq>\r\n\r\n\r\n  <Folder Name=hunter2/>\r\n</Vorq>",
       {"line 4, column 16", "expected '='"}},
      {"<Vorq>\n<Folder Name=\"\xE4\xB8\xAD\xE6\x96\x87\"><Record "
       "Password=\"hunter2\"></Folder></Vorq>",
       {"line 2, column 48"}},  // characters, not bytes
      {"<Vorq>", {"line 1, column 6", "expected the end tag"}},
  };
  for (const Case& c : cases) {
    try {
      LoadTree(c.document, tree);
      ADD_FAILURE() << "loaded: " << c.document;
    } catch (const VaultError& e) {
      const std::string m = e.what();
      for (const std::string& part : c.inMessage) {
        EXPECT_NE(m.find(part), std::string::npos) << m << " lacks " << part;
      }
      EXPECT_EQ(m.find("hunter2"), std::string::npos) << m;
      // Neither the password next to the fault nor any markup ('<') may appear in the message.
      EXPECT_EQ(m.find('<'), std::string::npos) << m;
    }
    EXPECT_EQ(Dump(tree), before);
  }
}

TEST_F(VaultFileTest, DamagedVaultWithTheRightPasswordFailsClearlyAndLeavesTheTree) {
  const std::string path = dir_ / "v.vorq";
  // The line breaks inside the first Name are real ones, which in-place
  // parsing turns into spaces: the position is still counted in the text.
  XMLToFile(
      "<Vorq>\r\n  <Folder Name=\"a\nb\" Expand=\"True\"/>\r\n  <Folder Name=\"x\"\r\n"
      "Expand=\"False\"><Record Title=\"t\" Password=\"hunter2\"></Folder>\r\n</Vorq>",
      path, "pw12", key_);
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  const std::string before = Dump(tree);
  try {
    OpenVault(path, "pw12", tree, key_);
    ADD_FAILURE() << "opened a damaged vault";
  } catch (const VaultError& e) {
    const std::string m = e.what();
    EXPECT_NE(m.find("Start-end tags mismatch"), std::string::npos) << m;
    EXPECT_NE(m.find("line 5, column 55"), std::string::npos) << m;
    EXPECT_EQ(m.find("hunter2"), std::string::npos) << m;
    EXPECT_EQ(m.find("Folder>"), std::string::npos) << m;
  }
  EXPECT_EQ(Dump(tree), before);
}

TEST_F(VaultFileTest, EqualDocumentBeginningsGiveEqualFileBeginnings) {
  VaultTree a(RootCollator());
  VaultTree b(RootCollator());
  a.AddBuiltInFolders();
  b.AddBuiltInFolders();
  a.AddRecord(a.TopLevel(5), "x", nullptr);  // changes only the last folder
  const std::string docA = BuildDocument(a);
  const std::string docB = BuildDocument(b);
  // The cipher block ending at byte i depends only on the text up to i. So every whole block
  // inside the common part matches, and the first block holding a difference does not; if common
  // were 130, whole would be 128.
  size_t common = 0;
  while (common < docA.size() && common < docB.size() && docA[common] == docB[common]) ++common;
  ASSERT_GT(common, 100u);
  SaveDB(a, dir_ / "a.vorq", "same", key_);
  SaveDB(b, dir_ / "b.vorq", "same", key_);
  const std::string fa = ReadFile(dir_ / "a.vorq");
  const std::string fb = ReadFile(dir_ / "b.vorq");
  const size_t whole = common / 16 * 16;  // blocks entirely inside the common part
  EXPECT_EQ(fa.substr(0, whole), fb.substr(0, whole));
  EXPECT_NE(fa.substr(whole, 16), fb.substr(whole, 16));
}

// Saves a large tree over an existing small vault while something makes the
// save fail; the old vault must still open with its old content and no
// temporary file may be left behind.
class FailingSaveTest : public VaultFileTest {
 protected:
  // The 2000 records make the new document far larger than the old small vault, so a save can fail
  // part way through writing it.
  void SetUp() override {
    VaultFileTest::SetUp();
    old_.AddBuiltInFolders();
    old_.AddRecord(old_.TopLevel(0), "old record", Item("u", "n", "p", "n"));
    SaveDB(old_, path_, "pw12", key_);
    oldBytes_ = ReadFile(path_);
    Node* f = big_.AddFolder("Big");
    for (int i = 0; i < 2000; ++i) {
      big_.AddRecord(f, "record " + std::to_string(i),
                     Item("http://example.com/", "user", "password", "note"));
    }
  }
  // The old bytes, the old content and a folder holding only v.vorq together show that a failed
  // save neither touched the vault nor left another file behind.
  void ExpectOldVaultIntact() {
    EXPECT_EQ(ReadFile(path_), oldBytes_);
    VaultTree loaded(RootCollator());
    ASSERT_TRUE(OpenVault(path_, "pw12", loaded, key_));
    EXPECT_EQ(Dump(loaded), Dump(old_));
    EXPECT_EQ(dir_.Files(), std::vector<std::string>{"v.vorq"});
  }
  const std::string path_ = dir_ / "v.vorq";
  VaultTree old_{RootCollator()};
  VaultTree big_{RootCollator()};
  std::string oldBytes_;
};

TEST_F(FailingSaveTest, WriteFailingPartWayLeavesTheOldVault) {
  // A file size limit makes write() fail with EFBIG once the new file passes it.
  std::string message;
  try {
    // The limit lives only inside the try, and is lifted before the old vault is read back. At
    // 20000 bytes it stops the large document part way.
    test::FileSizeLimit full(20000);
    SaveDB(big_, path_, "pw12", key_);
  } catch (const VaultError& e) {
    message = e.what();
  }
  EXPECT_NE(message.find(path_), std::string::npos) << message;
  // The message names the vault's path and the system's text for EFBIG.
  EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
  ExpectOldVaultIntact();
}

TEST_F(FailingSaveTest, MissingFolderIsReportedAndCreatesNothing) {
  // The message must name the full missing path; the existing vault in dir_ is not touched.
  const std::string missing = dir_ / "no/such/folder/v.vorq";
  try {
    SaveDB(big_, missing, "pw12", key_);
    ADD_FAILURE() << "saved into a missing folder";
  } catch (const VaultError& e) {
    EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
  }
  ExpectOldVaultIntact();
}

TEST_F(FailingSaveTest, ReadOnlyFolderIsReportedAndLeavesTheOldVault) {
  // Root writes into read-only folders; the save then runs in a child
  // process that has given up root.
  const bool root = geteuid() == 0;
  const uid_t nobody = 65534;
  if (root) {
    // Both are given to the unprivileged user the child becomes, so the child owns a folder it
    // still cannot write to under mode 0555.
    ASSERT_EQ(chown(dir_.path().c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown(path_.c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(chmod(dir_.path().c_str(), 0555), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group is dropped before the user, because once the user is dropped the process can no
    // longer change its group.
    if (root && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(3);
    try {
      SaveDB(big_, path_, "pw12", key_);
      _exit(1);
    } catch (const VaultError& e) {
      const std::string m = e.what();
      _exit(m.find(path_) != std::string::npos && m.find("is read-only") != std::string::npos ? 0
                                                                                              : 2);
    }
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The exit codes come from the child: 0 means the error named the path and said read-only.
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "1: saved anyway, 2: unclear message, 3: could not drop root";
  // The folder's write permission is restored before the checks.
  ASSERT_EQ(chmod(dir_.path().c_str(), 0700), 0);
  ExpectOldVaultIntact();
}

TEST_F(VaultFileTest, SaveReplacesTheOldFileAndKeepsItPrivate) {
  const std::string path = dir_ / "v.vorq";
  WriteFile(path, "old content");
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  // A file that was 0644 before is 0600 after the save, and nothing else remains beside it, so the
  // old file was replaced and not merely rewritten in its own mode.
  SaveDB(tree, path, "pw12", key_);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(path, "pw12", loaded, key_));
  EXPECT_EQ(Dump(loaded), Dump(tree));
  EXPECT_EQ(dir_.Files(), std::vector<std::string>{"v.vorq"});
}

TEST_F(VaultFileTest, SaveThroughASymbolicLinkReplacesTheLinkedFile) {
  ::mkdir((dir_ / "real").c_str(), 0700);
  const std::string real = dir_ / "real/v.vorq";
  const std::string link = dir_ / "link.vorq";
  VaultTree tree(RootCollator());
  SaveDB(tree, real, "pw12", key_);
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  tree.AddBuiltInFolders();
  // Saving through the link keeps the link a link and writes into the file it points to. The file
  // then loads the six nodes AddBuiltInFolders made.
  SaveDB(tree, link, "pw12", key_);
  struct stat st {};
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(real, "pw12", loaded, key_));
  EXPECT_EQ(loaded.Count(), 6);
  EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"link.vorq", "real"}));
}

TEST_F(VaultFileTest, LoadedFieldsTakeEditsAndOutliveTheTreeTheyCameFrom) {
  // A loaded record's fields are views of the loaded text: edits give a
  // field a buffer of its own, copies and moves out of the tree keep their
  // text when the tree is replaced, and the other fields stay as loaded.
  const std::string path = dir_ / "fields.vorq";
  {
    VaultTree tree(RootCollator());
    Node* folder = tree.AddFolder("Mail");
    tree.AddRecord(folder, "A", Item("u1", "n1", "p1", "note1"));
    tree.AddRecord(folder, "B", Item("u2", "n2", "p&<\"2", "x\r\ny"));
    tree.AddRecord(folder, "C", Item("", "", "", ""));
    SaveDB(tree, path, "pw", key_);
  }
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(path, "pw", loaded, key_));
  Node* folder = loaded.TopLevel(0);
  Node* a = folder->Child(0);
  Node* b = folder->Child(1);
  // Copied before any edit and before the reload; it must keep "u1", "p1" and "note1" after the
  // tree is replaced.
  const RecordData copy = *a->Data();
  loaded.SetField(a, &RecordData::Password, "a much longer password than before");
  a->Data()->Note += " and more";
  // Moving b's password out leaves it empty, while b's other fields stay as loaded.
  const SecretString moved = std::move(b->Data()->Password);
  EXPECT_EQ(b->Data()->Password, "");
  EXPECT_EQ(b->Data()->Note, "x\r\ny");
  loaded.Delete(folder->Child(2));
  // The expected tree is built in a lambda and compared through a dereference: A holds both edits,
  // B has no password, and C has been deleted.
  EXPECT_EQ(Dump(loaded), Dump(*[] {
              auto expected = std::make_unique<VaultTree>(RootCollator());
              Node* f = expected->AddFolder("Mail");
              expected->AddRecord(
                  f, "A", Item("u1", "n1", "a much longer password than before", "note1 and more"));
              expected->AddRecord(f, "B", Item("u2", "n2", "", "x\r\ny"));
              return expected;
            }()));
  // Another vault replaces the tree and its loaded text.
  ASSERT_TRUE(OpenVault(path, "pw", loaded, key_));
  EXPECT_EQ(copy.URL, "u1");
  EXPECT_EQ(copy.Password, "p1");
  EXPECT_EQ(copy.Note, "note1");
  EXPECT_EQ(moved, "p&<\"2");
  EXPECT_EQ(loaded.TopLevel(0)->Child(1)->Data()->Password, "p&<\"2");
}

TEST(ParseBoolean, FollowsTheTrueFalseOrNumberRule) {
  struct Case {
    const char* text;
    bool ok;
    bool value;
  };
  // Case-insensitive True or False, otherwise a number, where nonzero means true ("-1", "2.5") and
  // zero false ("0.0"). Empty text, other words and trailing characters fail.
  const Case cases[] = {{"True", true, true},    {"true", true, true},   {"tRUE", true, true},
                        {"False", true, false},  {"FALSE", true, false}, {"1", true, true},
                        {"0", true, false},      {"-1", true, true},     {"2.5", true, true},
                        {"0.0", true, false},    {"", false, false},     {"yes", false, false},
                        {"Truex", false, false}, {"1x", false, false},   {"T", false, false}};
  for (const Case& c : cases) {
    // value starts as the opposite of the expected result, so a successful parse is seen to set
    // it.
    bool value = !c.value;
    EXPECT_EQ(ParseBoolean(c.text, value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
}  // namespace murokey
