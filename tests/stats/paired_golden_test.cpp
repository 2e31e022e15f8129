// The means and paired differences that curling-analyse and the last-stone
// programs report, pinned bit for bit (as hexadecimal doubles): a change to
// how a mean or its standard error is summed changes every figure they print.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "regret/last_stone.h"
#include "stats/estimate.h"

namespace {

std::string Hex(double a, double b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%a %a", a, b);
  return buffer;
}

const std::vector<double> kA = {0.1, 0.2, 0.3, 0.7, -1.25, 3.0, 1.0 / 3.0};
const std::vector<double> kB = {0.15, -0.2, 0.31, 0.5, -1.0, 2.75, 0.1};
const std::vector<int8_t> kPointsA = {-2, 0, 1, 3, 0, -1, 2, 4};
const std::vector<int8_t> kPointsB = {-1, 0, 1, 1, -3, -1, 0, 1};

struct Case {
  const char* name;
  double mean, standard_error;
  double got_mean, got_standard_error;
};

void ExpectBits(const Case& c) {
  EXPECT_EQ(c.got_mean, c.mean) << c.name << ": " << Hex(c.got_mean, c.got_standard_error);
  EXPECT_EQ(c.got_standard_error, c.standard_error)
      << c.name << ": " << Hex(c.got_mean, c.got_standard_error);
}

// The values that curling-analyse's own means gave before they moved here.
TEST(PairedGolden, Estimates) {
  const stats::Estimate mean = stats::Summarise(kA);
  const stats::Estimate one = stats::Summarise({0.625});
  const stats::Estimate none = stats::Summarise({});
  const stats::Estimate paired = stats::PairedDifference(kA, kB);
  const Case cases[] = {
      {"mean", 0x1.eeeeeeeeeeeefp-2, 0x1.eb4e0fa99792fp-2, mean.mean, mean.standard_error},
      {"one value", 0.625, 0.0, one.mean, one.standard_error},
      {"no value", 0.0, 0.0, none.mean, none.standard_error},
      {"paired", 0x1.c482ae914f7b6p-4, 0x1.5836a54d758e1p-4, paired.mean, paired.standard_error},
  };
  for (const Case& c : cases) ExpectBits(c);
  EXPECT_EQ(mean.samples, 7);
  EXPECT_EQ(one.samples, 1);
  EXPECT_EQ(none.samples, 0);
  EXPECT_EQ(paired.samples, 7);
}

// The last-stone programs' points, whole numbers of a byte each, as doubles.
TEST(PairedGolden, LastStoneEstimates) {
  const regret::Estimate mean = regret::Summarise(kA);
  const regret::Estimate points = regret::SummarisePoints(kPointsA);
  const regret::Estimate paired = regret::PairedDifference(kPointsA, kPointsB);
  const regret::Estimate none = regret::Summarise({});
  const Case cases[] = {
      {"mean", 0x1.eeeeeeeeeeeefp-2, 0x1.eb4e0fa99792fp-2, mean.mean, mean.standard_error},
      {"points", 0x1.cp-1, 0x1.6fa6ea162d0fp-1, points.mean, points.standard_error},
      {"paired", 0x1.2p+0, 0x1.190f291ba9a75p-1, paired.mean, paired.standard_error},
      {"no value", 0.0, 0.0, none.mean, none.standard_error},
  };
  for (const Case& c : cases) ExpectBits(c);
  EXPECT_EQ(mean.samples, 7);
  EXPECT_EQ(points.samples, 8);
  EXPECT_EQ(paired.samples, 8);
  EXPECT_EQ(none.samples, 0);
}

}  // namespace
