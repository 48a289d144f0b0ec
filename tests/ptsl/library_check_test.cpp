// The check a library file passes before the daemon loads it, over copies of the real transport
// library damaged in one place each. Each is refused with a reason that names the fault: most of
// them make dlopen fault when it loads the copy, the others read past what the library holds or
// show a copy that broke off. And no library a running process has loaded is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "library_check.hpp"
#include "library_edits.hpp"
#include "support/files.hpp"

namespace zimbrel::test {
namespace {

using namespace library_edits;

// What the check says of `bytes`, held in a file of their own.
std::string fault_of(const std::string& bytes) {
  const int fd = ::memfd_create("library", MFD_CLOEXEC);
  if (fd < 0) return "no memfd";
  std::string fault = "not written";
  if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()))
    fault = ptsl::lazy::library_fault(fd);
  ::close(fd);
  return fault;
}

// The library with the address of the program header of type `type` moved far past its end.
std::string with_segment_moved(std::string library, std::uint32_t type) {
  write_at<ElfW(Addr)>(library, program_header(library, type) + offsetof(ElfW(Phdr), p_vaddr), 0x40000000);
  return library;
}

// The library with its dynamic section's DT_NULL entries turned into DT_DEBUG ones, so that
// nothing ends it.
std::string without_dynamic_end(std::string library) {
  const ElfW(Phdr) dynamic = dynamic_segment(library);
  for (std::size_t at = dynamic.p_offset; at < dynamic.p_offset + dynamic.p_filesz; at += sizeof(ElfW(Dyn)))
    if (read_at<ElfW(Dyn)>(library, at).d_tag == DT_NULL) write_at<ElfW(Sxword)>(library, at, DT_DEBUG);
  return library;
}

TEST(LibraryCheck, EachDamageTheLoaderWouldFaultOnIsRefusedWithItsReason) {
  const std::string real = read_file(PTSL_LIBRARY_FILE);
  ASSERT_GT(real.size(), 65536u);
  ASSERT_EQ(fault_of(real), "");

  const auto far = 0x40000000u;
  const std::uint64_t gnu_hash = dynamic_value(real, DT_GNU_HASH);  // in the first segment: address = offset
  struct Damaged {
    const char* what;
    std::string bytes;
    const char* reason;
  };
  const std::vector<Damaged> table = {
      {"dynamic section outside", with_segment_moved(real, PT_DYNAMIC), "its dynamic section (PT_DYNAMIC, "},
      {"dynamic section without end", without_dynamic_end(real), "its dynamic section has no end (DT_NULL)"},
      {"no string table", without_dynamic_entry(real, DT_STRTAB), "has no string table (DT_STRTAB)"},
      {"no symbol table", without_dynamic_entry(real, DT_SYMTAB), "has no symbol table (DT_SYMTAB)"},
      {"symbol table outside", with_dynamic_value(real, DT_SYMTAB, far), "its symbol table (DT_SYMTAB, "},
      {"string table past its segment", with_dynamic_value(real, DT_STRSZ, far),
       "its string table (DT_STRTAB, 1073741824 bytes at "},
      {"a needed library's name outside the strings", with_dynamic_value(real, DT_NEEDED, far),
       "its dynamic entry DT_NEEDED names byte 1073741824 of a string table of "},
      {"the library's own name outside the strings", with_dynamic_value(real, DT_SONAME, far),
       "its dynamic entry DT_SONAME names byte 1073741824"},
      {"GNU hash table without Bloom filter", zeroed(real, gnu_hash + 8, 4), "has no Bloom filter"},
      {"relocations outside", with_dynamic_value(real, DT_RELA, far), "its relocation table (DT_RELA, "},
      {"relocations past their segment", with_dynamic_value(real, DT_RELASZ, far),
       "its relocation table (DT_RELA, 1073741824 bytes at "},
      {"relocations of no size", without_dynamic_entry(real, DT_RELASZ), "DT_RELA comes without DT_RELASZ"},
      {"relocations of no entry size", without_dynamic_entry(real, DT_RELAENT), "DT_RELA comes without DT_RELAENT"},
      {"PLT relocations outside", with_dynamic_value(real, DT_JMPREL, far), "its PLT relocation table (DT_JMPREL, "},
      {"PLT relocations of no size", without_dynamic_entry(real, DT_PLTRELSZ), "DT_JMPREL comes without DT_PLTRELSZ"},
      {"version needs outside", with_dynamic_value(real, DT_VERNEED, far), "its version need table (DT_VERNEED, "},
      {"symbol versions outside", with_dynamic_value(real, DT_VERSYM, far), "its symbol version table (DT_VERSYM, "},
      {"init function outside", with_dynamic_value(real, DT_INIT, far),
       "its init function (DT_INIT, at 0x40000000) lies outside its executable segments"},
      {"init function in data", with_dynamic_value(real, DT_INIT, dynamic_value(real, DT_INIT_ARRAY)),
       "its init function (DT_INIT, at "},
      {"init array outside", with_dynamic_value(real, DT_INIT_ARRAY, far), "its init array (DT_INIT_ARRAY, "},
      {"init array of no size", without_dynamic_entry(real, DT_INIT_ARRAYSZ),
       "DT_INIT_ARRAY comes without DT_INIT_ARRAYSZ"},
      // The loader reads neither of these, but a tail of zeros shows a copy that broke off.
      {"zeros over its section headers", zeroed(real, header(real).e_shoff, real.size() - header(real).e_shoff),
       "its section name table is not a string table (section type 0)"},
  };
  for (const Damaged& d : table)
    EXPECT_NE(fault_of(d.bytes).find(d.reason), std::string::npos) << d.what << ": " << fault_of(d.bytes);
}

TEST(LibraryCheck, NoLibraryThisProcessHasLoadedIsRefused) {
  std::vector<std::string> files;
  ::dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* data) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] == '/')
          static_cast<std::vector<std::string>*>(data)->emplace_back(info->dlpi_name);
        return 0;
      },
      &files);
  ASSERT_GE(files.size(), 3u);  // the C and C++ runtimes at least
  for (const std::string& file : files) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0) << file;
    EXPECT_EQ(ptsl::lazy::library_fault(fd), "") << file;
    ::close(fd);
  }
}

}  // namespace
}  // namespace zimbrel::test
