#!/bin/sh
# What the PTSL library shows, in both forms of its export list.
#
# exports_test.sh elf LIBRARY
#   The library as built here shows its two C functions and the test hook's functions, and
#   nothing else.
# exports_test.sh macho LIBRARY EXPORTS_DARWIN CLANG LD64_LLD LLVM_OBJDUMP
#   The Apple form of the list, linked by ld64.lld (LLVM's stand-in for Apple's linker, which
#   like Apple's refuses a list that names an undefined symbol) into a Mach-O library from a stub
#   that defines every name LIBRARY shows, in its Mach-O spelling, and names that must stay
#   inside: the library's exports trie (what the dynamic loader binds to) holds exactly LIBRARY's
#   names. Skipped (77) where ld64.lld is not installed.
set -eu

exported_elf() {  # the names the ELF library defines in its dynamic symbol table, sorted
  nm -D --defined-only -P "$1" | awk '{ print $1 }' | LC_ALL=C sort
}

fail() {
  echo "FAILED: $1" >&2
  exit 1
}

mode=$1
library=$2
names=$(exported_elf "$library")
[ -n "$names" ] || fail "$library shows no names"

case $mode in
elf)
  # Each name is one of the two C functions or one of the test hook's (ptsl::testing::).
  others=$(printf '%s\n' "$names" | grep -v -x -e ptsl_send -e ptsl_free | c++filt | grep -v '^ptsl::testing::' || true)
  printf '%s\n' "$names" | grep -q -x ptsl_send || fail "$library does not show ptsl_send"
  printf '%s\n' "$names" | grep -q -x ptsl_free || fail "$library does not show ptsl_free"
  printf '%s\n' "$names" | c++filt | grep -q '^ptsl::testing::' || fail "$library shows none of the test hook"
  [ -z "$others" ] || fail "$library shows more than its interface and test hook:
$others"
  echo "$library shows:"
  printf '%s\n' "$names"
  ;;
macho)
  exports_darwin=$3 clang=$4 ld64=$5 objdump=$6
  if [ ! -x "$ld64" ]; then
    echo "ld64.lld is not installed (scripts/setup installs it): the Apple form of the export list is not linked"
    exit 77
  fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # Mach-O spells every name with a leading underscore. The names that must stay inside: another
  # of the library's C++ names, and a C name that begins as a listed one does.
  hidden="__ZN4ptsl7session4dropEv _ptsl_send_line"
  for name in $(printf '%s\n' "$names" | sed 's/^/_/') $hidden; do
    printf '.globl %s\n.p2align 2\n%s:\n  ret\n' "$name" "$name"
  done >"$work/stub.s"
  "$clang" --target=arm64-apple-macos11 -c "$work/stub.s" -o "$work/stub.o"
  "$ld64" -dylib -arch arm64 -platform_version macos 11.0 11.0 -install_name @rpath/libptsl.dylib \
    -exported_symbols_list "$exports_darwin" "$work/stub.o" -o "$work/libptsl.dylib"
  shown=$("$objdump" --macho --exports-trie "$work/libptsl.dylib" | awk '$1 ~ /^0x/ { print $2 }' | LC_ALL=C sort)
  wanted=$(printf '%s\n' "$names" | sed 's/^/_/' | LC_ALL=C sort)
  [ "$shown" = "$wanted" ] || fail "the Mach-O library linked with $exports_darwin shows
$shown
where the library built here shows
$wanted"
  echo "linked with $exports_darwin, the Mach-O library shows:"
  printf '%s\n' "$shown"
  ;;
*)
  fail "unknown mode $mode"
  ;;
esac
