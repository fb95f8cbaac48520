// murokey-cli commands over the vault file: create, list, show, add, remove,
// make folders, change the master password, dump and import the document.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "cli/Commands.h"
#include "cli/PasswordInput.h"
#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"
#include "core/files/SecureMemory.h"
#include "core/vault/RecordRules.h"
#include "core/vault/VaultFile.h"
#include "core/vault/VaultLocation.h"
#include "core/vault/VaultLock.h"
#include "core/vault/VaultSession.h"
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

// How long a command waits for another program's save to finish.
constexpr std::chrono::seconds kLockWait{5};

bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

void Print(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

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

// The one way a command changes a vault. Everything the command reads from
// its input has been read before (no lock is held while a person types);
// then, holding the vault's lock from before the read until after the save,
// a session opens the vault, the command edits the tree and the session
// saves it: commands running at the same time take turns, each seeing the
// change of the one before. edit returns an exit status; anything but 0
// saves nothing.
struct EditRules {
  bool create = false;     // a missing vault is created (edit starts from an empty tree)
  bool mustBeNew = false;  // an existing vault is refused, never overwritten
  const std::string* saveWith = nullptr;  // a new master password
};

int EditVault(const std::string& path, const std::string& password, const EditRules& rules,
              const std::function<int(VaultTree&)>& edit) {
  // The path is resolved once: the lock, the session's save and its checks
  // all work in the folder found here (a link another user planted in a
  // shared folder is refused here, with the reason).
  VaultLocation where;
  try {
    where = VaultLocation::Resolve(path);
  } catch (const FileError& e) {
    return Fail("cannot change the vault \"" + path + "\": " + WhyNotResolved(e));
  }
  const std::string why = WhyNotWritable(where);
  if (!why.empty()) return Fail("cannot change the vault \"" + path + "\": " + why);
  VaultSession session;
  session.HoldLock(where, kLockWait);
  struct stat st {};
  const bool exists = where.Stat(st);
  if (exists) {
    if (rules.mustBeNew) return Fail("\"" + path + "\" already exists; not overwriting it");
    if (!session.Open(path, password)) return Fail(kWrongPassword);
  } else if (errno != ENOENT || !rules.create) {
    throw std::runtime_error("no vault \"" + path + "\": " + std::strerror(errno));
  }
  const int status = edit(session.Tree());
  if (status != 0) return status;
  if (!exists) {
    session.Create(path, password);
    return 0;
  }
  if (rules.saveWith != nullptr) session.ChangePassword(*rules.saveWith);
  session.Save();
  return 0;
}

Node* FindFolder(const VaultTree& tree, const std::string& name) {
  for (int i = 0; i < tree.TopLevelCount(); ++i) {
    Node* n = tree.TopLevel(i);
    if (n->Kind() == NodeKind::kFolder && n->Text() == name) return n;
  }
  return nullptr;
}

Node* FindRecord(const Node* folder, const std::string& title) {
  for (int i = 0; i < folder->ChildCount(); ++i) {
    Node* r = folder->Child(i);
    if (r->Kind() == NodeKind::kRecord && r->Text() == title) return r;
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
  EditRules rules;
  rules.create = true;
  rules.mustBeNew = true;
  return EditVault(path, password.value, rules, [](VaultTree& tree) {
    tree.AddBuiltInFolders();
    return 0;
  });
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
  static const RecordData kEmpty;
  const RecordData& item = record->Data() != nullptr ? *record->Data() : kEmpty;
  // Built in secret memory: the record's password is part of it.
  SecretString text;
  for (std::string_view part :
       {std::string_view("Title: "), std::string_view(record->Text()), std::string_view("\nURL: "),
        item.URL.view(), std::string_view("\nName: "), item.Name.view(),
        std::string_view("\nPassword: "), item.Password.view(), std::string_view("\nNote: "),
        item.Note.view(), std::string_view("\n")}) {
    text.append(part);
  }
  Print(text.view());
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
  const std::string& path = positional[0];
  if (!Exists(path)) return Fail("no vault \"" + path + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  Secret recordPassword(in.NextOrEmpty("Password of the record: "));
  return EditVault(path, password.value, {}, [&](VaultTree& tree) {
    Node* folder = RequireFolder(tree, positional[1]);
    auto item = std::make_unique<RecordData>();
    item->URL = hasUrl ? url : NewRecordUrl(folder->Text());
    item->Name = user;
    item->Note = note;
    item->Password = recordPassword.value;
    tree.AddRecord(folder, positional[2], std::move(item));
    return 0;
  });
}

int Remove(const Args& args) {
  if (args.size() != 2 && args.size() != 3) return Usage("rm", "VAULT FOLDER [TITLE]");
  if (!Exists(args[0])) return Fail("no vault \"" + args[0] + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  return EditVault(args[0], password.value, {}, [&](VaultTree& tree) {
    Node* folder = RequireFolder(tree, args[1]);
    tree.Delete(args.size() == 3 ? RequireRecord(folder, args[2]) : folder);
    return 0;
  });
}

int MakeFolder(const Args& args) {
  if (args.size() != 2) return Usage("mkdir", "VAULT FOLDER");
  if (!Exists(args[0])) return Fail("no vault \"" + args[0] + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  return EditVault(args[0], password.value, {}, [&](VaultTree& tree) {
    if (FindFolder(tree, args[1]) != nullptr)
      return Fail("folder \"" + args[1] + "\" already exists");
    tree.AddFolder(args[1]);
    return 0;
  });
}

int ChangePassword(const Args& args) {
  if (args.size() != 1) return Usage("passwd", "VAULT");
  const std::string& path = args[0];
  if (!Exists(path)) return Fail("no vault \"" + path + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  // The old password is tried before the new one is asked for; the change
  // itself is made under the lock, on the vault as it is then.
  {
    SecretString document;
    if (!FileToXML(path, password.value, document)) return Fail(kWrongPassword);
  }
  Secret newPassword(in.Next("New master password: ", "new master password"));
  Secret confirm(in.Interactive() ? in.Next("Confirm new master password: ", "confirmation")
                                  : newPassword.value);
  const PasswordCheck check =
      CheckPasswordChange(password.value, password.value, newPassword.value, confirm.value);
  if (check != PasswordCheck::Ok) return Fail(PasswordProblem(check));
  EditRules rules;
  rules.saveWith = &newPassword.value;
  return EditVault(path, password.value, rules, [](VaultTree&) { return 0; });
}

int DumpXml(const Args& args) {
  if (args.size() != 1) return Usage("xml", "VAULT");
  const std::string& path = args[0];
  if (!Exists(path)) return Fail("no vault \"" + path + "\": " + std::strerror(errno));
  PasswordInput in;
  Secret password(in.Next("Master password: ", "master password"));
  SecretString document;
  if (!FileToXML(path, password.value, document)) return Fail(kWrongPassword);
  Print(std::string_view(document.data(), document.size()));
  return std::fflush(stdout) == 0 ? 0 : Fail("cannot write to standard output");
}

// A document to import: a regular file only (no FIFO to hang on), of at
// most the size a vault can have.
constexpr size_t kMaxImportBytes = 0xFFFFFFFFu;

int ImportXml(const Args& args) {
  if (args.size() != 2) return Usage("import-xml", "VAULT FILE");
  const std::string& path = args[0];
  VaultTree imported;
  {
    SecretString document;
    try {
      ReadRegularFile(args[1], document, kMaxImportBytes);
    } catch (const FileError& e) {
      return Fail(e.what());
    }
    // Lossless or refused: nothing of the document is dropped on the way.
    ImportTree(document.view(), imported);
  }
  PasswordInput in;
  Secret password;
  EditRules rules;
  if (Exists(path)) {
    // Replacing a vault needs the password that opens it.
    password.value = in.Next("Master password: ", "master password");
  } else {
    std::string problem;
    if (!ReadNewPassword(in, password, problem)) return Fail(problem);
    rules.create = true;
    rules.mustBeNew = true;
  }
  return EditVault(path, password.value, rules, [&](VaultTree& tree) {
    tree.TakeFrom(imported);
    return 0;
  });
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
       "write VAULT from a vault document, creating or replacing it; a document that cannot "
       "be kept exactly (another root, records outside folders, NUL characters, invalid "
       "UTF-8, line breaks in titles...) is refused with its line and column",
       ImportXml},
  };
}

}  // namespace murokey::cli
