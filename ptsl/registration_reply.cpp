/*
 * Checks that a reply is exactly one JSON value and extracts one string from it. JsonReader walks
 * the text once by recursive descent over a single position. Only the members of a top-level
 * object have their keys compared, and only a string under "session_id" is kept. Everything else
 * is checked for syntax and discarded. The first failure records its message and offset, which run
 * turns into a line and column.
 */
#include "registration_reply.hpp"

#include <cstddef>
#include <cstdint>

#include "base/utf8.hpp"

namespace ptsl {
namespace {

// A strict JSON reader (RFC 8259) that keeps only what registration needs.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // Whitespace may surround the value, but anything else after it fails. A top-level value that is
  // not an object passes with an empty identifier.
  std::optional<std::string> run(std::string& error) {
    skip_space();
    bool ok = top_level();
    skip_space();
    if (ok && pos_ != text_.size()) ok = fail("trailing characters");
    if (!ok) {
      error = message();
      return std::nullopt;
    }
    return session_id_;
  }

 private:
  static constexpr int kMaxDepth = 128;

  bool top_level() {
    if (peek() != '{') return value(0);
    // The one object whose members are looked at.
    ++pos_;
    skip_space();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      std::string key;
      if (peek() != '"') return fail("expected a string key");
      if (!string(&key)) return false;
      skip_space();
      if (peek() != ':') return fail("expected ':'");
      ++pos_;
      skip_space();
      // A non-string "session_id" clears any earlier one. So {"session_id":"a","session_id":1}
      // yields empty, and the reverse order yields "a".
      if (key == "session_id" && peek() == '"') {
        std::string id;
        if (!string(&id)) return false;
        session_id_ = std::move(id);  // the last occurrence wins
      } else {
        if (key == "session_id") session_id_.clear();
        // The top object's members count as depth 1, the same depth object() passes to its own
        // members.
        if (!value(1)) return false;
      }
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool value(int depth) {
    // Each nested object or array adds one level, so 128 levels fail before the stack grows
    // further.
    if (depth >= kMaxDepth) return fail("recursion limit exceeded");
    switch (peek()) {
      case '{': return object(depth + 1);
      case '[': return array(depth + 1);
      case '"': return string(nullptr);
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      // peek() gives '\0' both at the end and for a NUL byte in the text. Only the end gets the
      // EOF message; a real NUL falls through to "expected value".
      case '\0':
        if (pos_ == text_.size()) return fail("EOF while parsing a value");
        [[fallthrough]];
      default:
        if (peek() == '-' || (peek() >= '0' && peek() <= '9')) return number();
        return fail("expected value");
    }
  }

  bool object(int depth) {
    ++pos_;
    skip_space();
    if (peek() == '}') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      if (peek() != '"') return fail("expected a string key");
      if (!string(nullptr)) return false;
      skip_space();
      if (peek() != ':') return fail("expected ':'");
      ++pos_;
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == '}') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or '}'");
    }
  }

  bool array(int depth) {
    ++pos_;
    skip_space();
    if (peek() == ']') {
      ++pos_;
      return true;
    }
    for (;;) {
      skip_space();
      if (!value(depth)) return false;
      skip_space();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ']') {
        ++pos_;
        return true;
      }
      return fail("expected ',' or ']'");
    }
  }

  bool literal(std::string_view word) {
    // substr stops at the end, so a cut-off word such as "tru" compares unequal and fails.
    if (text_.substr(pos_, word.size()) != word) return fail("expected value");
    pos_ += word.size();
    return true;
  }

  bool digits() {
    if (!(peek() >= '0' && peek() <= '9')) return fail("invalid number");
    while (peek() >= '0' && peek() <= '9') ++pos_;
    return true;
  }

  // A leading 0 takes no more digits, so in "01" the 1 is left for the caller to reject. A
  // fraction or exponent needs at least one digit, so "1." and "1e" fail.
  bool number() {
    if (peek() == '-') ++pos_;
    if (peek() == '0') {
      ++pos_;
    } else if (!digits()) {
      return false;
    }
    if (peek() == '.') {
      ++pos_;
      if (!digits()) return false;
    }
    if (peek() == 'e' || peek() == 'E') {
      ++pos_;
      if (peek() == '+' || peek() == '-') ++pos_;
      if (!digits()) return false;
    }
    return true;
  }

  bool hex4(std::uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      // At the end, peek() gives '\0', which fails as an invalid escape.
      const char c = peek();
      std::uint32_t digit;
      if (c >= '0' && c <= '9')
        digit = c - '0';
      else if (c >= 'a' && c <= 'f')
        digit = c - 'a' + 10;
      else if (c >= 'A' && c <= 'F')
        digit = c - 'A' + 10;
      else
        return fail("invalid escape");
      unit = unit * 16 + digit;
      ++pos_;
    }
    return true;
  }

  // Reads a string at the opening quote; its text with escapes resolved goes to `out`.
  bool string(std::string* out) {
    ++pos_;
    for (;;) {
      if (pos_ == text_.size()) return fail("EOF while parsing a string");
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return true;
      }
      // Bytes below 0x20 must be escaped. Bytes from 0x80 up are copied as they are, without a
      // UTF-8 check.
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c != '\\') {
        if (out) out->push_back(c);
        ++pos_;
        continue;
      }
      ++pos_;
      // At the end, e is '\0' and pos_ passes the end; the default branch steps back so that case
      // reports EOF.
      const char e = peek();
      ++pos_;
      char plain;
      switch (e) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
          std::uint32_t unit;
          if (!hex4(unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return fail("lone trailing surrogate in an escape");
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            std::uint32_t low;
            // peek() is tested first, so substr only starts inside the text.
            if (peek() != '\\' || text_.substr(pos_ + 1, 1) != "u") {
              return fail("lone leading surrogate in an escape");
            }
            pos_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in an escape");
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          if (out) zimbrel::utf8::append(*out, static_cast<char32_t>(unit));
          // Skips the one-byte push_back below, since a code point can take up to four bytes.
          continue;
        }
        default:
          --pos_;
          if (pos_ == text_.size()) return fail("EOF while parsing a string");
          return fail("invalid escape");
      }
      if (out) out->push_back(plain);
    }
  }

  void skip_space() {
    while (pos_ < text_.size() &&
           (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' || text_[pos_] == '\r')) {
      ++pos_;
    }
  }

  char peek() const { return pos_ < text_.size() ? text_[pos_] : '\0'; }

  bool fail(std::string_view what) {
    if (error_.empty()) {
      error_ = what;
      // The offset is the position at the first failure, and later ones change neither field.
      error_pos_ = pos_;
    }
    return false;
  }

  std::string message() const {
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < error_pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    return error_ + " at line " + std::to_string(line) + " column " + std::to_string(column);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
  std::size_t error_pos_ = 0;
  // The last string "session_id" seen at the top level; it stays empty when there is none.
  std::string session_id_;
};

}  // namespace

std::optional<std::string> read_session_id(std::string_view reply, std::string& error) {
  return JsonReader(reply).run(error);
}

}  // namespace ptsl
