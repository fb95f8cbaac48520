// Files a vault path should never have been given, and documents nobody
// should have written: each is refused with a clear error, nothing crashes,
// hangs or is changed without a word.
#include <fcntl.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <spawn.h>

#include "core/files/AtomicFile.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultFile.h"
#include "support/Locales.h"
#include "support/VaultTestSupport.h"

extern char** environ;

namespace murokey {
namespace {

using test::Dump;
using test::Item;
using test::ReadFile;
using test::RootCollator;
using test::TempDir;
using test::TestKey;
using test::WriteFile;

// Each test runs in a UTF-8 locale with a fresh temporary directory and a test key. The GBK test
// changes the locale itself and sets it back.
class HostileFileTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UseUtf8Locale(); }

  // The message of the VaultError that f throws ("" when it throws none).
  template <typename F>
  static std::string ErrorOf(F f) {
    // Only VaultError is caught, so any other exception still fails the test. An empty result
    // means no error, and tests compare against that.
    try {
      f();
    } catch (const VaultError& e) {
      return e.what();
    }
    return "";
  }

  TempDir dir_;
  const VaultKey key_ = TestKey();
};

// A document whose elements nest `depth` deep: Vorq, Folder, Record, then
// plain elements.
std::string Nested(int depth) {
  // Depth counts Vorq as 1, Folder as 2 and Record as 3, then adds one <x> per further level. For
  // example, Nested(5) is the three wrappers around <x><x></x></x>, and a depth below 3 gives just
  // an empty root.
  if (depth < 3) return "<Vorq/>";
  std::string text = "<Vorq><Folder Name=\"f\"><Record Title=\"r\">";
  for (int i = 3; i < depth; ++i) text += "<x>";
  for (int i = 3; i < depth; ++i) text += "</x>";
  return text + "</Record></Folder></Vorq>";
}

// The same document is fed to LoadTree, to OpenVault through a file written by XMLToFile, and to
// ImportTree.
TEST_F(HostileFileTest, NestingIsLimitedWithoutRecursionOnLoadImportAndOpen) {
  struct Case {
    int depth;
    bool loads;
  };
  // 300,000 levels crashed the freeing of the parsed document (one stack
  // frame per level); the limit is checked before anything walks it.
  const Case cases[] = {
      {3, true}, {kMaxDocumentDepth, true}, {kMaxDocumentDepth + 1, false}, {300000, false}};
  for (const Case& c : cases) {
    const std::string document = Nested(c.depth);
    const std::string path = dir_ / "deep.vorq";
    XMLToFile(document, path, "pw12", key_);
    VaultTree tree(RootCollator());
    // The folder "keep" shows whether a failed load left the tree as it was. A successful load
    // replaces it, so only f and r remain.
    tree.AddFolder("keep");
    const std::string before = Dump(tree);
    const std::string fromLoad = ErrorOf([&] { LoadTree(document, tree); });
    const std::string fromOpen = ErrorOf([&] { OpenVault(path, "pw12", tree, key_); });
    const std::string fromImport = ErrorOf([&] {
      VaultTree imported(RootCollator());
      ImportTree(document, imported);
    });
    // Import still fails on the <x> inside the record, so for it only the absence of a nesting
    // error is checked.
    if (c.loads) {
      EXPECT_EQ(fromLoad, "") << c.depth;
      EXPECT_EQ(fromOpen, "") << c.depth;
      EXPECT_EQ(Dump(tree), "F-[f]\n  R-[r] {|||}\n") << c.depth;
      // Import wants nothing inside a record.
      EXPECT_EQ(fromImport.find("nested"), std::string::npos) << fromImport;
    } else {
      // The prefix up to the first <x> is 41 characters and each <x> takes 3, so the first element
      // one level too deep starts at column 42 + 3 * (kMaxDocumentDepth - 3). The 300,000-level
      // case must report that same place.
      const std::string where = "line 1, column " +
                                std::to_string(42 + 3 * (kMaxDocumentDepth - 3)) +
                                ": an element more than 256";
      for (const std::string& m : {fromLoad, fromOpen, fromImport}) {
        EXPECT_NE(m.find("nested too deeply"), std::string::npos) << c.depth << ": " << m;
        EXPECT_NE(m.find(where), std::string::npos) << c.depth << ": " << m;
      }
      EXPECT_EQ(Dump(tree), before);
    }
  }
}

