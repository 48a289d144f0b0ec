#pragma once
// Reading a struct-literal document by type: the notation's leaf rules, and the value source
// the structural walk (config/walk.hpp) uses to read records, unions and lists from the tree.
//
// Every mismatch is the one failure `ParseZon` (with a Where, the finer fault is kept there);
// the walk stops at the first. Rules by kind:
// - record: a record node or .{} (no field written); a field name not declared fails unless
//   `skip_unknown_fields`; required fields must be written; the rest keep their defaults.
// - optional: `null` is absent; anything else is read as the inner type.
// - bool: `true` or `false`.
// - integer: an integer node in range; a float node that is a whole number in range; a
//   character whose code point is in range.
// - float (32-bit): an integer or float node rounded to nearest (beyond the range: an
//   infinity), a character's code point, `inf`, -`inf`, `nan`.
// - enumeration: an enum literal naming a member exactly.
// - union: a record node with exactly one field, named by a tag, holding the tag's payload.
//   Every tag of the vocabulary carries a payload, so a bare enum literal never selects one.
// - list: a list node (elements in order) or .{} (empty).
// - text: a string node, .{} (empty), or a list node of byte values (each read as an integer
//   into a std::uint8_t).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/error.hpp"
#include "config/literal/document.hpp"
#include "config/literal/number.hpp"
#include "config/walk.hpp"
#include "config/where.hpp"
#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::config::literal {

struct Options {
  // Set: fields a record type lacks are skipped without being read. Left clear for
  // "config.zon". Enumeration members and union tags must be known either way.
  bool skip_unknown_fields = false;
};

// The reading context at one node of a document.
class Reader {
 public:
  // With `where`, the path of the value being read is kept there: a failure leaves the path of
  // its value, where that value begins (when the document kept it) and the fault.
  Reader(Node node, Options options, Where* where = nullptr) : node_(node), options_(options), where_(where) {}

  Node node() const { return node_; }
  bool skip_unknown_fields() const { return options_.skip_unknown_fields; }
  std::unexpected<Error> mismatch(Error fault) const { return mismatch_at(node_.start(), fault); }

  Result<bool> take_null() const { return node_.kind() == Kind::null; }

  Status read_bool(bool& out) const {
    if (node_.kind() == Kind::true_) {
      out = true;
      return {};
    }
    if (node_.kind() == Kind::false_) {
      out = false;
      return {};
    }
    return mismatch(Error::UnexpectedToken);
  }

  template <class I>
  Status read_int(I& out) const {
    static_assert(std::is_integral_v<I> && sizeof(I) <= 8);
    Integer v;
    switch (node_.kind()) {
      case Kind::integer: v = node_.integer(); break;
      case Kind::float_:
        if (!whole(node_.real(), v)) return mismatch(Error::InvalidNumber);
        break;
      case Kind::character: v.magnitude = node_.code_point(); break;
      default: return mismatch(Error::UnexpectedToken);
    }
    if (v.huge) return mismatch(Error::Overflow);
    using L = std::numeric_limits<I>;
    if (v.negative && v.magnitude != 0) {
      if constexpr (std::is_unsigned_v<I>) {
        return mismatch(Error::Overflow);
      } else {
        const uint128 limit = uint128(static_cast<std::uint64_t>(L::max())) + 1;
        if (v.magnitude > limit) return mismatch(Error::Overflow);
        out = static_cast<I>(-static_cast<std::int64_t>(static_cast<std::uint64_t>(v.magnitude - 1)) - 1);
        return {};
      }
    }
    if (v.magnitude > uint128(static_cast<std::uint64_t>(L::max()))) return mismatch(Error::Overflow);
    out = static_cast<I>(static_cast<std::uint64_t>(v.magnitude));
    return {};
  }

  Status read_float(float& out) const {
    switch (node_.kind()) {
      case Kind::integer: out = to_float(node_.integer()); return {};
      case Kind::float_: out = to_float(node_.real()); return {};
      case Kind::character: out = static_cast<float>(node_.code_point()); return {};
      case Kind::inf: out = std::numeric_limits<float>::infinity(); return {};
      case Kind::negative_inf: out = -std::numeric_limits<float>::infinity(); return {};
      case Kind::nan: out = std::numeric_limits<float>::quiet_NaN(); return {};
      default: return mismatch(Error::UnexpectedToken);
    }
  }

