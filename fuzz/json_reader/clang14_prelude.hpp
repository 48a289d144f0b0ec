// Forced first include of the JSON reader's fuzz target (clang 14 with libstdc++ 12).
//
// The fuzzing build raises __cpp_concepts so that libstdc++ offers std::expected; that also
// switches std::variant and std::optional to conditionally trivial special members, which
// clang 14 cannot compile for the vocabulary's non-trivial alternatives. The standard headers
// other than <expected> are therefore included first under clang 14's own value.
#pragma once
#pragma clang diagnostic ignored "-Wmacro-redefined"
#pragma push_macro("__cpp_concepts")
#undef __cpp_concepts
#define __cpp_concepts 201907L
#include <array>
#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>
#pragma pop_macro("__cpp_concepts")
#include <expected>
