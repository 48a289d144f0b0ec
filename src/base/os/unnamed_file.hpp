#pragma once
// Files that no name reaches until they are given one: a process ended before that leaves
// nothing behind. Only some systems, and on them only some file systems, have them.

namespace zimbrel::base::os {

// Opens a new unnamed file in the folder `folder` for writing, with the mode 0666 less the
// creation mask: its descriptor, or -1 with errno set (EOPNOTSUPP where there are none).
int open_unnamed(int folder);

// Gives the unnamed file `fd` the name `name` in `folder`, only while no entry has that name.
// Returns 0, or the errno of the failure: EEXIST when the name is taken.
int name_unnamed(int fd, int folder, const char* name);

}  // namespace zimbrel::base::os
