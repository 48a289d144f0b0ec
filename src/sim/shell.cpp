// SimDesktop: the shell port (run loop, queues, status item, pasteboard, activation).
#include <fmt/format.h>

#include <charconv>

#include "base/thread.hpp"
#include "sim/desktop.hpp"

namespace zimbrel::sim {

using platform::CheckState;
using platform::MenuAction;

namespace {
const char* state_name(CheckState s) {
  return s == CheckState::on ? "on" : s == CheckState::mixed ? "mixed" : "off";
}
}  // namespace

void SimDesktop::run() { loop_.run(); }

void SimDesktop::terminate() {
  journal("shell.terminate");
  loop_.terminate();
}

bool SimDesktop::on_main_thread() { return loop_.on_main(); }

void SimDesktop::post_main(std::function<void()> task) { to_main(std::move(task)); }

void SimDesktop::post_main_after(std::int64_t delay_ms, std::function<void()> task) {
  if (delay_ms < 0) delay_ms = 0;
  auto shared = std::make_shared<std::function<void()>>(std::move(task));
  scheduler_->at(clock_->now_ms() + delay_ms, [this, shared] { to_main([shared] { (*shared)(); }); });
}

void SimDesktop::post_background(std::function<void()> task) {
  auto started = base::spawn_detached(task);
  if (!started) task();
}

bool SimDesktop::set_status_image(std::string_view symbol, std::string_view description) {
  std::lock_guard lock(mutex_);
  if (!symbol_images_) return false;
  status_image_ = std::string(symbol);
  journal(fmt::format("status.image {} {}", symbol, description));
  return true;
}

void SimDesktop::set_status_title(std::string_view title) {
  std::lock_guard lock(mutex_);
  status_title_ = std::string(title);
  journal(fmt::format("status.title {}", title));
}

void SimDesktop::set_status_menu(std::vector<platform::MenuEntry> entries, platform::MenuPickHandler on_pick) {
  std::lock_guard lock(mutex_);
  status_menu_ = std::move(entries);
  status_pick_ = std::make_shared<platform::MenuPickHandler>(std::move(on_pick));
  journal(fmt::format("status.menu entries={}", status_menu_.size()));
}

std::optional<platform::MenuEntry> SimDesktop::status_entry(std::size_t index) {
  std::lock_guard lock(mutex_);
  if (index >= status_menu_.size()) return std::nullopt;
  return status_menu_[index];
}

void SimDesktop::set_status_entry_state(std::size_t index, CheckState state) {
  std::lock_guard lock(mutex_);
  if (index >= status_menu_.size()) return;
  status_menu_[index].state = state;
  journal(fmt::format("status.state {} {}", status_menu_[index].title, state_name(state)));
}

std::expected<void, std::string> SimDesktop::pick(std::string_view title_or_tag) {
  std::shared_ptr<platform::MenuPickHandler> handler;
  std::size_t index = 0;
  MenuAction action;
  {
    std::lock_guard lock(mutex_);
    std::int32_t tag = 0;
    auto [p, ec] = std::from_chars(title_or_tag.data(), title_or_tag.data() + title_or_tag.size(), tag);
    bool by_tag = ec == std::errc() && p == title_or_tag.data() + title_or_tag.size();
    bool found = false;
    for (std::size_t i = 0; i < status_menu_.size(); ++i) {
      auto& e = status_menu_[i];
      if (e.separator) continue;
      if (by_tag ? (e.tag == tag && e.action != MenuAction::none) : e.title == title_or_tag) {
        index = i;
        found = true;
        break;
      }
    }
    if (!found) return std::unexpected(std::string("no such entry"));
    auto& e = status_menu_[index];
    if (e.action == MenuAction::none) return std::unexpected(std::string("disabled"));
    action = e.action;
    handler = status_pick_;
    journal(fmt::format("status.pick tag={} {}", e.tag, e.title));
  }
  if (action == MenuAction::terminate) {
    to_main([this] { terminate(); });
  } else if (handler && *handler) {
    to_main([handler, index] { (*handler)(index); });
  }
  return {};
}

std::string SimDesktop::status_menu_text() {
  std::lock_guard lock(mutex_);
  std::string out = fmt::format("item image={} title={}\n", status_image_.empty() ? "-" : status_image_,
                                status_title_.empty() ? "-" : status_title_);
  for (std::size_t i = 0; i < status_menu_.size(); ++i) {
    auto& e = status_menu_[i];
    if (e.separator) {
      out += fmt::format("{} separator\n", i);
      continue;
    }
    out += fmt::format("{} tag={} state={} enabled={} alternate={} key=\"{}\" mods={:#x} title=\"{}\"\n", i, e.tag,
                       state_name(e.state), e.action != MenuAction::none ? 1 : 0, e.alternate ? 1 : 0,
                       e.key_equivalent, e.key_modifiers, e.title);
  }
  return out;
}

void SimDesktop::clear_pasteboard() {
  std::lock_guard lock(mutex_);
  pasteboard_.reset();
  journal("pasteboard.clear");
}

void SimDesktop::set_pasteboard_string(std::string_view text) {
  std::lock_guard lock(mutex_);
  pasteboard_ = std::string(text);
  journal(fmt::format("pasteboard.set {}", journal_escape(text)));
}

std::optional<std::string> SimDesktop::pasteboard_string() {
  std::lock_guard lock(mutex_);
  return pasteboard_;
}

platform::ActivationPolicy SimDesktop::activation_policy() {
  std::lock_guard lock(mutex_);
  return policy_;
}

void SimDesktop::set_activation_policy(platform::ActivationPolicy policy) {
  std::lock_guard lock(mutex_);
  policy_ = policy;
  journal(fmt::format("shell.policy {}", policy == platform::ActivationPolicy::regular     ? "regular"
                                         : policy == platform::ActivationPolicy::accessory ? "accessory"
                                                                                           : "prohibited"));
}

void SimDesktop::activate_ignoring_other_apps() {
  std::lock_guard lock(mutex_);
  hidden_ = false;
  journal("shell.activate");
}

void SimDesktop::hide() {
  std::lock_guard lock(mutex_);
  hidden_ = true;
  for (auto& [id, v] : views_) {
    if (v.kind == platform::ViewKind::window) v.key = false;
  }
  journal("shell.hide");
}

}  // namespace zimbrel::sim
