#pragma once
// The secrets port over the simulated machine: the fixture's two secret texts.
#include "platform/secrets.hpp"
#include "sim/machine.hpp"

namespace zimbrel::sim {

class SimSecrets final : public platform::Secrets {
 public:
  explicit SimSecrets(Machine& machine) : m_(machine) {}

  std::optional<std::string> secret(int which) override;

 private:
  Machine& m_;
};

}  // namespace zimbrel::sim
