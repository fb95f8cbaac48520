// Folders that belong to the user alone. Lock files and sockets in a shared
// folder such as /tmp could be made in advance by another user (to take the
// lock away, or to listen in); only a folder that the user owns and nobody
// else may enter is safe for them.
#pragma once

#include <string>

namespace murokey {

// Why path is not a private folder of this user, or empty when it is: a
// real folder (not a symbolic link), owned by the effective user, with no
// permissions for group and others.
std::string WhyNotPrivateFolder(const std::string& path);

// The folder for this user's runtime files (locks, sockets), without a
// trailing '/': $XDG_RUNTIME_DIR when it passes WhyNotPrivateFolder; else
// "murokey-<uid>" in $TMPDIR (or /tmp), created with mode 0700 when missing
// and checked the same way; else, when another user has taken that name,
// ~/.cache/murokey-run, made and checked alike. Throws std::runtime_error
// with the reasons when none is private: then nothing may be put there.
std::string UserRuntimeFolder();

// The user's home folder: $HOME when it is set to an absolute path, else the
// home of the user's entry in the password database. Throws
// std::runtime_error when there is none.
std::string HomeFolder();

}  // namespace murokey
