#pragma once
// One request line of the desktop's socket (requests.hpp), split into blank-separated words,
// and the forms its words take: numbers, key names, modifiers, applications.
#include <charconv>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/workspace.hpp"

namespace zimbrel::sim {

class RequestLine {
 public:
  // `line` without its line end; it must outlive the request.
  explicit RequestLine(std::string_view line);
  bool empty() const { return words_.empty(); }
  std::string_view verb() const { return words_.empty() ? std::string_view() : words_.front(); }
  // The number of words after the verb.
  std::size_t argc() const { return words_.empty() ? 0 : words_.size() - 1; }
  // The i-th word after the verb, from 1.
  std::string_view arg(std::size_t i) const { return words_[i]; }
  std::string_view last() const { return words_.back(); }
  // The rest of the line after `n` words (the verb counts), from the next word on.
  std::string_view rest(std::size_t n) const;

 private:
  std::string_view line_;
  std::vector<std::string_view> words_;
};

// A whole word as a number, decimal or 0x<hex>.
template <class T>
std::optional<T> request_number(std::string_view s) {
  T v{};
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A key by its name in the vocabulary's key table, else by its code.
std::optional<std::uint16_t> key_code(std::string_view name_or_code);

// Modifier names as bindings write them (cmd, opt, ctrl, shift, hyper and their synonyms),
// separated by "+" or blanks, or raw flags as 0x<hex>: their flags, or the first word that is
// no modifier.
std::expected<std::uint64_t, std::string_view> modifier_flags(std::string_view written);

// An application named by bundle identifier, by the vocabulary's member name (the two-version
// members resolve to the newer installed version), or as "Finder": its bundle identifier.
std::string app_id(platform::Workspace& workspace, std::string_view word);

}  // namespace zimbrel::sim
