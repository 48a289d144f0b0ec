// SimAccessibility: observers of an application's notifications. The machine sends the
// notices (Machine::notify_locked); these calls only register for them.
#include "sim/accessibility.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace zimbrel::sim {

using platform::ax_fail;
using platform::AxError;
using platform::AxResult;
using platform::AxStatus;
using platform::Element;
using platform::Pid;

// Fails with api_disabled while the machine is not trusted, and with illegal_argument for a pid of
// zero or less or an empty callback. The new record starts detached, unreleased and with no
// registrations.
AxResult<platform::Observer> SimAccessibility::create_observer(Pid pid, platform::ObserverCallback callback) {
  std::lock_guard lock(m_.mutex);
  if (!m_.trusted) return ax_fail(AxError::api_disabled);
  if (pid <= 0 || !callback) return ax_fail(AxError::illegal_argument);
  std::uint64_t id = m_.next_id++;
  m_.observers[id] = ObserverRec{pid, std::move(callback), false, false, {}};
  return platform::Observer{id};
}

// Checks run in this order: trust, an observer that exists and is not released, a live element, an
// element of the observer's own application, the application's remaining refusals, then
// duplicates. Because refusals come before the duplicate check, a duplicate registration still
// uses up a refusal.
AxStatus SimAccessibility::add_notification(platform::Observer observer, Element element,
                                            std::string_view notification) {
  std::lock_guard lock(m_.mutex);
  if (!m_.trusted) return ax_fail(AxError::api_disabled);
  auto it = m_.observers.find(observer.id);
  if (it == m_.observers.end() || it->second.released) return ax_fail(AxError::invalid_observer);
  auto live = live_in_app_locked(element);
  if (!live) return ax_fail(live.error());
  auto [n, app] = *live;
  if (n->pid != it->second.pid) return ax_fail(AxError::invalid_element);
  // Each refusal uses up one: with `ax_refusals_left` at 2, the next two calls fail with
  // cannot_complete and the third goes on to register.
  if (app->ax_refusals_left > 0) {
    --app->ax_refusals_left;
    m_.record(fmt::format("ax.observe pid={} {} refused", app->pid, notification));
    return ax_fail(AxError::cannot_complete);
  }
  for (auto& [el, name] : it->second.registrations) {
    if (el == element.id && name == notification) return ax_fail(AxError::notification_already_registered);
  }
  it->second.registrations.emplace_back(element.id, std::string(notification));
  m_.record(fmt::format("ax.observe pid={} {}", app->pid, notification));
  return {};
}

// Neither trust nor the element's liveness is checked, so a registration on an element that has
// gone can still be removed. Because add_notification rejects duplicates, at most one entry
// matches.
AxStatus SimAccessibility::remove_notification(platform::Observer observer, Element element,
                                               std::string_view notification) {
  std::lock_guard lock(m_.mutex);
  auto it = m_.observers.find(observer.id);
  if (it == m_.observers.end() || it->second.released) return ax_fail(AxError::invalid_observer);
  auto& regs = it->second.registrations;
  auto r = std::find_if(regs.begin(), regs.end(),
                        [&](auto& p) { return p.first == element.id && p.second == notification; });
  if (r == regs.end()) return ax_fail(AxError::notification_not_registered);
  regs.erase(r);
  return {};
}

// An unknown observer is ignored. A released one still has its flag set.
void SimAccessibility::attach(platform::Observer observer) {
  std::lock_guard lock(m_.mutex);
  if (auto it = m_.observers.find(observer.id); it != m_.observers.end()) it->second.attached = true;
}

void SimAccessibility::detach(platform::Observer observer) {
  std::lock_guard lock(m_.mutex);
  if (auto it = m_.observers.find(observer.id); it != m_.observers.end()) it->second.attached = false;
}

// The record stays in the map, so later calls on this observer report invalid_observer. Clearing
// the callback destroys what it captured.
void SimAccessibility::release(platform::Observer observer) {
  std::lock_guard lock(m_.mutex);
  if (auto it = m_.observers.find(observer.id); it != m_.observers.end()) {
    it->second.released = true;
    it->second.callback = nullptr;
  }
}

}  // namespace zimbrel::sim
