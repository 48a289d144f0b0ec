#!/bin/sh
# Configuring with a linker flag that the linker does not know: the export list's probe library
# does not link, with the list or without it, and configuring stops with a message that says so,
# shows the linker's own words, and does not blame the list.
#
# probe_message_test.sh CMAKE SOURCE_DIR UCS_LIST
set -eu
cmake=$1 source=$2 ucs_list=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $1" >&2
  echo "configuring said:" >&2
  cat "$work/said" >&2
  exit 1
}

if "$cmake" -S "$source" -B "$work/build" -G Ninja "-DZIMBREL_UCS_LIST=$ucs_list" \
  -DCMAKE_SHARED_LINKER_FLAGS=-Wl,--no-such-option >"$work/said" 2>&1; then
  fail "configuring passed"
fi
# CMake wraps a message's prose; its indented lines (the link's) stay as they are.
said=$(tr -s ' \n' '  ' <"$work/said")
case $said in
*"did not link, with the list or without it"*) ;;
*) fail "no word that the probe library did not link" ;;
esac
grep -q -- "unrecognized option '--no-such-option'" "$work/said" || fail "not the linker's own words"
case $said in
*"did not take the export list"*) fail "the export list blamed" ;;
esac
echo "configuring stopped, saying the probe library did not link, in the linker's words"
