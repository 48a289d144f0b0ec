#pragma once

namespace zimbrel::base {

// Renames `from` (relative to the folder `from_dir`, or AT_FDCWD) to `to` (relative to `to_dir`)
// unless something is at `to` already. Returns 0, or the errno of the failure: EEXIST when the
// name is taken. On a file system without the exclusive rename, a hard link, which refuses a
// taken name too, and then the old name's removal do it.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to);

}  // namespace zimbrel::base
