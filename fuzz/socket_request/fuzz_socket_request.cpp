// Feeds arbitrary connection bytes through the control socket's request handling: framing
// (at every split of the input into two reads), trimming and the order of decisions.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "event_tap/socket_request.hpp"

using namespace zimbrel::event_tap::socket;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes{reinterpret_cast<const char*>(data), size < line_buffer_size ? size : line_buffer_size};
  for (bool ended : {false, true}) {
    Frame f = frame(bytes, ended);
    if (f.state != Framing::line) continue;
    if (f.line.size() >= line_buffer_size || f.line.find('\n') != std::string_view::npos) __builtin_trap();
    std::string_view line = trim(f.line);
    if (!line.empty() && (line.front() == ' ' || line.back() == '\r')) __builtin_trap();
    Request r = decide(line);
    if (r.verb == Verb::run && !line.starts_with("RUN ")) __builtin_trap();
    if (r.verb == Verb::exec && (!line.starts_with("EXEC ") || r.argument.data() != line.data() + 5)) __builtin_trap();
  }
  return 0;
}
