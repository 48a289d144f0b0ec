#pragma once
// The four protobuf messages of the PTSL service (package ptsl) and our own codec for
// them: the request is encoded, the reply decoded, under proto3 rules.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ptsl::ptsl {

struct RequestHeader {
  std::string task_id;                        // 1
  std::int32_t command = 0;                   // 2
  std::int32_t version = 0;                   // 3
  std::string session_id;                     // 4
  std::int32_t version_minor = 0;             // 5
  std::int32_t version_revision = 0;          // 6
  std::string versioned_request_header_json;  // 7
};

struct Request {
  RequestHeader header;           // 1, always written
  std::string request_body_json;  // 2
};

struct ResponseHeader {
  std::string task_id;                         // 1
  std::int32_t command = 0;                    // 2
  std::int32_t status = 0;                     // 3
  std::int32_t progress = 0;                   // 4
  std::int32_t version = 0;                    // 5
  std::int32_t version_minor = 0;              // 6
  std::int32_t version_revision = 0;           // 7
  std::string versioned_response_header_json;  // 8
};

struct Response {
  std::optional<ResponseHeader> header;  // 1
  std::string response_body_json;        // 2
  std::string response_error_json;       // 3
};

// The reply statuses that mean the command succeeded.
inline constexpr std::int32_t kStatusCompleted = 3;
inline constexpr std::int32_t kStatusCompletedWithBadResponse = 6;

// The request's wire bytes: the header (length, then its fields) first, then the body.
std::string encode(const Request& request);

// Decodes a reply. Unknown fields are skipped; repeated occurrences of the header are
// merged; a wrong wire type on a known field, a string that is not UTF-8, a truncated
// varint, length or field fails the whole reply: nothing, and `error` says why.
std::optional<Response> decode_response(std::string_view bytes, std::string& error);

// Success means a header is present and reports `kStatusCompleted` or
// `kStatusCompletedWithBadResponse`; anything else is a failure.
bool is_success(const Response& response);

}  // namespace ptsl::ptsl
