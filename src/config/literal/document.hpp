#pragma once
// The parsed form of a "config.zon" text: a tree of value nodes.
//
// `parse_document` checks the whole notation (bytes, whitespace and comments, tokens, values,
// containers, strings and their escapes, character and number literals, repeated field names)
// and either builds the complete tree or rejects the text with `ParseZon` (`OutOfMemory` when
// memory runs out). The document's memory comes from the resource it is constructed with. Strings are decoded while
// parsing. A string without escapes and a bare name refer into the text, so the text must outlive the document.
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "config/literal/number.hpp"
#include "config/where.hpp"

namespace zimbrel::config::literal {

enum class Kind : std::uint8_t {
  true_,
  false_,
  null,
  inf,           // positive infinity
  negative_inf,  // a minus sign and `inf`
  nan,
  integer,       // exact, unbounded
  float_,        // rounded to binary128
  character,     // one code point
  enum_literal,  // a period and a name
  string,        // decoded bytes (NUL bytes allowed)
  empty,         // .{}: a list with no elements or a record with no fields
  list,          // one or more elements
  record,        // one or more fields, no name twice
};

// Containers may nest this deep; one more level rejects the text.
inline constexpr std::size_t max_depth = 512;

class Document;

// One value of a document; a cheap view that is valid while its document lives.
class Node {
 public:
  Kind kind() const;
  Integer integer() const;        // integer
  Quad real() const;              // float_
  char32_t code_point() const;    // character
  std::string_view name() const;  // enum_literal
  std::string_view text() const;  // string
  std::size_t size() const;       // list: elements; record: fields; 0 otherwise
  Node element(std::size_t i) const;
  std::string_view field_name(std::size_t i) const;
  Node field_value(std::size_t i) const;
  // Where the value begins in the text, when the document was parsed for a caller that asked
  // where a fault lies; Where::unknown otherwise.
  std::size_t start() const;
  // Where the field's name is written in the text; the value's start when the name is not
  // there verbatim (a quoted name with escapes).
  std::size_t field_start(std::size_t i) const;

 private:
  friend class Document;
  Node(const Document* doc, std::size_t index) : doc_(doc), index_(index) {}
  const Document* doc_;
  std::size_t index_;
};

class Document {
 public:
  explicit Document(std::pmr::memory_resource* memory = std::pmr::get_default_resource());
  Node root() const { return Node(this, root_); }

 private:
  friend class Node;
  friend class Parser;

  // A byte string: in the text (bit 0 of `where` set) or in `bytes_`; offset in where >> 1.
  struct Span {
    std::size_t where = 0;
    std::size_t length = 0;
  };
  // One per node, kept small. string, enum literal: a = where, b = length; list, record:
  // a = first entry in extra_, b = count; integer magnitude, float significand, code point:
  // a = low 64 bits, b = high 64 bits.
  struct Data {
    Kind kind = Kind::null;
    bool negative = false;
    bool huge = false;
    Quad::Class cls = Quad::Class::zero;
    std::int32_t exponent = 0;
    std::uint64_t a = 0;
    std::uint64_t b = 0;
    uint128 value() const { return (uint128(b) << 64) | a; }
    void set_value(uint128 v) {
      a = static_cast<std::uint64_t>(v);
      b = static_cast<std::uint64_t>(v >> 64);
    }
  };
  std::string_view view(std::size_t where, std::size_t length) const;

  std::string_view text_;
  std::pmr::vector<Data> nodes_;
  // list: one node index per element; record: three entries per field (name where, name length, node index)
  std::pmr::vector<std::size_t> extra_;
  std::pmr::vector<char> bytes_;
  // Each node's offset in the text, by node index; kept only when parsed with a Where.
  std::pmr::vector<std::size_t> starts_;
  std::size_t root_ = 0;
};

// `text` is the whole document; the byte after it (text.data()[text.size()]) is a NUL that is
// not part of it. Fills `out`, a fresh document, which then refers into `text`; after a
// failure `out` holds nothing usable.
// With `where`, the document keeps where each value begins (Node::start), and a rejected text
// leaves there the byte offset where parsing stopped, the path of the value being parsed and
// the fault: SyntaxError, UnexpectedEndOfInput, InvalidNumber or DuplicateField.
Status parse_document(std::string_view text, Document& out, Where* where = nullptr);

}  // namespace zimbrel::config::literal
