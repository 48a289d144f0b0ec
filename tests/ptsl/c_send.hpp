#pragma once
// Requests through the transport's C interface, as the daemon makes them, with each reply given
// back to the library; and the fake service where they go.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ptsl.h"
#include "support/files.hpp"
#include "support/support.hpp"

namespace zimbrel::test {

// "ok <reply>", "error <reply>", or "no reply".
inline std::string c_send(std::int32_t command, std::string_view body) {
  std::size_t len = 0;
  std::int32_t is_error = 0;
  std::uint8_t* out =
      ptsl_send(command, reinterpret_cast<const std::uint8_t*>(body.data()), body.size(), &len, &is_error);
  if (out == nullptr) return "no reply";
  std::string text = (is_error ? "error " : "ok ") + std::string(reinterpret_cast<char*>(out), len);
  ptsl_free(out, len);
  return text;
}

#ifdef PTSL_FAKE_SERVER
// The fake service (the program) on the production port, which is where the C interface sends,
// logging to `log`; nothing when the port is taken on this machine.
inline std::unique_ptr<Program> fake_on_production_port(const TempHome& dir, const std::string& log) {
  auto server = Program::start(PTSL_FAKE_SERVER, base_env(dir.path()), {"31416"}, log);
  if (!server) return nullptr;
  using namespace std::chrono_literals;
  if (!eventually([&] { return read_file(log).find("listening on 127.0.0.1:31416") != std::string::npos; }, 10s, 5ms))
    return nullptr;
  return std::move(*server);
}
#endif

}  // namespace zimbrel::test
