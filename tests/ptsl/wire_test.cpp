// The PTSL wire messages: request bytes, reply decoding, command numbers, registration replies.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "command_id.hpp"
#include "messages.hpp"
#include "registration_reply.hpp"

namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
namespace wire = ptsl::ptsl;

// Each byte becomes two uppercase hex digits, with single spaces between bytes, so a failed
// expectation prints readable bytes. For byte 0xAC, c >> 4 is 10, giving 'A', and c & 15 is 12,
// giving 'C'. Reading each byte as unsigned char keeps values above 0x7F in the 0..15 index range.
std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// The version fields are fixed at 2026, 4 and 0, so the golden bytes change only with the command,
// the body and the session id. The session id defaults to empty, and the registration case relies
// on that.
wire::Request request(std::int32_t command, std::string body, std::string session_id = "") {
  wire::Request r;
  r.header.command = command;
  r.header.version = 2026;
  r.header.session_id = std::move(session_id);
  r.header.version_minor = 4;
  r.header.version_revision = 0;
  r.request_body_json = std::move(body);
  return r;
}

// Each case compares the whole encoding as hex. Together they show that a zero command, an empty
// body and an empty session id are left out of the bytes.
TEST(PtslRequestEncoding, GoldenBytes) {
  struct Case {
    const char* what;
    wire::Request request;
    std::string bytes;
  } cases[] = {
      {"command 38 with {}", request(38, "{}"), "0A 07 10 26 18 EA 0F 28 04 12 02 7B 7D"},
      {"empty body leaves field 2 out", request(38, ""), "0A 07 10 26 18 EA 0F 28 04"},
      {"one-byte body is written", request(38, "1"), "0A 07 10 26 18 EA 0F 28 04 12 01 31"},
      {"registration carries no session id", request(70, "{}"), "0A 07 10 46 18 EA 0F 28 04 12 02 7B 7D"},
      {"session id after the version", request(38, "", "ab"), "0A 0B 10 26 18 EA 0F 22 02 61 62 28 04"},
      {"command 0 is not written", request(0, ""), "0A 05 18 EA 0F 28 04"},
  };
  // The case's own text goes out with any failure, so the failing table row is named.
  for (const auto& c : cases) EXPECT_EQ(hex(wire::encode(c.request)), c.bytes) << c.what;

  // A 300-byte body has a length above 127, and a protobuf varint needs two bytes for that.
  // substr(0, 35) keeps the first 12 bytes (12 × 2 digits plus 11 spaces = 35 characters), so the
  // comparison stops before the body itself.
  const std::string body(300, 'x');  // a two-byte length
  EXPECT_EQ(hex(wire::encode(request(38, body))).substr(0, 35), "0A 07 10 26 18 EA 0F 28 04 12 AC 02");

  // With the version fields zeroed, only the command is left. As in protobuf, a negative int32 is
  // sign-extended to 64 bits, so -1 takes a ten-byte varint; with its one-byte key that gives the
  // header length of 11.
  wire::Request negative = request(-1, "");
  negative.header.version = 0;
  negative.header.version_minor = 0;
  EXPECT_EQ(hex(wire::encode(negative)), "0A 0B 10 FF FF FF FF FF FF FF FF FF 01");
}

