// Replacing a file without ever leaving a half-written one behind: the new
// content goes to a temporary file in the same folder, is synced, and is
// renamed over the old file; the folder is synced after the rename.
//
// The temporary file is created with O_EXCL | O_NOFOLLOW and its final mode
// from the start, so nobody else can have it open or have put a link in its
// place. Its name is ".<file name>.murokey-XXXXXX" beside the file; a save
// that is killed leaves one behind, and a later save of the same file removes
// those of its user that are older than a minute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/Error.h"
#include "core/vault/VaultLocation.h"

namespace murokey {

// A failure of a file operation: what() is "<step> \"<path>\": <reason>".
class FileError : public Error {
 public:
  FileError(const std::string& step, const std::string& path, int error,
            const std::string& reason = {});
  const std::string& step() const { return step_; }  // "Cannot create", "Cannot write", ...
  const std::string& path() const { return path_; }
  int error() const { return error_; }  // errno value, 0 when there is none
  const std::string& reason() const { return reason_; }

 private:
  std::string step_;
  std::string path_;
  int error_;
  std::string reason_;
};

struct AtomicWriteOptions {
  unsigned mode = 0600;  // permission bits of the new file, set at its creation
  LinkPolicy links = LinkPolicy::WriteTarget;
  // Refuse to replace a file without write permission (read-only vaults).
  bool refuseReadOnly = false;
  // Remove this file's own stale temporary files first.
  bool removeStaleTemporaries = false;
};

// The file a write to path really replaces: path itself, or the end of its
// chain of symbolic links (VaultLocation::Resolve). A dangling link gives
// the path it points to. Throws FileError for a loop or a link that is not
// followed.
std::string ResolveWriteTarget(const std::string& path);

// Why VaultLocation::Resolve failed, in a sentence for the user: the
// error's reason, or for the path's own folder a sentence naming it.
std::string WhyNotResolved(const FileError& error);

// Why the file at path cannot be replaced, in a sentence for the user, or
// empty when it can: it is not writable (mode 0444, another user's file), or
// its folder is not, or the path cannot be followed. A file that does not
// exist yet is writable when its folder is. Links are followed as a vault
// save follows them.
std::string WhyNotWritable(const std::string& path);
// The same for a location already resolved.
std::string WhyNotWritable(const VaultLocation& location);

// Writes to a fresh temporary file beside `path` (or beside
// the link target, see LinkPolicy). Commit() syncs it and renames it over
// the file; destroying it uncommitted removes the temporary file. Every
// failure removes the temporary file and throws FileError naming `path` and
// the system's reason.
class AtomicFileWriter {
 public:
  // Resolves path by options.links.
  explicit AtomicFileWriter(const std::string& path, const AtomicWriteOptions& options = {});
  // Writes into the folder of a location resolved before; options.links is
  // not looked at. A link found at the location's name now is refused.
  explicit AtomicFileWriter(const VaultLocation& location, const AtomicWriteOptions& options = {});
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  void Write(std::string_view bytes);

  void Commit();
  std::string TempPath() const { return temp_.empty() ? std::string() : where_.PathOf(temp_); }
  const std::string& TargetPath() const { return where_.TargetPath(); }

 private:
  void Start(const AtomicWriteOptions& options, LinkPolicy links);
  [[noreturn]] void Fail(const std::string& step, int err, const std::string& reason = {});
  void Discard() noexcept;

  std::string path_;     // as given, for messages
  VaultLocation where_;  // the file really replaced (a symbolic link resolved)
  std::string temp_;     // the temporary file's name in where_'s folder
  int fd_ = -1;
  bool committed_ = false;
};

// Writes bytes to path through an AtomicFileWriter.
void WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const AtomicWriteOptions& options = {});

// The temporary files a killed save of `target` left behind: those of the
// naming scheme above, regular files of this user, last changed more than
// `minAgeSeconds` ago. Returns how many were removed.
int RemoveStaleTemporaries(const std::string& target, int minAgeSeconds = 60);
int RemoveStaleTemporaries(const VaultLocation& target, int minAgeSeconds = 60);

}  // namespace murokey
