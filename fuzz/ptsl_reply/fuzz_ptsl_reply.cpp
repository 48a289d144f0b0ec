// Feeds arbitrary bytes to the PTSL reply decoder, and the registration reply reader.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.hpp"
#include "messages.hpp"
#include "registration_reply.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto response = ptsl::ptsl::decode_response(bytes, error);
  if (response) {
    // Whatever decodes carries only valid UTF-8.
    if (!zimbrel::utf8::valid(response->response_body_json) || !zimbrel::utf8::valid(response->response_error_json)) {
      __builtin_trap();
    }
    (void)ptsl::ptsl::is_success(*response);
    // A registration reply's body goes on to the JSON reader.
    auto id = ptsl::read_session_id(response->response_body_json, error);
    if (id && !zimbrel::utf8::valid(*id)) __builtin_trap();
  }
  return 0;
}
