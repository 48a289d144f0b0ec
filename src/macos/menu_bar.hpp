#pragma once
// Menu-bar items reached through the chain of titles that leads to them, top menu first and
// the item last. Each title must match exactly, and at every level the first child that has
// it is the one taken. Silent: whatever goes wrong comes back as false.
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vocab/macos/actions.hpp"

namespace zimbrel::macos {

// The most titles a path carries; later ones are dropped.
inline constexpr std::size_t max_path_titles = 15;

// Presses the item of application `bundle_id` (first running instance) when it is enabled;
// true when it was found, enabled and pressed. The item found is kept in a process-wide cache
// by bundle identifier and titles, so a repeated press costs one liveness read; a cached item
// that no longer answers (its application quit) is dropped and searched for again.
bool click_menu_item_for_app(std::string_view bundle_id, std::span<const std::string_view> path);

// The same for the frontmost application, without the cache.
bool click_menu_item(std::span<const std::string_view> path);

// Whether the item was found and carries a check mark (a non-empty mark character). Never
// presses, never uses the cache.
bool menu_item_checked_for_app(std::string_view bundle_id, std::span<const std::string_view> path);
bool menu_item_checked(std::span<const std::string_view> path);

}  // namespace zimbrel::macos

namespace zimbrel::macos::actions {

// Presses the item at the first `max_path_titles` of `titles` in the application's menu bar
// (the bundle identifier chosen at the moment of the call); the result is not reported.
void click_menu_for_app(App app, const std::vector<std::string>& titles);

}  // namespace zimbrel::macos::actions
