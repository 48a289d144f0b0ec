/*
 * Reads accessibility attributes through the platform port and narrows each value to the shape the
 * caller wants. Any read failure or mismatched shape gives an empty result instead of an error.
 */
#include "macos/ax.hpp"

#include <fmt/format.h>

namespace zimbrel::macos::ax {

platform::Accessibility& port() { return platform::get().accessibility; }

std::optional<std::string> text(Element e, std::string_view attribute) {
  auto v = port().attribute(e, attribute);
  if (!v || v->string() == nullptr) return std::nullopt;
  return *v->string();
}

std::optional<Element> element(Element e, std::string_view attribute) {
  auto v = port().attribute(e, attribute);
  // An element value that is present but tests false counts as absent, the same as a failed read.
  if (!v || v->element() == nullptr || !*v->element()) return std::nullopt;
  return *v->element();
}

std::optional<std::vector<Element>> list(Element e, std::string_view attribute) {
  auto v = port().attribute(e, attribute);
  if (!v || v->elements() == nullptr) return std::nullopt;
  return *v->elements();
}

// Children that cannot be read look the same as no children at all.
std::vector<Element> children(Element e) { return list(e, "AXChildren").value_or(std::vector<Element>{}); }

bool has_action(Element e, std::string_view action) {
  auto names = port().action_names(e);
  if (!names) return false;
  for (const auto& n : *names) {
    if (n == action) return true;
  }
  return false;
}

std::string fit(std::string text, std::size_t buffer) {
  // With a buffer of 8, "abcdefg" (7 bytes plus NUL) is kept, while "abcdefgh" becomes "".
  if (text.size() + 1 > buffer) return {};
  return text;
}

std::string value_text(const platform::AxResult<platform::Value>& value, std::size_t buffer) {
  if (!value) return {};
  if (const auto* s = value->string()) return fit(*s, buffer);
  if (const auto* b = value->boolean()) return *b ? "true" : "false";
  // Numbers take the shortest "%g" form: 0.5 gives "0.5" and 1e20 gives "1e+20", which must then
  // fit the buffer.
  if (auto n = value->number()) return fit(fmt::format("{:g}", *n), buffer);
  return {};
}

// Takes the first instance the workspace lists; -1 is `platform::no_pid`.
platform::Pid first_pid(std::string_view bundle_id) {
  auto apps = platform::get().workspace.running(bundle_id);
  return apps.empty() ? platform::no_pid : apps.front().pid;
}

}  // namespace zimbrel::macos::ax