// Runs f in a child process that an alarm ends after five seconds, so that a
// call that blocks fails the test instead of hanging it. The child's exit
// status: 0 when f returned true.
int InChild(const std::function<bool()>& f) {
  // The child sets a five-second alarm; if f blocks, SIGALRM kills it and the parent sees 128 +
  // SIGALRM, following the shell convention. Any exception counts as failure. _exit skips the exit
  // handlers and unflushed stdio buffers the child shares with the test runner.
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(5);
    bool ok = false;
    try {
      ok = f();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A FIFO, a folder, a device and a bound Unix socket are each tested. Each must be refused with a
// message naming both the path and the kind of file, and OpenVault must give the same message as
// FileToXML.
TEST_F(HostileFileTest, NonRegularFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir_ / "folder").c_str(), 0700), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = dir_ / "socket";
  // Copying at most size - 1 bytes into the zeroed address keeps sun_path NUL-terminated.
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {dir_ / "fifo", "it is a FIFO"},
      {dir_ / "folder", "it is a folder"},
      {"/dev/zero", "it is a device"},
      {socketPath, "No such device"},  // a socket cannot even be opened
  };
  for (const Case& c : cases) {
    // Nobody ever writes into the FIFO: a plain open() would wait forever.
    const int status = InChild([&] {
      VaultTree tree(RootCollator());
      std::string document;
      const std::string m = ErrorOf([&] { FileToXML(c.path, "pw12", document, key_); });
      const std::string m2 = ErrorOf([&] { OpenVault(c.path, "pw12", tree, key_); });
      return m.find(c.reason) != std::string::npos && m.find(c.path) != std::string::npos &&
             m2 == m;
    });
    EXPECT_EQ(status, 0) << c.path
                         << (status == 128 + SIGALRM ? ": blocked" : ": wrong or no error");
  }
  ::close(sock);
}

