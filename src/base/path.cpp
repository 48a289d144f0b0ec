/*
 * Joins path pieces into one string, keeping exactly one slash at each seam by dropping or adding
 * one.
 */
#include "base/path.hpp"

namespace zimbrel::base {

std::string join_path(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (out.empty()) {
      out.append(part);
      continue;
    }
    bool ends = out.back() == '/';
    bool starts = part.front() == '/';
    // At "a/" + "/b" one slash is dropped, at "a" + "b" one is added: both give "a/b".
    if (ends && starts) {
      part.remove_prefix(1);
    } else if (!ends && !starts) {
      out.push_back('/');
    }
    out.append(part);
  }
  return out;
}

}  // namespace zimbrel::base
