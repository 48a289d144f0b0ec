#pragma once
// A simulated desktop loaded from a fixture and installed as the platform, with the journal
// lines written since it was set up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "sim/desktop.hpp"

namespace zimbrel::testing {

class Desktop {
 public:
  explicit Desktop(std::string_view fixture) : sim_(std::make_unique<sim::SimDesktop>()) {
    auto loaded = sim_->load(fixture);
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    platform::install(sim_->ports());
    mark_ = sim_->journal().last();
  }

  sim::SimDesktop& sim() { return *sim_; }

  // Journal entries written after set-up (or after the last `mark`).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (auto& line : sim_->journal().since(mark_)) out.push_back(line.text);
    return out;
  }
  void mark() { mark_ = sim_->journal().last(); }

 private:
  std::unique_ptr<sim::SimDesktop> sim_;
  std::uint64_t mark_ = 0;
};

}  // namespace zimbrel::testing
