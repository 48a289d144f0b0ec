#pragma once
// Alternating rounds: every case of a bench is measured once per round, in turn, so that a
// machine busy with other work slows all of them alike; each case reports the median of its
// rounds. The goal's ratio is taken between two such medians of the same run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace zimbrel::bench {

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t mid = values.size() / 2;
  return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Seconds spent by `body`.
inline double seconds(const std::function<void()>& body) {
  const auto begin = std::chrono::steady_clock::now();
  body();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

class Rounds {
 public:
  // A case whose `measure` returns one round's figure (for example nanoseconds per call).
  void add(std::string name, std::function<double()> measure) {
    cases_.push_back({std::move(name), std::move(measure), {}});
  }

  // Runs `rounds` rounds; even rounds take the cases in order, odd ones in reverse.
  void run(int rounds) {
    for (int r = 0; r < rounds; ++r) {
      for (std::size_t i = 0; i < cases_.size(); ++i) {
        Case& c = cases_[r % 2 == 0 ? i : cases_.size() - 1 - i];
        c.figures.push_back(c.measure());
      }
    }
  }

  double median_of(const std::string& name) const { return median(figures(name)); }

  // The median over rounds of the ratio of two cases' figures in the same round: the steadiest
  // figure on a machine whose load changes during the run.
  double median_ratio(const std::string& numerator, const std::string& denominator) const {
    const std::vector<double>& top = figures(numerator);
    const std::vector<double>& bottom = figures(denominator);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < top.size() && i < bottom.size(); ++i) ratios.push_back(top[i] / bottom[i]);
    return median(ratios);
  }

 private:
  struct Case {
    std::string name;
    std::function<double()> measure;
    std::vector<double> figures;
  };
  const std::vector<double>& figures(const std::string& name) const {
    static const std::vector<double> none;
    for (const Case& c : cases_)
      if (c.name == name) return c.figures;
    return none;
  }

  std::vector<Case> cases_;
};

// The number of rounds: the first argument when given, else `fallback`.
inline int rounds_argument(int argc, char** argv, int fallback) {
  return argc > 1 ? std::max(1, std::atoi(argv[1])) : fallback;
}

}  // namespace zimbrel::bench
