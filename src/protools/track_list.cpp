#include "protools/track_list.hpp"

#include "config/json_tokenizer.hpp"
#include "ptsl/raw_queries.hpp"
#include "ptsl/raw_scan.hpp"

namespace zimbrel::protools::track_list {

bool is_selected(std::string_view track) {
  const auto state = ptsl::json::getString(track, "is_selected");
  if (!state || state->size() < 3) return false;
  return state->starts_with("TAState_Set") || state->starts_with("Set");
}

std::optional<std::string> decoded_string(std::string_view object, std::string_view key) {
  std::string needle;
  needle.reserve(key.size() + 3);
  needle.append("\"").append(key).append("\":");
  auto at = object.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  at += needle.size();
  while (at < object.size() && (object[at] == ' ' || object[at] == '\t' || object[at] == '\n' || object[at] == '\r'))
    ++at;
  if (at >= object.size() || object[at] != '"') return std::nullopt;
  // One string value is a whole JSON document: the tokenizer decodes it and stops at its
  // closing quotation mark, honouring escapes.
  config::json::Tokenizer tokens(object.substr(at));
  auto token = tokens.next();
  if (!token || token->kind != config::json::Kind::string) return std::nullopt;
  return std::string(token->text);
}

std::optional<std::string> first_selected_name(std::string_view reply) {
  auto tracks = ptsl::json::objects(reply, "track_list");
  while (tracks.next()) {
    if (!is_selected(tracks.current())) continue;
    if (auto name = decoded_string(tracks.current(), "name")) return name;
  }
  return std::nullopt;
}

Result<std::optional<std::string>> first_selected_track_name() {
  auto reply = ptsl::get_track_list();
  if (!reply) return std::unexpected<Error>(reply.error());
  return first_selected_name(*reply);
}

}  // namespace zimbrel::protools::track_list