// Fails means decode_response returns no value and must fill error. Success and Failure both
// decode and differ only in what is_success reports. A status of 0 in a case means its header
// status is not checked.
TEST(PtslReplyDecoding, Table) {
  enum Outcome { Fails, Success, Failure };
  struct Case {
    const char* what;
    std::string bytes;
    Outcome outcome;
    std::string body = "";
    std::string error = "";
    std::int32_t status = 0;
  } cases[] = {
      {"status 3 with a body", "\x0A\x02\x18\x03\x12\x02{}"s, Success, "{}", "", 3},
      {"status 6 with an empty body", "\x0A\x02\x18\x06"s, Success, "", "", 6},
      {"status 4 with a body is a failure", "\x0A\x02\x18\x04\x12\x02{}\x1A\x03[1]"s, Failure, "{}", "[1]", 4},
      {"no header is a failure", "\x12\x02{}"s, Failure, "{}", ""},
      {"empty reply: no header", ""s, Failure},
      {"header without status", "\x0A\x00"s, Failure},
      {"unknown field 9 skipped",
       "\x0A\x02\x18\x03\x4A\x01z\x12\x01"
       "1"s,
       Success, "1", "", 3},
      {"unknown varint, fixed32, fixed64 skipped",
       "\x48\x96\x01\x55\x01\x02\x03\x04\x59\x01\x02\x03\x04\x05\x06\x07\x08\x0A\x02\x18\x03"s, Success, "", "", 3},
      {"unknown group skipped", "\x4B\x08\x01\x4C\x0A\x02\x18\x03"s, Success, "", "", 3},
      {"unknown field inside the header skipped", "\x0A\x04\x48\x07\x18\x03"s, Success, "", "", 3},
      {"repeated header merged", "\x0A\x02\x18\x01\x0A\x02\x10\x26\x0A\x02\x18\x03"s, Success, "", "", 3},
      {"later header keeps earlier fields", "\x0A\x02\x18\x03\x0A\x02\x10\x26"s, Success, "", "", 3},
      {"later string wins",
       "\x12\x01"
       "a\x12\x01"
       "b\x0A\x02\x18\x03"s,
       Success, "b", "", 3},
      {"status as a ten-byte varint keeps its low 32 bits",
       "\x0A\x0B\x18\x83\x80\x80\x80\x80\x80\x80\x80\x80\x01"s.substr(0, 13), Success, "", "", 3},
      {"header with wire type 0", "\x08\x03"s, Fails},
      {"header with wire type 5", "\x0D\x01\x02\x03\x04"s, Fails},
      {"status with wire type 2", "\x0A\x03\x1A\x01\x03"s, Fails},
      {"body with wire type 0", "\x10\x01"s, Fails},
      {"bad UTF-8 in the body", "\x12\x01\xFF"s, Fails},
      {"bad UTF-8 in the error", "\x1A\x02\xC3\x28"s, Fails},
      {"bad UTF-8 in the header's task id", "\x0A\x03\x0A\x01\x80"s, Fails},
      {"bad UTF-8 in the header's json", "\x0A\x04\x42\x02\xED\xA0"s, Fails},
      {"surrogate encoded in UTF-8", "\x12\x03\xED\xA0\x80"s, Fails},
      {"truncated varint", "\x0A\x02\x18\x83"s, Fails},
      {"truncated key", "\x80"s, Fails},
      {"varint longer than ten bytes", "\x48\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"s, Fails},
      {"truncated length", "\x12\x05{}"s, Fails},
      {"truncated header", "\x0A\x05\x18\x03"s, Fails},
      {"truncated fixed64", "\x49\x01\x02"s, Fails},
      {"length varint truncated", "\x12"s, Fails},
      {"field number 0", "\x00\x01"s, Fails},
      {"wire type 7", "\x4F"s, Fails},
      {"stray end group", "\x4C"s, Fails},
      {"unterminated group", "\x4B\x08\x01"s, Fails},
  };
  for (const auto& c : cases) {
    std::string error;
    // error is fresh for each case, so a message left by an earlier case cannot satisfy the
    // non-empty check.
    auto decoded = wire::decode_response(c.bytes, error);
    if (c.outcome == Fails) {
      EXPECT_FALSE(decoded.has_value()) << c.what;
      EXPECT_FALSE(error.empty()) << c.what;
      continue;
    }
    // ASSERT ends the whole test at the first case that fails to decode, because the dereferences
    // below need a value. The decoder's message is printed with it.
    ASSERT_TRUE(decoded.has_value()) << c.what << ": " << error;
    EXPECT_EQ(wire::is_success(*decoded), c.outcome == Success) << c.what;
    EXPECT_EQ(decoded->response_body_json, c.body) << c.what;
    EXPECT_EQ(decoded->response_error_json, c.error) << c.what;
    // Cases with no header, or with a header that lacks a status, leave status at 0, so only their
    // body and error are compared.
    if (c.status != 0) {
      ASSERT_TRUE(decoded->header.has_value()) << c.what;
      EXPECT_EQ(decoded->header->status, c.status) << c.what;
    }
  }
}

// The header arrives as two separate length-delimited fields: the first holds only the task id,
// the second the command and status. All three values must survive, so a later header is merged
// into the earlier one rather than replacing it.
TEST(PtslReplyDecoding, MergedHeaderKeepsEveryField) {
  std::string error;
  auto decoded = wire::decode_response("\x0A\x04\x0A\x02id\x0A\x04\x10\x26\x18\x03"s, error);
  ASSERT_TRUE(decoded.has_value());
  ASSERT_TRUE(decoded->header.has_value());
  EXPECT_EQ(decoded->header->task_id, "id");
  EXPECT_EQ(decoded->header->command, 38);
  EXPECT_EQ(decoded->header->status, 3);
}

