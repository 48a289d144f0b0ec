#pragma once
// The simulated desktop in a test's own process:
//
//   auto d = zimbrel::test::machine(fixture);          // a machine, not installed
//   zimbrel::test::InstalledDesktop desk(fixture);     // a machine installed as the platform
//   desk.sim().person().press_key(...);  desk.lines();  desk.mark();
//
// The fixture is JSON text (src/sim/README.md); the built-in machine when none is given.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "sim/default_fixture.hpp"
#include "sim/desktop.hpp"

namespace zimbrel::test {

// A machine loaded from `fixture`; a fixture that does not load fails the test.
inline std::unique_ptr<sim::SimDesktop> machine(std::string_view fixture = sim::default_fixture(),
                                                bool virtual_clock = false) {
  auto d = std::make_unique<sim::SimDesktop>(sim::Options{virtual_clock});
  auto loaded = d->load(fixture);
  EXPECT_TRUE(loaded) << (loaded ? "" : loaded.error());
  return d;
}

// A machine installed as the platform for one test, with the journal lines written since it
// was set up (or since the last `mark`).
class InstalledDesktop {
 public:
  explicit InstalledDesktop(std::string_view fixture = sim::default_fixture(), bool virtual_clock = false)
      : sim_(machine(fixture, virtual_clock)) {
    platform::install(sim_->ports());
    mark();
  }

  sim::SimDesktop& sim() { return *sim_; }

  std::vector<std::string> lines() const { return journal_since(mark_); }
  void mark() { mark_ = sim_->journal().last(); }
  std::vector<std::string> journal_since(std::uint64_t seq) const {
    std::vector<std::string> out;
    for (auto& line : sim_->journal().since(seq)) out.push_back(line.text);
    return out;
  }

 private:
  std::unique_ptr<sim::SimDesktop> sim_;
  std::uint64_t mark_ = 0;
};

}  // namespace zimbrel::test
