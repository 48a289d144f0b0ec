#pragma once

namespace zimbrel::base::os {

// Renames `from` (relative to the folder `from_dir`, or AT_FDCWD) to `to` (relative to `to_dir`)
// unless something is at `to` already. Returns 0, or the errno of the failure: EEXIST when the
// name is taken.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to);

namespace portable {
// The same through a hard link, which refuses a taken name too, and then the old name's
// removal: for files (not folders), and a process ended between the two steps leaves both
// names.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to);
}  // namespace portable

}  // namespace zimbrel::base::os
