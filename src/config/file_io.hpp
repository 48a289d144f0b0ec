#pragma once
// Small POSIX file helpers of the configuration store: a folder opened for the *at calls, whole
// reads and writes, and the existence test of a name inside a folder.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "base/unique_fd.hpp"

namespace zimbrel::config::file_io {

// Opens a folder for use with the *at calls.
Status open_dir(std::string_view path, base::UniqueFd& out);
// Whether an entry of that name exists in the folder (any kind; a dangling link counts).
bool exists_in(const base::UniqueFd& dir, const char* name);
// Reads the whole file `name` of the folder into `out`, however long. It is opened without
// blocking, so a FIFO or a device at the name never holds the caller; anything but a regular
// file is a file that cannot be read: IsDir for a folder, NotRegularFile for any other kind.
// An entry that cannot be opened or read gives its error, with `out` empty.
Status read_regular(const base::UniqueFd& dir, const char* name, std::string& out);
// Writes every byte, retrying short writes; the first failure is returned.
Status write_all(int fd, std::string_view bytes);

}  // namespace zimbrel::config::file_io
