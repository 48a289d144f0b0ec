#pragma once
// One registered connection to Pro Tools' scripting service: HTTP/2 without TLS to the
// local machine (`kEndpoint`), and the one unary method every command travels through.
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command_id.hpp"

namespace ptsl {

// What the service answered: the reply JSON of a successful command (is_error false) or
// the error JSON of a failed one (is_error true). Never empty.
struct Reply {
  std::string text;
  bool is_error = false;
};

// No usable answer: the text says why ("transport error", a gRPC status, ...).
struct TransportError {
  std::string text;
};

// A value or the transport error that took its place.
template <class T>
class Outcome {
 public:
  Outcome(T value) : value_(std::move(value)) {}
  Outcome(TransportError error) : error_(std::move(error)) {}

  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  T* operator->() { return &*value_; }
  TransportError& error() { return error_; }

 private:
  std::optional<T> value_;
  TransportError error_;
};

// The production endpoint: the loopback host name, plain HTTP/2.
inline constexpr std::string_view kEndpoint = "http://localhost:31416";

class Session {
 public:
  // Opens the channel now (failing at once with "transport error" when it cannot), registers,
  // and keeps the session identifier the service hands out. Where gRPC's threads do not run
  // (runtime.hpp), fails at once with the text that says so.
  static Outcome<Session> connect();

  // Sends one command on this session and waits for its answer, however long it takes.
  // An error reply is a Reply with is_error set; an error means no usable reply arrived.
  Outcome<Reply> send_inner(ptsl::CommandId command, std::string_view body);

  const std::string& session_id() const { return session_id_; }

  Session(Session&&) noexcept;
  Session& operator=(Session&&) noexcept;
  ~Session();  // closes the channel

 private:
  struct Client;
  explicit Session(std::unique_ptr<Client> client);

  std::unique_ptr<Client> client_;
  std::string session_id_;  // empty until registered, and for good when none was given
};

// gRPC's connect deadline on each address of the channels made from now on: 20 s, gRPC's own,
// unless a test shortened it (zero restores it).
void set_connect_deadline(std::chrono::milliseconds deadline);

// The gRPC target new sessions connect to (the production endpoint unless a test moved it).
std::string session_target();
void set_session_target(std::string target);

}  // namespace ptsl
