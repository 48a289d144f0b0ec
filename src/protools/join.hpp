#pragma once
// Joining texts with a separator.
#include <span>
#include <string>
#include <string_view>

namespace zimbrel::protools::protools {

// The texts with `separator` between each two: one text gives a copy of it, none the empty text.
inline std::string join(std::string_view separator, std::span<const std::string> texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += separator;
    out += texts[i];
  }
  return out;
}

}  // namespace zimbrel::protools::protools
