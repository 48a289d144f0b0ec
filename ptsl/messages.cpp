/*
 * Encodes a request and decodes a reply in the protobuf wire format by hand. The request's header
 * is built into its own string first, so its length is known before it is written as field 1, with
 * the body as field 2. Fields at zero or empty are left out. Reading walks tags with a Reader
 * whose first failure becomes its error. The nested header is read by a second Reader over its
 * bytes and merged into the header already present, and unknown fields are skipped, groups
 * included.
 */
#include "messages.hpp"

#include <cstddef>

#include "base/utf8.hpp"

namespace ptsl::ptsl {
namespace {

// The wire type fills the low three bits of a key, so 0 to 7 can arrive; tag() rejects 6 and 7.
enum WireType : std::uint32_t {
  kVarint = 0,
  kFixed64 = 1,
  kLengthDelimited = 2,
  kStartGroup = 3,
  kEndGroup = 4,
  kFixed32 = 5,
};

// ---- writing ----

void put_varint(std::string& out, std::uint64_t value) {
  // Seven bits per byte, low bits first, with the high bit set on every byte but the last. For
  // example, 300 becomes 0xAC 0x02.
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7F) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void put_tag(std::string& out, std::uint32_t field, WireType type) {
  // The key is the field number shifted past the three type bits; for example, field 1
  // length-delimited gives the single byte 0x0A.
  put_varint(out, (static_cast<std::uint64_t>(field) << 3) | type);
}

void put_int32(std::string& out, std::uint32_t field, std::int32_t value) {
  if (value == 0) return;
  put_tag(out, field, kVarint);
  // Negative values are sign-extended to ten bytes, as protobuf writes int32.
  put_varint(out, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

void put_bytes(std::string& out, std::uint32_t field, std::string_view value) {
  // Writes even an empty value, so the request's header is always present; all-default, it is 0x0A
  // 0x00.
  put_tag(out, field, kLengthDelimited);
  put_varint(out, value.size());
  out.append(value);
}

void put_string(std::string& out, std::uint32_t field, std::string_view value) {
  if (!value.empty()) put_bytes(out, field, value);
}

// ---- reading ----

class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}

  bool done() const { return pos_ == bytes_.size(); }

  bool varint(std::uint64_t& value) {
    value = 0;
    // Ten bytes hold at most 70 bits. The tenth byte lands at bit 63, so any value above 1 there
    // would not fit in 64 bits.
    for (int i = 0; i < 10; ++i) {
      if (pos_ == bytes_.size()) return fail("truncated varint");
      const auto b = static_cast<std::uint8_t>(bytes_[pos_++]);
      if (i == 9 && b > 1) return fail("varint longer than 64 bits");
      value |= static_cast<std::uint64_t>(b & 0x7F) << (7 * i);
      if (b < 0x80) return true;
    }
    return fail("varint longer than 64 bits");
  }

  bool tag(std::uint32_t& field, std::uint32_t& type) {
    std::uint64_t key;
    if (!varint(key)) return false;
    // The key is checked as a whole before it is split, which bounds the field number by 2^29 - 1.
    if (key > 0xFFFFFFFFu) return fail("invalid key");
    type = static_cast<std::uint32_t>(key & 7);
    field = static_cast<std::uint32_t>(key >> 3);
    if (field == 0) return fail("invalid field number 0");
    if (type > kFixed32) return fail("invalid wire type");
    return true;
  }

  bool length_delimited(std::string_view& value) {
    std::uint64_t length;
    if (!varint(length)) return false;
    // The length is compared with what remains rather than added to pos_, so a huge length cannot
    // overflow the sum.
    if (length > bytes_.size() - pos_) return fail("truncated length-delimited field");
    value = bytes_.substr(pos_, static_cast<std::size_t>(length));
    pos_ += static_cast<std::size_t>(length);
    return true;
  }

  bool skip_fixed(std::size_t n) {
    if (n > bytes_.size() - pos_) return fail("truncated fixed-width field");
    pos_ += n;
    return true;
  }

  // Skips the value of an unknown field; groups are skipped to their matching end.
  bool skip(std::uint32_t field, std::uint32_t type, int depth = 0) {
    // `field` matters only for a group, whose end tag must carry the same number.
    switch (type) {
      case kVarint: {
        std::uint64_t ignored;
        return varint(ignored);
      }
      case kFixed64: return skip_fixed(8);
      case kFixed32: return skip_fixed(4);
      case kLengthDelimited: {
        std::string_view ignored;
        return length_delimited(ignored);
      }
      case kStartGroup: {
        // Each nested group recurses one level, and the limit of 100 bounds the stack a deep input
        // could take.
        if (depth >= 100) return fail("groups nested too deeply");
        for (;;) {
          std::uint32_t inner_field, inner_type;
          if (!tag(inner_field, inner_type)) return false;
          if (inner_type == kEndGroup) {
            if (inner_field != field) return fail("mismatched end group");
            return true;
          }
          if (!skip(inner_field, inner_type, depth + 1)) return false;
        }
      }
      // Only kEndGroup reaches here, since tag() rejects larger types; an end outside any group is
      // an error.
      default: return fail("unexpected end group");
    }
  }

  bool int32_field(std::uint32_t type, std::int32_t& out) {
    if (type != kVarint) return fail("wrong wire type for an int32 field");
    std::uint64_t value;
    if (!varint(value)) return false;
    // A negative int32 arrives sign-extended to ten bytes. Keeping the low 32 bits turns
    // 0xFFFFFFFFFFFFFFFF back into -1, and larger values wrap.
    out = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));  // low 32 bits
    return true;
  }

