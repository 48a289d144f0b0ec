#pragma once
// The store of the user's secret texts (the two texts the global hot keys type).
// A secret is never logged and never shown; callers use it and drop it.
#include <optional>
#include <string>

namespace zimbrel::platform {

class Secrets {
 public:
  virtual ~Secrets() = default;
  // Secret text `which` (1 or 2); empty optional when it is not set (or `which` is unknown).
  virtual std::optional<std::string> secret(int which) = 0;
};

}  // namespace zimbrel::platform
