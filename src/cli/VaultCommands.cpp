// murokey-cli commands over the vault file: create, list, show, add, remove,
// make folders, change the master password, dump and import the document.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/PasswordInput.h"
#include "core/vault/RecordRules.h"
#include "core/vault/SecureMemory.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultTree.h"

namespace murokey::cli {

namespace {

constexpr char kWrongPassword[] = "wrong master password";

// A password that is wiped when it goes out of scope.
struct Secret {
  std::string value;
  Secret() = default;
  explicit Secret(std::string v) : value(std::move(v)) {}
  ~Secret() { SecureClear(value); }
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string PasswordProblem(PasswordCheck check) {
  switch (check) {
    case PasswordCheck::WrongOld: return kWrongPassword;
    case PasswordCheck::Mismatch: return "the new password and its confirmation differ";
    case PasswordCheck::TooShort:
      return "password too short: at least " + std::to_string(kMinPasswordLength) + " bytes";
    case PasswordCheck::Ok: break;
  }
  return {};
}

// A new vault's password: asked twice on a terminal, one line otherwise.
bool ReadNewPassword(PasswordInput& in, Secret& password, std::string& problem) {
  password.value = in.Next("New master password: ", "master password");
  Secret confirm(in.Interactive() ? in.Next("Confirm master password: ", "confirmation")
                                  : password.value);
  const PasswordCheck check = CheckNewVaultPassword(password.value, confirm.value);
  problem = PasswordProblem(check);
  return check == PasswordCheck::Ok;
}

// An open vault: its tree and the password that opened it.
struct OpenedVault {
  std::unique_ptr<VaultTree> tree = std::make_unique<VaultTree>();
  Secret password;
};

// Reads the master password and opens the vault; false (with the message
// printed) for a wrong password.
bool Open(const std::string& path, PasswordInput& in, OpenedVault& vault) {
  if (!Exists(path)) throw std::runtime_error("no vault \"" + path + "\": " + std::strerror(errno));
  vault.password.value = in.Next("Master password: ", "master password");
  vault.tree->Clear();
  return OpenVault(path, vault.password.value, *vault.tree);
}

Node* FindFolder(const VaultTree& tree, const std::string& name) {
  for (int i = 0; i < tree.TopLevelCount(); ++i) {
    Node* n = tree.TopLevel(i);
    if (n->ImageIndex() == kFolderImage && n->Text() == name) return n;
  }
  return nullptr;
}

Node* FindRecord(const Node* folder, const std::string& title) {
  for (int i = 0; i < folder->ChildCount(); ++i) {
    Node* r = folder->Child(i);
    if (r->ImageIndex() == kRecordImage && r->Text() == title) return r;
  }
  return nullptr;
}

Node* RequireFolder(const VaultTree& tree, const std::string& name) {
  Node* folder = FindFolder(tree, name);
  if (folder == nullptr) throw std::runtime_error("no folder \"" + name + "\" in the vault");
  return folder;
}

Node* RequireRecord(const Node* folder, const std::string& title) {
  Node* record = FindRecord(folder, title);
  if (record == nullptr) {
    throw std::runtime_error("no record \"" + title + "\" in folder \"" + folder->Text() + "\"");
  }
  return record;
}

int Usage(const char* name, const char* usage) {
  return Fail(std::string("usage: murokey-cli ") + name + " " + usage);
}

int Create(const Args& args) {
  if (args.size() != 1) return Usage("create", "VAULT");
  const std::string& path = args[0];
  if (Exists(path)) return Fail("\"" + path + "\" already exists; not overwriting it");
  PasswordInput in;
  Secret password;
  std::string problem;
  if (!ReadNewPassword(in, password, problem)) return Fail(problem);
  VaultTree tree;
  tree.AddBuiltInFolders();
  SaveDB(tree, path, password.value);
  return 0;
}

int List(const Args& args) {
  if (args.size() != 1) return Usage("ls", "VAULT");
  PasswordInput in;
  OpenedVault vault;
  if (!Open(args[0], in, vault)) return Fail(kWrongPassword);
  const VaultTree& tree = *vault.tree;
  std::string out;
  for (const Node* n = tree.AbsoluteNode(0); n != nullptr; n = tree.Next(n)) {
    out.append(static_cast<size_t>(n->Level()) * 2, ' ');
    out += n->Text();
    out += '\n';
  }
  Print(out);
  return 0;
}

int Show(const Args& args) {
  if (args.size() != 3) return Usage("show", "VAULT FOLDER TITLE");
  PasswordInput in;
  OpenedVault vault;
  if (!Open(args[0], in, vault)) return Fail(kWrongPassword);
  const Node* record = RequireRecord(RequireFolder(*vault.tree, args[1]), args[2]);
  static const TItem kEmpty;
  const TItem& item = record->Data() != nullptr ? *record->Data() : kEmpty;
  Print("Title: " + record->Text() + "\nURL: " + item.URL + "\nName: " + item.Name +
        "\nPassword: " + item.Password + "\nNote: " + item.Note + "\n");
  return 0;
}

int Add(const Args& args) {
  static const char* const kUsage = "VAULT FOLDER TITLE [--url U] [--user NAME] [--note TEXT]";
  std::string url, user, note;
  bool hasUrl = false;
  Args positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = nullptr;
    if (a == "--url") {
      target = &url;
      hasUrl = true;
    } else if (a == "--user") {
      target = &user;
    } else if (a == "--note") {
      target = &note;
    }
    if (target != nullptr) {
      if (i + 1 >= args.size()) return Usage("add", kUsage);
      *target = args[++i];
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 3) return Usage("add", kUsage);
  PasswordInput in;
  OpenedVault vault;
  if (!Open(positional[0], in, vault)) return Fail(kWrongPassword);
  Node* folder = RequireFolder(*vault.tree, positional[1]);
  auto item = std::make_unique<TItem>();
  item->URL = hasUrl ? url : NewRecordUrl(folder->Text());
  item->Name = user;
  item->Note = note;
  Secret recordPassword(in.NextOrEmpty("Password of the record: "));
  item->Password = recordPassword.value;
  vault.tree->AddRecord(folder, positional[2], std::move(item));
  SaveDB(*vault.tree, positional[0], vault.password.value);
  return 0;
}

int Remove(const Args& args) {
  if (args.size() != 2 && args.size() != 3) return Usage("rm", "VAULT FOLDER [TITLE]");
  PasswordInput in;
  OpenedVault vault;
  if (!Open(args[0], in, vault)) return Fail(kWrongPassword);
  Node* folder = RequireFolder(*vault.tree, args[1]);
  vault.tree->Delete(args.size() == 3 ? RequireRecord(folder, args[2]) : folder);
  SaveDB(*vault.tree, args[0], vault.password.value);
  return 0;
}

int MakeFolder(const Args& args) {
  if (args.size() != 2) return Usage("mkdir", "VAULT FOLDER");
  PasswordInput in;
  OpenedVault vault;
  if (!Open(args[0], in, vault)) return Fail(kWrongPassword);
  if (FindFolder(*vault.tree, args[1]) != nullptr) {
    return Fail("folder \"" + args[1] + "\" already exists");
  }
  vault.tree->AddFolder(args[1]);
  SaveDB(*vault.tree, args[0], vault.password.value);
  return 0;
}

int ChangePassword(const Args& args) {
  if (args.size() != 1) return Usage("passwd", "VAULT");
  PasswordInput in;
  OpenedVault vault;
  if (!Open(args[0], in, vault)) return Fail(kWrongPassword);
  Secret newPassword(in.Next("New master password: ", "new master password"));
  Secret confirm(in.Interactive() ? in.Next("Confirm new master password: ", "confirmation")
                                  : newPassword.value);
  const PasswordCheck check =
      CheckPasswordChange(vault.password.value, vault.password.value, newPassword.value, confirm.value);
  if (check != PasswordCheck::Ok) return Fail(PasswordProblem(check));
  SaveDB(*vault.tree, args[0], newPassword.value);
  return 0;
}

int DumpXml(const Args& args) {
  if (args.size() != 1) return Usage("xml", "VAULT");
  const std::string& path = args[0];
  if (!Exists(path)) return Fail("no vault \"" + path + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  Secret document;
  if (!FileToXML(path, password.value, document.value)) return Fail(kWrongPassword);
  Print(document.value);
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

std::string ReadWholeFile(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!f) throw std::runtime_error("Cannot open file \"" + path + "\": " + std::strerror(errno));
  std::string bytes;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) bytes.append(buf, n);
  if (std::ferror(f.get())) throw std::runtime_error("Cannot read file \"" + path + "\"");
  return bytes;
}

int ImportXml(const Args& args) {
  if (args.size() != 2) return Usage("import-xml", "VAULT FILE");
  const std::string& path = args[0];
  Secret document(ReadWholeFile(args[1]));
  VaultTree tree;
  LoadTree(document.value, tree);
  PasswordInput in;
  Secret password;
  if (Exists(path)) {
    // Replacing a vault needs the password that opens it.
    password.value = in.Next("Master password: ", "master password");
    Secret current;
    if (!FileToXML(path, password.value, current.value)) return Fail(kWrongPassword);
  } else {
    std::string problem;
    if (!ReadNewPassword(in, password, problem)) return Fail(problem);
  }
  SaveDB(tree, path, password.value);
  return 0;
}

}  // namespace

std::vector<Command> VaultCommands() {
  return {
      {"create", "VAULT", "create a vault with the six built-in folders", Create},
      {"ls", "VAULT", "list the folders and their records", List},
      {"show", "VAULT FOLDER TITLE", "show the fields of a record", Show},
      {"add", "VAULT FOLDER TITLE [--url U] [--user NAME] [--note TEXT]",
       "add a record; its password is the second line of standard input", Add},
      {"rm", "VAULT FOLDER [TITLE]", "remove a record, or a folder with its records", Remove},
      {"mkdir", "VAULT FOLDER", "add a folder", MakeFolder},
      {"passwd", "VAULT", "change the master password (old, then new, from standard input)",
       ChangePassword},
      {"xml", "VAULT", "write the decrypted vault document to standard output", DumpXml},
      {"import-xml", "VAULT FILE",
       "write VAULT from a vault document, creating or replacing it", ImportXml},
  };
}

}  // namespace murokey::cli
