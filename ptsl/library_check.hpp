#pragma once
// The check a library file passes before the transport library is loaded from it. dlopen maps
// a library's segments from its file and then reads them as memory, following the addresses in
// its dynamic section: a segment past the file's end, or an address or table outside the
// segments it maps, faults inside dlopen, which the process cannot survive.
//
// What is read, all through the descriptor and never mapped: the ELF header (this machine's
// class, byte order, version and machine; a shared library); the program headers (each
// segment's bytes within the file; a dynamic section, the thread-local image and the program
// headers' own copy inside a loaded segment); the section headers (within the file, and the
// section name table a string table within the file, as linkers write it at the very end, so
// a file cut short or zeroed past some point is seen); and the dynamic section, up to its end
// within its segment: the string and symbol tables, both hash tables (with buckets, and the
// GNU one's chains walked to count the symbols), the relocation tables with their sizes and
// entry sizes, the version tables (each entry and name), the init and fini functions (in
// executable code) and arrays, the PLT's table, and every name the section gives, each inside
// one loaded segment and every name within the string table, which ends in a NUL.
//
// Not read: the symbols, relocations and code themselves. A file damaged there passes, and may
// still end the process when loaded.
#include <string>

namespace ptsl::lazy {

// Why the file open as `fd` is not a shared library of this machine that the loader can map
// and follow as described above; empty when it is one. One line of text, naming the fault.
// Reads the file with pread only, never past its end, and changes nothing.
std::string library_fault(int fd);

}  // namespace ptsl::lazy
