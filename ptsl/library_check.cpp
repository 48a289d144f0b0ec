#include "library_check.hpp"

#if defined(__ELF__)
#include <elf.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#ifndef DT_RELR  // older <elf.h>
#define DT_RELRSZ 35
#define DT_RELR 36
#define DT_RELRENT 37
#endif

namespace ptsl::lazy {
namespace {

using u64 = std::uint64_t;
using Phdr = ElfW(Phdr);
using Dyn = ElfW(Dyn);

// What this build is, and so what a library it loads must be.
constexpr unsigned char own_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char own_data = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr unsigned own_machine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned own_machine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned own_machine = EM_386;
#elif defined(__arm__)
constexpr unsigned own_machine = EM_ARM;
#elif defined(__riscv)
constexpr unsigned own_machine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr unsigned own_machine = EM_PPC64;
#elif defined(__powerpc__)
constexpr unsigned own_machine = EM_PPC;
#elif defined(__s390x__)
constexpr unsigned own_machine = EM_S390;
#elif defined(__loongarch__)
constexpr unsigned own_machine = EM_LOONGARCH;
#elif defined(__mips__)
constexpr unsigned own_machine = EM_MIPS;
#else
#error "name this machine's ELF machine number (e_machine in <elf.h>) here"
#endif

u64 sum(u64 a, u64 b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }
u64 product(u64 a, u64 b) { return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b; }

std::string hex(u64 value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string cannot_read() { return std::string("cannot be read: ") + std::strerror(errno); }

// Reads up to `n` bytes at `offset`: how many it got, or -1 (errno set).
ssize_t read_at(int fd, void* to, std::size_t n, u64 offset) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, static_cast<char*>(to) + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += static_cast<std::size_t>(r);
  }
  return static_cast<ssize_t>(got);
}

// Whether the `count` pieces of `each` bytes from `offset` on lie within a file of `size`
// bytes; `end` is where they end (saturated), for the message when they do not.
bool within(u64 offset, u64 count, u64 each, u64 size, u64& end) {
  end = sum(offset, product(count, each));
  return end <= size;
}

std::string cut_short(u64 size, const std::string& what, u64 end) {
  return "cut short: " + std::to_string(size) + " bytes, but " + what + " ends at byte " + std::to_string(end);
}

// The file as the loader lays it out in memory: each loaded segment's bytes at its address,
// zeros past the part that comes from the file. Reads go through a window of the file, so
// walking a table costs a read or two.
class Image {
 public:
  Image(int fd, std::vector<Phdr> loads) : fd_(fd), loads_(std::move(loads)) {}

  // The loaded segment that holds all of [address, address + length), if one does. The
  // memory between segments is not mapped (or mapped inaccessible).
  const Phdr* holding(u64 address, u64 length) const {
    for (const Phdr& s : loads_) {
      const u64 extent = std::max<u64>(s.p_memsz, s.p_filesz);
      if (address >= s.p_vaddr && length <= extent && address - s.p_vaddr <= extent - length) return &s;
    }
    return nullptr;
  }
  // The end of the part of `s` that comes from the file: past it, the segment holds zeros.
  static u64 file_end(const Phdr& s) { return s.p_vaddr + s.p_filesz; }

  // Reads `length` bytes (at most a window) at `address`, which `s` holds, as the loader maps
  // them. False when the file cannot be read (errno set).
  bool read(const Phdr& s, u64 address, void* to, std::size_t length) {
    std::memset(to, 0, length);
    const u64 skip = address - s.p_vaddr;
    if (skip >= s.p_filesz) return true;
    const u64 n = std::min<u64>(length, s.p_filesz - skip);
    const u64 offset = s.p_offset + skip;
    if (offset < window_at_ || offset - window_at_ > window_.size() || window_.size() - (offset - window_at_) < n) {
      window_.resize(std::max<std::size_t>(static_cast<std::size_t>(n), window_size));
      const ssize_t got = read_at(fd_, window_.data(), window_.size(), offset);
      if (got < 0) {
        window_.clear();
        return false;
      }
      window_.resize(static_cast<std::size_t>(got));
      window_at_ = offset;
    }
    const std::size_t from = static_cast<std::size_t>(offset - window_at_);
    std::memcpy(to, window_.data() + from, std::min<std::size_t>(static_cast<std::size_t>(n), window_.size() - from));
    return true;
  }
  template <class T>
  bool read(const Phdr& s, u64 address, T& to) {
    return read(s, address, &to, sizeof to);
  }

