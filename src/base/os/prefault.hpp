#pragma once
// Memory about to be filled at once: where the system can, its pages are made present in one
// call instead of one fault each as the first writes reach them.
#include <cstddef>

namespace zimbrel::base::os {

// Makes the whole pages inside [begin, begin + bytes) present and writable. Only a hint:
// nothing changes for the caller when the system cannot (the writes fault the pages in).
void prefault_for_writing(void* begin, std::size_t bytes);

}  // namespace zimbrel::base::os
