// The C interface as the daemon links it: the transport library, and gRPC with it, is loaded
// at the first request rather than with the program, and every call is handed on to it.
#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "base/log.hpp"
#include "library_file.hpp"
#include "ptsl.h"

namespace {

using Send = uint8_t* (*)(int32_t, const uint8_t*, size_t, size_t*, int32_t*);
using Free = void (*)(uint8_t*, size_t);

struct Library {
  Send send = nullptr;
  Free free = nullptr;
};

using Clock = std::chrono::steady_clock;

// How long after a failed load the next try waits. What made it fail may pass (descriptors
// exhausted for a moment, the library being replaced), so a later request tries again; the
// requests of a burst meanwhile fail at once rather than each repeating the search.
constexpr std::chrono::milliseconds retry_after{1000};

// The loaded library: set once, never unset (the library stays for the life of the process),
// so a caller reads it with one acquire load and no lock.
std::atomic<const Library*> g_loaded{nullptr};

// Held while a load is tried, so one caller tries and the others wait for its outcome.
std::mutex g_load_lock;
// Guarded by g_load_lock: the two functions once found, and when the last try failed.
Library g_library;
std::optional<Clock::time_point> g_failed_at;

// One function of the library; null, with the reason in `why`, when it has none of that name.
void* function(const ptsl::lazy::Opened& opened, const char* name, std::string& why) {
  void* found = ::dlsym(opened.handle, name);
  if (found == nullptr) why = opened.file + ": undefined symbol: " + name;
  return found;
}

// Opens the library (its file checked first, where the system allows: library_file.hpp) and
// finds its two functions; otherwise puts why in `why`, with nothing left open.
bool open_library(Library& lib, std::string& why) {
  const auto opened = ptsl::lazy::open_library_file(PTSL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (!opened) {
    why = opened.error();
    return false;
  }
  void* send_fn = function(*opened, "ptsl_send", why);
  void* free_fn = send_fn != nullptr ? function(*opened, "ptsl_free", why) : nullptr;
  if (send_fn == nullptr || free_fn == nullptr) {
    ::dlclose(opened->handle);
    return false;
  }
  lib.send = reinterpret_cast<Send>(send_fn);
  lib.free = reinterpret_cast<Free>(free_fn);
  return true;
}

const Library* load() {
  std::string why;
  {
    std::lock_guard lock(g_load_lock);
    if (const Library* lib = g_loaded.load(std::memory_order_acquire)) return lib;  // loaded while we waited
    if (g_failed_at && Clock::now() - *g_failed_at < retry_after) return nullptr;
    if (open_library(g_library, why)) {
      g_loaded.store(&g_library, std::memory_order_release);
      return &g_library;
    }
    g_failed_at = Clock::now();
  }
  // Said through the program's log, which never waits on standard error, with the lock let go.
  zimbrel::log::print("ptsl: cannot load " PTSL_LIBRARY ": {}\n", why);
  return nullptr;
}

// The library, loading it if no one has yet; null while it cannot be loaded.
const Library* library() {
  if (const Library* lib = g_loaded.load(std::memory_order_acquire)) [[likely]]
    return lib;
  return load();
}

}  // namespace

extern "C" uint8_t* ptsl_send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len,
                              int32_t* out_is_error) {
  const Library* lib = library();
  if (lib == nullptr) {  // as a transport failure: no reply
    *out_len = 0;
    *out_is_error = 1;
    return nullptr;
  }
  return lib->send(command_id, body, body_len, out_len, out_is_error);
}

extern "C" void ptsl_free(uint8_t* ptr, size_t len) {
  if (ptr == nullptr || len == 0) return;
  // Only the library hands out buffers, so it is loaded when one comes back.
  if (const Library* lib = g_loaded.load(std::memory_order_acquire)) lib->free(ptr, len);
}
