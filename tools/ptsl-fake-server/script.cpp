/*
 * Builds the fake server's Answer values and turns one script line into a Rule. Each factory sets
 * the kind and only the fields that kind uses, leaving the rest at their defaults. parse_rule
 * reads an optional "always", then a command number or "*", then an answer kind with its
 * arguments; for status, error, grpc and hang the rest of the line becomes the text. The word,
 * number and hex helpers split and check the words, and any failure is reported through the error
 * string.
 */
#include "script.hpp"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace ptsl_fake {

Answer reply(std::int32_t status, std::string body) {
  Answer a;
  a.kind = Answer::Kind::status;
  a.status = status;
  a.text = std::move(body);
  return a;
}
Answer error_reply(std::string error_json) {
  Answer a;
  a.kind = Answer::Kind::error;
  a.status = 1;
  a.text = std::move(error_json);
  return a;
}
Answer raw_reply(std::string bytes) {
  Answer a;
  a.kind = Answer::Kind::raw;
  a.text = std::move(bytes);
  return a;
}
Answer grpc_error(int code, std::string message) {
  Answer a;
  a.kind = Answer::Kind::grpc_error;
  a.code = code;
  a.text = std::move(message);
  return a;
}
Answer huge_reply(std::size_t size) {
  Answer a;
  a.kind = Answer::Kind::huge;
  a.size = size;
  return a;
}
Answer hang(std::string body_on_release) {
  Answer a;
  a.kind = Answer::Kind::hang;
  a.text = std::move(body_on_release);
  return a;
}

std::optional<Answer> reply_from_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  std::string body = text.str();
  // Drops one final "\n" and then one "\r", so "x\r\n" becomes "x" while "x\n\n" keeps one line
  // break.
  if (!body.empty() && body.back() == '\n') body.pop_back();
  if (!body.empty() && body.back() == '\r') body.pop_back();
  return reply(3, std::move(body));
}

namespace {

// At the back a carriage return is also trimmed, so script lines with CRLF endings end in the same
// body text.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits off the first word of `s`.
std::string_view word(std::string_view& s) {
  s = trim(s);
  const auto end = s.find_first_of(" \t");
  std::string_view w = s.substr(0, end);
  // With no blank left, the rest becomes empty. Example: "5 status 3 {}" gives "5", and s becomes
  // "status 3 {}".
  s = end == std::string_view::npos ? std::string_view() : trim(s.substr(end));
  return w;
}

template <class T>
bool number(std::string_view w, T& out) {
  auto [p, ec] = std::from_chars(w.data(), w.data() + w.size(), out);
  // The whole word must be consumed, so "12x" fails, and out-of-range values fail through ec.
  return ec == std::errc() && p == w.data() + w.size() && !w.empty();
}

bool hex(std::string_view w, std::string& out) {
  // Each pair of hex digits becomes one byte ("0aff" gives 0x0a, 0xff); an empty word succeeds
  // with no bytes.
  if (w.size() % 2 != 0) return false;
  for (std::size_t i = 0; i < w.size(); i += 2) {
    unsigned v;
    auto [p, ec] = std::from_chars(w.data() + i, w.data() + i + 2, v, 16);
    if (ec != std::errc() || p != w.data() + i + 2) return false;
    out.push_back(static_cast<char>(v));
  }
  return true;
}

}  // namespace

std::optional<Rule> parse_rule(std::string_view line, std::string& error) {
  error.clear();
  std::string_view rest = trim(line);
  // Blank and '#' lines return nothing with error cleared, so an empty error tells them apart from
  // malformed lines.
  if (rest.empty() || rest.front() == '#') return std::nullopt;
  Rule rule;
  std::string_view w = word(rest);
  // "always" counts only as the first word.
  if (w == "always") {
    rule.always = true;
    w = word(rest);
  }
  if (w != "*") {
    std::int32_t command;
    if (!number(w, command)) return (error = "expected a command number or *", std::nullopt);
    rule.command = command;
  }
  const std::string_view kind = word(rest);
  if (kind == "status") {
    std::int32_t status;
    if (!number(word(rest), status)) return (error = "status: expected a number", std::nullopt);
    // Whatever follows the status number, possibly empty, is the body.
    rule.answer = reply(status, std::string(rest));
  } else if (kind == "error") {
    rule.answer = error_reply(std::string(rest));
  } else if (kind == "raw") {
    std::string bytes;
    if (!hex(word(rest), bytes)) return (error = "raw: expected hex bytes", std::nullopt);
    rule.answer = raw_reply(std::move(bytes));
  } else if (kind == "grpc") {
    int code;
    // Only gRPC status codes 1-16 are accepted; 0 would not be an error.
    if (!number(word(rest), code) || code <= 0 || code > 16) {
      return (error = "grpc: expected a status code 1-16", std::nullopt);
    }
    rule.answer = grpc_error(code, std::string(rest));
  } else if (kind == "huge") {
    std::size_t size;
    if (!number(word(rest), size)) return (error = "huge: expected a size", std::nullopt);
    rule.answer = huge_reply(size);
  } else if (kind == "file") {
    if (rest.empty()) return (error = "file: expected a path", std::nullopt);
    auto answer = reply_from_file(std::string(rest));
    if (!answer) return (error = "file: cannot read " + std::string(rest), std::nullopt);
    rule.answer = std::move(*answer);
  } else if (kind == "hang") {
    // With no text given, the release body is "{}".
    rule.answer = hang(rest.empty() ? std::string("{}") : std::string(rest));
  } else {
    return (error = "unknown answer kind", std::nullopt);
  }
  return rule;
}

}  // namespace ptsl_fake
