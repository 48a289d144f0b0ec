/*
 * Parses a config.zon text into a Document by recursive descent, and reads the result back through
 * Node views. The Parser adds one Data record per value to nodes_, with children before their
 * container, because a container's record is added only after its entries. List and record entries
 * go to extra_, and strings with escapes are decoded into bytes_; any other string or name stays a
 * tagged offset into the text. While a container is open, its entries collect on a scratch stack
 * and are copied to extra_ only when it closes, so nested containers never interleave. Every
 * rejection throws Rejected, which parse_document turns into ParseZon, filling Where with the
 * offset, path and fault when one was given.
 */
#include "config/literal/document.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace zimbrel::config::literal {

Document::Document(std::pmr::memory_resource* memory)
    : nodes_(memory), extra_(memory), bytes_(memory), starts_(memory) {}

// Bit 0 of `where` picks the source of the bytes. For example, where = 21 gives offset 10 in the
// text, and where = 20 gives offset 10 in bytes_.
std::string_view Document::view(std::size_t where, std::size_t length) const {
  const std::size_t offset = where >> 1;
  if (where & 1) return text_.substr(offset, length);
  return std::string_view(bytes_.data() + offset, length);
}

// The accessors read the node's record without checking its kind, so each one gives a meaningful
// answer only for the kind noted beside it in the header.
Kind Node::kind() const { return doc_->nodes_[index_].kind; }

Integer Node::integer() const {
  const auto& d = doc_->nodes_[index_];
  return Integer{d.negative, d.huge, d.value()};
}

Quad Node::real() const {
  const auto& d = doc_->nodes_[index_];
  return Quad{d.cls, d.negative, d.value(), d.exponent};
}

char32_t Node::code_point() const { return static_cast<char32_t>(doc_->nodes_[index_].a); }

std::string_view Node::name() const {
  const auto& d = doc_->nodes_[index_];
  return doc_->view(d.a, d.b);
}

// Strings and enum literals share the same layout: a is the span's where and b is its length.
std::string_view Node::text() const { return name(); }

std::size_t Node::size() const {
  const auto& d = doc_->nodes_[index_];
  // Only lists and records keep a count in b; other kinds use b for a length or for high bits, so
  // they report 0.
  return d.kind == Kind::list || d.kind == Kind::record ? d.b : 0;
}

Node Node::element(std::size_t i) const { return Node(doc_, doc_->extra_[doc_->nodes_[index_].a + i]); }

std::string_view Node::field_name(std::size_t i) const {
  // Record entries are triples (name where, name length, value node). For example, field 2 of a
  // record whose a is 10 has its name at extra_[16] and extra_[17], and its value index at
  // extra_[18].
  const std::size_t at = doc_->nodes_[index_].a + 3 * i;
  return doc_->view(doc_->extra_[at], doc_->extra_[at + 1]);
}

Node Node::field_value(std::size_t i) const { return Node(doc_, doc_->extra_[doc_->nodes_[index_].a + 3 * i + 2]); }

// starts_ is filled only when parsing was given a Where, so otherwise it is empty and every node
// reports unknown.
std::size_t Node::start() const { return index_ < doc_->starts_.size() ? doc_->starts_[index_] : Where::unknown; }

std::size_t Node::field_start(std::size_t i) const {
  const std::size_t name_at = doc_->extra_[doc_->nodes_[index_].a + 3 * i];
  // A name in the text (bit 0 set) has a position there. A quoted name with escapes lives in
  // bytes_, so the value's start stands in for it.
  return name_at & 1 ? name_at >> 1 : field_value(i).start();
}