// Each number in the first list must round-trip, meaning the command's enum value equals the
// number it came from. The second list holds neighbours of accepted numbers and both int32
// extremes.
TEST(PtslCommandNumbers, AcceptedAndRefused) {
  for (std::int32_t n : {0, 1, 59, 61, 70, 138, 143, 146, 147, 153, 154, 155, 156, 157, 159, 160, 165}) {
    auto id = wire::command_from_number(n);
    ASSERT_TRUE(id.has_value()) << n;
    EXPECT_EQ(static_cast<std::int32_t>(*id), n);
  }
  for (std::int32_t n :
       {-1, 60, 139, 140, 141, 142, 144, 145, 148, 149, 150, 151, 152, 158, 166, INT32_MIN, INT32_MAX}) {
    EXPECT_FALSE(wire::command_from_number(n).has_value()) << n;
  }
  // Tries every number from -5 to 199, 205 in all, and requires exactly 153 of them to map to a
  // command. This pins the size of the accepted set across the whole range, not just the sampled
  // values.
  int accepted = 0;
  for (std::int32_t n = -5; n < 200; ++n) accepted += wire::command_from_number(n).has_value();
  EXPECT_EQ(accepted, 153);
}

// The sv literals keep embedded NUL bytes, so "a\0b" is checked as three bytes and a NUL counts as
// valid. Failures print the input through hex because it may not be printable.
TEST(PtslUtf8, Validation) {
  for (std::string_view ok : {""sv, "{}"sv, "\xC3\xA9"sv, "\xE2\x9C\x93"sv, "\xF0\x9F\x8E\xB5"sv, "\xF4\x8F\xBF\xBF"sv,
                              "\xED\x9F\xBF"sv, "a\0b"sv}) {
    EXPECT_TRUE(zimbrel::utf8::valid(ok)) << hex(ok);
  }
  for (std::string_view bad :
       {"\x80"sv, "\xC0\xAF"sv, "\xC1\xBF"sv, "\xE0\x80\xAF"sv, "\xED\xA0\x80"sv, "\xF0\x80\x80\xAF"sv,
        "\xF4\x90\x80\x80"sv, "\xF5\x80\x80\x80"sv, "\xFF"sv, "\xC3"sv, "\xE2\x9C"sv, "a\xC3("sv}) {
    EXPECT_FALSE(zimbrel::utf8::valid(bad)) << hex(bad);
  }
}

// read_session_id returns a value for any well-formed JSON. The id comes only from a string-valued
// "session_id" key of the top-level object, after unescaping both key and value. Otherwise it is
// empty: when a later duplicate key holds a non-string, or when the key appears only inside a
// nested value.
TEST(PtslRegistrationReply, SessionId) {
  struct Case {
    std::string_view reply;
    std::string_view id;
  } cases[] = {
      {R"({"session_id":"abc"})", "abc"},
      {R"({"session_id":"a\u0041"})", "aA"},
      {R"( { "other" : [1, {"session_id":"no"}], "session_id" : "x\"y\\z\/" } )", "x\"y\\z/"},
      {R"({"session_id":"\ud83c\udfb5"})", "\xF0\x9F\x8E\xB5"},
      {R"({"session\u005fid":"escaped key"})", "escaped key"},
      {R"({})", ""},
      {R"({"session_id":5})", ""},
      {R"({"session_id":null})", ""},
      {R"({"session_id":["a"]})", ""},
      {R"({"session_id":"a","session_id":2})", ""},
      {R"([])", ""},
      {R"(["session_id","a"])", ""},
      {R"("session_id")", ""},
      {R"(12.5e-3)", ""},
      {R"(true)", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    auto id = ptsl::read_session_id(c.reply, error);
    // ASSERT stops at the first reply that is refused and prints the reader's error.
    ASSERT_TRUE(id.has_value()) << c.reply << ": " << error;
    EXPECT_EQ(*id, c.id) << c.reply;
  }
}

// Every input here is malformed JSON. The reader must refuse each one and say where, with " at
// line " in its message.
TEST(PtslRegistrationReply, NotJson) {
  for (std::string_view reply :
       {""sv, "{"sv, R"({"session_id":"a")"sv, R"({"a":1,})"sv, "{} {}"sv, "[1,]"sv, "01"sv, "1."sv, "-"sv, "tru"sv,
        R"({"a":"\x"})"sv, R"({"a":"\ud800"})"sv, R"({"a":"\udc00"})"sv, "{'a':1}"sv, "{\"a\":\"\n\"}"sv, "nul"sv}) {
    std::string error;
    EXPECT_FALSE(ptsl::read_session_id(reply, error).has_value()) << reply;
    EXPECT_NE(error.find(" at line "), std::string::npos) << error;
  }
  // Nesting deeper than the reader's limit is refused, not a stack overflow.
  std::string error;
  // A hundred thousand open brackets are refused at column 129, so the reader stops at a fixed
  // depth instead of recursing through the whole input. A hundred nested arrays, below that depth,
  // still read. The last check reuses error and looks only at the result.
  EXPECT_FALSE(ptsl::read_session_id(std::string(100000, '['), error).has_value());
  EXPECT_EQ(error, "recursion limit exceeded at line 1 column 129");
  EXPECT_TRUE(ptsl::read_session_id(std::string(100, '[') + std::string(100, ']'), error).has_value());
}

}  // namespace
