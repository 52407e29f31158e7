#pragma once
// A B pairs measured in one program: both medians and the median of the
// per-pair ratios A/B with its quartiles, so drift of the machine cancels
// within a pair instead of landing in the ratio, and the load it ran under.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

// Runs both sides of pair number `pair`: A first in even pairs, B first in
// odd ones, so neither side always runs on what the other left warm.
template <class SideA, class SideB>
void in_turn(int pair, SideA&& a, SideB&& b) {
  if (pair % 2 == 0) {
    a();
    b();
  } else {
    b();
    a();
  }
}

// The machine's load averages as /proc/loadavg gives them (1, 5, 15 minutes).
inline std::string load_average() {
  std::string text = "unknown";
  if (FILE* file = std::fopen("/proc/loadavg", "r")) {
    char line[128];
    if (std::fgets(line, sizeof line, file) != nullptr) {
      text = line;
      // Only the three averages, not the run queue and the last pid.
      std::size_t end = 0;
      for (int field = 0; field < 3 && end != std::string::npos; ++field) end = text.find(' ', end + 1);
      text = text.substr(0, end);
    }
    std::fclose(file);
  }
  return text;
}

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
    std::printf("%zu pairs, A B, B A, ...\n", sorted.size());
    std::printf("  A %s: median %.3f %s\n", name_a.c_str(), median(a_), unit);
    std::printf("  B %s: median %.3f %s\n", name_b.c_str(), median(b_), unit);
    std::printf("  ratio A/B: median %.3f, quartiles %.3f..%.3f, range %.3f..%.3f\n", median(ratios_),
                quartile(sorted, 1), quartile(sorted, 3), sorted.front(), sorted.back());
    std::printf("  load (/proc/loadavg, 1 5 15 min): %s\n", load_average().c_str());
  }

 private:
  static double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  }

  // Quartile q (1 or 3) of sorted values, by the method Python's
  // statistics.quantiles uses, so the shell benchmarks print the same figure.
  static double quartile(const std::vector<double>& sorted, int q) {
    const std::size_t n = sorted.size();
    if (n < 4) return q == 1 ? sorted.front() : sorted.back();
    const double position = static_cast<double>(q) * static_cast<double>(n + 1) / 4.0;
    const auto below = static_cast<std::size_t>(std::floor(position));
    const double fraction = position - static_cast<double>(below);
    if (below >= n) return sorted.back();
    return sorted[below - 1] + fraction * (sorted[below] - sorted[below - 1]);
  }

  std::vector<double> a_, b_, ratios_;
};

}  // namespace bench
