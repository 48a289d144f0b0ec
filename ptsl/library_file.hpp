#pragma once
// The transport library's file as the loader opens it. On ELF systems the file is found in the
// folders of dlopen's search path, opened without blocking, refused unless it is a regular
// file, checked (library_check.hpp), and loaded by its path, which must still name the file
// checked before the load and after it. Elsewhere (macOS) the library is opened by name as it
// stands.
#include <expected>
#include <string>

namespace ptsl::lazy {

struct Opened {
  void* handle = nullptr;  // dlopen's
  std::string file;        // the file loaded, for messages: its path, or the name when it was not searched for
};

// Opens the library `name` (a file name searched for as dlopen does from this program, or a
// path) with dlopen's `flags`; otherwise why not, starting with the file it concerns. A
// library that this process has loaded already from that file (a program that links it) is
// taken as it is.
std::expected<Opened, std::string> open_library_file(const char* name, int flags);

}  // namespace ptsl::lazy
