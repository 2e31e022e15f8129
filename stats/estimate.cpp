#include "stats/estimate.h"

#include <cassert>
#include <cmath>
#include <cstddef>

namespace stats {

Estimate Summarise(const std::vector<double>& values) {
  Estimate e;
  e.samples = static_cast<int>(values.size());
  if (values.empty()) return e;
  // Step 1. The mean, summed in order.
  const double n = static_cast<double>(values.size());
  double sum = 0.0;
  for (const double v : values) sum += v;
  e.mean = sum / n;
  if (values.size() < 2) return e;
  // Step 2. The squares about the mean, for the standard error.
  double squares = 0.0;
  for (const double v : values) squares += (v - e.mean) * (v - e.mean);
  e.standard_error = std::sqrt(squares / (n - 1.0) / n);
  return e;
}

Estimate PairedDifference(const std::vector<double>& a, const std::vector<double>& b) {
  assert(a.size() == b.size());
  std::vector<double> d(a.size());
  for (size_t k = 0; k < a.size(); ++k) d[k] = a[k] - b[k];
  return Summarise(d);
}

}  // namespace stats
