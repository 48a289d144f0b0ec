#pragma once
// A strict JSON pull tokenizer (RFC 8259) over text held in memory.
//
// No byte-order mark, comments or trailing commas; strings must be well-formed UTF-8, a
// lone surrogate escape is rejected, raw control characters inside strings are rejected.
// Numbers are handed out as their raw text. The grammar (commas, colons, nesting) is
// checked here, so a reader only ever sees a well-formed sequence of tokens.
//
// Nesting has no limit of its own: the open containers take one bit each, so their stack
// grows with the text (one eighth of its length at most).
//
// Errors: SyntaxError for malformed text (also text after the document), UnexpectedEndOfInput
// when the text ends inside the document, OutOfMemory when the stack of open containers
// cannot grow. After an error every further call returns the same error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"

namespace zimbrel::config::json {

enum class Kind : std::uint8_t {
  begin_object,
  end_object,
  begin_array,
  end_array,
  key,     // a member name (the colon after it is taken with it)
  string,  // a string value
  number,
  true_,
  false_,
  null,
  end,  // the document is complete and only white space follows
};

struct Token {
  Kind kind = Kind::end;
  // key and string: the decoded text; number: the raw text. A decoded text stays valid
  // until the next call on the tokenizer.
  std::string_view text;
  // key and string: false when `text` is a slice of the input (no escape sequences).
  bool decoded = false;
};

class Tokenizer {
 public:
  explicit Tokenizer(std::string_view input) noexcept : input_(input) {}

  // Takes the next token.
  Result<Token> next();
  // The kind of the next token, without taking it.
  Result<Kind> peek();
  // Passes over one complete value (however deeply nested), without recursion.
  Status skip_value();
  // Succeeds when the document is complete and only white space follows it.
  Status finish();

  std::string_view input() const noexcept { return input_; }
  // The byte offset where reading stopped: of the failure the tokenizer met, else the start of
  // the last token taken or looked at.
  std::size_t offset() const noexcept { return has_error_ ? error_at_ : token_at_; }

 private:
  enum class Expect : std::uint8_t {
    value,         // a value (document start, after a colon, after a comma in an array)
    value_or_end,  // just after "["
    key_or_end,    // just after "{"
    key,           // after a comma in an object
    comma_or_end,  // after a value inside a container
    done,          // after the top-level value
  };

  Result<Token> scan();
  Result<Token> scan_value(char c);
  Result<Token> scan_string(Kind kind);
  Result<Token> scan_number();
  Result<Token> scan_literal(std::string_view word, Kind kind);
  Status push(bool object);
  Result<Token> pop(bool object);
  void after_value();
  std::unexpected<Error> failed(Error e);
  void skip_space() noexcept;

  std::string_view input_;
  std::size_t pos_ = 0;
  std::size_t token_at_ = 0;
  std::size_t error_at_ = 0;
  std::size_t depth_ = 0;
  Expect expect_ = Expect::value;
  Error error_ = Error::Unexpected;
  bool has_error_ = false;
  bool has_pending_ = false;
  Token pending_;
  std::string scratch_;
  // One bit per open container: set for an object.
  std::vector<std::uint64_t> stack_;
  bool in_object() const noexcept;
};

}  // namespace zimbrel::config::json
