/*
 * Reads and writes the protobuf wire format for PTSL requests and replies. Cursor walks a byte
 * string reading varints and length-delimited fields and skipping fields of other types.
 * decode_request reads the outer message, with the header in field 1 and the body in field 2, and
 * hands the header's bytes to read_header. encode_reply writes a header with the status in field
 * 3, then the body JSON in field 2 and the error JSON in field 3. A truncated or wrongly typed
 * known field fails the whole decode with a short error text.
 */
#include "fake_wire.hpp"

namespace ptsl_fake {
namespace {

struct Cursor {
  std::string_view in;
  std::size_t pos = 0;

  bool varint(std::uint64_t& v) {
    v = 0;
    // A varint may be at most 10 bytes long, for shifts 0 to 63. A longer one, or one cut off at
    // the end of input, fails.
    for (int shift = 0; shift < 64; shift += 7) {
      if (pos >= in.size()) return false;
      const auto b = static_cast<std::uint8_t>(in[pos++]);
      // For example, the bytes 0x96 0x01 give 0x16 | (1 << 7) = 150.
      v |= static_cast<std::uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return true;
    }
    return false;
  }
  bool bytes(std::string_view& out) {
    std::uint64_t n;
    // The length is compared with the bytes remaining, not added to pos, so a huge length cannot
    // overflow.
    if (!varint(n) || n > in.size() - pos) return false;
    out = in.substr(pos, n);
    pos += n;
    return true;
  }
  // Skips one field of wire type 0, 1, 2 or 5. Group types and any other type make the caller
  // fail.
  bool skip(std::uint64_t type) {
    std::uint64_t v;
    std::string_view s;
    switch (type) {
      case 0: return varint(v);
      case 1:
        if (in.size() - pos < 8) return false;
        pos += 8;
        return true;
      case 2: return bytes(s);
      case 5:
        if (in.size() - pos < 4) return false;
        pos += 4;
        return true;
      default: return false;
    }
  }
};

bool read_header(std::string_view bytes, RequestFields& r, std::string* error) {
  Cursor c{bytes};
  while (c.pos < bytes.size()) {
    std::uint64_t key, v;
    std::string_view s;
    if (!c.varint(key)) return (*error = "header: bad key", false);
    const std::uint64_t field = key >> 3, type = key & 7;
    const bool is_int = field == 2 || field == 3 || field == 5 || field == 6;
    const bool is_str = field == 1 || field == 4 || field == 7;
    if ((is_int && type != 0) || (is_str && type != 2)) return (*error = "header: wrong wire type", false);
    if (is_int) {
      if (!c.varint(v)) return (*error = "header: truncated varint", false);
      // Only the low 32 bits are kept, so a negative number sent as a 10-byte varint comes back
      // negative. For example, all ones decodes to -1.
      const auto value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
      if (field == 2) r.command = value;
      if (field == 3) r.version = value;
      if (field == 5) r.version_minor = value;
      if (field == 6) r.version_revision = value;
    } else if (is_str) {
      if (!c.bytes(s)) return (*error = "header: truncated string", false);
      if (field == 1) r.task_id = s;
      // A session id that is present but empty still sets has_session_id.
      if (field == 4) r.session_id = s, r.has_session_id = true;
      if (field == 7) r.versioned_request_header_json = s;
    } else if (!c.skip(type)) {
      return (*error = "header: bad unknown field", false);
    }
  }
  return true;
}

void put_varint(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<char>(0x80 | (v & 0x7F)));
    v >>= 7;
  }
  out.push_back(static_cast<char>(v));
}

void put_string(std::string& out, int field, std::string_view s) {
  if (s.empty()) return;
  // An empty text is left out entirely, as proto3 does for a default value.
  put_varint(out, (field << 3) | 2);
  put_varint(out, s.size());
  out.append(s);
}

}  // namespace

std::optional<RequestFields> decode_request(std::string_view bytes, std::string* error) {
  RequestFields r;
  Cursor c{bytes};
  while (c.pos < bytes.size()) {
    std::uint64_t key;
    std::string_view s;
    if (!c.varint(key)) return (*error = "bad key", std::nullopt);
    const std::uint64_t field = key >> 3, type = key & 7;
    // Only fields 1 and 2 are type-checked. Other field numbers are skipped whatever their type.
    if ((field == 1 || field == 2) && type != 2) return (*error = "wrong wire type", std::nullopt);
    if (field == 1) {
      if (!c.bytes(s)) return (*error = "truncated header", std::nullopt);
      // A repeated header is read into the same fields, so later values overwrite earlier ones.
      r.has_header = true;
      if (!read_header(s, r, error)) return std::nullopt;
    } else if (field == 2) {
      if (!c.bytes(s)) return (*error = "truncated body", std::nullopt);
      r.has_body = true;
      r.body = s;
    } else if (!c.skip(type)) {
      return (*error = "bad unknown field", std::nullopt);
    }
  }
  return r;
}

std::string encode_reply(std::int32_t status, std::string_view body_json, std::string_view error_json) {
  std::string header;
  // A status of 0 is not written, but the header field itself is always present, even with length
  // 0.
  if (status != 0) {
    put_varint(header, (3 << 3) | 0);
    // A negative status is sign-extended to 64 bits, which makes it a 10-byte varint.
    put_varint(header, static_cast<std::uint64_t>(static_cast<std::int64_t>(status)));
  }
  std::string out;
  put_varint(out, (1 << 3) | 2);
  put_varint(out, header.size());
  out += header;
  put_string(out, 2, body_json);
  put_string(out, 3, error_json);
  return out;
}

}  // namespace ptsl_fake