namespace {

struct Rejected {};  // thrown inside the parser only, caught in parse_document

bool is_name_start(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool is_name_char(unsigned char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
// Returns -1 for any byte that is not a hex digit; callers test for a negative result.
int hex_value(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

class Parser {
 public:
  // With `where`, the parser keeps each node's start and the path of the value it is in, so
  // that a rejection can say where it stopped.
  Parser(Document& doc, std::string_view text, Where* where)
      : doc_(doc), s_(reinterpret_cast<const unsigned char*>(text.data())), n_(text.size()), where_(where) {
    // view() resolves tagged text spans through this, so it must be set before any node is read.
    doc_.text_ = text;
  }

  // Where the parsing is (or stopped), and why it stopped.
  std::size_t offset() const { return p_; }
  Error fault() const { return fault_; }

  void document() {
    // Any NUL byte is rejected, with the offset at it. After this check, the 0 that at() returns
    // can only mean the end of the text.
    if (const void* nul = std::memchr(s_, 0, n_); nul != nullptr) {
      p_ = static_cast<std::size_t>(static_cast<const unsigned char*>(nul) - s_);
      reject(Error::SyntaxError);
    }
    // Reserved for a typical file's density of nodes; a denser one grows amortised.
    constexpr std::size_t bytes_per_node = 16;
    doc_.nodes_.reserve(n_ / bytes_per_node + 1);
    doc_.extra_.reserve(n_ / bytes_per_node + 1);
    // A UTF-8 byte-order mark at the very start is passed over.
    if (n_ >= 3 && s_[0] == 0xEF && s_[1] == 0xBB && s_[2] == 0xBF) p_ = 3;
    space();
    doc_.root_ = value(0);
    space();
    // Anything after the root value other than white space and comments is rejected. Here p_ is
    // short of n_, so the fault is always SyntaxError.
    if (p_ != n_) reject();
  }

 private:
  using Data = Document::Data;
  using Span = Document::Span;

  // Stops at p_: a text cut short when p_ is at its end, else a syntax error.
  [[noreturn]] void reject() { reject(p_ >= n_ ? Error::UnexpectedEndOfInput : Error::SyntaxError); }
  [[noreturn]] void reject(Error fault) {
    fault_ = fault;
    throw Rejected{};
  }

  // The node begins at `start` (kept only for a caller that asked where faults lie).
  std::size_t started(std::size_t node, std::size_t start) {
    if (where_ != nullptr) {
      // The fill with unknown keeps starts_ indexed by node number, since nodes are numbered in
      // the order they are added, not the order they are started.
      if (doc_.starts_.size() <= node) doc_.starts_.resize(node + 1, Where::unknown);
      doc_.starts_[node] = start;
    }
    return node;
  }

  // The path of the value being parsed: one step more (a field's name or a list position),
  // and back again; each returns or takes the length to go back to.
  std::size_t enter_field(Span name) {
    if (where_ == nullptr) return 0;
    const std::size_t mark = where_->path.size();
    // Extends the path with, for example, ".name"; enter_element adds "[2]". The returned mark is
    // the length that leave() cuts the path back to.
    where_->path.append(".").append(doc_.view(name.where, name.length));
    return mark;
  }
  std::size_t enter_element(std::size_t i) {
    if (where_ == nullptr) return 0;
    const std::size_t mark = where_->path.size();
    where_->path.append(fmt::format("[{}]", i));
    return mark;
  }
  void leave(std::size_t mark) {
    if (where_ != nullptr) where_->path.resize(mark);
  }

  unsigned char at(std::size_t i) const { return i < n_ ? s_[i] : 0; }
  unsigned char peek() const { return at(p_); }

  // Whitespace and comments between tokens.
  void space() {
    for (;;) {
      const unsigned char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        ++p_;
      } else if (c == '/' && at(p_ + 1) == '/') {
        comment();
      } else {
        return;
      }
    }
  }

  void comment() {
    // "///" not followed by a fourth slash, and "//!", are documentation tokens.
    if (at(p_ + 2) == '/' && at(p_ + 3) != '/') reject();
    if (at(p_ + 2) == '!') reject();
    p_ += 2;
    for (; p_ < n_; ++p_) {
      const unsigned char c = s_[p_];
      if (c == '\n') {
        ++p_;
        return;
      }
      // A CR must be followed by LF. The loop continues so that the LF ends the comment on the
      // next pass.
      if (c == '\r') {
        if (at(p_ + 1) != '\n') reject();
        continue;
      }
      // Every other control byte is rejected inside a comment, tab included. A comment may also
      // end at the end of the text without a line feed.
      if (c < 0x20 || c == 0x7F) reject();
    }
  }

  std::size_t add(const Data& d) {
    doc_.nodes_.push_back(d);
    return doc_.nodes_.size() - 1;
  }
  std::size_t add(Kind kind) {
    Data d;
    d.kind = kind;
    return add(d);
  }

  // A value; `depth` is the number of containers around it.
  std::size_t value(std::size_t depth) {
    // The start is taken before value_here moves p_, so it marks the value's first byte, such as
    // the '.' of a container.
    const std::size_t start = p_;
    return started(value_here(depth), start);
  }

  std::size_t value_here(std::size_t depth) {
    const unsigned char c = peek();
    if (c == '.') {
      ++p_;
      space();
      return after_period(depth);
    }
    if (c == '-') {
      // Space may separate the minus from what follows, so "- 5" is accepted. Only a number or
      // "inf" may follow; "-nan" and "-true" are rejected.
      ++p_;
      space();
      if (is_digit(peek())) return number(true);
      if (is_name_start(peek())) {
        const std::size_t start = p_;
        while (is_name_char(peek())) ++p_;
        if (std::string_view(reinterpret_cast<const char*>(s_ + start), p_ - start) == "inf")
          return add(Kind::negative_inf);
      }
      reject();
    }
    if (c == '"') {
      Data d;
      d.kind = Kind::string;
      const Span span = string_literal();
      d.a = span.where;
      d.b = span.length;
      return add(d);
    }
    // Two backslashes begin a multiline string.
    if (c == '\\' && at(p_ + 1) == '\\') return multiline();
    if (c == '\'') return character();
    if (is_digit(c)) return number(false);
    if (is_name_start(c)) {
      const std::size_t start = p_;
      while (is_name_char(peek())) ++p_;
      const std::string_view word(reinterpret_cast<const char*>(s_ + start), p_ - start);
      if (word == "true") return add(Kind::true_);
      if (word == "false") return add(Kind::false_);
      if (word == "null") return add(Kind::null);
      if (word == "inf") return add(Kind::inf);
      if (word == "nan") return add(Kind::nan);
    }
    // Any other word or byte is rejected; reject() reports end of input when p_ is at the end.
    reject();
  }

  // After a period (and any space): an enum literal or a container.
  std::size_t after_period(std::size_t depth) {
    if (peek() == '{') {
      ++p_;
      return container(depth + 1);
    }
    const Span span = name();
    Data d;
    d.kind = Kind::enum_literal;
    d.a = span.where;
    d.b = span.length;
    return add(d);
  }

  // A bare or quoted name.
  Span name() {
    const unsigned char c = peek();
    if (is_name_start(c)) {
      const std::size_t start = p_;
      while (is_name_char(peek())) ++p_;
      // A bare name is tagged as a text span. For example, a name at offset 7 with length 3 gives
      // where = 15.
      return Span{(start << 1) | 1, p_ - start};
    }
    // A quoted name written as @"..." must be non-empty and must contain no NUL byte, which an
    // escape such as \x00 could produce.
    if (c == '@' && at(p_ + 1) == '"') {
      ++p_;
      const Span span = string_literal();
      if (span.length == 0) reject();
      if (std::memchr(doc_.view(span.where, span.length).data(), 0, span.length) != nullptr) reject();
      return span;
    }
    reject();
  }

  bool starts_name() const {
    const unsigned char c = peek();
    return is_name_start(c) || (c == '@' && at(p_ + 1) == '"');
  }

  // After ".{"; `depth` counts this container.
  std::size_t container(std::size_t depth) {
    // One level beyond max_depth (512) is rejected.
    if (depth > max_depth) reject(Error::SyntaxError);
    space();
    if (peek() == '}') {
      ++p_;
      // ".{}" cannot be told apart as a list or a record, so it gets its own kind.
      return add(Kind::empty);
    }
    const std::size_t mark = scratch_.size();
    bool record = false;
    const std::size_t first_start = p_;
    // The first entry fixes the container's form. ".name =" begins a record; ".name" alone is an
    // enum literal element; any other period, as in ".{", goes through after_period.
    if (peek() == '.') {
      ++p_;
      space();
      if (starts_name()) {
        const Span first = name();
        space();
        if (peek() == '=') {
          ++p_;
          space();
          record = true;
          field(first, depth);
        } else {
          Data d;
          d.kind = Kind::enum_literal;
          d.a = first.where;
          d.b = first.length;
          // This node bypasses value(), so its start is recorded here, at the period.
          scratch_.push_back(started(add(d), first_start));
        }
      } else {
        const std::size_t step = enter_element(0);
        scratch_.push_back(started(after_period(depth), first_start));
        leave(step);
      }
    } else {
      const std::size_t step = enter_element(0);
      scratch_.push_back(value(depth));
      leave(step);
    }
    for (;;) {
      space();
      const unsigned char c = peek();
      if (c == '}') {
        ++p_;
        break;
      }
      // Entries are separated by commas; a trailing comma before '}' is allowed.
      if (c != ',') reject();
      ++p_;
      space();
      if (peek() == '}') {
        ++p_;
        break;
      }
      // Every later entry must match the first entry's form, so in a record each field must again
      // begin with a period and a name.
      if (record) {
        if (peek() != '.') reject();
        ++p_;
        space();
        const Span fname = name();
        space();
        if (peek() != '=') reject();
        ++p_;
        space();
        field(fname, depth);
      } else {
        // For lists there is one scratch entry per element, so the count since mark is the
        // element's index; the third element gets "[2]".
        const std::size_t step = enter_element(scratch_.size() - mark);
        scratch_.push_back(value(depth));
        leave(step);
      }
    }
    Data d;
    d.kind = record ? Kind::record : Kind::list;
    d.a = doc_.extra_.size();
    const std::size_t entries = scratch_.size() - mark;
    // Record entries come in triples, so 9 entries make 3 fields.
    d.b = record ? entries / 3 : entries;
    if (record) check_unique(mark, d.b);
    // The container's entries are copied to extra_ as one contiguous run and then popped from
    // scratch.
    doc_.extra_.insert(doc_.extra_.end(), scratch_.begin() + static_cast<std::ptrdiff_t>(mark), scratch_.end());
    scratch_.resize(mark);
    return add(d);
  }

  void field(Span fname, std::size_t depth) {
    // The value first: nested containers use the scratch stack above this field's entries.
    const std::size_t step = enter_field(fname);
    const std::size_t v = value(depth);
    leave(step);
    scratch_.push_back(fname.where);
    scratch_.push_back(fname.length);
    scratch_.push_back(v);
  }

  void check_unique(std::size_t mark, std::size_t count) {
    auto name_at = [&](std::size_t i) { return doc_.view(scratch_[mark + 3 * i], scratch_[mark + 3 * i + 1]); };
    // Up to 16 fields are compared pairwise; more go through a hash set. Names are compared by
    // their decoded bytes, so a and @"a" clash.
    if (count <= 16) {
      for (std::size_t i = 1; i < count; ++i)
        for (std::size_t j = 0; j < i; ++j)
          if (name_at(i) == name_at(j)) duplicate(Span{scratch_[mark + 3 * i], scratch_[mark + 3 * i + 1]});
      return;
    }
    std::unordered_set<std::string_view> seen;
    seen.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
      if (!seen.insert(name_at(i)).second) duplicate(Span{scratch_[mark + 3 * i], scratch_[mark + 3 * i + 1]});
  }

  // The second field of a record under `name`: stops at that name.
  [[noreturn]] void duplicate(Span name) {
    // A name in the text moves the reported offset to itself. Otherwise p_ stays just past the
    // record's closing brace; in both cases the path ends with the name.
    if (name.where & 1) p_ = name.where >> 1;
    enter_field(name);
    reject(Error::DuplicateField);
  }

  // One escape after a backslash at p_; returns a code point, or a byte when `byte` is set.
  char32_t escape(bool& byte, bool in_string) {
    byte = false;
    const unsigned char c = at(p_ + 1);
    // p_ moves past the backslash and the escape letter before dispatch, so each case reads from
    // the first byte after them.
    p_ += 2;
    switch (c) {
      case 'n': return '\n';
      case 'r': return '\r';
      case 't': return '\t';
      case '\\': return '\\';
      case '\'': return '\'';
      case '"': return '"';
      // "\x" yields one raw byte, which a string stores as it is, even when the result is not
      // UTF-8.
      case 'x': {
        const int hi = hex_value(peek()), lo = hex_value(at(p_ + 1));
        if (hi < 0 || lo < 0) reject();
        p_ += 2;
        byte = true;
        return static_cast<char32_t>(hi * 16 + lo);
      }
      case 'u': {
        if (peek() != '{') reject();
        ++p_;
        char32_t v = 0;
        std::size_t digits = 0;
        for (;; ++p_) {
          const unsigned char d = peek();
          if (d == '}') break;
          const int h = hex_value(d);
          if (h < 0) reject();
          v = v * 16 + static_cast<char32_t>(h);
          if (v > 0x10FFFF) reject();
          ++digits;
        }
        if (digits == 0) reject();
        ++p_;
        // Surrogate code points are rejected only inside strings, where they would be encoded as
        // UTF-8.
        if (in_string && v >= 0xD800 && v <= 0xDFFF) reject();
        return v;
      }
      default: reject();
    }
  }

  // A string literal at p_ (the opening quote); decoded.
  Span string_literal() {
    // A first pass scans without copying; a string with no escapes is returned as a span of the
    // text.
    ++p_;
    const std::size_t start = p_;
    bool escapes = false;
    for (;; ++p_) {
      const unsigned char c = peek();
      // At the end of the text, reject() reports UnexpectedEndOfInput, because p_ is at n_.
      if (p_ >= n_) reject();
      if (c == '"') break;
      if (c == '\\') {
        escapes = true;
        break;
      }
      if (c < 0x20 || c == 0x7F) reject();
    }
    if (!escapes) {
      const Span span{(start << 1) | 1, p_ - start};
      ++p_;
      return span;
    }
    auto& out = doc_.bytes_;
    const std::size_t offset = out.size();
    // The bytes before the first backslash are copied as they are, and decoding then continues
    // from the backslash.
    out.insert(out.end(), s_ + start, s_ + p_);
    for (;;) {
      if (p_ >= n_) reject();
      const unsigned char c = s_[p_];
      if (c == '"') {
        ++p_;
        break;
      }
      if (c == '\\') {
        bool byte = false;
        const char32_t v = escape(byte, true);
        if (byte)
          out.push_back(static_cast<char>(v));
        else
          utf8::append(out, v);
        continue;
      }
      if (c < 0x20 || c == 0x7F) reject();
      out.push_back(static_cast<char>(c));
      ++p_;
    }
    // A span in bytes_ has bit 0 clear.
    return Span{offset << 1, out.size() - offset};
  }

  // One or more multiline string lines in a row, joined by line feeds.
  std::size_t multiline() {
    auto& out = doc_.bytes_;
    const std::size_t offset = out.size();
    bool first = true;
    // Consecutive "\\" lines are joined with a line feed, with none after the last. Blank lines
    // and comments between them are passed over by space().
    while (peek() == '\\' && at(p_ + 1) == '\\') {
      p_ += 2;
      if (!first) out.push_back('\n');
      first = false;
      const std::size_t start = p_;
      for (; p_ < n_; ++p_) {
        const unsigned char c = s_[p_];
        if (c == '\n') break;
        if (c == '\r') {
          // A CR must be followed by LF, and the CR is not part of the line's content.
          if (at(p_ + 1) != '\n') reject();
          break;
        }
        if (c < 0x20 || c == 0x7F) reject();
      }
      out.insert(out.end(), s_ + start, s_ + p_);
      space();  // the line end, and whitespace or comments before a following line
    }
    Data d;
    d.kind = Kind::string;
    d.a = offset << 1;
    d.b = out.size() - offset;
    return add(d);
  }

  std::size_t character() {
    ++p_;
    const unsigned char c = peek();
    char32_t cp = 0;
    // An empty literal ('') and control bytes are rejected.
    if (p_ >= n_ || c == '\'' || c < 0x20 || c == 0x7F) reject();
    if (c == '\\') {
      bool byte = false;
      cp = escape(byte, false);
    } else if (c < 0x80) {
      cp = c;
      ++p_;
    } else {
      // A non-ASCII byte must begin one complete UTF-8 sequence.
      cp = utf8();
    }
    // The closing quote must follow a single code point.
    if (peek() != '\'' || p_ >= n_) reject();
    ++p_;
    Data d;
    d.kind = Kind::character;
    d.a = cp;
    return add(d);
  }

  // One well-formed UTF-8 sequence of two to four bytes at p_.
  char32_t utf8() {
    char32_t cp = 0;
    const std::size_t len = utf8::decode({reinterpret_cast<const char*>(s_), n_}, p_, cp);
    // A result shorter than two bytes is rejected.
    if (len < 2) reject();
    p_ += len;
    return cp;
  }

  std::size_t number(bool negative) {
    const std::size_t start = p_;
    // Gathers a wide token for scan_number to judge: name characters, a period only when a name
    // character follows it, and a sign only right after e, E, p or P. For example, "0x1p-3" is
    // taken whole.
    for (;;) {
      const unsigned char c = peek();
      if (is_name_char(c)) {
        ++p_;
      } else if (c == '.' && is_name_char(at(p_ + 1))) {
        ++p_;
      } else if ((c == '+' || c == '-') && p_ > start &&
                 (s_[p_ - 1] == 'e' || s_[p_ - 1] == 'E' || s_[p_ - 1] == 'p' || s_[p_ - 1] == 'P')) {
        ++p_;
      } else {
        break;
      }
    }
    Number num;
    if (!scan_number(std::string_view(reinterpret_cast<const char*>(s_ + start), p_ - start), num)) {
      // p_ goes back to the number's start, so the reported offset points at the number.
      p_ = start;
      reject(Error::InvalidNumber);
    }
    Data d;
    d.negative = negative;
    if (num.is_float) {
      d.kind = Kind::float_;
      d.cls = num.real.cls;
      d.set_value(num.real.significand);
      d.exponent = num.real.exponent;
    } else {
      d.kind = Kind::integer;
      d.huge = num.integer.huge;
      d.set_value(num.integer.magnitude);
      // A negative integer zero is rejected in any base, as in -0 or -0x0; the float branch makes
      // no such check.
      if (negative && !d.huge && num.integer.magnitude == 0) {  // -0 in any base
        p_ = start;
        reject(Error::InvalidNumber);
      }
    }
    return add(d);
  }

  Document& doc_;
  const unsigned char* s_;
  std::size_t n_;
  std::size_t p_ = 0;
  std::vector<std::size_t> scratch_;
  Where* where_;
  Error fault_ = Error::SyntaxError;
};

// Where is filled only when the text is rejected. Failed allocations, whether bad_alloc or
// length_error, become OutOfMemory.
Status parse_document(std::string_view text, Document& out, Where* where) {
  Parser parser(out, text, where);
  try {
    parser.document();
    return {};
  } catch (const Rejected&) {
    if (where != nullptr) {
      where->offset = parser.offset();
      where->fault = parser.fault();
    }
    return fail(Error::ParseZon);
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  } catch (const std::length_error&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::config::literal