  static constexpr std::size_t window_size = 4096;

 private:
  int fd_;
  std::vector<Phdr> loads_;
  std::vector<unsigned char> window_;
  u64 window_at_ = 0;
};

std::string outside(const std::string& what, const char* tag, u64 address, u64 length) {
  return "its " + what + " (" + tag + ", " + std::to_string(length) + " bytes at " + hex(address) +
         ") lies outside its loaded segments";
}

std::string name_outside(const std::string& what, u64 name, u64 strings) {
  return "its " + what + " names byte " + std::to_string(name) + " of a string table of " + std::to_string(strings) +
         " bytes";
}

// The dynamic section's entries, as the loader reads them: for most tags the last one counts.
class Entries {
 public:
  explicit Entries(std::vector<Dyn> all) : all_(std::move(all)) {}
  std::optional<u64> get(ElfW(Sxword) tag) const {
    for (auto it = all_.rbegin(); it != all_.rend(); ++it)
      if (it->d_tag == tag) return it->d_un.d_val;
    return std::nullopt;
  }
  const std::vector<Dyn>& all() const { return all_; }

 private:
  std::vector<Dyn> all_;
};

struct Tag {
  ElfW(Sxword) tag;
  const char* name;
};

// The entries whose value names a string of the string table.
constexpr Tag name_tags[] = {{DT_NEEDED, "DT_NEEDED"},   {DT_SONAME, "DT_SONAME"},       {DT_RPATH, "DT_RPATH"},
                             {DT_RUNPATH, "DT_RUNPATH"}, {DT_AUXILIARY, "DT_AUXILIARY"}, {DT_FILTER, "DT_FILTER"}};

// A table the loader reads: at the address of `table`, of the size given by `size` (which must
// come with it) in entries of the size `entry` must give, when it has one.
struct Table {
  const char* what;
  Tag table;
  Tag size;
  Tag entry;
  u64 entry_size;
};
constexpr Table sized_tables[] = {
    {"relocation table",
     {DT_RELA, "DT_RELA"},
     {DT_RELASZ, "DT_RELASZ"},
     {DT_RELAENT, "DT_RELAENT"},
     sizeof(ElfW(Rela))},
    {"relocation table", {DT_REL, "DT_REL"}, {DT_RELSZ, "DT_RELSZ"}, {DT_RELENT, "DT_RELENT"}, sizeof(ElfW(Rel))},
    {"relative relocation table",
     {DT_RELR, "DT_RELR"},
     {DT_RELRSZ, "DT_RELRSZ"},
     {DT_RELRENT, "DT_RELRENT"},
     sizeof(ElfW(Addr))},
    {"init array", {DT_INIT_ARRAY, "DT_INIT_ARRAY"}, {DT_INIT_ARRAYSZ, "DT_INIT_ARRAYSZ"}, {DT_NULL, nullptr}, 0},
    {"fini array", {DT_FINI_ARRAY, "DT_FINI_ARRAY"}, {DT_FINI_ARRAYSZ, "DT_FINI_ARRAYSZ"}, {DT_NULL, nullptr}, 0},
};

// The checks of the dynamic section's entries against the loaded segments.
class DynamicCheck {
 public:
  DynamicCheck(Image& image, const Entries& entries, u64 file_size)
      : image_(image), entries_(entries), steps_left_(file_size / 8 + 16) {}

