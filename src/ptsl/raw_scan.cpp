/*
 * Finds values in reply text by searching for a key's needle, which is built in a fixed stack
 * buffer, and then slicing the bytes that follow it. `getString` and `getValue` share the needle
 * search and the white-space skip. `objects` places an `ObjectIterator` just past an array's
 * opening bracket. Each call to `next` then matches the braces of one object, passing over quoted
 * strings so that braces inside them are not counted.
 */
#include "ptsl/raw_scan.hpp"

#include <array>
#include <cstring>

namespace zimbrel::ptsl::json {

namespace {

// Holds the key plus two quotation marks and a colon, so keys of up to 125 bytes can be found.
constexpr std::size_t needle_capacity = 128;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The index just past the key's first needle in `text`, or nothing.
std::optional<std::size_t> after_needle(std::string_view text, std::string_view key) {
  // Rejects an oversized key before `memcpy` writes into the buffer; for example, a 126-byte key
  // would need 129 bytes.
  if (key.size() + 3 > needle_capacity) return std::nullopt;
  std::array<char, needle_capacity> buffer;
  buffer[0] = '"';
  std::memcpy(buffer.data() + 1, key.data(), key.size());
  buffer[key.size() + 1] = '"';
  buffer[key.size() + 2] = ':';
  const std::string_view needle(buffer.data(), key.size() + 3);
  const std::size_t at = text.find(needle);
  if (at == std::string_view::npos) return std::nullopt;
  return at + needle.size();
}

std::size_t skip_space(std::string_view text, std::size_t i) {
  while (i < text.size() && is_space(text[i])) ++i;
  return i;
}

}  // namespace

std::optional<std::string_view> getString(std::string_view text, std::string_view key) {
  auto after = after_needle(text, key);
  if (!after) return std::nullopt;
  const std::size_t open = skip_space(text, *after);
  if (open >= text.size() || text[open] != '"') return std::nullopt;
  const std::size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return text.substr(open + 1, close - open - 1);
}

std::optional<std::string_view> getValue(std::string_view text, std::string_view key) {
  auto after = after_needle(text, key);
  if (!after) return std::nullopt;
  const std::size_t start = skip_space(text, *after);
  if (start >= text.size()) return std::nullopt;
  return text.substr(start);
}

ObjectIterator objects(std::string_view text, std::string_view key) {
  if (auto after = after_needle(text, key)) {
    const std::size_t i = skip_space(text, *after);
    if (i < text.size() && text[i] == '[') return ObjectIterator(text, i + 1);
  }
  // Starting at the end of the text makes the first `next` return false.
  return ObjectIterator(text, text.size());
}

bool ObjectIterator::next() {
  if (pos_ >= text_.size()) return false;
  std::size_t i = pos_;
  while (i < text_.size() && (is_space(text_[i]) || text_[i] == ',')) ++i;
  if (i >= text_.size() || text_[i] != '{') return false;
  const std::size_t open = i;
  std::size_t depth = 0;
  for (; i < text_.size(); ++i) {
    const char c = text_[i];
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // Only the brace that brings the depth back to zero ends the object. For example, `{"a":{}}`
      // reaches depth 2, and only the final brace closes it.
      if (--depth == 0) {
        start_ = open;
        pos_ = i + 1;
        return true;
      }
    } else if (c == '"') {
      // A backslash skips the byte after it, so an escaped quotation mark does not end the string.
      for (++i; i < text_.size() && text_[i] != '"'; ++i)
        if (text_[i] == '\\') ++i;
      // A string still open at the end of the text fails, and `pos_` stays unchanged.
      if (i >= text_.size()) return false;
    }
  }
  return false;
}

std::optional<std::string_view> ObjectIterator::getString(std::string_view key) const {
  return json::getString(current(), key);
}

}  // namespace zimbrel::ptsl::json
