// macOS and the BSDs have no call that makes anonymous pages present ahead of the writes.
#include "base/os/prefault.hpp"

namespace zimbrel::base::os {

void prefault_for_writing(void*, std::size_t) {}

}  // namespace zimbrel::base::os
