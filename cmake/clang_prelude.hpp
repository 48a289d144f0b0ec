// Included first in every C++ translation unit of a clang build (clang 16 with libstdc++ 12).
// That library hides std::expected behind a concepts feature macro newer than clang
// reports, so the build raises it; <variant> is then read with the macro's true value, since
// clang rejects the newer variant code for types such as std::string.
#pragma once
#pragma push_macro("__cpp_concepts")
#undef __cpp_concepts
#define __cpp_concepts 201907L
#include <variant>
#pragma pop_macro("__cpp_concepts")
