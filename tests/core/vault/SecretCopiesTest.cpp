// Where secrets end up in this process. Every readable and writable mapping
// is read through /proc/self/mem and searched for the secret; each copy
// found must lie in pages left out of dumps (VmFlags dd) and locked in RAM
// (lo), and a deleted record's password must be found nowhere once another
// vault is open. The process is this test's alone (an executable of its
// own), so what it finds is what opening, deleting and reopening left.
//
// The secrets are random letters and digits; the test keeps them masked
// (each byte XOR kMask) and compares memory against the masked form, so its
// own copy is no match. Read-only mappings are not searched: nothing writes
// a secret there. Under AddressSanitizer its shadow memory (terabytes
// reserved, an image of the heap's state, never of its bytes) is left out,
// and mlock does nothing there, so only dd is required.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/SecureMemory.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultSession.h"
#include "core/vault/VaultTree.h"
#include "support/Mappings.h"
#include "support/VaultTestSupport.h"

namespace murokey {
namespace {

using test::HasFlag;
using test::kAddressSanitizer;
using test::Mapping;

// AddressSanitizer's shadow memory on x86-64 (low shadow, gap, high shadow).
constexpr std::uintptr_t kShadowBegin = 0x00007fff8000ULL;
constexpr std::uintptr_t kShadowEnd = 0x10007fff8000ULL;
// More than this many bytes to read means the scan is not what it should be.
constexpr std::size_t kScanLimit = std::size_t{4} << 30;
constexpr unsigned char kMask = 0xA5;

struct Copy {
  std::uintptr_t address;
  const Mapping* region;
};

// A secret as the test keeps it: masked.
struct Masked {
  std::vector<unsigned char> bytes;

