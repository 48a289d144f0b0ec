/*
 * Returns the machine's secret 1 or 2 under its mutex, and none for any other number.
 */
#include "sim/secrets.hpp"

namespace zimbrel::sim {

std::optional<std::string> SimSecrets::secret(int which) {
  std::lock_guard lock(m_.mutex);
  if (which < 1 || which > 2) return std::nullopt;
  return m_.secrets[which - 1];
}

}  // namespace zimbrel::sim
