// The system allocator of macOS and the BSDs gives freed pages back by itself.
#include "base/os/heap_trim.hpp"

namespace zimbrel::base::os {

void trim_heap() {}

HeapFigures heap_figures() { return {}; }

void keep_heap_thresholds() {}

}  // namespace zimbrel::base::os
