/*
 * Manages this program's desktop autostart entry, a file named after the app title in the
 * autostart folder under ConfigHome(). Enabling builds the entry text with BuildAutostartEntry and
 * writes it in one step through a temporary file and a rename. Disabling deletes the file, and
 * GetStartup reads it back through DesktopEntryValue. QuoteExecArgument and EscapeDesktopString
 * add the two layers of escaping in an Exec line, and SplitExecLine and UnescapeDesktopString take
 * them off again. InitStartup turns the entry on only when the settings file does not exist yet.
 */
#include "core/login/Autostart.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/settings/Settings.h"

namespace murokey {

namespace {

// Every failure in SetStartup is thrown through here as StartupError, which is the only type
// InitStartup catches.
[[noreturn]] void ThrowSetFailure(const std::string& appTitle, const std::string& reason) {
  throw StartupError("Failed to set data for '" + appTitle + "': " + reason);
}

// Creates folder and its missing parents. New folders are private: the
// configuration home usually does not exist yet only on a fresh account.
bool MakeFolders(const std::string& folder, int* err) {
  // Creates the path one prefix at a time. For "/h/a/.config/autostart" it makes "/h", then
  // "/h/a", and so on. The last pass has pos == npos, so substr gives the whole path and the loop
  // stops.
  std::string partial;
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = folder.find('/', pos + 1);
    partial = folder.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
      *err = errno;
      return false;
    }
  }
  struct stat st {};
  // EEXIST is also returned when a file of that name is in the way, so the final path is checked
  // here to be a folder.
  if (stat(folder.c_str(), &st) != 0) {
    *err = errno;
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *err = ENOTDIR;
    return false;
  }
  return true;
}

// write may take fewer bytes than asked, so it loops until all bytes are written. A call
// interrupted by a signal (EINTR) is retried.
bool WriteAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Replaces path by text in one step, so the session never sees half an entry.
void WriteFileAtomically(const std::string& appTitle, const std::string& folder,
                         const std::string& path, const std::string& text) {
  // The temporary file is in the same folder as the entry, so rename stays on one filesystem and
  // replaces any old entry whole.
  std::string temp = folder + "/.murokey-autostart-XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) ThrowSetFailure(appTitle, std::strerror(errno));
  // mkstemp creates the file with mode 0600, so fchmod gives the entry the usual 0644.
  bool ok = fchmod(fd, 0644) == 0 && WriteAll(fd, text) && fsync(fd) == 0;
  // errno is saved before close() can overwrite it.
  int err = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    // On any failure the temporary file is removed and the old entry, if any, is left as it was.
    unlink(temp.c_str());
    ThrowSetFailure(appTitle, std::strerror(err));
  }
}

bool IsReservedInExec(char c) {
  // strchr also matches the string's terminating NUL, so without the extra test '\0' would count
  // as reserved.
  return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr && c != '\0';
}

bool IsExecSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

std::string TrimLeft(const std::string& s) {
  std::size_t i = s.find_first_not_of(" \t");
  return i == std::string::npos ? std::string() : s.substr(i);
}

std::string TrimRight(const std::string& s) {
  std::size_t i = s.find_last_not_of(" \t\r");
  return i == std::string::npos ? std::string() : s.substr(0, i + 1);
}

}  // namespace

std::string AutostartFolder() { return ConfigHome() + "/autostart"; }

std::string AutostartEntryPath(const std::string& appTitle) {
  return AutostartFolder() + "/" + appTitle + ".desktop";
}

