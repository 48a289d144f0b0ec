#pragma once
// The operations of the scripting service this system uses, each with its command number
// and records fixed (the raw queries, read with the raw scanners, are in raw_queries.hpp).
#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "ptsl/commands.hpp"
#include "ptsl/exchange.hpp"
#include "ptsl/replies.hpp"
#include "ptsl/requests.hpp"

namespace zimbrel::ptsl {

// clang-format off
inline constexpr auto set_edit_tool          = makeCmdNoRes<Command::set_edit_tool, EditToolRequest>();
inline constexpr auto set_edit_mode          = makeCmdNoRes<Command::set_edit_mode, EditModeRequest>();
inline constexpr auto set_timeline_selection = makeCmdNoRes<Command::set_timeline_selection, TimelineSelection>();
inline constexpr auto clear_automation_data  = makeCmdNoRes<Command::clear_automation_data, AutomationDataRequest>();
inline constexpr auto set_track_solo         = makeCmdNoRes<Command::set_track_solo, TrackSoloRequest>();
inline constexpr auto get_edit_tool          = makeNoReqCmd<Command::get_edit_tool, SettingReply<ETool>>();
inline constexpr auto get_timeline_selection =
    makeReqCmd<Command::get_timeline_selection, TimelineSelectionQuery, TimelineSelectionReply>();
inline constexpr auto set_track_height = makeReqCmd<Command::set_track_height, TrackHeightRequest, TrackHeightReply>();
inline constexpr auto apply_fade_preset = makeReqCmd<Command::apply_fade_preset, FadePresetRequest, FadePresetReply>();
// clang-format on

// The commands sent directly by their users, under the same rules.
inline Status save_session_as(const SaveSessionAsRequest& r) { return command(Command::save_session_as, r); }
inline Status paste_special() { return command(Command::paste_special, PasteSpecialRequest{}); }
inline Status goto_memory_location(std::uint32_t n) {
  return command(Command::goto_memory_location, GotoMemoryLocationRequest{n});
}
inline Result<SettingReply<EMode>> get_edit_mode() {
  return request<SettingReply<EMode>>(Command::get_edit_mode, Empty{});
}
inline Result<SettingReply<STCRate>> get_timecode_rate() {
  return request<SettingReply<STCRate>>(Command::get_timecode_rate, Empty{});
}
// The session file's path: the reply's `session_path`.
inline Result<SessionPath> get_session_path() {
  auto r = request<SessionPathReply>(Command::get_session_path, Empty{});
  if (!r) return std::unexpected<Error>(r.error());
  return std::move(*r->session_path);
}

// Checks that a reply of create_memory_location reads as a memory location.
inline Status read_memory_location(std::string_view reply) {
  auto r = read_reply<MemoryLocationReply>(reply);
  if (!r) return std::unexpected<Error>(r.error());
  return {};
}

// Creates a memory location; its reply is only checked to read.
inline Status create_memory_location(const MemoryLocation& location) {
  auto r = request<MemoryLocationReply>(Command::create_memory_location, location);
  if (!r) return std::unexpected<Error>(r.error());
  return {};
}

}  // namespace zimbrel::ptsl
