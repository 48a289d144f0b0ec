#pragma once
// Small POSIX file helpers of the configuration store: a descriptor that closes itself, whole
// reads and writes, and the existence test of a name inside a folder.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace zimbrel::config::file_io {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();

  int get() const noexcept { return fd_; }
  int release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// Opens a folder for use with the *at calls.
Status open_dir(std::string_view path, Fd& out);
// Whether an entry of that name exists in the folder (any kind; a dangling link counts).
bool exists_in(const Fd& dir, const char* name);
// The longest configuration file read: anything longer is not a configuration.
inline constexpr std::size_t max_file_size = std::size_t{256} << 20;

// Reads the whole file `name` of the folder into `out`. Only a regular file of at most `limit`
// bytes is read, opened without blocking (a FIFO or a device at the name never holds the
// caller): true once read; false, with `out` empty, for any other kind of entry or a longer
// file. An entry that cannot be opened or read gives its error.
Result<bool> read_regular(const Fd& dir, const char* name, std::string& out, std::size_t limit = max_file_size);
// Writes every byte, retrying short writes; the first failure is returned.
Status write_all(int fd, std::string_view bytes);

}  // namespace zimbrel::config::file_io
