/*
 * Turns a connection's received bytes into one request line and classifies it: frame says whether
 * to read more, serve or drop, trim strips the blanks, and decide maps the trimmed text to a verb
 * and argument. Every returned view points into the caller's bytes, so those must outlive its use.
 */
#include "event_tap/socket/request.hpp"

namespace zimbrel::event_tap::socket {

Frame frame(std::string_view received, bool ended) {
  if (std::size_t nl = received.find('\n'); nl != std::string_view::npos) {
    return {Framing::line, received.substr(0, nl)};
  }
  // Once the buffer is full, no newline can ever arrive within the limit, so waiting longer is
  // pointless.
  if (received.size() >= line_buffer_size) return {Framing::drop, {}};
  if (ended) {
    if (received.empty()) return {Framing::drop, {}};
    return {Framing::line, received};
  }
  return {Framing::more, {}};
}

std::string_view trim(std::string_view line) {
  constexpr std::string_view blanks = " \r\n";
  std::size_t first = line.find_first_not_of(blanks);
  if (first == std::string_view::npos) return line.substr(line.size());
  std::size_t last = line.find_last_not_of(blanks);
  return line.substr(first, last - first + 1);
}

Request decide(std::string_view line) {
  if (line == "LIST") return {Verb::list, {}};
  if (line == "SCHEMA") return {Verb::schema, {}};
  if (line.size() < 4) return {Verb::bad_request, {}};
  if (line.starts_with("RUN ")) return {Verb::run, line.substr(4)};
  // Trimming turns "EXEC " into the 4-byte "EXEC", and "RUN " into the 3-byte "RUN", so an empty
  // argument is a bad request.
  if (line.size() == 4 || !line.starts_with("EXEC ")) return {Verb::bad_request, {}};
  return {Verb::exec, line.substr(5)};
}

}  // namespace zimbrel::event_tap::socket
