#pragma once
// One view of the headless window toolkit: a property bag with children. Tables keep a
// snapshot of their cells taken at each reload, so a person (or a test) can read what the
// window shows.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/toolkit.hpp"

namespace zimbrel::sim {

struct ViewRec {
  std::uint64_t id = 0;
  platform::ViewKind kind = platform::ViewKind::view;
  std::map<std::string, platform::UiValue, std::less<>> props;
  std::vector<std::uint64_t> children;
  std::uint64_t parent = 0;
  platform::UiHandler handler;
  // windows
  bool visible = false;
  bool key = false;
  std::uint64_t first_responder = 0;
  // tables
  std::shared_ptr<platform::TableSource> source;
  std::vector<std::vector<std::string>> cells;  // snapshot taken at reload
  std::int64_t selected = -1;
  std::vector<platform::SortDescriptor> sort;
};

// A text property ("" when unset or not text).
std::string text_prop(const ViewRec& view, std::string_view name);

// The "frame" property (empty when unset).
platform::Rect frame_prop(const ViewRec& view);

}  // namespace zimbrel::sim