  std::string fault() {
    const auto strtab = entries_.get(DT_STRTAB);
    const auto strsz = entries_.get(DT_STRSZ);
    const auto symtab = entries_.get(DT_SYMTAB);
    if (!strtab) return "its dynamic section has no string table (DT_STRTAB)";
    if (!strsz) return "its dynamic section gives no size of its string table (DT_STRSZ)";
    if (!symtab) return "its dynamic section has no symbol table (DT_SYMTAB)";
    strings_ = *strsz;
    if (auto f = string_table_fault(*strtab); !f.empty()) return f;
    for (const Dyn& entry : entries_.all())
      for (const Tag& tag : name_tags)
        if (entry.d_tag == tag.tag && entry.d_un.d_val >= strings_)
          return name_outside(std::string("dynamic entry ") + tag.name, entry.d_un.d_val, strings_);

    u64 symbols = 1;  // at least the null symbol, which every table starts with
    if (auto f = gnu_hash_fault(symbols); !f.empty()) return f;
    if (auto f = sysv_hash_fault(symbols); !f.empty()) return f;
    if (!image_.holding(*symtab, product(symbols, sizeof(ElfW(Sym)))))
      return outside("symbol table", "DT_SYMTAB", *symtab, product(symbols, sizeof(ElfW(Sym))));
    if (const auto versym = entries_.get(DT_VERSYM); versym && !image_.holding(*versym, product(symbols, 2)))
      return outside("symbol version table", "DT_VERSYM", *versym, product(symbols, 2));
    if (auto f = verdef_fault(); !f.empty()) return f;
    if (auto f = verneed_fault(); !f.empty()) return f;

    for (const Table& t : sized_tables)
      if (auto f = sized_table_fault(t); !f.empty()) return f;
    if (auto f = plt_relocations_fault(); !f.empty()) return f;
    if (const auto got = entries_.get(DT_PLTGOT); got && !image_.holding(*got, 3 * sizeof(ElfW(Addr))))
      return outside("PLT's table", "DT_PLTGOT", *got, 3 * sizeof(ElfW(Addr)));
    for (const Tag code : {Tag{DT_INIT, "DT_INIT"}, Tag{DT_FINI, "DT_FINI"}})
      if (const auto at = entries_.get(code.tag)) {
        const Phdr* s = image_.holding(*at, 1);
        if (s == nullptr || (s->p_flags & PF_X) == 0)
          return std::string("its ") + (code.tag == DT_INIT ? "init" : "fini") + " function (" + code.name + ", at " +
                 hex(*at) + ") lies outside its executable segments";
      }
    return {};
  }

 private:
  // The strings the loader reads end within the table: it ends in a NUL.
  std::string string_table_fault(u64 strtab) {
    const Phdr* s = image_.holding(strtab, strings_);
    if (s == nullptr) return outside("string table", "DT_STRTAB", strtab, strings_);
    if (strings_ == 0) return {};
    char last = 0;
    if (!image_.read(*s, strtab + strings_ - 1, last)) return cannot_read();
    if (last != '\0') return "its string table (DT_STRTAB) does not end in a NUL";
    return {};
  }

  // The GNU hash table: its header, Bloom filter and buckets in a segment, as many of each as
  // lookups divide and mask by (none would divide by zero or mask nothing); its chains walked
  // from the last bucket to their end, which counts the symbols.
  std::string gnu_hash_fault(u64& symbols) {
    const auto at = entries_.get(DT_GNU_HASH);
    if (!at) return {};
    const char* tag = "DT_GNU_HASH";
    const std::string what = "GNU hash table";
    const Phdr* s = image_.holding(*at, 16);
    if (s == nullptr) return outside(what, tag, *at, 16);
    std::uint32_t header[4];
    if (!image_.read(*s, *at, header)) return cannot_read();
    const u64 buckets = header[0], first = header[1], bloom = header[2];
    if (buckets == 0) return "its GNU hash table (DT_GNU_HASH) has no buckets";
    if (bloom == 0) return "its GNU hash table (DT_GNU_HASH) has no Bloom filter";
    const u64 buckets_at = sum(*at + 16, product(bloom, sizeof(ElfW(Addr))));
    const u64 chains_at = sum(buckets_at, product(buckets, 4));
    if (image_.holding(*at, chains_at - *at) != s) return outside(what, tag, *at, chains_at - *at);

    // The buckets: the highest symbol any starts at. Past the file's share they are zeros.
    u64 last = 0;
    const u64 in_file =
        buckets_at < Image::file_end(*s) ? std::min(buckets, (Image::file_end(*s) - buckets_at) / 4) : 0;
    std::uint32_t chunk[Image::window_size / 4];
    for (u64 i = 0; i < in_file; i += std::size(chunk)) {
      const std::size_t n = static_cast<std::size_t>(std::min<u64>(std::size(chunk), in_file - i));
      if (!image_.read(*s, buckets_at + i * 4, chunk, n * 4)) return cannot_read();
      last = std::max<u64>(last, *std::max_element(chunk, chunk + n));
    }
    if (last == 0) {  // no symbol is hashed
      symbols = std::max(symbols, first);
      return {};
    }
    if (last < first) return "its GNU hash table (DT_GNU_HASH) has a bucket before its first hashed symbol";
    // The last bucket's chain runs to the table's end: its last word has the low bit set.
    for (u64 symbol = last;; ++symbol) {
      const u64 word = sum(chains_at, product(symbol - first, 4));
      if (image_.holding(word, 4) != s || word >= Image::file_end(*s))
        return "its GNU hash table (DT_GNU_HASH) has a chain without an end";
      std::uint32_t hash = 0;
      if (!image_.read(*s, word, hash)) return cannot_read();
      if ((hash & 1) != 0) {
        symbols = std::max(symbols, symbol + 1);
        return {};
      }
    }
  }

