// The replaced operator delete of a test program whose own replaced operator new takes its
// blocks from malloc (and fails on the test's terms): it gives them back with free. Built into
// such a program beside the file that replaces new, never into a library, so that the program
// gets it whatever the link order.
//
// It lives in a file of its own on purpose: where g++ inlines it into a caller that also inlines
// the standard new, it sees free called on what operator new returned and warns
// (-Wmismatched-new-delete), not knowing that new was replaced by one that calls malloc.
#include <cstdlib>
#include <new>

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
