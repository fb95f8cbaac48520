// search and export: read-only commands over an opened vault.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/PasswordInput.h"
#include "core/files/SecureMemory.h"
#include "core/reports/Report.h"
#include "core/reports/Search.h"
#include "core/text/Language.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey::cli {
namespace {

// Reads the master password and opens the vault into tree; false (with the
// message printed) for a wrong password.
bool Open(const std::string& path, VaultTree& tree) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    throw std::runtime_error("no vault \"" + path + "\": " + std::strerror(errno));
  }
  struct Wiped {
    std::string value;
    ~Wiped() { SecureClear(value); }
  } password;
  PasswordInput in;
  password.value = in.Next("Master password: ", "master password");
  if (OpenVault(path, password.value, tree)) return true;
  Fail("wrong master password");
  return false;
}

int Search(const Args& args) {
  if (args.size() != 2) return Fail("usage: search VAULT TEXT");
  VaultTree tree;
  if (!Open(args[0], tree)) return 1;
  for (const Node* node : FindAll(tree, args[1])) {
    const std::string folder = node->Parent() ? node->Parent()->Text() : std::string();
    std::printf("%s\t%s\n", folder.c_str(), node->Text().c_str());
  }
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write the output");
}

int Export(const Args& args) {
  if (args.size() != 2) return Fail("usage: export VAULT FILE");
  VaultTree tree;
  if (!Open(args[0], tree)) return 1;
  // Labelled in the user's language, as the window program labels it.
  CreateReport(tree, args[1], LabelsFor(ReportLayout::File, EnvironmentUiLanguage()));
  return 0;
}

}  // namespace

std::vector<Command> ReportCommands() {
  return {
      {"search", "VAULT TEXT",
       "list the records that contain TEXT in any field (ASCII letters in any case): "
       "folder, tab, title",
       Search},
      {"export", "VAULT FILE",
       "write the text report of every record, passwords included, to FILE (mode 0600), "
       "labelled in English under an English locale",
       Export},
  };
}

}  // namespace murokey::cli
