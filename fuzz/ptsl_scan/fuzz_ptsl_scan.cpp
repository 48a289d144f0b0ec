// Scans the input as the raw replies are scanned: every key in use over the whole text, and
// the objects of the arrays with each key over every object. Every result must be a slice of
// the text (the current object's, for an object's strings), and the walk must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "ptsl/raw_scan.hpp"

using namespace zimbrel::ptsl;

namespace {

constexpr std::string_view keys[] = {"track_list", "memory_locations", "id",        "name",
                                     "type",       "is_selected",      "is_hidden", "height",
                                     "track_name", "start_time",       "in_time",   "out_time"};

void inside(std::string_view outer, std::string_view part) {
  if (part.data() < outer.data() || part.data() + part.size() > outer.data() + outer.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (auto key : keys)
    if (auto v = json::getString(text, key)) inside(text, *v);
  for (auto array : {keys[0], keys[1]}) {
    auto it = json::objects(text, array);
    std::size_t count = 0;
    while (it.next()) {
      if (++count > size) std::abort();  // every object takes at least two bytes
      const auto object = it.current();
      inside(text, object);
      if (object.front() != '{' || object.back() != '}') std::abort();
      for (auto key : keys)
        if (auto v = it.getString(key)) inside(object, *v);
    }
    if (it.next()) std::abort();
  }
  return 0;
}
