// Reads the input as "config.zon" (strict) and as one command (unknown fields skipped), and
// walks the parsed tree. Whatever is accepted is written back in the struct-literal form and
// must read again to the same bindings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/literal/document.hpp"
#include "config/literal/read_hotkeys.hpp"
#include "config/literal_form.hpp"

using namespace zimbrel;
using namespace zimbrel::config::literal;

namespace {

// Touches every node, as a reader would.
std::size_t visit(Node n, std::size_t depth) {
  std::size_t seen = 1;
  switch (n.kind()) {
    case Kind::list:
      for (std::size_t i = 0; i < n.size(); ++i) seen += visit(n.element(i), depth + 1);
      break;
    case Kind::record:
      for (std::size_t i = 0; i < n.size(); ++i) seen += n.field_name(i).size() + visit(n.field_value(i), depth + 1);
      break;
    case Kind::string:
    case Kind::enum_literal: seen += n.text().size(); break;
    case Kind::float_: (void)to_float(n.real()); break;
    case Kind::integer: (void)to_float(n.integer()); break;
    default: break;
  }
  if (depth > max_depth) std::abort();
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);  // a NUL follows, as the loader places it

  {
    Document doc;
    if (parse_document(text, doc)) (void)visit(doc.root(), 0);
  }
  std::vector<hotkeys::Hotkey> list;
  if (read_hotkeys(text, Options{}, list)) {
    const std::string written = config::literal_writer::write_hotkeys(list);
    std::vector<hotkeys::Hotkey> again;
    if (!read_hotkeys(written, Options{}, again)) std::abort();
    // NaN never equals itself: where the values differ, the written forms must agree.
    if (again != list && config::literal_writer::write_hotkeys(again) != written) std::abort();
  }
  hotkeys::Command command;
  (void)read_command(text, Options{.skip_unknown_fields = true}, command);
  return 0;
}
