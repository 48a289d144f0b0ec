/*
 * Defines the UCS command as one record holding a language and three flags, plus its `describe`
 * tables. `Language` enumerators take implicit values from list order, and the comment ties each
 * value to a UCS table index. Because of this, the list order itself carries meaning and must not
 * be changed casually.
 */
#pragma once
// The `ucs` command: open the UCS category browser.
#include <cstdint>

#include "vocab/hotkeys/describe.hpp"

namespace zimbrel::ucs::ucs {

// The value is the index of the language's UCS table.
#define ZIMBREL_UCS_LANGUAGE(X) \
  X(english)                    \
  X(french)                     \
  X(polish)                     \
  X(german)                     \
  X(portuguese)                 \
  X(brazilian)                  \
  X(chinese)                    \
  X(taiwanese)                  \
  X(spanish)                    \
  X(japanese)                   \
  X(norway)                     \
  X(danish)                     \
  X(swedish)                    \
  X(finnish)                    \
  X(russian)                    \
  X(ukranian)                   \
  X(italian)                    \
  X(dutch)                      \
  X(turkish)                    \
  X(korean)
// The values run from english = 0 and french = 1 to korean = 19. Inserting a name mid-list shifts
// every later language onto a different table index.
enum class Language : std::uint8_t { ZIMBREL_UCS_LANGUAGE(ZIMBREL_ENUM_ID) };

struct Command {
  // The default is `english`, value 0.
  Language language = Language::english;
  bool autocopy = false;
  bool add_underscore = false;
  bool minimal = false;
  bool operator==(const Command&) const = default;
};

}  // namespace zimbrel::ucs::ucs

namespace zimbrel::describe {

template <>
struct Enum<ucs::ucs::Language> {
  using E = ucs::ucs::Language;
  static constexpr std::string_view name = "ucs.ucs.Language";
  static constexpr std::array members{ZIMBREL_UCS_LANGUAGE(ZIMBREL_ENUM_MEMBER)};
};

template <>
struct Record<ucs::ucs::Command> {
  using R = ucs::ucs::Command;
  static constexpr std::string_view name = "ucs.ucs.Command";
  // The fields appear in declaration order, and none is marked required.
  static constexpr auto fields = std::tuple{field("language", &R::language), field("autocopy", &R::autocopy),
                                            field("add_underscore", &R::add_underscore), field("minimal", &R::minimal)};
};

}  // namespace zimbrel::describe
