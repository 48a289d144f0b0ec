// The list is taken into the object file as it is, by the assembler, from the path the build
// names (ZIMBREL_UCS_LIST_PATH); it is never copied into the sources.
#include "ucs/category_list.hpp"

#ifndef ZIMBREL_UCS_LIST_PATH
#error "the build names the UCS category list (ZIMBREL_UCS_LIST_PATH)"
#endif

// clang-format off
asm(".section .rodata\n"
    ".globl zimbrel_ucs_list_begin\n"
    ".hidden zimbrel_ucs_list_begin\n"
    ".globl zimbrel_ucs_list_end\n"
    ".hidden zimbrel_ucs_list_end\n"
    ".balign 16\n"
    "zimbrel_ucs_list_begin:\n"
    ".incbin \"" ZIMBREL_UCS_LIST_PATH "\"\n"
    "zimbrel_ucs_list_end:\n"
    ".byte 0\n"
    ".previous\n");
// clang-format on

extern "C" __attribute__((visibility("hidden"))) const char zimbrel_ucs_list_begin[];
extern "C" __attribute__((visibility("hidden"))) const char zimbrel_ucs_list_end[];

namespace zimbrel::ucs::ucs {

std::string_view category_list() {
  return {zimbrel_ucs_list_begin, static_cast<std::size_t>(zimbrel_ucs_list_end - zimbrel_ucs_list_begin)};
}

}  // namespace zimbrel::ucs::ucs
