#pragma once
// A B A B pairs measured in one program: both medians and the median of the
// per-pair ratios A/B with its spread, so drift of the machine cancels within
// a pair instead of landing in the ratio.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

class PairStats {
 public:
  void add(double a, double b) {
    a_.push_back(a);
    b_.push_back(b);
    ratios_.push_back(a / b);
  }

  double median_ratio() const { return median(ratios_); }

  void print(const std::string& name_a, const std::string& name_b, const char* unit) const {
    std::vector<double> sorted = ratios_;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    std::printf("%zu pairs, A B A B ...\n", n);
    std::printf("  A %s: median %.3f %s\n", name_a.c_str(), median(a_), unit);
    std::printf("  B %s: median %.3f %s\n", name_b.c_str(), median(b_), unit);
    std::printf("  ratio A/B: median %.3f, quartiles %.3f..%.3f, range %.3f..%.3f\n", median(ratios_),
                sorted[n / 4], sorted[(3 * n) / 4 < n ? (3 * n) / 4 : n - 1], sorted.front(), sorted.back());
  }

 private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  std::vector<double> a_, b_, ratios_;
};

}  // namespace bench
