// The C interface as the daemon links it: the transport library, and gRPC with it, is loaded
// at the first request rather than with the program, and every call is handed on to it.
#include <dlfcn.h>
#include <unistd.h>

#include <string>

#include "ptsl.h"

namespace {

using Send = uint8_t* (*)(int32_t, const uint8_t*, size_t, size_t*, int32_t*);
using Free = void (*)(uint8_t*, size_t);

struct Library {
  Send send = nullptr;
  Free free = nullptr;
};

// Loaded once, by the first caller; later callers wait for it. A library that cannot be
// loaded is reported once, and every request then fails as a transport failure would.
const Library& library() {
  static const Library loaded = [] {
    Library lib;
    void* handle = ::dlopen(PTSL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) {
      lib.send = reinterpret_cast<Send>(::dlsym(handle, "ptsl_send"));
      lib.free = reinterpret_cast<Free>(::dlsym(handle, "ptsl_free"));
    }
    if (lib.send == nullptr || lib.free == nullptr) {
      const char* why = ::dlerror();
      std::string line = "ptsl: cannot load " PTSL_LIBRARY ": ";
      line += why != nullptr ? why : "its functions are missing";
      line += '\n';
      (void)!::write(STDERR_FILENO, line.data(), line.size());
      lib = {};
    }
    return lib;
  }();
  return loaded;
}

}  // namespace

extern "C" uint8_t* ptsl_send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len,
                              int32_t* out_is_error) {
  const Library& lib = library();
  if (lib.send == nullptr) {
    *out_len = 0;
    *out_is_error = 1;
    return nullptr;
  }
  return lib.send(command_id, body, body_len, out_len, out_is_error);
}

extern "C" void ptsl_free(uint8_t* ptr, size_t len) {
  if (ptr == nullptr || len == 0) return;
  library().free(ptr, len);  // only the library hands out buffers, so it is loaded
}
