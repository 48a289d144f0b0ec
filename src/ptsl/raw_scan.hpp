#pragma once
// Raw reply scanners: single string values picked out of a reply's text by byte patterns,
// without parsing, validating or decoding it. Every result is a slice of the text searched.
//
// A key is found through its needle, the key in quotation marks followed by a colon; a key
// too long for the needle's buffer is never found. The first needle in the text wins, however
// deep it sits, even inside a string. White space means space, tab, line feed or carriage
// return.
#include <cstddef>
#include <optional>
#include <string_view>

namespace zimbrel::ptsl::json {

// The bytes between the quotation marks of the string value after the key's first needle
// (white space may stand between the colon and the value): nothing when there is no
// needle, when the value is not a string or when its closing quotation mark is missing.
// Escapes are neither decoded nor honoured: the value ends at the next quotation mark.
std::optional<std::string_view> getString(std::string_view text, std::string_view key);

// The text from the first byte of the value after the key's first needle (past white space)
// to the end of the text searched: nothing when there is no needle or no value follows it.
// For a reader that decodes the value itself.
std::optional<std::string_view> getValue(std::string_view text, std::string_view key);

// The objects of the array that is a key's value, one after another.
class ObjectIterator {
 public:
  explicit ObjectIterator(std::string_view text, std::size_t pos) : text_(text), pos_(pos) {}

  // Moves to the next object of the array: false (the iterator unchanged) at the end of the
  // array, at an element that is not an object, and when the text ends inside an object.
  bool next();
  // `getString` over the current object's text only. Only after `next` gave an object.
  std::optional<std::string_view> getString(std::string_view key) const;
  // The current object's text, both braces included.
  std::string_view current() const { return text_.substr(start_, pos_ - start_); }

 private:
  std::string_view text_;
  std::size_t start_ = 0;  // the '{' of the current object
  std::size_t pos_;        // just past the current object's '}' (at first: just past the '[')
};

// The iterator over the array after the key's first needle; one that yields nothing when
// there is no needle or its value is not an array.
ObjectIterator objects(std::string_view text, std::string_view key);

}  // namespace zimbrel::ptsl::json
