#include "macos/dialog_watch.hpp"

#include <algorithm>
#include <map>
#include <string>

#include "base/log.hpp"
#include "base/never_destroyed.hpp"
#include "macos/ax.hpp"

namespace zimbrel::macos::dialog_watch {

namespace {

using platform::Element;
using platform::Pid;

constexpr int attach_retries = 30;
constexpr std::int64_t retry_after_ms = 2000;
constexpr std::int64_t second_look_ms = 150;
constexpr int search_depth = 2;

// The watcher's state. Only the main thread touches it, so it needs no lock.
struct Watcher {
  std::span<const Rule> rules;
  std::map<Pid, platform::Observer> observers;  // the watched processes; the map owns each observer
  // The installed platform whose workspace delivers our launch and termination notices and
  // whose accessibility holds the observers. Installed sets are never freed, so the address
  // names one installation for good.
  const platform::Platform* platform = nullptr;
};

Watcher& watcher() {
  static base::NeverDestroyed<Watcher> w;
  return *w;
}

bool watched_bundle(const std::optional<std::string>& bundle_id) {
  if (!bundle_id) return false;
  return std::any_of(watcher().rules.begin(), watcher().rules.end(),
                     [&](const Rule& r) { return r.bundle_id == *bundle_id; });
}

char fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool contains_ignoring_case(std::string_view text, std::string_view phrase) {
  if (phrase.empty()) return true;
  return std::search(text.begin(), text.end(), phrase.begin(), phrase.end(),
                     [](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

std::string bundle_of(Pid pid) {
  for (const auto& app : platform::get().workspace.running_all()) {
    if (app.pid == pid) return app.bundle_id.value_or("");
  }
  return {};
}

void on_ax_event(platform::Observer, Element element, std::string_view) {
  auto pid = ax::port().pid(element);
  if (!pid) return;
  std::string bundle_id = bundle_of(*pid);
  dismiss_if_match(element, bundle_id);
  // A dialog's contents may be filled in after it opens: look once more.
  platform::get().shell.post_main_after(second_look_ms, [element, bundle_id] { dismiss_if_match(element, bundle_id); });
}

void forget(Pid pid) {
  auto& w = watcher();
  auto it = w.observers.find(pid);
  if (it == w.observers.end()) return;
  ax::port().detach(it->second);
  ax::port().release(it->second);
  w.observers.erase(it);
}

}  // namespace

std::optional<Element> copy_child_by_id(Element element, std::string_view id, int depth) {
  for (auto child : ax::children(element)) {
    if (ax::text(child, "AXIdentifier") == id) return child;
    if (depth != 0) {
      if (auto found = copy_child_by_id(child, id, depth - 1)) return found;
    }
  }
  return std::nullopt;
}

void dismiss_if_match(Element window, std::string_view bundle_id) {
  if (ax::text(window, "AXSubrole") != "AXDialog") return;
  for (const Rule& rule : watcher().rules) {
    if (rule.bundle_id != bundle_id) continue;
    auto text_element = copy_child_by_id(window, rule.text_id, search_depth);
    if (!text_element) continue;
    auto text = ax::text(*text_element, "AXValue");
    if (!text || !contains_ignoring_case(*text, rule.text)) continue;
    auto button = copy_child_by_id(window, rule.button_id, search_depth);
    if (!button) continue;
    (void)ax::port().perform(*button, "AXPress");
    log::print("auto-dismissed: {}\n", *text);
    return;
  }
}

void attach(Pid pid, int retries) {
  auto& w = watcher();
  if (w.observers.contains(pid)) return;
  auto& port = ax::port();
  auto observer = port.create_observer(pid, on_ax_event);
  if (!observer) return;
  Element app = port.application(pid);
  auto created = port.add_notification(*observer, app, "AXWindowCreated");
  (void)port.add_notification(*observer, app, "AXFocusedWindowChanged");
  if (!created) {
    // Not ready to be observed yet (just launched): try again later.
    port.release(*observer);
    if (retries < 1) return;
    platform::get().shell.post_main_after(retry_after_ms, [pid, retries] {
      if (platform::get().workspace.alive(pid)) attach(pid, retries - 1);
    });
    return;
  }
  port.attach(*observer);
  w.observers[pid] = *observer;
}

void dialog_watch_start(std::span<const Rule> rules) {
  auto& w = watcher();
  const platform::Platform& installed = platform::get();
  const bool same_platform = w.platform == &installed;
  if (same_platform) {
    // Starting over: the old observers stop and go before the new rules pick processes.
    while (!w.observers.empty()) forget(w.observers.begin()->first);
  } else {
    w.observers.clear();  // they belonged to a platform that is no longer installed
  }
  w.rules = rules;
  w.platform = &installed;
  for (const auto& app : installed.workspace.running_all()) {
    if (watched_bundle(app.bundle_id)) attach(app.pid, attach_retries);
  }
  if (same_platform) return;  // its workspace already sends us its notices
  installed.workspace.on_launched([](const platform::RunningApp& app) {
    if (watched_bundle(app.bundle_id)) attach(app.pid, attach_retries);
  });
  installed.workspace.on_terminated([](const platform::RunningApp& app) { forget(app.pid); });
}

}  // namespace zimbrel::macos::dialog_watch
