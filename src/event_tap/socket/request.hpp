#pragma once
// The control socket's request line: how the bytes of a connection become one line, how the
// line is trimmed, and which request it is. Pure functions; the server does the I/O.
#include <cstddef>
#include <string_view>

namespace zimbrel::event_tap::socket {

// One request line, its newline included, must fit in this many bytes.
inline constexpr std::size_t line_buffer_size = 4096;

enum class Framing {
  more,  // no complete line yet: read again
  line,  // `line` holds the request line
  drop,  // close the connection without a reply
};

struct Frame {
  Framing state;
  std::string_view line;  // points into the received bytes
};

// Looks at the bytes received so far on a connection (at most line_buffer_size of them) and
// whether the peer has ended its stream. The line is the bytes before the first newline; at
// the end of the stream, whatever arrived; nothing at all, or a full buffer without a
// newline, drops the connection.
Frame frame(std::string_view received, bool ended);

// Removes spaces, carriage returns and line feeds at both ends (tabs stay).
std::string_view trim(std::string_view line);

enum class Verb { list, schema, run, exec, bad_request };

struct Request {
  Verb verb;
  std::string_view argument;  // the binding name of "RUN", the JSON text of "EXEC"
};

// Classifies a trimmed line, in this order: "LIST", "SCHEMA", shorter than 4 bytes (bad),
// "RUN " and a name (which may begin with a space), exactly 4 bytes or not "EXEC " (bad),
// else "EXEC " and JSON text.
Request decide(std::string_view trimmed);

// The fixed reply texts.
inline constexpr std::string_view reply_ok = "OK\n";
inline constexpr std::string_view reply_unknown = "ERR unknown\n";
inline constexpr std::string_view reply_parse = "ERR parse\n";
inline constexpr std::string_view reply_bad_request = "ERR bad request\n";

}  // namespace zimbrel::event_tap::socket
