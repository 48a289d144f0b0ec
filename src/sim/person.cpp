// Person: keys, hot keys, MIDI, status-menu picks, applications and windows, clicks.
#include "sim/person.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace zimbrel::sim {

using platform::MenuAction;
using platform::Pid;

namespace {

// Wraps a reason as the error half of an expected result.
std::unexpected<std::string> refused(const char* why) { return std::unexpected(std::string(why)); }

}  // namespace

// press_keys gives one result per press, so a batch of one always has a front element.
Person::KeyResult Person::press_key(std::uint16_t code, std::uint64_t flags, std::int64_t wait_ms) {
  return press_keys({Press{code, flags}}, wait_ms).front();
}

// The shared block is held by a shared_ptr because the batch may finish on the main loop after
// this thread has stopped waiting. It must still be alive to write into then.
std::vector<Person::KeyResult> Person::press_keys(const std::vector<Press>& presses, std::int64_t wait_ms) {
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<KeyResult> results;
  };
  auto shared = std::make_shared<Shared>();
  m_.to_main([this, shared, presses] {
    std::vector<KeyResult> results;
    for (const Press& p : presses) {
      KeyResult r{true, {}, {}};
      // For each key, down is sent before up. The tap callback is looked up under the machine's
      // mutex, but it is called after the lock is released, so it never runs with the mutex held.
      for (bool down : {true, false}) {
        platform::TapCallback cb;
        {
          std::lock_guard lock(m_.mutex);
          cb = m_.tap_callback_locked(down ? platform::EventType::key_down : platform::EventType::key_up);
        }
        (down ? r.down : r.up) = m_.pass_tap(cb, down, p.code, p.flags);
      }
      results.push_back(std::move(r));
    }
    std::lock_guard lock(shared->m);
    shared->results = std::move(results);
    shared->done = true;
    shared->cv.notify_all();
  });
  std::unique_lock lock(shared->m);
  // A negative wait counts as zero. On time-out, every result is default-constructed: not
  // delivered, with empty verdicts. The batch may still run later, and its results are then
  // discarded.
  if (!shared->cv.wait_for(lock, std::chrono::milliseconds(std::max<std::int64_t>(wait_ms, 0)),
                           [&] { return shared->done; })) {
    return std::vector<KeyResult>(presses.size());
  }
  return shared->results;
}

// Acts only on the first tap in the map. It is disabled under the lock, and the notice is sent on
// the main loop. A second call is refused as "tap disabled" until the tap is enabled again.
std::expected<void, std::string> Person::tap_timeout() {
  platform::TapCallback cb;
  {
    std::lock_guard lock(m_.mutex);
    if (m_.taps.empty()) return refused("no tap");
    auto& tap = m_.taps.begin()->second;
    if (!tap.enabled) return refused("tap disabled");
    tap.enabled = false;
    cb = tap.callback;
    m_.record("tap.timeout");
  }
  m_.to_main([cb] { cb(platform::TapEvent{platform::EventType::tap_disabled_by_timeout, 0, 0}); });
  return {};
}

// The handler is copied under the lock and called on the main loop. A registered hot key with no
// handler is still journaled and reported as done.
std::expected<void, std::string> Person::fire_hotkey(std::uint32_t id) {
  platform::HotkeyHandler handler;
  platform::HotkeyId hid;
  {
    std::lock_guard lock(m_.mutex);
    auto it = std::find_if(m_.hotkeys.begin(), m_.hotkeys.end(), [&](auto& h) { return h.id.id == id; });
    if (it == m_.hotkeys.end()) return refused("not registered");
    hid = it->id;
    handler = m_.hotkey_handler;
    m_.record(fmt::format("hotkey.press id={}", id));
  }
  if (handler) m_.to_main([handler, hid] { handler(hid); });
  return {};
}

// A source's name is matched first. Only when no name matches is the text read as a whole decimal
// index, so "1" picks the second source unless some source is named "1".
std::expected<void, std::string> Person::send_midi(std::string_view source, std::vector<std::uint32_t> words) {
  Machine::Deliveries sends;
  {
    std::lock_guard lock(m_.mutex);
    const MidiSourceRec* found = nullptr;
    for (auto& s : m_.midi_sources) {
      if (s.name && *s.name == source) {
        found = &s;
        break;
      }
    }
    std::size_t index = 0;
    if (found == nullptr) {
      auto [p, ec] = std::from_chars(source.data(), source.data() + source.size(), index);
      if (ec != std::errc() || p != source.data() + source.size() || index >= m_.midi_sources.size()) {
        return refused("no such source");
      }
      found = &m_.midi_sources[index];
    }
    std::string text = fmt::format("midi.send {}", found->name.value_or("(unnamed)"));
    // Each word is journaled as 0x followed by eight hex digits, for example 0x00903c7f.
    for (auto w : words) text += fmt::format(" {:#010x}", w);
    m_.record(text);
    // Each connection from this source gets its own delivery, which carries copies of the port's
    // callback, the connection's ref and the words as one packet. The deliveries go to the MIDI
    // thread only after the lock is released.
    for (auto& c : m_.midi_connections) {
      if (c.source != found->id) continue;
      auto receive = m_.midi_ports[c.port].receive;
      std::uint64_t ref = c.ref;
      sends.push_back([receive, ref, words] { receive({platform::MidiPacket{words}}, ref); });
    }
  }
  m_.to_midi(std::move(sends));
  return {};
}

