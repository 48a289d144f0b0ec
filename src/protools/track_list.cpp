/*
 * Turns the get_track_list reply into Track records. For each object in the reply's "track_list",
 * name and id are read as decoded JSON strings, and the other fields are taken from their raw text
 * by prefix or substring tests. read fetches the reply and parses it. A tokenizer error or a
 * failed allocation discards the whole list.
 */
#include "protools/track_list.hpp"

#include <new>

#include "config/json_tokenizer.hpp"
#include "ptsl/raw_queries.hpp"
#include "ptsl/raw_scan.hpp"

namespace zimbrel::protools::tracks {

namespace {

// The string value after the key's first needle, with its escapes decoded; nothing when the
// value is not a string.
Result<std::optional<std::string>> decoded(std::string_view text, std::string_view key) {
  const auto value = ptsl::json::getValue(text, key);
  // A missing or non-string value yields an empty optional, not an error.
  if (!value || value->front() != '"') return std::optional<std::string>();
  config::json::Tokenizer tokens(*value);
  auto token = tokens.next();
  // A malformed string here fails the entire parse, not just this track.
  if (!token) return std::unexpected<Error>(token.error());
  return std::optional<std::string>(std::string(token->text));
}

// A missing value never matches.
bool starts_with(std::optional<std::string_view> v, std::string_view prefix) { return v && v->starts_with(prefix); }

}  // namespace

Result<std::vector<Track>> parse(std::string_view reply) {
  try {
    std::vector<Track> out;
    auto it = ptsl::json::objects(reply, "track_list");
    while (it.next()) {
      const std::string_view object = it.current();
      Track t;
      auto name = decoded(object, "name");
      if (!name) return std::unexpected<Error>(name.error());
      t.name = std::move(*name);
      auto id = decoded(object, "id");
      if (!id) return std::unexpected<Error>(id.error());
      t.id = std::move(*id);
      // The height is stored raw, without decoding escapes.
      if (auto h = it.getString("height")) t.height = std::string(*h);
      const auto selected = it.getString("is_selected");
      // Either the prefixed form or the bare "Set" counts as selected; for hidden, only the
      // prefixed form is accepted.
      t.selected = starts_with(selected, "TAState_Set") || starts_with(selected, "Set");
      t.hidden = starts_with(it.getString("is_hidden"), "TAState_Set");
      const auto type = it.getString("type");
      t.folder = type && type->find("Folder") != std::string_view::npos;
      const auto solo = ptsl::json::getValue(object, "is_soloed");
      // Only a raw value starting with 't' (JSON true) counts as soloed, so a missing value or
      // false reads as not soloed.
      t.soloed = solo && solo->front() == 't';
      out.push_back(std::move(t));
    }
    return out;
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  }
}

Result<std::vector<Track>> read() {
  auto reply = ptsl::get_track_list();
  if (!reply) return std::unexpected<Error>(reply.error());
  return parse(*reply);
}

}  // namespace zimbrel::protools::tracks
