#pragma once
// The fake server's side of the PTSL wire: it reads requests and writes replies. Kept
// apart from the library's codec on purpose, so a fault in one is not mirrored in the other.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ptsl_fake {

// A request as it arrived, field by field; `has_*` tell written fields from absent ones.
struct RequestFields {
  bool has_header = false;
  std::string task_id;
  std::int32_t command = 0;
  std::int32_t version = 0;
  bool has_session_id = false;
  std::string session_id;
  std::int32_t version_minor = 0;
  std::int32_t version_revision = 0;
  std::string versioned_request_header_json;
  bool has_body = false;
  std::string body;
};

// Decodes a request; nothing when the bytes are not a well-formed request.
std::optional<RequestFields> decode_request(std::string_view bytes, std::string* error);

// Encodes a reply with a header carrying `status` and the two JSON texts.
std::string encode_reply(std::int32_t status, std::string_view body_json, std::string_view error_json);

}  // namespace ptsl_fake