  // The System V hash table: its buckets (at least one) and chains in a segment; it counts
  // the symbols too.
  std::string sysv_hash_fault(u64& symbols) {
    const auto at = entries_.get(DT_HASH);
    if (!at) return {};
    const Phdr* s = image_.holding(*at, 8);
    if (s == nullptr) return outside("hash table", "DT_HASH", *at, 8);
    std::uint32_t header[2];
    if (!image_.read(*s, *at, header)) return cannot_read();
    if (header[0] == 0) return "its hash table (DT_HASH) has no buckets";
    const u64 length = product(sum(2, sum(header[0], header[1])), 4);
    if (!image_.holding(*at, length)) return outside("hash table", "DT_HASH", *at, length);
    symbols = std::max<u64>(symbols, header[1]);
    return {};
  }

  // One step more of walking a list of entries; false once the walk has taken more steps than
  // the file has room for entries.
  bool step() { return steps_left_ > 0 && --steps_left_ > 0; }

  // The version definitions: each entry and its name, until the one that says it is the last.
  std::string verdef_fault() {
    const auto first = entries_.get(DT_VERDEF);
    if (!first) return {};
    const char* tag = "DT_VERDEF";
    for (u64 at = *first;;) {
      ElfW(Verdef) def{};
      const Phdr* s = image_.holding(at, sizeof def);
      if (s == nullptr) return outside("version definition table", tag, at, sizeof def);
      if (!image_.read(*s, at, def)) return cannot_read();
      if (def.vd_cnt != 0) {
        ElfW(Verdaux) aux{};
        const u64 aux_at = sum(at, def.vd_aux);
        const Phdr* a = image_.holding(aux_at, sizeof aux);
        if (a == nullptr) return outside("version definition table", tag, aux_at, sizeof aux);
        if (!image_.read(*a, aux_at, aux)) return cannot_read();
        if (aux.vda_name >= strings_)
          return name_outside("version definition table (DT_VERDEF)", aux.vda_name, strings_);
      }
      if (def.vd_next == 0) return {};
      if (!step()) return "its version definition table (DT_VERDEF) does not end";
      at = sum(at, def.vd_next);
    }
  }

  // The versions needed: each entry, its file's name, and each of its versions and their names.
  std::string verneed_fault() {
    const auto first = entries_.get(DT_VERNEED);
    if (!first) return {};
    const char* tag = "DT_VERNEED";
    const std::string what = "version need table";
    for (u64 at = *first;;) {
      ElfW(Verneed) need{};
      const Phdr* s = image_.holding(at, sizeof need);
      if (s == nullptr) return outside(what, tag, at, sizeof need);
      if (!image_.read(*s, at, need)) return cannot_read();
      if (need.vn_file >= strings_) return name_outside(what + " (DT_VERNEED)", need.vn_file, strings_);
      for (u64 aux_at = sum(at, need.vn_aux);;) {
        ElfW(Vernaux) aux{};
        const Phdr* a = image_.holding(aux_at, sizeof aux);
        if (a == nullptr) return outside(what, tag, aux_at, sizeof aux);
        if (!image_.read(*a, aux_at, aux)) return cannot_read();
        if (aux.vna_name >= strings_) return name_outside(what + " (DT_VERNEED)", aux.vna_name, strings_);
        if (aux.vna_next == 0) break;
        if (!step()) return "its version need table (DT_VERNEED) does not end";
        aux_at = sum(aux_at, aux.vna_next);
      }
      if (need.vn_next == 0) return {};
      if (!step()) return "its version need table (DT_VERNEED) does not end";
      at = sum(at, need.vn_next);
    }
  }

  std::string sized_table_fault(const Table& t) {
    const auto at = entries_.get(t.table.tag);
    if (!at) return {};
    const auto size = entries_.get(t.size.tag);
    if (!size) return std::string("its dynamic entry ") + t.table.name + " comes without " + t.size.name;
    if (t.entry.name != nullptr) {
      const auto entry = entries_.get(t.entry.tag);
      if (!entry) return std::string("its dynamic entry ") + t.table.name + " comes without " + t.entry.name;
      if (*entry != t.entry_size)
        return "its " + std::string(t.what) + " (" + t.table.name + ") has entries of " + std::to_string(*entry) +
               " bytes (" + t.entry.name + "), not " + std::to_string(t.entry_size);
    }
    if (!image_.holding(*at, *size)) return outside(t.what, t.table.name, *at, *size);
    return {};
  }