std::expected<void, std::string> Person::pick(std::string_view title_or_tag) {
  std::shared_ptr<platform::MenuPickHandler> handler;
  std::size_t index = 0;
  MenuAction action;
  {
    std::lock_guard lock(m_.mutex);
    // Text that parses completely as a 32-bit integer is treated as a tag; anything else is a
    // title.
    std::int32_t tag = 0;
    auto [p, ec] = std::from_chars(title_or_tag.data(), title_or_tag.data() + title_or_tag.size(), tag);
    bool by_tag = ec == std::errc() && p == title_or_tag.data() + title_or_tag.size();
    bool found = false;
    for (std::size_t i = 0; i < m_.status_menu.size(); ++i) {
      auto& e = m_.status_menu[i];
      if (e.separator) continue;
      // By tag, entries whose action is none are skipped, so a tag found only on disabled entries
      // gives "no such entry". By title, the first matching entry wins, and if it is disabled the
      // result is "disabled". Separators never match.
      if (by_tag ? (e.tag == tag && e.action != MenuAction::none) : e.title == title_or_tag) {
        index = i;
        found = true;
        break;
      }
    }
    if (!found) return refused("no such entry");
    auto& e = m_.status_menu[index];
    if (e.action == MenuAction::none) return refused("disabled");
    action = e.action;
    handler = m_.status_pick;
    m_.record(fmt::format("status.pick tag={} {}", e.tag, e.title));
  }
  // Terminate goes to the shell, not the pick handler. Other actions call the handler with the
  // entry's position in the status menu, counting separators.
  if (action == MenuAction::terminate) {
    m_.to_main([this] { shell_.terminate(); });
  } else if (handler && *handler) {
    m_.to_main([handler, index] { (*handler)(index); });
  }
  return {};
}

std::expected<void, std::string> Person::make_front(std::string_view bundle_id) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries&) -> Outcome {
    m_.set_front_locked(app.pid);
    return {};
  });
}

std::expected<Pid, std::string> Person::launch(std::string_view bundle_id) {
  Machine::Deliveries out;
  Pid pid;
  {
    std::lock_guard lock(m_.mutex);
    // Passes false where with_running_app passes true, so an application that is not running is
    // found here. It must be installed, and it is made front once launched.
    App* app = m_.app_by_bundle_locked(bundle_id, false);
    if (app == nullptr || !app->installed) return refused("not installed");
    pid = m_.launch_locked(*app, out);
    m_.set_front_locked(pid);
  }
  // What launching caused is delivered outside the lock.
  m_.deliver(std::move(out));
  return pid;
}

std::expected<void, std::string> Person::quit(std::string_view bundle_id) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries& out) -> Outcome {
    m_.quit_locked(app, out);
    return {};
  });
}

// The delay is stored as given and takes effect on later requests to quit.
std::expected<void, std::string> Person::set_quit_delay(std::string_view bundle_id, std::int64_t ms) {
  std::lock_guard lock(m_.mutex);
  App* app = m_.app_by_bundle_locked(bundle_id, false);
  if (app == nullptr) return refused("no such application");
  app->quit_ms = ms;
  return {};
}

std::expected<void, std::string> Person::open_window(std::string_view bundle_id, std::string_view name) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries& out) -> Outcome {
    m_.open_named_window_locked(app, name, out);
    return {};
  });
}

std::expected<void, std::string> Person::open_window_later(std::string_view bundle_id, std::string_view name,
                                                           std::int64_t delay_ms) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries&) -> Outcome {
    m_.open_window_after_locked(app, std::string(name), delay_ms);
    return {};
  });
}

std::expected<void, std::string> Person::close_window(std::string_view bundle_id, std::string_view title) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries& out) -> Outcome {
    for (auto w : m_.windows_locked(app)) {
      // The first window whose title matches exactly is closed. An untitled window matches an
      // empty title.
      if (m_.node_locked(w)->title.value_or("") == title) {
        m_.close_window_locked(app, w, out);
        return {};
      }
    }
    return refused("no such window");
  });
}

std::expected<void, std::string> Person::set_value(std::string_view bundle_id, std::string_view identifier,
                                                   std::string_view value) {
  return with_running_app(bundle_id, [&](App& app, Machine::Deliveries&) -> Outcome {
    // Only the first element of this application with that identifier is changed. Nothing is added
    // to the deliveries, so no observer hears of the change.
    for (auto& [id, n] : m_.nodes) {
      if (n.pid == app.pid && n.identifier && *n.identifier == identifier) {
        n.value = platform::Value(std::string(value));
        m_.record(fmt::format("ax.value {} {}={}", bundle_id, identifier, journal_escape(value)));
        return {};
      }
    }
    return refused("no such element");
  });
}

// The act runs under the lock and collects what it causes in `out`. If the act fails, its error is
// returned and nothing is delivered. Otherwise delivery happens after the lock is released, so
// callbacks run without the mutex held.
Person::Outcome Person::with_running_app(std::string_view bundle_id,
                                         const std::function<Outcome(App&, Machine::Deliveries&)>& act) {
  Machine::Deliveries out;
  {
    std::lock_guard lock(m_.mutex);
    App* app = m_.app_by_bundle_locked(bundle_id, true);
    if (app == nullptr) return refused("not running");
    if (auto done = act(*app, out); !done) return done;
  }
  m_.deliver(std::move(out));
  return {};
}

// Down and up are posted at the same point through SimInput, as any other mouse event is.
void Person::click(platform::Point where) {
  input_.post_mouse(platform::EventType::left_mouse_down, where, 0);
  input_.post_mouse(platform::EventType::left_mouse_up, where, 0);
}

}  // namespace zimbrel::sim
