/*
 * Reads and writes the program's settings as one XML element whose attributes hold the values, and
 * finds the folders that settings and vaults live in. ReadSettings parses the file with pugixml,
 * converts text values from UTF-8 to the code page, and turns every problem into a runtime_error
 * that names the file. BuildSettingsDocument writes the element by hand, leaving out optional
 * values that equal their defaults, and WriteSettings replaces the file atomically.
 * FindProgramFolders picks a portable layout beside the executable or the XDG folders, and
 * ResolveVaultPath and VaultFileName place a stored vault path in the data folder.
 */
#include "core/settings/Settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>
#include <stdexcept>

#include "core/files/AtomicFile.h"
#include "core/files/RegularFile.h"
#include "core/files/UserFolders.h"
#include "core/text/CodePage.h"
#include "core/vault/VaultFile.h"

namespace murokey {

namespace {

// Six short values; anything near this size is not a settings file.
constexpr size_t kMaxSettingsBytes = 1 << 20;

// Every read error passes through here, so each message starts with the same prefix and the file's
// path.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error("Cannot read the settings file \"" + path + "\": " + what);
}

// Returns the raw UTF-8 value. An attribute that is present but empty gives "" and does not fail.
std::string RequiredText(const pugi::xml_node& root, const char* name, const std::string& path) {
  const pugi::xml_attribute a = root.attribute(name);
  if (!a) Fail(path, std::string("the attribute ") + name + " is missing");
  return a.value();
}

bool ReadBoolean(const pugi::xml_node& root, const char* name, const std::string& path) {
  const std::string text = RequiredText(root, name, path);
  bool value = false;
  if (!ParseBoolean(text, value)) {
    // The text is converted from UTF-8 so the message shows it in the code page like other
    // interface text.
    Fail(path, "'" + FromUtf8(text) + "' is not a valid Boolean value (" + name + ")");
  }
  return value;
}

uint16_t ReadHotkey(const pugi::xml_node& root, const char* name, const std::string& path) {
  const std::string text = RequiredText(root, name, path);
  // Decimal digits with an optional sign, as a plain integer conversion takes them.
  size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
  // Accepts an optional sign and then digits only, e.g. "+49222" gives 49222. "-0" passes as 0,
  // "-5" fails on value < 0, and "65536" fails on the upper bound.
  const bool digitsOnly =
      i < text.size() && std::all_of(text.begin() + static_cast<long>(i), text.end(),
                                     [](char c) { return c >= '0' && c <= '9'; });
  // strtol sets errno only on overflow, so it must be cleared first, or a stale value would reject
  // a valid number.
  errno = 0;
  const long value = digitsOnly ? std::strtol(text.c_str(), nullptr, 10) : -1;
  if (!digitsOnly || errno != 0 || value < 0 || value > 65535) {
    Fail(path, "'" + FromUtf8(text) + "' is not a valid hotkey value (" + name + ")");
  }
  return static_cast<uint16_t>(value);
}

// The security options came later: missing, they keep the value in effect.
void ReadOptionalBoolean(const pugi::xml_node& root, const char* name, const std::string& path,
                         bool& value) {
  // A value that is present but not a Boolean still fails, just as a required one does.
  if (root.attribute(name)) value = ReadBoolean(root, name, path);
}

void ReadOptionalCount(const pugi::xml_node& root, const char* name, unsigned max,
                       const std::string& path, unsigned& value) {
  const pugi::xml_attribute a = root.attribute(name);
  if (!a) return;
  const std::string text = a.value();
  // No sign is allowed, and nine digits at most keep stoul from overflowing. "" fails, and "12"
  // fails when max is 10.
  const bool digitsOnly =
      !text.empty() && text.size() <= 9 &&
      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  const unsigned long number = digitsOnly ? std::stoul(text) : 0;
  if (!digitsOnly || number > max) {
    Fail(path, "'" + FromUtf8(text) + "' is not a number from 0 to " + std::to_string(max) + " (" +
                   name + ")");
  }
  value = static_cast<unsigned>(number);
}

std::string OptionalText(const pugi::xml_node& root, const char* name) {
  const pugi::xml_attribute a = root.attribute(name);
  // A missing attribute gives an empty string rather than failing.
  return a ? FromUtf8(a.value()) : std::string();
}

// Escapes &, < and " and writes control bytes as numeric references, e.g. a tab as "&#9;", so a
// line break survives parsing instead of being turned into a space. Bytes from 0x80 up are copied
// unchanged as UTF-8.
void AppendAttribute(std::string& out, const char* name, const std::string& utf8) {
  out += ' ';
  out += name;
  out += "=\"";
  for (const char ch : utf8) {
    const unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default:
        if (c < 0x20) {
          out += "&#" + std::to_string(c) + ";";
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string XdgHome(const char* variable, const char* fallbackUnderHome) {
  const char* value = std::getenv(variable);
  // Only an absolute value is used. An unset, empty or relative one falls back, e.g. home
  // "/home/u/" gives "/home/u/.config".
  if (value != nullptr && value[0] == '/') return WithoutTrailingSlashes(value);
  return WithoutTrailingSlashes(HomeFolder()) + fallbackUnderHome;
}

std::string RunningExecutableFolder() {
  std::string exe(PATH_MAX, '\0');
  // readlink does not add a terminating zero. A result that fills the whole buffer may be cut
  // short, so it counts as failure and gives "".
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
  if (n <= 0 || static_cast<size_t>(n) >= exe.size()) return {};
  exe.resize(static_cast<size_t>(n));
  const size_t slash = exe.rfind('/');
  // Keeps the trailing slash, e.g. "/opt/m/murokey" gives "/opt/m/".
  return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

bool MakeFolder(const std::string& path) {
  // The umask may narrow 0700 further. An existing path counts as success only when stat shows a
  // folder; stat follows a link to one.
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  struct stat st {};
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

void ReadSettings(const std::string& path, Settings& s) {
  struct stat st {};
  // A missing file leaves s untouched, so the caller's defaults stand. Any other stat error falls
  // through to the read, which reports it.
  if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return;
  // Read as a regular file only: a FIFO in its place must not hang the start.
  std::string text;
  try {
    ReadRegularFile(path, text, kMaxSettingsBytes);
  } catch (const FileError& e) {
    Fail(path, e.reason());
  }
  pugi::xml_document doc;
  // The bytes are parsed as UTF-8 whatever encoding the document declares.
  const pugi::xml_parse_result result =
      doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!result) {
    Fail(path, std::string("not valid XML: ") + result.description() + " (at byte " +
                   std::to_string(result.offset) + ")");
  }
  const pugi::xml_node root = doc.document_element();
  // Applied one after the other: a failure leaves the earlier values set.
  s.LastFile = OptionalText(root, "LastFile");
  s.QuickLoginEnabled = ReadBoolean(root, "QuickLoginEnabled", path);
  s.QuickLoginHotkey = ReadHotkey(root, "QuickLoginHotkey", path);
  s.AutoSubmit = ReadBoolean(root, "AutoSubmit", path);
  s.DefaultName = OptionalText(root, "DefaultName");
  s.FirstTip = ReadBoolean(root, "FirstTip", path);
  ReadOptionalCount(root, "ClipboardClearDelay", Settings::kMaxClipboardClearDelay, path,
                    s.ClipboardClearDelay);
  ReadOptionalBoolean(root, "ClearNameToo", path, s.ClearNameToo);
  ReadOptionalBoolean(root, "LockOnScreenLock", path, s.LockOnScreenLock);
  ReadOptionalCount(root, "IdleLockMinutes", Settings::kMaxIdleLockMinutes, path,
                    s.IdleLockMinutes);
  // The token is stored as raw UTF-8 without conversion, and BuildSettingsDocument writes it back
  // the same way.
  if (const pugi::xml_attribute token = root.attribute("RemoteDesktopToken"))
    s.RemoteDesktopToken = token.value();
}

std::string BuildSettingsDocument(const Settings& s) {
  // The first six attributes are always written. The rest are written only when they differ from a
  // default-constructed Settings, or, for the token, when it is non-empty.
  std::string out = "<Settings";
  AppendAttribute(out, "LastFile", ToUtf8(s.LastFile));
  AppendAttribute(out, "QuickLoginEnabled", s.QuickLoginEnabled ? "True" : "False");
  AppendAttribute(out, "QuickLoginHotkey", std::to_string(s.QuickLoginHotkey));
  AppendAttribute(out, "AutoSubmit", s.AutoSubmit ? "True" : "False");
  AppendAttribute(out, "DefaultName", ToUtf8(s.DefaultName));
  AppendAttribute(out, "FirstTip", s.FirstTip ? "True" : "False");
  const Settings defaults;
  if (s.ClipboardClearDelay != defaults.ClipboardClearDelay)
    AppendAttribute(out, "ClipboardClearDelay", std::to_string(s.ClipboardClearDelay));
  if (s.ClearNameToo != defaults.ClearNameToo)
    AppendAttribute(out, "ClearNameToo", s.ClearNameToo ? "True" : "False");
  if (s.LockOnScreenLock != defaults.LockOnScreenLock)
    AppendAttribute(out, "LockOnScreenLock", s.LockOnScreenLock ? "True" : "False");
  if (s.IdleLockMinutes != defaults.IdleLockMinutes)
    AppendAttribute(out, "IdleLockMinutes", std::to_string(s.IdleLockMinutes));
  if (!s.RemoteDesktopToken.empty())
    AppendAttribute(out, "RemoteDesktopToken", s.RemoteDesktopToken);
  out += "/>";
  return out;
}

void WriteSettings(const std::string& path, const Settings& s) {
  WriteFileAtomically(path, BuildSettingsDocument(s));
}

std::string ConfigHome() { return XdgHome("XDG_CONFIG_HOME", "/.config"); }

std::string DataHome() { return XdgHome("XDG_DATA_HOME", "/.local/share"); }

ProgramFolders FindProgramFolders(const std::string& executableFolder) {
  ProgramFolders folders;
  if (!executableFolder.empty()) {
    // Both folders are the same and end in a slash. An empty folder, as a failed readlink gives,
    // goes straight to the XDG folders.
    const std::string beside = WithoutTrailingSlashes(executableFolder) + "/";
    struct stat st {};
    if (::stat((beside + "settings.xml").c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
      folders.settings = folders.data = beside;
      folders.portable = true;
      return folders;
    }
  }
  // e.g. "/home/u/.config/murokey/" and "/home/u/.local/share/murokey/".
  folders.settings = ConfigHome() + "/murokey/";
  folders.data = DataHome() + "/murokey/";
  return folders;
}

ProgramFolders FindProgramFolders() { return FindProgramFolders(RunningExecutableFolder()); }

void MakePrivateFolders(const std::string& folder) {
  const std::string target = WithoutTrailingSlashes(folder);
  // Parents first; each one that is missing is made private, as the folders
  // of a fresh account should be.
  for (size_t slash = target.find('/', 1);; slash = target.find('/', slash + 1)) {
    const std::string part = target.substr(0, slash);
    if (!part.empty() && !MakeFolder(part)) {
      // EEXIST here means something that is not a folder is in the way, so it is reported as
      // ENOTDIR.
      const int error = errno;
      throw std::runtime_error("Cannot create the folder \"" + part +
                               "\": " + std::strerror(error != EEXIST ? error : ENOTDIR));
    }
    if (slash == std::string::npos) break;
  }
}

std::string ExpandHome(const std::string& path) {
  // Only "~" and "~/..." expand; "~user" stays unchanged. e.g. "~/v" with home "/home/u" gives
  // "/home/u/v".
  if (path == "~") return WithoutTrailingSlashes(HomeFolder());
  if (path.rfind("~/", 0) == 0) return WithoutTrailingSlashes(HomeFolder()) + path.substr(1);
  return path;
}

std::string ResolveVaultPath(const std::string& path, const ProgramFolders& folders) {
  std::string expanded = ExpandHome(path);
  // An empty path stays empty. A relative path is joined to the data folder, which already ends in
  // a slash.
  if (expanded.empty() || expanded[0] == '/') return expanded;
  return folders.data + expanded;
}

std::string VaultFileName(const std::string& path, const ProgramFolders& folders) {
  std::string converted = ResolveVaultPath(ToFileName(path), folders);
  std::string asTyped = ResolveVaultPath(path, folders);
  if (converted == asTyped) return converted;
  struct stat st {};
  // The code-page name wins unless it is missing and the name as typed exists. If both are
  // missing, the converted name is returned.
  if (::stat(converted.c_str(), &st) != 0 && ::stat(asTyped.c_str(), &st) == 0) return asTyped;
  return converted;
}

}  // namespace murokey
