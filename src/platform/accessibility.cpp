/*
 * Numeric reads of an attribute `Value`; kinds other than integer, float and (for `integer`)
 * boolean give nullopt.
 */
#include "platform/accessibility.hpp"

namespace zimbrel::platform {

std::optional<double> Value::number() const {
  if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
  if (auto* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

std::optional<std::int64_t> Value::integer() const {
  if (auto* i = std::get_if<std::int64_t>(&v)) return *i;
  // The cast truncates toward zero: 2.9 reads as 2, -2.9 as -2.
  if (auto* d = std::get_if<double>(&v)) return static_cast<std::int64_t>(*d);
  if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
  return std::nullopt;
}

}  // namespace zimbrel::platform
