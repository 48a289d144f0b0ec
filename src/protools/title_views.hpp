#pragma once
// An item's title path as the bridge takes it: a span of texts.
#include <array>
#include <span>
#include <string_view>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::protools {

class TitleViews {
 public:
  explicit TitleViews(const describe::TitlePath& path) : count_(path.size()) {
    for (std::size_t i = 0; i < count_; ++i) slots_[i] = path[i];
  }
  template <describe::item_enumeration Item>
  explicit TitleViews(Item item) : TitleViews(describe::title_path(item)) {}

  std::span<const std::string_view> span() const { return {slots_.data(), count_}; }

 private:
  std::array<std::string_view, 3> slots_{};
  std::size_t count_;
};

}  // namespace zimbrel::protools
