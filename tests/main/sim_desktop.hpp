/*
 * Builds a simulated desktop from fixture text and installs its ports as the platform. A load
 * failure is a non-fatal test failure that carries the error text. journal_since gives the text of
 * the journal lines after a mark.
 */
#pragma once
// A simulated desktop loaded from a fixture and installed as the platform for one test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.hpp"
#include "sim/default_fixture.hpp"
#include "sim/desktop.hpp"

namespace zimbrel::tests {

class SimDesktopFixture {
 public:
  explicit SimDesktopFixture(std::string_view fixture = sim::default_fixture())
      : sim_(std::make_unique<sim::SimDesktop>()) {
    auto loaded = sim_->load(fixture);
    // EXPECT rather than ASSERT, so a failed load is recorded with its message and the ports are
    // still installed.
    EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error());
    platform::install(sim_->ports());
  }
  sim::SimDesktop& sim() { return *sim_; }
  std::vector<std::string> journal_since(std::uint64_t mark) const {
    std::vector<std::string> out;
    for (auto& line : sim_->journal().since(mark)) out.push_back(line.text);
    return out;
  }

 private:
  std::unique_ptr<sim::SimDesktop> sim_;
};

}  // namespace zimbrel::tests
