/*
 * Renders a binding list as struct-literal text by giving the generic list walk a Writer over a
 * string.
 */
#include "config/literal_form.hpp"

#include "config/literal_writer.hpp"

namespace zimbrel::config::literal_writer {

std::string write_hotkeys(std::span<const hotkeys::Hotkey> hotkeys) {
  std::string out;
  Writer writer(out);
  walk::write_list(writer, hotkeys);
  return out;
}

}  // namespace zimbrel::config::literal_writer