  bool string_field(std::uint32_t type, std::string& out) {
    if (type != kLengthDelimited) return fail("wrong wire type for a string field");
    std::string_view value;
    if (!length_delimited(value)) return false;
    // proto3 string fields must hold valid UTF-8, so a bad one fails the whole message.
    if (!zimbrel::utf8::valid(value)) return fail("invalid UTF-8 in a string field");
    out.assign(value);
    return true;
  }

  bool fail(std::string what) {
    // Only the first message is kept, so an outer caller's later fail() cannot hide the real
    // cause. It always returns false so callers can return it directly.
    if (error_.empty()) error_ = std::move(what);
    return false;
  }
  const std::string& error() const { return error_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::string error_;
};

// Reads header fields into `header`, on top of what an earlier occurrence put there.
bool merge_header(std::string_view bytes, ResponseHeader& header, std::string& error) {
  // A later occurrence of a field overwrites the value it finds, so the last one wins for each
  // scalar and string.
  Reader in(bytes);
  while (!in.done()) {
    std::uint32_t field, type;
    bool ok = in.tag(field, type);
    if (ok) {
      switch (field) {
        case 1: ok = in.string_field(type, header.task_id); break;
        case 2: ok = in.int32_field(type, header.command); break;
        case 3: ok = in.int32_field(type, header.status); break;
        case 4: ok = in.int32_field(type, header.progress); break;
        case 5: ok = in.int32_field(type, header.version); break;
        case 6: ok = in.int32_field(type, header.version_minor); break;
        case 7: ok = in.int32_field(type, header.version_revision); break;
        case 8: ok = in.string_field(type, header.versioned_response_header_json); break;
        default: ok = in.skip(field, type); break;
      }
    }
    if (!ok) {
      error = "ResponseHeader: " + in.error();
      return false;
    }
  }
  return true;
}

}  // namespace

std::string encode(const Request& request) {
  const RequestHeader& h = request.header;
  std::string header;
  put_string(header, 1, h.task_id);
  put_int32(header, 2, h.command);
  put_int32(header, 3, h.version);
  put_string(header, 4, h.session_id);
  put_int32(header, 5, h.version_minor);
  put_int32(header, 6, h.version_revision);
  put_string(header, 7, h.versioned_request_header_json);

  std::string out;
  // The extra 16 bytes make room for two tags and their lengths; it is only a reservation, and
  // appends still grow as needed.
  out.reserve(header.size() + request.request_body_json.size() + 16);
  put_bytes(out, 1, header);
  put_string(out, 2, request.request_body_json);
  return out;
}

std::optional<Response> decode_response(std::string_view bytes, std::string& error) {
  Response response;
  Reader in(bytes);
  while (!in.done()) {
    std::uint32_t field, type;
    bool ok = in.tag(field, type);
    if (ok) {
      switch (field) {
        case 1: {
          if (type != kLengthDelimited) {
            ok = in.fail("wrong wire type for the header");
            break;
          }
          std::string_view nested;
          ok = in.length_delimited(nested);
          if (!ok) break;
          // The header is created only when field 1 appears, so a reply without one keeps no
          // header. Later occurrences merge into the same header.
          if (!response.header) response.header.emplace();
          // merge_header has already set `error` with its own prefix, so it returns at once rather
          // than falling to the Response prefix below.
          if (!merge_header(nested, *response.header, error)) return std::nullopt;
          break;
        }
        case 2: ok = in.string_field(type, response.response_body_json); break;
        case 3: ok = in.string_field(type, response.response_error_json); break;
        default: ok = in.skip(field, type); break;
      }
    }
    if (!ok) {
      error = "Response: " + in.error();
      return std::nullopt;
    }
  }
  return response;
}

bool is_success(const Response& response) {
  // A missing header counts as failure, whatever the body holds.
  return response.header &&
         (response.header->status == kStatusCompleted || response.header->status == kStatusCompletedWithBadResponse);
}

}  // namespace ptsl::ptsl