  Status read_text(std::string& out) const {
    switch (node_.kind()) {
      case Kind::string: out.assign(node_.text()); return {};
      case Kind::empty: out.clear(); return {};
      case Kind::list: {
        out.clear();
        out.reserve(node_.size());
        for (std::size_t i = 0; i < node_.size(); ++i) {
          std::uint8_t byte = 0;
          if (auto st = Reader(node_.element(i), options_, where_).read_int(byte); !st) return st;
          out.push_back(static_cast<char>(byte));
        }
        return {};
      }
      default: return mismatch(Error::UnexpectedToken);
    }
  }

  template <describe::enumeration E>
  Status read_enum(E& out) const {
    if (node_.kind() != Kind::enum_literal) return mismatch(Error::UnexpectedToken);
    const auto position = describe::position_of_name<E>(node_.name());
    if (!position) return mismatch(Error::InvalidEnumTag);
    out = describe::Enum<E>::members[*position].value;
    return {};
  }

  template <class F>
  Status read_record(F&& field) const {
    if (node_.kind() == Kind::empty) return {};
    if (node_.kind() != Kind::record) return mismatch(Error::UnexpectedToken);
    for (std::size_t i = 0; i < node_.size(); ++i) {
      Reader at(node_.field_value(i), options_, where_);
      const std::size_t mark = enter(".", node_.field_name(i));
      auto found = field(node_.field_name(i), at);
      if (!found) return std::unexpected(found.error());
      if (!*found && !options_.skip_unknown_fields) return mismatch_at(node_.field_start(i), Error::UnknownField);
      leave(mark);
    }
    return {};
  }

  template <class F>
  Status read_union(F&& tag) const {
    if (node_.kind() != Kind::record || node_.size() != 1) return mismatch(Error::UnexpectedToken);
    Reader at(node_.field_value(0), options_, where_);
    const std::size_t mark = enter(".", node_.field_name(0));
    auto found = tag(node_.field_name(0), at);
    if (!found) return std::unexpected(found.error());
    if (!*found) return mismatch_at(node_.field_start(0), Error::UnknownField);
    leave(mark);
    return {};
  }

  template <class R, class F>
  Status read_list(R&& reserve, F&& element) const {
    if (node_.kind() == Kind::empty) {
      reserve(std::size_t{0});
      return {};
    }
    if (node_.kind() != Kind::list) return mismatch(Error::UnexpectedToken);
    reserve(node_.size());
    for (std::size_t i = 0; i < node_.size(); ++i) {
      Reader at(node_.element(i), options_, where_);
      const std::size_t mark = where_ ? enter("[", std::to_string(i) + "]") : 0;
      if (auto st = element(at); !st) return st;
      leave(mark);
    }
    return {};
  }

 private:
  // The first fault found is the one reported: the failure then only travels outwards.
  std::unexpected<Error> mismatch_at(std::size_t offset, Error fault) const {
    if (where_ && !where_->fault) {
      where_->offset = offset;
      where_->fault = fault;
    }
    return fail(Error::ParseZon);
  }

  // Adds one step to the path; returns the length to go back to.
  std::size_t enter(std::string_view sep, std::string_view step) const {
    if (!where_) return 0;
    const std::size_t mark = where_->path.size();
    where_->path.append(sep).append(step);
    return mark;
  }
  void leave(std::size_t mark) const {
    if (where_) where_->path.resize(mark);
  }

  Node node_;
  Options options_;
  Where* where_;
};

// Reads `node` as a T (the value starts from T's defaults); with `where`, a failure says there
// what it was and where.
template <class T>
Status read(Node node, Options options, T& out, Where* where = nullptr) {
  Reader reader(node, options, where);
  return walk::read_value(reader, out);
}

}  // namespace zimbrel::config::literal

namespace zimbrel::config::literal {

// Parses `text` (a NUL follows it in memory) and reads its one value as a T into `out`. The
// value is built aside and moved into `out` only when complete, so a failure leaves `out` as it
// was; the document is released before returning.
// With `where`, a failure says where it stopped (offset and path) and the fault, whether of the
// notation or of a value the vocabulary rejects.
template <class T>
Status read_document(std::string_view text, Options options, T& out, Where* where = nullptr) {
  try {
    Document doc;
    if (auto st = parse_document(text, doc, where); !st) return st;
    T value{};
    if (auto st = read(doc.root(), options, value, where); !st) return st;
    out = std::move(value);
    return {};
  } catch (const std::bad_alloc&) {
    return fail(Error::OutOfMemory);
  } catch (const std::length_error&) {
    return fail(Error::OutOfMemory);
  }
}

}  // namespace zimbrel::config::literal