  // The PLT's relocations, which the loader takes when the kind of them is given.
  std::string plt_relocations_fault() {
    const auto kind = entries_.get(DT_PLTREL);
    if (!kind) return {};
    if (*kind != DT_RELA && *kind != DT_REL)
      return "its PLT relocations (DT_PLTREL) are of kind " + std::to_string(*kind) + ", neither DT_REL nor DT_RELA";
    const auto at = entries_.get(DT_JMPREL);
    const auto size = entries_.get(DT_PLTRELSZ);
    if (!at) return "its dynamic entry DT_PLTREL comes without DT_JMPREL";
    if (!size) return "its dynamic entry DT_JMPREL comes without DT_PLTRELSZ";
    if (!image_.holding(*at, *size)) return outside("PLT relocation table", "DT_JMPREL", *at, *size);
    return {};
  }

  Image& image_;
  const Entries& entries_;
  u64 strings_ = 0;
  u64 steps_left_;
};

// The segments the loader maps, the places in them it reads from the program headers, and the
// dynamic section's entries read as it reads them, up to the first DT_NULL.
std::string image_fault(int fd, const std::vector<Phdr>& segments, const ElfW(Ehdr) & header, u64 size) {
  std::vector<Phdr> loads;
  const Phdr* dynamic = nullptr;
  for (const Phdr& s : segments) {
    if (s.p_type == PT_LOAD) loads.push_back(s);
    if (s.p_type == PT_DYNAMIC) dynamic = &s;
  }
  if (loads.empty()) return "an ELF file without loaded segments";
  if (dynamic == nullptr) return "an ELF file without a dynamic section";
  Image image(fd, loads);
  const u64 headers = product(header.e_phnum, header.e_phentsize);
  for (const Phdr& s : segments) {
    if (s.p_type == PT_TLS && s.p_memsz != 0 && !image.holding(s.p_vaddr, s.p_filesz))
      return outside("thread-local image", "PT_TLS", s.p_vaddr, s.p_filesz);
    if (s.p_type == PT_PHDR && !image.holding(s.p_vaddr, headers))
      return outside("program headers' copy", "PT_PHDR", s.p_vaddr, headers);
  }

  const u64 room = std::max<u64>(dynamic->p_memsz, dynamic->p_filesz);
  const Phdr* s = image.holding(dynamic->p_vaddr, room);
  if (s == nullptr) return outside("dynamic section", "PT_DYNAMIC", dynamic->p_vaddr, room);
  std::vector<Dyn> entries;
  for (u64 i = 0;; ++i) {
    if (product(i + 1, sizeof(Dyn)) > room) return "its dynamic section has no end (DT_NULL)";
    Dyn entry{};
    if (!image.read(*s, dynamic->p_vaddr + i * sizeof(Dyn), entry)) return cannot_read();
    if (entry.d_tag == DT_NULL) break;
    entries.push_back(entry);
  }
  if (entries.empty()) return "its dynamic section is empty";
  const Entries all(std::move(entries));
  return DynamicCheck(image, all, size).fault();
}

// The section name table: a string table within the file. The loader does not read it, but
// linkers write it last, with the section headers, so it shows a file that does not hold what
// was written past some point (zeros where a copy broke off, the length already set).
std::string section_fault(int fd, const ElfW(Ehdr) & header, u64 size) {
  if (header.e_shoff == 0) return {};
  using Shdr = ElfW(Shdr);
  // When there are too many for the ELF header's fields, the first section header holds the
  // count and the index of the names' table.
  Shdr first{};
  if (read_at(fd, &first, sizeof first, header.e_shoff) != static_cast<ssize_t>(sizeof first)) return cannot_read();
  const u64 count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
  u64 end = 0;
  if (!within(header.e_shoff, count, sizeof(Shdr), size, end)) return cut_short(size, "its section header table", end);
  const u64 names = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
  if (names == SHN_UNDEF) return {};
  if (names >= count)
    return "its section name table is section " + std::to_string(names) + " of " + std::to_string(count);
  Shdr table{};
  if (read_at(fd, &table, sizeof table, header.e_shoff + names * sizeof(Shdr)) != static_cast<ssize_t>(sizeof table))
    return cannot_read();
  if (table.sh_type != SHT_STRTAB)
    return "its section name table is not a string table (section type " + std::to_string(table.sh_type) + ")";
  if (!within(table.sh_offset, table.sh_size, 1, size, end)) return cut_short(size, "its section name table", end);
  char ends[2] = {1, 1};  // a string table starts and ends with a NUL
  if (table.sh_size == 0 || read_at(fd, &ends[0], 1, table.sh_offset) != 1 ||
      read_at(fd, &ends[1], 1, table.sh_offset + table.sh_size - 1) != 1)
    return table.sh_size == 0 ? "its section name table is empty" : cannot_read();
  if (ends[0] != '\0' || ends[1] != '\0') return "its section name table does not start and end with a NUL";
  return {};
}

}  // namespace

