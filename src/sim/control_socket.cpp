#include "sim/control_socket.hpp"

#include <fmt/format.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "base/path.hpp"
#include "base/thread.hpp"
#include "vocab/event_tap/keys.hpp"
#include "vocab/macos/actions.hpp"

namespace zimbrel::sim {

namespace {

struct KeyName {
  std::string_view name;
  std::uint16_t code;
};
constexpr KeyName key_names[] = {
#define X(id, name, value) {name, value},
#include "vocab/event_tap/keys.def"
#undef X
};

std::vector<std::string_view> split(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// The rest of the line after `n` words.
std::string_view rest_after(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  for (std::size_t w = 0; w < n; ++w) {
    while (i < s.size() && s[i] == ' ') ++i;
    while (i < s.size() && s[i] != ' ') ++i;
  }
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

template <class T>
std::optional<T> number(std::string_view s) {
  T v{};
  int base = 10;
  if (s.starts_with("0x") || s.starts_with("0X")) {
    s.remove_prefix(2);
    base = 16;
  }
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (ec != std::errc() || p != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// Modifier names as bindings write them (cmd, opt, ctrl, shift, hyper and their synonyms),
// separated by "+" or blanks, or raw flags as 0x<hex>.
std::optional<std::uint64_t> modifier_flags(std::string_view spec) {
  if (auto n = number<std::uint64_t>(spec); n && spec.starts_with("0x")) return n;
  std::vector<event_tap::keys::Modifier> held;
  std::size_t i = 0;
  while (i <= spec.size()) {
    std::size_t j = spec.find_first_of("+ ", i);
    if (j == std::string_view::npos) j = spec.size();
    auto m = spec.substr(i, j - i);
    if (!m.empty()) {
      auto modifier = describe::from_name<event_tap::keys::Modifier>(m);
      if (!modifier) return std::nullopt;
      held.push_back(*modifier);
    }
    i = j + 1;
  }
  return event_tap::keys::event_flags(held);
}

std::string ok(std::string_view data = {}) {
  if (data.empty()) return "OK\n";
  return fmt::format("OK\n{}{}", data, data.back() == '\n' ? "" : "\n");
}
std::string err(std::string_view why) { return fmt::format("ERR {}\n", why); }

template <class T>
std::string status(const std::expected<T, std::string>& r) {
  return r ? ok() : err(r.error());
}

// An application named by bundle identifier, by the vocabulary's member name (the
// two-version members resolve to the newer installed version), or as "Finder".
std::string app_id(SimDesktop& d, std::string_view word) {
  if (word == "Finder") return "com.apple.finder";
  const auto app = describe::from_name<macos::actions::App>(word);
  if (!app || *app == macos::actions::App::None) return std::string(word);
  const macos::actions::AppBundle ids = macos::actions::app_bundle(*app);
  if (ids.older == nullptr || d.application_location(ids.newer)) return ids.newer;
  return ids.older;
}

}  // namespace

std::string desktop_socket_path() {
  if (const char* p = std::getenv("ZIMBREL_SIM_SOCKET"); p != nullptr && *p != '\0') return p;
  const char* home = std::getenv("HOME");
  if (home == nullptr) return {};
  return base::join_path({home, "Library/Application Support/zimbrel", "desktop.sock"});
}

std::string handle_desktop_request(SimDesktop& d, std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
  auto words = split(line);
  if (words.empty()) return err("empty request");
  auto verb = words[0];
  auto argc = words.size() - 1;

  if (verb == "key" && argc >= 1) {
    std::optional<std::uint16_t> code;
    for (auto& k : key_names) {
      if (k.name == words[1]) code = k.code;
    }
    if (!code) code = number<std::uint16_t>(words[1]);
    if (!code) return err("unknown key");
    std::uint64_t flags = 0;
    for (std::size_t i = 2; i < words.size(); ++i) {
      auto f = modifier_flags(words[i]);
      if (!f) return err("unknown modifier");
      flags |= *f;
    }
    auto r = d.press_key(*code, flags, 2000);
    if (!r.delivered) return "OK queued\n";
    return fmt::format("OK down={} up={}\n", r.down, r.up);
  }
  if (verb == "tap" && argc == 0) return ok(d.tap_text());
  if (verb == "tap" && argc == 1 && words[1] == "timeout") return status(d.tap_timeout());
  if (verb == "hotkey" && argc == 1) {
    auto id = number<std::uint32_t>(words[1]);
    if (!id) return err("bad id");
    return status(d.fire_hotkey(*id));
  }
  if (verb == "midi" && argc >= 2) {
    std::vector<std::uint32_t> w;
    for (std::size_t i = 2; i < words.size(); ++i) {
      auto n = number<std::uint32_t>(words[i]);
      if (!n) return err("bad word");
      w.push_back(*n);
    }
    return status(d.send_midi(words[1], std::move(w)));
  }
  if (verb == "pick" && argc >= 1) return status(d.pick(rest_after(line, 1)));
  if (verb == "menu" && argc == 0) return ok(d.status_menu_text());
  if (verb == "front" && argc == 0) {
    auto f = d.frontmost();
    if (!f) return err("none");
    return fmt::format("OK {} pid={}\n", f->bundle_id.value_or(""), f->pid);
  }
  if (verb == "front" && argc == 1) return status(d.make_front(app_id(d, words[1])));
  if (verb == "launch" && argc == 1) {
    auto r = d.launch(app_id(d, words[1]));
    if (!r) return err(r.error());
    return fmt::format("OK pid={}\n", *r);
  }
  if (verb == "quit" && argc == 1) return status(d.quit(app_id(d, words[1])));
  if (verb == "apps" && argc == 0) return ok(d.apps_text());
  if (verb == "dialog" && argc >= 1) return status(d.open_window("com.avid.ProTools", rest_after(line, 1)));
  if (verb == "window" && argc >= 2) return status(d.open_window(app_id(d, words[1]), rest_after(line, 2)));
  if (verb == "close" && argc >= 2) return status(d.close_window(app_id(d, words[1]), rest_after(line, 2)));
  if (verb == "value" && argc >= 3) return status(d.set_value(app_id(d, words[1]), words[2], rest_after(line, 3)));
  if (verb == "click" && argc == 2) {
    auto x = number<int>(words[1]);
    auto y = number<int>(words[2]);
    if (!x || !y) return err("bad position");
    d.click({static_cast<double>(*x), static_cast<double>(*y)});
    return ok();
  }
  if (verb == "tree" && argc == 1) {
    auto t = d.tree(app_id(d, words[1]));
    if (!t) return err(t.error());
    return ok(*t);
  }
  if (verb == "events") {
    std::uint64_t after = 0;
    if (argc == 2 && words[1] == "since") {
      auto n = number<std::uint64_t>(words[2]);
      if (!n) return err("bad number");
      after = *n;
    } else if (argc != 0) {
      return err("usage: events [since <n>]");
    }
    std::string out = "OK\n";
    for (auto& l : d.journal().since(after)) out += fmt::format("{} {}\n", l.seq, l.text);
    return out;
  }
  if (verb == "wait" && argc >= 2) {
    std::uint64_t after = 0;
    std::size_t first = 1;
    if (words[1] == "since" && argc >= 4) {
      auto n = number<std::uint64_t>(words[2]);
      if (!n) return err("bad number");
      after = *n;
      first = 3;
    }
    auto ms = number<std::int64_t>(words.back());
    if (!ms) return err("bad time-out");
    auto text = rest_after(line, first);
    text = text.substr(0, text.size() - words.back().size());
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text.empty()) return err("no text");
    auto found = d.journal().wait_for(text, after, std::chrono::milliseconds(*ms));
    if (!found) return err("timeout");
    return fmt::format("OK {} {}\n", found->seq, found->text);
  }
  if (verb == "pasteboard" && argc == 0) {
    auto p = d.pasteboard();
    if (!p) return err("empty");
    return fmt::format("OK\n{}\n", journal_escape(*p));
  }
  if (verb == "ui" && argc == 0) return ok(d.ui_text());
  if (verb == "ui") return status(d.ui_action(words[1], rest_after(line, 2)));
  if (verb == "clock" && argc == 0) return fmt::format("OK {}\n", d.clock().now_ms());
  return err("bad request");
}

ControlSocket::ControlSocket(SimDesktop& desktop, std::string path) : desktop_(desktop), path_(std::move(path)) {
  std::lock_guard lock(mutex_);
  ++active_;
  auto started = base::spawn_detached([this] { serve(); });
  if (!started) --active_;
}

ControlSocket::~ControlSocket() {
  std::unique_lock lock(mutex_);
  stop_ = true;
  idle_.wait(lock, [this] { return active_ == 0; });
}

void ControlSocket::serve() {
  auto stopping = [this] {
    std::lock_guard lock(mutex_);
    return stop_;
  };
  int fd = -1;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  bool usable = !path_.empty() && path_.size() < sizeof addr.sun_path;
  if (usable) std::copy(path_.begin(), path_.end(), addr.sun_path);
  // Bind once the folder exists (the daemon makes it).
  while (usable && !stopping()) {
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) break;
    ::unlink(path_.c_str());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) break;
    ::close(fd);
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  while (fd >= 0 && !stopping()) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 20) <= 0) continue;
    int conn = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (conn < 0) continue;
    {
      std::lock_guard lock(mutex_);
      ++active_;
    }
    auto answer = [this, conn] {
      std::string line;
      char buf[4096];
      while (line.find('\n') == std::string::npos && line.size() < (1u << 20)) {
        pollfd p{conn, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) break;
        ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
      }
      if (auto nl = line.find('\n'); nl != std::string::npos) line.resize(nl);
      std::string reply = handle_desktop_request(desktop_, line);
      std::size_t off = 0;
      while (off < reply.size()) {
        ssize_t n = ::send(conn, reply.data() + off, reply.size() - off, MSG_NOSIGNAL);
        if (n <= 0) break;
        off += static_cast<std::size_t>(n);
      }
      ::close(conn);
      std::lock_guard lock(mutex_);
      if (--active_ == 0) idle_.notify_all();
    };
    if (!base::spawn_detached(answer)) answer();
  }
  if (fd >= 0) {
    ::close(fd);
    ::unlink(path_.c_str());
  }
  std::lock_guard lock(mutex_);
  if (--active_ == 0) idle_.notify_all();
}

}  // namespace zimbrel::sim
