/*
 * Reads typed values from a view's property bag; a missing key and a value of another variant type
 * both give the empty result, so callers cannot tell them apart.
 */
#include "sim/view.hpp"

namespace zimbrel::sim {

std::string text_prop(const ViewRec& view, std::string_view name) {
  auto it = view.props.find(name);
  if (it == view.props.end()) return "";
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return "";
}

platform::Rect frame_prop(const ViewRec& view) {
  auto it = view.props.find("frame");
  if (it == view.props.end()) return {};
  if (auto* r = std::get_if<platform::Rect>(&it->second)) return *r;
  return {};
}

}  // namespace zimbrel::sim