std::string library_fault(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const auto size = static_cast<u64>(st.st_size);
  if (size == 0) return "an empty file";

  ElfW(Ehdr) header{};
  const ssize_t got = read_at(fd, &header, sizeof header, 0);
  if (got < 0) return cannot_read();
  if (static_cast<std::size_t>(got) < SELFMAG || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
    return "not an ELF file";
  if (static_cast<std::size_t>(got) < EI_NIDENT) return cut_short(size, "its ELF identification", EI_NIDENT);
  if (header.e_ident[EI_CLASS] != own_class)
    return own_class == ELFCLASS64 ? "an ELF file of 32 bits, not 64" : "an ELF file of 64 bits, not 32";
  if (header.e_ident[EI_DATA] != own_data)
    return own_data == ELFDATA2LSB ? "an ELF file of big-endian byte order, not little-endian"
                                   : "an ELF file of little-endian byte order, not big-endian";
  if (static_cast<std::size_t>(got) < sizeof header) return cut_short(size, "its ELF header", sizeof header);
  if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT)
    return "an ELF file of version " + std::to_string(header.e_version) + ", not " + std::to_string(EV_CURRENT);
  if (header.e_machine != own_machine)
    return "built for another machine (ELF machine " + std::to_string(header.e_machine) + ", this one is " +
           std::to_string(own_machine) + ")";
  if (header.e_type != ET_DYN) return "not a shared library (ELF type " + std::to_string(header.e_type) + ")";

  // dlopen reads the program headers and maps each loaded segment from the file; a page of a
  // segment past the file's end faults when it is read.
  if (header.e_phnum == 0) return "an ELF file without program headers";
  if (header.e_phnum == PN_XNUM)
    return "a count of program headers kept in its first section header (PN_XNUM), which the loader does not read";
  if (header.e_phentsize != sizeof(Phdr))
    return "program headers of " + std::to_string(header.e_phentsize) + " bytes, not " + std::to_string(sizeof(Phdr));
  u64 end = 0;
  if (!within(header.e_phoff, header.e_phnum, header.e_phentsize, size, end))
    return cut_short(size, "its program header table", end);
  std::vector<Phdr> segments(header.e_phnum);
  const std::size_t table = segments.size() * sizeof(Phdr);
  const ssize_t got_table = read_at(fd, segments.data(), table, header.e_phoff);
  if (got_table < 0) return cannot_read();
  if (static_cast<std::size_t>(got_table) < table)
    return cut_short(size, "its program header table", header.e_phoff + table);
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const Phdr& s = segments[i];
    if (s.p_filesz != 0 && !within(s.p_offset, s.p_filesz, 1, size, end))
      return cut_short(size, "its segment " + std::to_string(i) + (s.p_type == PT_LOAD ? " (loaded)" : ""), end);
  }
  // The section headers, which dlopen does not read, are where linkers put them, at the very
  // end, so a file cut short anywhere is seen. When there are more than fit in e_shnum, the
  // count is in the first one, which must be there all the same.
  if (header.e_shoff != 0) {
    if (header.e_shentsize != sizeof(ElfW(Shdr)))
      return "section headers of " + std::to_string(header.e_shentsize) + " bytes, not " +
             std::to_string(sizeof(ElfW(Shdr)));
    const u64 count = header.e_shnum != 0 ? header.e_shnum : 1;
    if (!within(header.e_shoff, count, header.e_shentsize, size, end))
      return cut_short(size, "its section header table", end);
  }

  if (auto fault = image_fault(fd, segments, header, size); !fault.empty()) return fault;
  return section_fault(fd, header, size);
}

}  // namespace ptsl::lazy

#endif
