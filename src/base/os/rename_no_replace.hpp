#pragma once

namespace zimbrel::base::os {

// Renames `from` (relative to the folder `from_dir`, or AT_FDCWD) to `to` (relative to `to_dir`)
// unless something is at `to` already. Returns 0, or the errno of the failure: EEXIST when the
// name is taken. Through the system's exclusive rename where there is one (Linux, macOS), in one
// step and for folders as well as files; where the system or the file system has none, through
// the portable form below.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to);

namespace portable {
// The same through a hard link, which refuses a taken name too, and then the old name's
// removal: for files (not folders), and a process ended between the two steps leaves both
// names.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to);
}  // namespace portable

}  // namespace zimbrel::base::os
