// The daemon's entry point on Linux: the simulated desktop stands in for the machine's
// desktop services, then start-up runs as on any platform. No arguments are read.
#include "main/startup.hpp"
#include "sim/install.hpp"

int main() {
  zimbrel::sim::install_default();
  return zimbrel::main::start(ZIMBREL_VERSION);
}
