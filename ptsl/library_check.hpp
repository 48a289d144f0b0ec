#pragma once
// The check a library file passes before the transport library is loaded from it: it refuses
// what accidents leave behind (a copy cut short, zeros in place of its rest, a file that is not
// a library for this machine), and no more. README.md, from "The daemon loads the PTSL
// transport library", says what it refuses and what can still end the process at the load.
#include <string>

namespace ptsl::lazy {

// Why the file open as `fd` would not load as a library of this machine: not one at all, a
// segment or header past the file's end, or a table the loader follows outside the segments it
// maps; empty when it passes. One line of text, naming the fault. Reads the file with pread
// only, never past its end, and changes nothing.
std::string library_fault(int fd);

}  // namespace ptsl::lazy
