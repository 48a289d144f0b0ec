// The library's two exported C functions.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "command_id.hpp"
#include "ptsl.h"
#include "send.hpp"
#include "stderr_line.hpp"

namespace {

uint8_t* refuse(size_t* out_len, int32_t* out_is_error) {
  *out_len = 0;
  *out_is_error = 1;
  return nullptr;
}

// No internal fault may cross into the caller: it ends the process here, and so never
// leaves the session lock held. Its line is written first, 2 seconds at most in all: the lines
// already queued get up to one of them, then the fault's own line goes by a write that cannot
// wait, in one write when standard error has room, waiting for room up to the rest; where the
// caller has no such write, the library's thread writes it, and it is waited for up to the rest.
[[noreturn]] void fatal(const char* what) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  char line[256];  // no allocation: the fault may be the want of memory
  if (std::snprintf(line, sizeof line, "ptsl: fatal: %s\n", what) >= int(sizeof line)) line[sizeof line - 2] = '\n';
  (void)ptsl::finish_lines(std::chrono::seconds(1));
  (void)ptsl::write_fatal_line(line, until);
  std::abort();
}

uint8_t* send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len, int32_t* out_is_error) {
  const auto command = ptsl::ptsl::command_from_number(command_id);
  if (!command) {
    char line[64];
    std::snprintf(line, sizeof line, "ptsl_send: unknown command_id %" PRId32 "\n", command_id);
    ptsl::write_stderr_line(line);
    return refuse(out_len, out_is_error);
  }
  const std::string_view text =
      body_len == 0 ? std::string_view() : std::string_view(reinterpret_cast<const char*>(body), body_len);
  if (!zimbrel::utf8::valid(text)) return refuse(out_len, out_is_error);

  auto reply = ptsl::send_raw(*command, text);
  if (!reply) {
    ptsl::write_stderr_line("ptsl_send: transport error: ", reply.error().text);
    return refuse(out_len, out_is_error);
  }
  // A block of exactly the reply's length, so that ptsl_free gets back what it gave out.
  const std::string& out = reply->text;
  auto* block = static_cast<uint8_t*>(std::malloc(out.size()));
  if (block == nullptr) fatal("out of memory");
  std::memcpy(block, out.data(), out.size());
  *out_len = out.size();
  *out_is_error = reply->is_error ? 1 : 0;
  return block;
}

}  // namespace

extern "C" uint8_t* ptsl_send(int32_t command_id, const uint8_t* body, size_t body_len, size_t* out_len,
                              int32_t* out_is_error) {
  ptsl::start_lines();
  try {
    return send(command_id, body, body_len, out_len, out_is_error);
  } catch (const std::bad_alloc&) {
    fatal("out of memory");
  } catch (const std::exception& e) {
    fatal(e.what());
  } catch (...) {
    fatal("unexpected fault");
  }
}

extern "C" void ptsl_free(uint8_t* ptr, size_t len) {
  if (ptr == nullptr || len == 0) return;
  std::free(ptr);
}
