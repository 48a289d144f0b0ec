// Reads the input as every reply record of the scripting service. Whatever is accepted is
// written back by the body writer and must read again and write the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ptsl/body_writer.hpp"
#include "ptsl/replies.hpp"
#include "ptsl/reply_reader.hpp"

using namespace zimbrel::ptsl;

namespace {

template <class T>
void round_trip(std::string_view text) {
  auto first = read_reply<T>(text);
  if (!first) return;
  auto written = write_body(*first);
  if (!written) std::abort();
  auto again = read_reply<T>(*written);
  if (!again) std::abort();
  auto rewritten = write_body(*again);
  if (!rewritten || *rewritten != *written) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  round_trip<SettingReply<ETool>>(text);
  round_trip<SettingReply<EMode>>(text);
  round_trip<SettingReply<STCRate>>(text);
  round_trip<TimelineSelectionReply>(text);
  round_trip<FadePresetReply>(text);
  round_trip<TrackHeightReply>(text);
  round_trip<MemoryLocationReply>(text);
  round_trip<SessionPathReply>(text);
  return 0;
}