  static Masked Random(std::size_t n) {
    static const char kAlphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    Masked m;
    for (std::size_t i = 0; i < n; ++i) {
      m.bytes.push_back(static_cast<unsigned char>(kAlphabet[device() % (sizeof kAlphabet - 1)]) ^
                        kMask);
    }
    return m;
  }
  // The secret itself, made byte by byte in secret memory.
  SecretString Plain() const {
    SecretString s;
    for (unsigned char b : bytes) s.push_back(static_cast<char>(b ^ kMask));
    return s;
  }
};

// Every copy of the secret in readable, writable memory.
class MemoryScan {
 public:
  explicit MemoryScan(const Masked& secret) : secret_(secret) {
    buffer_ = static_cast<unsigned char*>(
        ::mmap(nullptr, kBuffer, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    fd_ = ::open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  }
  ~MemoryScan() {
    if (buffer_ != MAP_FAILED) {
      explicit_bzero(buffer_, kBuffer);
      ::munmap(buffer_, kBuffer);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  MemoryScan(const MemoryScan&) = delete;
  MemoryScan& operator=(const MemoryScan&) = delete;

  // Fills copies; false with problem set when the scan could not be done.
  bool Run(std::vector<Copy>& copies) {
    if (buffer_ == MAP_FAILED || fd_ < 0) {
      problem_ =
          "cannot map the scan buffer or open /proc/self/mem: " + std::string(strerror(errno));
      return false;
    }
    regions_ = test::Mappings();
    if (regions_.empty()) {
      problem_ = "no mappings in /proc/self/smaps";
      return false;
    }
    const auto self = reinterpret_cast<std::uintptr_t>(buffer_);
    std::size_t total = 0;
    for (const Mapping& r : regions_) {
      if (r.perms.size() < 2 || r.perms[0] != 'r' || r.perms[1] != 'w') continue;
      if (r.from == self) continue;  // what this scan reads into
      if (kAddressSanitizer && r.from >= kShadowBegin && r.to <= kShadowEnd) continue;
      total += r.to - r.from;
      if (total > kScanLimit) {
        problem_ = "more than " + std::to_string(kScanLimit >> 20) + " MiB to read";
        return false;
      }
      if (!ScanRegion(r, copies)) return false;
    }
    return true;
  }

  const std::string& Problem() const { return problem_; }

 private:
  static constexpr std::size_t kBuffer = 1 << 20;

  bool ScanRegion(const Mapping& r, std::vector<Copy>& copies) {
    const std::size_t n = secret_.bytes.size();
    // Chunks overlap by n - 1 bytes, so a copy across a boundary is found once.
    for (std::uintptr_t at = r.from; at < r.to;) {
      const std::size_t want = std::min<std::size_t>(kBuffer, r.to - at);
      const ssize_t got = ::pread(fd_, buffer_, want, static_cast<off_t>(at));
      if (got <= 0) {
        problem_ = "cannot read " + r.name + " at " + std::to_string(at) + ": " +
                   (got < 0 ? strerror(errno) : "end of file");
        return false;
      }
      const auto size = static_cast<std::size_t>(got);
      for (std::size_t i = 0; i + n <= size; ++i) {
        if ((buffer_[i] ^ secret_.bytes[0]) != kMask) continue;
        std::size_t k = 1;
        while (k < n && (buffer_[i + k] ^ secret_.bytes[k]) == kMask) ++k;
        if (k == n) copies.push_back({at + i, &r});
      }
      if (at + size >= r.to || size < n) break;
      at += size - (n - 1);
    }
    return true;
  }

  const Masked& secret_;
  unsigned char* buffer_ = static_cast<unsigned char*>(MAP_FAILED);
  int fd_ = -1;
  std::vector<Mapping> regions_;
  std::string problem_;
};

std::string Describe(const std::vector<Copy>& copies) {
  std::ostringstream out;
  for (const Copy& c : copies) {
    out << "  0x" << std::hex << c.address << " in " << c.region->from << "-" << c.region->to
        << std::dec << " " << c.region->perms << " '" << c.region->name << "' flags ["
        << c.region->flags << "]\n";
  }
  return out.str();
}

class SecretCopies : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

TEST_F(SecretCopies, MasterPasswordsOfAnyLengthLiveOnlyInLockedPagesLeftOutOfDumps) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_MEMLOCK, &limit), 0);
  ASSERT_GE(limit.rlim_cur, 256u * 1024) << "RLIMIT_MEMLOCK is too small to lock the secret pool";
  for (const std::size_t length : {1u, 15u, 16u, 64u}) {
    SCOPED_TRACE("master password of " + std::to_string(length) + " bytes");
    const Masked secret = Masked::Random(length);
    const std::string path = dir_ / ("v" + std::to_string(length) + ".vorq");
    {
      const SecretString password = secret.Plain();
      // Never inside the object, however short.
      const auto* object = reinterpret_cast<const char*>(&password);
      EXPECT_FALSE(password.data() >= object && password.data() < object + sizeof password);
      VaultSession creating(test::TestKey());
      creating.Tree().AddBuiltInFolders();
      creating.Create(path, password.view());
    }
    VaultSession session(test::TestKey());
    {
      const SecretString password = secret.Plain();
      ASSERT_TRUE(session.Open(path, password.view()));
    }
    // One byte, or a few, would be found all over memory by chance: the
    // lengths the issue is about from 15 bytes up are searched for; every
    // SecretString's buffer, however short, lies in secret memory (above).
    if (length < 8) continue;
    std::vector<Copy> copies;
    MemoryScan scan(secret);
    ASSERT_TRUE(scan.Run(copies)) << scan.Problem();
    // The session keeps the password it saves with.
    ASSERT_FALSE(copies.empty()) << "the scan found not even the session's copy";
    for (const Copy& c : copies) {
      EXPECT_TRUE(HasFlag(c.region->flags, "dd")) << "a copy in pages that a dump would include:\n"
                                                  << Describe(copies);
      if (!kAddressSanitizer) {
        EXPECT_TRUE(HasFlag(c.region->flags, "lo")) << "a copy in pages not locked in RAM:\n"
                                                    << Describe(copies);
      }
    }
  }
}

TEST_F(SecretCopies, ADeletedRecordsPasswordIsGoneOnceAnotherVaultIsOpen) {
  const Masked secret = Masked::Random(32);
  const std::string first = dir_ / "first.vorq";
  const std::string second = dir_ / "second.vorq";
  {
    VaultTree tree(test::RootCollator());
    Node* folder = tree.AddFolder("Mail");
    auto item = std::make_unique<RecordData>();
    item->Name = "alice";
    item->Password = secret.Plain();
    tree.AddRecord(folder, "Gmail", std::move(item));
    tree.AddRecord(folder, "Outlook", test::Item("https://outlook.com", "bob", "other", ""));
    SaveDB(tree, first, "first master", test::TestKey());
    VaultTree other(test::RootCollator());
    other.AddRecord(other.AddFolder("Bank"), "Bank", test::Item("", "carol", "pin", ""));
    SaveDB(other, second, "second master", test::TestKey());
  }
  VaultSession session(test::TestKey());
  ASSERT_TRUE(session.Open(first, "first master"));
  Node* gmail = session.Tree().TopLevel(0)->Child(0);
  ASSERT_EQ(gmail->Text(), "Gmail");
  {
    // The open vault holds it: the scan must see that copy.
    std::vector<Copy> copies;
    MemoryScan scan(secret);
    ASSERT_TRUE(scan.Run(copies)) << scan.Problem();
    ASSERT_FALSE(copies.empty()) << "the scan did not find the open vault's copy";
  }
  session.Tree().Delete(gmail);
  ASSERT_TRUE(session.Open(second, "second master"));
  std::vector<Copy> copies;
  MemoryScan scan(secret);
  ASSERT_TRUE(scan.Run(copies)) << scan.Problem();
  EXPECT_TRUE(copies.empty()) << "copies of the deleted record's password:\n" << Describe(copies);
}

}  // namespace
}  // namespace murokey
