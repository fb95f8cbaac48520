// Where a save puts a file: the folder, held open, and the file's name in
// it. A path is resolved into one once; every step of a save (the lock, the
// stamp before, the new file and its rename, the stamp after) then works in
// that very folder by name, so that a link or folder changed between two
// steps cannot send a later step somewhere else.
//
// A symbolic link in the last place of the path is followed by this
// program itself (a save replaces the file the link points to, and the
// link stays), so the kernel's protection of shared folders
// (fs.protected_symlinks) does not apply to it by itself. It is applied
// here, whatever the system's setting: a link in a sticky folder that
// everyone may write to (/tmp, a shared folder) is followed only when it
// belongs to the user or to the folder's owner. Another user could
// otherwise plant a link there and have a new vault, and its lock, written
// wherever the user may write. Folders on the way are opened by the kernel,
// link or not, as it opens them for any program.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace murokey {

// What to do with a symbolic link, or anything but a plain file, where the
// new file is to go.
enum class LinkPolicy {
  // Replace the file the link points to, following a chain of links; a link
  // whose target does not exist yet creates it. A link loop is an error, and
  // so is a link another user planted in a shared folder. Used for vaults.
  WriteTarget,
  // Refuse anything but a regular file or nothing at the path (a link, a
  // folder, a FIFO, a device). Used for the plaintext report.
  RefuseNonRegular,
};

// The step of the FileError that Resolve throws when the path's own folder
// cannot be opened; its reason is then the system's (the folder is plain
// from the path). FolderProblem words it as a sentence.
inline constexpr char kCannotReachFolder[] = "Cannot reach the folder of";
// Why folder cannot hold a new file, by the error opening it: "its folder
// \"F\" does not exist", ...
std::string FolderProblem(const std::string& folder, int error);

class VaultLocation {
 public:
  // Resolves path as a save follows it. Throws FileError, whose reason()
  // is a sentence for the user: a link loop, a link not to be followed
  // (naming it, its owner and its folder), a folder that does not exist or
  // cannot be reached, a path that names a folder.
  static VaultLocation Resolve(const std::string& path, LinkPolicy links = LinkPolicy::WriteTarget);

  VaultLocation() = default;  // no location: Valid() is false
  ~VaultLocation();
  VaultLocation(VaultLocation&& other) noexcept;
  VaultLocation& operator=(VaultLocation&& other) noexcept;
  VaultLocation(const VaultLocation&) = delete;
  VaultLocation& operator=(const VaultLocation&) = delete;

  // Another handle on the same folder (not resolved again).
  VaultLocation Duplicate() const;

  bool Valid() const { return folder_ >= 0; }
  // The folder: a descriptor opened with O_PATH, for the *at() calls.
  int Folder() const { return folder_; }
  // The file's name in the folder: never empty, no slash.
  const std::string& Name() const { return name_; }
  // The path as it was given, for messages.
  const std::string& Path() const { return path_; }
  // The file really replaced, as a path: Path() itself, or the end of its
  // chain of links (relative links taken from the link's folder).
  const std::string& TargetPath() const { return target_; }
  // Another entry of the same folder, as a path for messages.
  std::string PathOf(const std::string& name) const;
  std::string FolderPath() const;

  // The entry as it is now, a link not followed. False (errno set) when it
  // cannot be looked at, ENOENT when there is none.
  bool Stat(struct stat& st) const;
  // Whether both name the same entry of the same folder.
  bool SameAs(const VaultLocation& other) const;

 private:
  int folder_ = -1;
  std::string name_;
  std::string path_;
  std::string target_;
};

}  // namespace murokey