// The bytes this process has read from files so far.
long long BytesRead() {
  // Reads the rchar counter of /proc/self/io, which counts the bytes this process got from read
  // calls of any kind. It returns -1 when that line is missing.
  std::ifstream io("/proc/self/io");
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// The file is 64 MiB plus one byte, with only one byte ever written. Refusing it must read less
// than 1 MiB, and FileToXML reports a non-vault by returning false while leaving the document
// untouched.
TEST_F(HostileFileTest, ALargeForeignFileIsRecognisedFromItsFirstBlock) {
  const std::string path = dir_ / "large.bin";
  // 64 MiB of zeros, sparse: not a vault under any password.
  {
    std::ofstream out(path, std::ios::binary);
    // 64 << 20 is 67,108,864; seeking there and writing one byte leaves a hole before it.
    out.seekp(64 << 20);
    out.put('\0');
  }
  const long long before = BytesRead();
  ASSERT_GE(before, 0) << "/proc/self/io is not readable";
  std::string document = "untouched";
  EXPECT_FALSE(FileToXML(path, "pw12", document, key_));
  const long long read = BytesRead() - before;
  EXPECT_LT(read, 1 << 20) << "read " << read << " bytes of a foreign file to refuse it";
  EXPECT_EQ(document, "untouched");
}

// Saving through link.vorq follows both links, resolving the second relative to real/, and creates
// real/target.vorq while both links stay links. Reopening through either path gives the saved
// tree.
TEST_F(HostileFileTest, SavingFollowsLinksEvenDanglingOnesAndRefusesLoops) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  ::mkdir((dir_ / "real").c_str(), 0700);
  // A chain: link -> relative link -> a vault that does not exist yet.
  ASSERT_EQ(::symlink("real/middle.vorq", (dir_ / "link.vorq").c_str()), 0);
  ASSERT_EQ(::symlink("target.vorq", (dir_ / "real/middle.vorq").c_str()), 0);
  SaveDB(tree, dir_ / "link.vorq", "pw12", key_);
  struct stat st {};
  ASSERT_EQ(::lstat((dir_ / "link.vorq").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(::lstat((dir_ / "real/middle.vorq").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  VaultTree loaded(RootCollator());
  ASSERT_TRUE(OpenVault(dir_ / "real/target.vorq", "pw12", loaded, key_));
  EXPECT_EQ(Dump(loaded), Dump(tree));
  ASSERT_TRUE(OpenVault(dir_ / "link.vorq", "pw12", loaded, key_));

  // Two links point at each other. The save must fail with a message naming a loop, leave loop-a a
  // link and add no entry to the directory.
  ASSERT_EQ(::symlink("loop-b", (dir_ / "loop-a").c_str()), 0);
  ASSERT_EQ(::symlink("loop-a", (dir_ / "loop-b").c_str()), 0);
  const std::string m = ErrorOf([&] { SaveDB(tree, dir_ / "loop-a", "pw12", key_); });
  EXPECT_NE(m.find("loop"), std::string::npos) << m;
  ASSERT_EQ(::lstat((dir_ / "loop-a").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the loop was replaced by a file";
  EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"link.vorq", "loop-a", "loop-b", "real"}));
}

// For a 0444 vault, WhyNotWritable names the reason, and a save throws naming both reason and
// path. Neither the bytes nor the mode bits change. A link gives the same answer, a new file in an
// existing folder raises no objection, and one in a missing folder is refused.
TEST_F(HostileFileTest, AReadOnlyVaultIsNeverWrittenNorMadeWritable) {
  VaultTree tree(RootCollator());
  tree.AddBuiltInFolders();
  const std::string path = dir_ / "v.vorq";
  SaveDB(tree, path, "pw12", key_);
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  const std::string before = ReadFile(path);
  EXPECT_EQ(WhyNotWritable(path), "the file is read-only");
  tree.AddFolder("more");
  const std::string m = ErrorOf([&] { SaveDB(tree, path, "pw12", key_); });
  EXPECT_NE(m.find("read-only"), std::string::npos) << m;
  EXPECT_NE(m.find(path), std::string::npos) << m;
  EXPECT_EQ(ReadFile(path), before);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  // Through a link the same.
  ASSERT_EQ(::symlink("v.vorq", (dir_ / "link.vorq").c_str()), 0);
  EXPECT_EQ(WhyNotWritable(dir_ / "link.vorq"), "the file is read-only");
  EXPECT_EQ(dir_.Files(), (std::vector<std::string>{"link.vorq", "v.vorq"}));
  EXPECT_EQ(WhyNotWritable(dir_ / "new.vorq"), "");
  EXPECT_NE(WhyNotWritable(dir_ / "missing/new.vorq").find("does not exist"), std::string::npos);
}

// Leftover names are '.' plus the vault name plus '.murokey-' plus six letters or digits. The
// 120-second-old one of this user's is removed. The 5-second-old one is kept, since a save may
// still be running.
TEST_F(HostileFileTest, ASaveRemovesItsOwnStaleTemporaryFilesOnly) {
  const std::string path = dir_ / "v.vorq";
  struct Case {
    std::string name;
    int ageSeconds;
    bool otherUser;
    bool removed;
  };
  const Case cases[] = {
      {".v.vorq.murokey-Ab12Cd", 120, false, true},    // a save killed two minutes ago
      {".v.vorq.murokey-xY34zW", 5, false, false},     // may be a save running now
      {".v.vorq.murokey-Ab12Cd7", 120, false, false},  // not our pattern
      {".v.vorq.murokey-Ab12C", 120, false, false},
      {".w.vorq.murokey-Ab12Cd", 120, false, false},  // another file's
      {"v.vorq.backup", 120, false, false},           // the user's own file
      {".v.vorq.murokey-Zz99Zz", 120, true, false},   // another user's
  };
  for (const Case& c : cases) {
    const std::string file = dir_ / c.name;
    WriteFile(file, "leftover");
    // Both the access time and the modification time are set back by ageSeconds.
    const timespec times[2] = {{::time(nullptr) - c.ageSeconds, 0},
                               {::time(nullptr) - c.ageSeconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    // Handing a file to another user id needs root; without it, this ASSERT ends the test.
    if (c.otherUser) {
      ASSERT_EQ(geteuid(), 0u) << "giving a file to another user needs root";
      ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    }
  }
  VaultTree tree(RootCollator());
  SaveDB(tree, path, "pw12", key_);
  for (const Case& c : cases) {
    // A file counts as removed when it can no longer be opened.
    EXPECT_EQ(!std::ifstream(dir_ / c.name).good(), c.removed) << c.name;
  }
}

TEST_F(HostileFileTest, ImportRefusesWhatItCannotKeepAndSaysWhere) {
  struct Case {
    std::string document;
    std::string message;  // must appear in the error
  };
  const std::string head = "<Vorq>\n<Folder Name=\"F\">";
  const std::string tail = "</Folder>\n</Vorq>";
  const Case cases[] = {
      {"<Vault><Folder Name=\"a\"/></Vault>", "line 1, column 1: the root element is not Vorq"},
      {"<Vorq>\n<Record Title=\"x\" Password=\"p\"/>\n</Vorq>",
       "line 2, column 1: a Record outside a Folder"},
      {"<Vorq>\n<Group Name=\"a\"/>\n</Vorq>", "line 2, column 1: an element other than Folder"},
      {"<Vorq/><Vorq/>", "line 1, column 8: a second root element"},
      {head + "<Record Title=\"t\" Password=\"ab&#0;cd\"/>" + tail,
       "line 2, column 48: a NUL character"},
      {head + "<Record Title=\"t\" Note=\"&#x000;\"/>" + tail,
       "line 2, column 42: a NUL character"},
      {head + "<Record Title=\"t\" Note=\"a" + std::string(1, '\0') + "b\"/>" + tail,
       "line 2, column 43: a NUL character"},
      {head + "<Record Title=\"t\" Note=\"\xC3\x28\"/>" + tail,
       "line 2, column 42: bytes that are not UTF-8"},
      {head + "<Record Title=\"t\" Note=\"\xED\xA0\x80\"/>" + tail, "bytes that are not UTF-8"},
      {head + "<Record Title=\"t\" Note=\"&#xD800;\"/>" + tail,
       "a character reference to no character"},
      {head + "<Record Title=\"t\" Note=\"&nbsp;\"/>" + tail,
       "line 2, column 42: an '&' that starts no"},
      {head + "<Record Title=\"two\nlines\"/>" + tail,
       "line 2, column 33: a line break in a record title"},
      {head + "<Record Title=\"two&#13;&#10;lines\"/>" + tail, "a line break in a record title"},
      {"<Vorq><Folder Name=\"a&#10;b\"/></Vorq>",
       "line 1, column 21: a line break in a folder name"},
      {head + "<Record Title=\"t\" Secret=\"x\"/>" + tail,
       "line 2, column 36: an unknown attribute on a Record"},
      {head + "<Record Title=\"t\" Title=\"u\"/>" + tail, "an attribute given twice on a Record"},
      {"<Vorq><Folder Name=\"a\" Colour=\"red\"/></Vorq>", "an unknown attribute on a Folder"},
      {"<Vorq Version=\"2\"/>", "an unknown attribute on a Vorq"},
      {head + "hello" + tail, "line 2, column 18: text in a Folder"},
      {head + "<Folder Name=\"inner\"/>" + tail, "an element other than Record in a Folder"},
      {head + "<Record Title=\"t\"><Extra/></Record>" + tail, "an element inside a Record"},
      {head + "<Record Title=\"t\">text</Record>" + tail, "text inside a Record"},
      {"<Vorq>text<Folder Name=\"a\"/></Vorq>", "text between the folders"},
      {"<!DOCTYPE Vorq [<!ENTITY pw \"secret\">]><Vorq/>", "a document type declaration"},
      {"<Vorq><Folder Name=\"a\" Expand=\"maybe\"/></Vorq>", "line 1, column 32: the Expand value"},
      {"<Vorq><Folder Name=\"a\"></Vorq>", "line 1, column 26: Start-end tags mismatch"},
      {"", "line 1, column 1: No document element found (expected a root element)"},
  };
  for (const Case& c : cases) {
    VaultTree tree(RootCollator());
    tree.AddFolder("keep");
    const std::string m = ErrorOf([&] { ImportTree(c.document, tree); });
    EXPECT_NE(m.find(c.message), std::string::npos) << c.document << "\n  gave: " << m;
    EXPECT_EQ(Dump(tree), "F-[keep]\n") << c.document;
  }
}

// Entity and character references are decoded, while the tab in the title and the CR LF, LF and
// lone CR in the note come through unchanged. The BOM, declaration and comment are accepted.
// Expand="true" shows as '+', and the empty title is listed first although it comes second in the
// document. In the braces the fields are URL, Name, Password and Note.
TEST_F(HostileFileTest, ImportKeepsEverythingItAcceptsExactly) {
  const std::string document =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<!-- written by hand: & and < are fine in here -->\n"
      "<Vorq>\n"
      "  <Folder Name=\"A &amp; B &lt;&gt; &quot;q&quot; &apos;s&apos;\" Expand=\"true\">\n"
      "    <Record Title=\"t\tab\" URL=\"u\" Name=\"\xE5\x90\x8D\" Password=\"p&#9;&#x1F600;\"\n"
      "            Note=\"line1\r\nline2&#10;line3\rline4\"/>\n"
      "    <Record Title=\"\"/>\n"
      "  </Folder>\n"
      "  <Folder Name=\"Empty\"/>\n"
      "</Vorq>\n";
  VaultTree tree(RootCollator());
  ImportTree(document, tree);
  EXPECT_EQ(Dump(tree),
            "F+[A & B <> \"q\" 's']\n"
            "  R-[] {|||}\n"
            "  R-[t\tab] {u|\xE5\x90\x8D|p\t\xF0\x9F\x98\x80|line1\r\nline2\nline3\rline4}\n"
            "F-[Empty]\n");
}

// Under a GBK locale a character that GBK cannot hold would come back as
// '?': refused instead.
TEST_F(HostileFileTest, ImportUnderGbkRefusesCharactersTheCodePageCannotHold) {
  // MakeLocale builds a GBK locale in the temporary directory, and LOCPATH makes setlocale look
  // there. LOCPATH is unset again once the locale is loaded.
  ASSERT_EQ(test::MakeLocale(dir_.path(), "zh_CN.GBK"), "");
  ASSERT_EQ(::setenv("LOCPATH", dir_.path().c_str(), 1), 0);
  const char* set = std::setlocale(LC_ALL, "zh_CN.GBK");
  ::unsetenv("LOCPATH");
  ASSERT_NE(set, nullptr);
  ASSERT_STREQ(nl_langinfo(CODESET), "GBK");
  VaultTree tree(RootCollator());
  const std::string m = ErrorOf([&] {
    ImportTree(
        "<Vorq><Folder Name=\"\xE4\xB8\xAD\"><Record Title=\"t\" "
        "Note=\"\xF0\x9F\x98\x80\"/></Folder></Vorq>",
        tree);
  });
  // The locale is restored right after the import, so later tests run in UTF-8 again.
  std::setlocale(LC_ALL, "C.UTF-8");
  // Column 48 is the four-byte character in the note. Columns count characters, so the three-byte
  // folder name character at column 21 takes one column, and it fits GBK. The tree stays empty, so
  // not even that folder is imported.
  EXPECT_NE(m.find("line 1, column 48: a character that the system code page (GBK) cannot hold"),
            std::string::npos)
      << m;
  EXPECT_EQ(tree.Count(), 0);
}

}  // namespace
}  // namespace murokey
