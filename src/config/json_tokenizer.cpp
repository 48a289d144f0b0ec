/*
 * A pull tokenizer for JSON. next and peek scan one token at a time, and peek's token waits in
 * pending_ for the next call. expect_ holds the grammar position. A bit stack, one bit per open
 * container (1 for an object), tells whether a comma or closer belongs to an object or an array.
 * Strings without escapes are slices of the input. Escaped strings are decoded into scratch_, so
 * such text lasts only until the next escaped string. The first error sticks: next and peek return
 * it from then on.
 */
#include "config/json_tokenizer.hpp"

#include <new>

#include "base/utf8.hpp"

namespace zimbrel::config::json {

namespace {

bool is_space(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }

int hex_value(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The position is recorded only on the first failure, so error_at_ marks where reading first went
// wrong. The pending lookahead is dropped.
std::unexpected<Error> Tokenizer::failed(Error e) {
  if (!has_error_) error_at_ = pos_;
  has_error_ = true;
  error_ = e;
  has_pending_ = false;
  return std::unexpected<Error>(e);
}

void Tokenizer::skip_space() noexcept {
  while (pos_ < input_.size() && is_space(input_[pos_])) ++pos_;
}

// The innermost open container is level depth_ - 1: its bit is word level / 64, bit level % 64.
// For example, level 70 is bit 6 of word 1. This is reached only from comma_or_end, which
// after_value sets only while depth_ > 0.
bool Tokenizer::in_object() const noexcept {
  const std::size_t level = depth_ - 1;
  return (stack_[level / 64] >> (level % 64)) & 1u;
}

Status Tokenizer::push(bool object) {
  // A word is added once depth_ reaches the bits already held. Words are never removed, so nesting
  // grows with memory alone.
  if (depth_ / 64 == stack_.size()) {
    try {
      stack_.push_back(0);
    } catch (const std::bad_alloc&) {
      return failed(Error::OutOfMemory);
    }
  }
  // A bit is both set and cleared here, because a reused word still holds bits from containers
  // already closed.
  const std::uint64_t bit = std::uint64_t{1} << (depth_ % 64);
  if (object)
    stack_[depth_ / 64] |= bit;
  else
    stack_[depth_ / 64] &= ~bit;
  ++depth_;
  expect_ = object ? Expect::key_or_end : Expect::value_or_end;
  return {};
}

// This consumes the closer at pos_. after_value then treats the closed container as a finished
// value of its parent, or as the end of the document at depth 0.
Result<Token> Tokenizer::pop(bool object) {
  ++pos_;
  --depth_;
  after_value();
  return Token{object ? Kind::end_object : Kind::end_array, {}, false};
}

void Tokenizer::after_value() { expect_ = depth_ == 0 ? Expect::done : Expect::comma_or_end; }

Result<Token> Tokenizer::next() {
  if (has_error_) return std::unexpected<Error>(error_);
  if (has_pending_) {
    has_pending_ = false;
    return pending_;
  }
  return scan();
}

Result<Kind> Tokenizer::peek() {
  if (has_error_) return std::unexpected<Error>(error_);
  if (!has_pending_) {
    auto t = scan();
    if (!t) return std::unexpected<Error>(t.error());
    pending_ = *t;
    has_pending_ = true;
  }
  return pending_.kind;
}

// A scalar is one token, while a closer, key or end is not a value. For a container, opens and
// closes are counted until its own closer. scan already matched the brackets, so the kinds need no
// further checks.
Status Tokenizer::skip_value() {
  auto t = next();
  if (!t) return std::unexpected<Error>(t.error());
  if (t->kind != Kind::begin_object && t->kind != Kind::begin_array) {
    if (t->kind == Kind::end_object || t->kind == Kind::end_array || t->kind == Kind::key || t->kind == Kind::end)
      return failed(Error::UnexpectedToken);
    return {};
  }
  for (std::size_t open = 1; open > 0;) {
    t = next();
    if (!t) return std::unexpected<Error>(t.error());
    switch (t->kind) {
      case Kind::begin_object:
      case Kind::begin_array: ++open; break;
      case Kind::end_object:
      case Kind::end_array: --open; break;
      default: break;
    }
  }
  return {};
}

// scan yields end only when the top value is closed and nothing but white space follows it.
Status Tokenizer::finish() {
  auto t = next();
  if (!t) return std::unexpected<Error>(t.error());
  if (t->kind != Kind::end) return failed(Error::SyntaxError);
  return {};
}

// The loop repeats only to pass a comma: expect_ becomes key or value and scanning goes on, so
// commas never become tokens.
Result<Token> Tokenizer::scan() {
  for (;;) {
    skip_space();
    token_at_ = pos_;
    if (pos_ >= input_.size()) {
      // If the input stops where a value, key or closer is still owed, the error is
      // UnexpectedEndOfInput: "[1," ends expecting a value.
      if (expect_ == Expect::done) return Token{Kind::end, {}, false};
      return failed(Error::UnexpectedEndOfInput);
    }
    const char c = input_[pos_];
    switch (expect_) {
      case Expect::done: return failed(Error::SyntaxError);
      case Expect::value: return scan_value(c);
      case Expect::value_or_end:
        if (c == ']') return pop(false);
        return scan_value(c);
      case Expect::key_or_end:
        // Only key_or_end accepts '}'. After a comma expect_ is key (or value, which has no ']'),
        // so {"a":1,} and [1,] are SyntaxError.
        if (c == '}') return pop(true);
        [[fallthrough]];
      case Expect::key:
        if (c != '"') return failed(Error::SyntaxError);
        return scan_string(Kind::key);
      case Expect::comma_or_end: {
        const bool object = in_object();
        if (c == (object ? '}' : ']')) return pop(object);
        if (c != ',') return failed(Error::SyntaxError);
        ++pos_;
        expect_ = object ? Expect::key : Expect::value;
        continue;
      }
    }
  }
}

Result<Token> Tokenizer::scan_value(char c) {
  switch (c) {
    case '{':
    case '[': {
      const bool object = c == '{';
      if (auto st = push(object); !st) return std::unexpected<Error>(st.error());
      ++pos_;
      return Token{object ? Kind::begin_object : Kind::begin_array, {}, false};
    }
    case '"': return scan_string(Kind::string);
    case 't': return scan_literal("true", Kind::true_);
    case 'f': return scan_literal("false", Kind::false_);
    case 'n': return scan_literal("null", Kind::null);
    default:
      if (c == '-' || is_digit(c)) return scan_number();
      return failed(Error::SyntaxError);
  }
}

Result<Token> Tokenizer::scan_literal(std::string_view word, Kind kind) {
  const std::string_view rest = input_.substr(pos_);
  if (rest.substr(0, word.size()) != word) {
    // If the input ends inside the word, as in "tru", the error is UnexpectedEndOfInput. Any other
    // mismatch, as in "trux", is SyntaxError.
    if (rest.size() < word.size() && word.starts_with(rest)) return failed(Error::UnexpectedEndOfInput);
    return failed(Error::SyntaxError);
  }
  pos_ += word.size();
  after_value();
  return Token{kind, word, false};
}

// Number grammar: an optional '-', then a lone 0 or a run of digits, then an optional fraction and
// exponent, each needing a digit. "01" scans 0, and the next scan fails at '1'. A trailing "1."
// fails here.
Result<Token> Tokenizer::scan_number() {
  const std::size_t start = pos_;
  const std::size_t n = input_.size();
  auto digits = [&]() -> bool {  // one or more digits
    if (pos_ >= n || !is_digit(input_[pos_])) return false;
    while (pos_ < n && is_digit(input_[pos_])) ++pos_;
    return true;
  };
  auto bad = [&]() { return failed(pos_ >= n ? Error::UnexpectedEndOfInput : Error::SyntaxError); };
  if (input_[pos_] == '-') ++pos_;
  if (pos_ < n && input_[pos_] == '0') {
    ++pos_;
  } else if (!digits()) {
    return bad();
  }
  if (pos_ < n && input_[pos_] == '.') {
    ++pos_;
    if (!digits()) return bad();
  }
  if (pos_ < n && (input_[pos_] == 'e' || input_[pos_] == 'E')) {
    ++pos_;
    if (pos_ < n && (input_[pos_] == '+' || input_[pos_] == '-')) ++pos_;
    if (!digits()) return bad();
  }
  after_value();
  return Token{Kind::number, input_.substr(start, pos_ - start), false};
}

Result<Token> Tokenizer::scan_string(Kind kind) {
  const std::size_t n = input_.size();
  ++pos_;  // opening quote
  const std::size_t start = pos_;
  bool decoded = false;
  // Fast path: no escapes, the token is a slice of the input.
  for (;;) {
    if (pos_ >= n) return failed(Error::UnexpectedEndOfInput);
    const auto b = static_cast<unsigned char>(input_[pos_]);
    // The fast path stops at a quote or backslash. A raw byte below 0x20 is rejected. A byte from
    // 0x80 must start a sequence that utf8::sequence_length accepts (a nonzero length).
    if (b == '"' || b == '\\') break;
    if (b < 0x20) return failed(Error::SyntaxError);
    if (b < 0x80) {
      ++pos_;
      continue;
    }
    const std::size_t len = utf8::sequence_length(input_, pos_);
    if (len == 0) return failed(Error::SyntaxError);
    pos_ += len;
  }
  std::string_view text;
  if (input_[pos_] == '"') {
    text = input_.substr(start, pos_ - start);
    ++pos_;
  } else {
    decoded = true;
    // Once an escape appears, the part already checked is copied into scratch_, and decoding
    // continues from the backslash.
    scratch_.assign(input_.substr(start, pos_ - start));
    for (;;) {
      if (pos_ >= n) return failed(Error::UnexpectedEndOfInput);
      const auto b = static_cast<unsigned char>(input_[pos_]);
      if (b == '"') {
        ++pos_;
        break;
      }
      if (b < 0x20) return failed(Error::SyntaxError);
      if (b == '\\') {
        if (pos_ + 1 >= n) return failed(Error::UnexpectedEndOfInput);
        const char e = input_[pos_ + 1];
        pos_ += 2;
        switch (e) {
          case '"': scratch_.push_back('"'); break;
          case '\\': scratch_.push_back('\\'); break;
          case '/': scratch_.push_back('/'); break;
          case 'b': scratch_.push_back('\b'); break;
          case 'f': scratch_.push_back('\f'); break;
          case 'n': scratch_.push_back('\n'); break;
          case 'r': scratch_.push_back('\r'); break;
          case 't': scratch_.push_back('\t'); break;
          case 'u': {
            auto hex4 = [&]() -> long {
              // -2 means the input ends before four digits, and -1 means a non-hex digit. The
              // caller maps these to UnexpectedEndOfInput and SyntaxError.
              if (pos_ + 4 > n) return -2;
              long v = 0;
              for (int k = 0; k < 4; ++k) {
                const int h = hex_value(input_[pos_ + k]);
                if (h < 0) return -1;
                v = v * 16 + h;
              }
              pos_ += 4;
              return v;
            };
            long cp = hex4();
            if (cp < 0) return failed(cp == -2 ? Error::UnexpectedEndOfInput : Error::SyntaxError);
            if (cp >= 0xDC00 && cp <= 0xDFFF) return failed(Error::SyntaxError);
            if (cp >= 0xD800 && cp <= 0xDBFF) {
              if (pos_ >= n) return failed(Error::UnexpectedEndOfInput);
              if (input_[pos_] != '\\') return failed(Error::SyntaxError);
              if (pos_ + 1 >= n) return failed(Error::UnexpectedEndOfInput);
              if (input_[pos_ + 1] != 'u') return failed(Error::SyntaxError);
              pos_ += 2;
              const long lo = hex4();
              if (lo < 0) return failed(lo == -2 ? Error::UnexpectedEndOfInput : Error::SyntaxError);
              if (lo < 0xDC00 || lo > 0xDFFF) return failed(Error::SyntaxError);
              cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
            }
            utf8::append(scratch_, static_cast<char32_t>(cp));
            break;
          }
          default: return failed(Error::SyntaxError);
        }
        continue;
      }
      std::size_t len = 1;
      if (b >= 0x80) {
        len = utf8::sequence_length(input_, pos_);
        if (len == 0) return failed(Error::SyntaxError);
      }
      scratch_.append(input_.substr(pos_, len));
      pos_ += len;
    }
    // Here text views scratch_; the token's last field marks it as decoded.
    text = scratch_;
  }
  // A key consumes its ':' here, so the colon is never a token and the key is always followed by a
  // value.
  if (kind == Kind::key) {
    skip_space();
    if (pos_ >= n) return failed(Error::UnexpectedEndOfInput);
    if (input_[pos_] != ':') return failed(Error::SyntaxError);
    ++pos_;
    expect_ = Expect::value;
  } else {
    after_value();
  }
  return Token{kind, text, decoded};
}

}  // namespace zimbrel::config::json
