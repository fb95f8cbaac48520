// Reading files that a user names: only regular files, and never blocking on
// the way to finding out. A FIFO given as a vault path would otherwise hang
// the program in open() until some writer appears; a device or a folder
// would be read as if it held a vault.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <string>

namespace murokey {

class VaultLocation;

// Opens path for reading (O_NONBLOCK, so a FIFO without a writer does not
// hang, and close-on-exec) and checks the opened descriptor: anything but a
// regular file is refused. Returns the descriptor and fills st. Throws
// FileError ("Cannot open \"path\": it is a FIFO (named pipe)").
int OpenRegularFile(const std::string& path, struct stat& st);

// The same for the file of a location (VaultLocation.h), opened by name in
// the location's folder; a link there now is refused, not followed.
int OpenRegularFile(const VaultLocation& location, struct stat& st);

// Reads exactly n bytes; throws FileError naming path when the file ends
// early or a read fails.
void ReadExactly(int fd, char* p, std::size_t n, const std::string& path);

// Reads a whole regular file of at most maxBytes into out (any string type
// with resize and data). Throws FileError.
template <typename String>
void ReadRegularFile(const std::string& path, String& out, std::size_t maxBytes);

// What a file is, in words for a message: "it is a folder", "it is a FIFO
// (named pipe)", ...
std::string FileKind(mode_t mode);

// Who a user is, in words for a message: "\"alice\" (uid 1000)", or "uid
// 1234" for a number the system has no user of.
std::string UserText(uid_t uid);

}  // namespace murokey

#include "core/files/RegularFile.inl"
