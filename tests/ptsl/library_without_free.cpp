// A library under the transport library's name that is not the one the program expects: it
// has ptsl_send but not ptsl_free.
#include "ptsl.h"

extern "C" uint8_t* ptsl_send(int32_t, const uint8_t*, size_t, size_t* out_len, int32_t* out_is_error) {
  *out_len = 0;
  *out_is_error = 1;
  return nullptr;
}
