// A mean over samples and its standard error, and the same for the
// difference of two quantities measured on paired samples (sample k of each
// drawn under the same random numbers, so that what they share cancels).
#pragma once

#include <vector>

namespace stats {

struct Estimate {
  double mean = 0.0;
  double standard_error = 0.0;  // 0 for fewer than two samples
  int samples = 0;
};

// The mean of `values` and its standard error: the sample standard
// deviation (n - 1) over the square root of n.
Estimate Summarise(const std::vector<double>& values);

// The same for `a - b`, sample by sample; `a` and `b` the same size.
Estimate PairedDifference(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace stats
