// Feeds arbitrary connection bytes through the control socket's request handling: framing
// (with and without the end of the stream), trimming, the order of decisions and the
// reading of an "EXEC" command, against a small binding table.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "event_tap/socket/answer.hpp"
#include "event_tap/socket/request.hpp"

using namespace zimbrel;
using namespace zimbrel::event_tap::socket;

namespace {

const std::vector<hotkeys::Hotkey>& bindings() {
  static const std::vector<hotkeys::Hotkey> table = [] {
    std::vector<hotkeys::Hotkey> t(3);
    t[0].name = "Reload";
    t[0].command = hotkeys::Command{config::Command::Reload};
    t[1].name = "Tap";
    t[2].command = hotkeys::Command{config::Command::ToggleHotkeys};
    return t;
  }();
  return table;
}

}  // namespace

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
    if (r.verb == Verb::schema) continue;  // a fixed text
    Answer a = answer(f.line, bindings());
    if ((a.worker != Worker::none) != a.command.has_value()) __builtin_trap();
    if (a.worker != Worker::none && a.reply.text() != reply_ok) __builtin_trap();
  }
  return 0;
}
