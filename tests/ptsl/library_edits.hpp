#pragma once
// Copies of a shared library's bytes (this machine's kind, as built here) damaged in one
// place each, as the tests of the library check and of the daemon's load make them.
#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace zimbrel::test::library_edits {

template <class T>
T read_at(const std::string& bytes, std::size_t offset) {
  if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("past the library's end");
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}
template <class T>
void write_at(std::string& bytes, std::size_t offset, const T& value) {
  if (offset + sizeof(T) > bytes.size()) throw std::out_of_range("past the library's end");
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

inline ElfW(Ehdr) header(const std::string& library) { return read_at<ElfW(Ehdr)>(library, 0); }

// Where the program header of the first segment of type `type` is in the file.
inline std::size_t program_header(const std::string& library, std::uint32_t type) {
  const ElfW(Ehdr) h = header(library);
  for (std::size_t i = 0; i < h.e_phnum; ++i) {
    const std::size_t at = h.e_phoff + i * sizeof(ElfW(Phdr));
    if (read_at<ElfW(Phdr)>(library, at).p_type == type) return at;
  }
  throw std::runtime_error("no segment of type " + std::to_string(type));
}

inline ElfW(Phdr) dynamic_segment(const std::string& library) {
  return read_at<ElfW(Phdr)>(library, program_header(library, PT_DYNAMIC));
}

// Where the first entry of the dynamic section with `tag` is in the file.
inline std::size_t dynamic_entry(const std::string& library, ElfW(Sxword) tag) {
  const ElfW(Phdr) dynamic = dynamic_segment(library);
  for (std::size_t at = dynamic.p_offset; at < dynamic.p_offset + dynamic.p_filesz; at += sizeof(ElfW(Dyn))) {
    const auto entry = read_at<ElfW(Dyn)>(library, at);
    if (entry.d_tag == tag) return at;
    if (entry.d_tag == DT_NULL) break;
  }
  throw std::runtime_error("no dynamic entry " + std::to_string(tag));
}

inline std::uint64_t dynamic_value(const std::string& library, ElfW(Sxword) tag) {
  return read_at<ElfW(Dyn)>(library, dynamic_entry(library, tag)).d_un.d_val;
}

// The library with the value of its dynamic entry `tag` set to `value`.
inline std::string with_dynamic_value(std::string library, ElfW(Sxword) tag, std::uint64_t value) {
  write_at<ElfW(Xword)>(library, dynamic_entry(library, tag) + offsetof(ElfW(Dyn), d_un), value);
  return library;
}

// The library without its dynamic entry `tag`: the entry made a DT_DEBUG, which the loader
// passes over in a library.
inline std::string without_dynamic_entry(std::string library, ElfW(Sxword) tag) {
  write_at<ElfW(Sxword)>(library, dynamic_entry(library, tag), DT_DEBUG);
  return library;
}

// The library with `length` bytes from `offset` on made zeros.
inline std::string zeroed(std::string library, std::size_t offset, std::size_t length) {
  library.replace(offset, length, std::string(length, '\0'));
  return library;
}

// The library with its dynamic section all zeros.
inline std::string with_zeroed_dynamic_section(const std::string& library) {
  const ElfW(Phdr) dynamic = dynamic_segment(library);
  return zeroed(library, dynamic.p_offset, dynamic.p_filesz);
}

// The library with the ELF header's machine number made another machine's.
inline std::string for_another_machine(std::string library) {
  const ElfW(Half) aarch64 = EM_AARCH64, x86_64 = EM_X86_64;
  const ElfW(Half) machine = header(library).e_machine == x86_64 ? aarch64 : x86_64;
  write_at(library, offsetof(ElfW(Ehdr), e_machine), machine);
  return library;
}

// The library with its count of program headers said to be in the first section header.
inline std::string with_program_headers_counted_elsewhere(std::string library) {
  write_at<ElfW(Half)>(library, offsetof(ElfW(Ehdr), e_phnum), PN_XNUM);
  return library;
}

}  // namespace zimbrel::test::library_edits