std::string ExecutablePath() {
  std::string buffer(256, '\0');
  for (;;) {
    // readlink adds no NUL and truncates without warning. A result that fills the whole buffer may
    // be cut short, so the buffer doubles and the read is retried. An empty result means the path
    // is unknown.
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return {};
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool GetStartup(const std::string& appTitle) {
  std::ifstream in(AutostartEntryPath(appTitle), std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return false;
  std::string entry = text.str();
  // A missing key gives nullopt, which equals neither string, so a plain entry counts as enabled.
  if (DesktopEntryValue(entry, "Hidden") == "true") return false;
  if (DesktopEntryValue(entry, "X-GNOME-Autostart-enabled") == "false") return false;
  return true;
}

void SetStartup(const std::string& appTitle, bool enable, const std::string& executablePath) {
  const std::string folder = AutostartFolder();
  const std::string path = folder + "/" + appTitle + ".desktop";
  if (!enable) {
    // Errors from unlink are ignored, so disabling when there is no entry does nothing.
    unlink(path.c_str());
    return;
  }
  if (executablePath.empty()) ThrowSetFailure(appTitle, "the program's own path is unknown");
  int err = 0;
  if (!MakeFolders(folder, &err)) ThrowSetFailure(appTitle, std::strerror(err));
  WriteFileAtomically(appTitle, folder, path, BuildAutostartEntry(appTitle, executablePath));
}

void SetStartup(const std::string& appTitle, bool enable) {
  SetStartup(appTitle, enable, enable ? ExecutablePath() : std::string());
}

void SwitchAutorun(const std::string& appTitle, bool ticked) { SetStartup(appTitle, ticked); }

bool InitStartup(const std::string& appTitle, const std::string& settingsFile, std::string* error) {
  struct stat st {};
  // Only a missing settings file (ENOENT) counts as a first run. Any other stat error leaves the
  // entry untouched. The result is the entry's real state, read back afterwards.
  if (stat(settingsFile.c_str(), &st) != 0 && errno == ENOENT) {
    try {
      SetStartup(appTitle, true);
    } catch (const StartupError& e) {
      if (error) *error = e.what();
    }
  }
  return GetStartup(appTitle);
}

std::string BuildAutostartEntry(const std::string& appTitle, const std::string& executablePath) {
  std::string text;
  text += "[Desktop Entry]\n";
  text += "Type=Application\n";
  text += "Name=" + EscapeDesktopString(appTitle) + "\n";
  text += "Comment=Password manager that types your logins\n";
  // Two layers: quoting for the Exec syntax first, then string escaping. A backslash in the path
  // reaches the file as four backslashes.
  text += "Exec=" + EscapeDesktopString(QuoteExecArgument(executablePath)) + "\n";
  text += "Icon=murokey\n";
  text += "Terminal=false\n";
  text += "X-GNOME-Autostart-enabled=true\n";
  return text;
}

// Quotes only when needed: "/opt/my app/x" becomes "\"/opt/my app/x\"", while "/usr/bin/x" stays
// bare. '%' is always doubled, because a lone '%' starts a field code.
std::string QuoteExecArgument(const std::string& argument) {
  bool quote = argument.empty();
  for (char c : argument) quote = quote || IsReservedInExec(c);
  std::string out;
  if (quote) out += '"';
  for (char c : argument) {
    if (c == '%') {
      out += "%%";
      continue;
    }
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) out += '\\';
    out += c;
  }
  if (quote) out += '"';
  return out;
}

std::string EscapeDesktopString(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      // Leading spaces would be taken for the blank after '='.
      case ' ': out += i == 0 ? "\\s" : " "; break;
      default: out += c;
    }
  }
  return out;
}

std::string UnescapeDesktopString(const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out += value[i];
      continue;
    }
    char next = value[++i];
    switch (next) {
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case '\\': out += '\\'; break;
      // An unknown escape is kept with its backslash, and a lone backslash at the end is copied as
      // is.
      default: out += '\\'; out += next;
    }
  }
  return out;
}

std::vector<std::string> SplitExecLine(const std::string& exec) {
  std::vector<std::string> args;
  std::size_t i = 0;
  const std::size_t n = exec.size();
  while (i < n) {
    while (i < n && IsExecSpace(exec[i])) ++i;
    if (i == n) break;
    std::string arg;
    if (exec[i] == '"') {
      ++i;
      bool closed = false;
      while (i < n) {
        char c = exec[i];
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        if (c == '\\' && i + 1 < n && std::strchr("\"`$\\", exec[i + 1])) {
          arg += exec[i + 1];
          i += 2;
        } else if (c == '%' && i + 1 < n && exec[i + 1] == '%') {
          arg += '%';
          i += 2;
        } else {
          arg += c;
          ++i;
        }
      }
      // Throws std::invalid_argument for an unclosed quote or for text right after a closing
      // quote. For example, "\"a b\" -f" gives the arguments "a b" and "-f", and "\"\"" gives one
      // empty argument.
      if (!closed) throw std::invalid_argument("unterminated quote in Exec line");
      if (i < n && !IsExecSpace(exec[i])) {
        throw std::invalid_argument("text after a closing quote in Exec line");
      }
    } else {
      while (i < n && !IsExecSpace(exec[i])) {
        if (exec[i] == '%' && i + 1 < n && exec[i + 1] == '%') {
          arg += '%';
          i += 2;
        } else {
          arg += exec[i++];
        }
      }
    }
    args.push_back(std::move(arg));
  }
  return args;
}

std::optional<std::string> DesktopEntryValue(const std::string& text, const std::string& key) {
  std::istringstream lines(text);
  std::string line;
  bool inEntryGroup = false;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string trimmed = TrimLeft(line);
    if (trimmed.empty() || trimmed[0] == '#') continue;
    if (trimmed[0] == '[') {
      // Only keys inside the [Desktop Entry] group count; a later group header ends it.
      inEntryGroup = TrimRight(trimmed) == "[Desktop Entry]";
      continue;
    }
    if (!inEntryGroup) continue;
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    // The key is compared after trimming the spaces around it, so "Name[de]" never matches "Name".
    // The first matching line wins. Its value is trimmed on the left only.
    if (TrimRight(TrimLeft(line.substr(0, eq))) != key) continue;
    return UnescapeDesktopString(TrimLeft(line.substr(eq + 1)));
  }
  return std::nullopt;
}

}  // namespace murokey
