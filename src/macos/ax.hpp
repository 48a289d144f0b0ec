#pragma once
// The accessibility reads every part of the bridge makes: an attribute as text, as one element
// or as a list of elements, an element's actions, a value converted to text within a buffer's
// size, and the process a bundle identifier names.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"

namespace zimbrel::macos::ax {

using platform::Element;

platform::Accessibility& port();

// The attribute when it reads as text; absent otherwise.
std::optional<std::string> text(Element element, std::string_view attribute);
// The attribute when it reads as one element.
std::optional<Element> element(Element element, std::string_view attribute);
// The attribute when it reads as a list of elements; absent when it cannot be read.
std::optional<std::vector<Element>> list(Element element, std::string_view attribute);
// `AXChildren`, empty when it cannot be read.
std::vector<Element> children(Element element);
// Whether the element's actions can be read and hold `action`.
bool has_action(Element element, std::string_view action);

// The text when it fits a buffer of `buffer` bytes with its terminating NUL, else "".
std::string fit(std::string text, std::size_t buffer);
// A value as the dumps show it, within a buffer of `buffer` bytes: text as it is, a boolean
// as "true" or "false", a number as "%g"; anything else, or nothing, as "".
std::string value_text(const platform::AxResult<platform::Value>& value, std::size_t buffer);

// Process id of the first running instance of the bundle identifier, -1 when none runs.
platform::Pid first_pid(std::string_view bundle_id);

}  // namespace zimbrel::macos::ax
