#pragma once
// The dialogs the daemon dismisses by itself: which application, where the dialog's text is,
// the phrase to look for and the button that answers it.
#include <array>
#include <string_view>

#include "vocab/macos/actions.hpp"

namespace zimbrel::macos::dialog_watch {

struct Rule {
  std::string_view bundle_id;  // application to watch
  std::string_view text_id;    // identifier of the element holding the dialog's text
  std::string_view text;       // phrase in that text, compared without regard to case
  std::string_view button_id;  // identifier of the button to press
};

inline constexpr std::string_view pro_tools = actions::app_bundle(actions::App::Protools).newer;

// clang-format off
inline constexpr std::array rules{
    Rule{pro_tools, "main", "run at this time", "btn0"},
    Rule{pro_tools, "main", "extend the fade past", "btn0"},
    Rule{pro_tools, "main", "No audio was selected", "btn0"},
    Rule{pro_tools, "main", "has no active voice", "btn0"},
    Rule{pro_tools, "main", "match the paste destination", "btn0"},
};
// clang-format on

}  // namespace zimbrel::macos::dialog_watch
