#pragma once
// How the JSON readers treat what a document may hold beyond the vocabulary.
namespace zimbrel::config {

struct JsonOptions {
  // A record member that names no field is passed over with its whole value, instead of
  // failing the document with UnknownField. Union tags and enumeration members are never
  // skipped.
  bool skip_unknown_fields = false;
  // Every text is a fresh copy that outlives the document. The readers always copy (texts
  // are owning strings), so this only records the caller's intent.
  bool copy_strings = false;
};

// "config.json": strict.
inline constexpr JsonOptions file_policy{.skip_unknown_fields = false, .copy_strings = false};
// The control socket's "EXEC" request: tolerant of unknown members.
inline constexpr JsonOptions request_policy{.skip_unknown_fields = true, .copy_strings = true};

}  // namespace zimbrel::config
