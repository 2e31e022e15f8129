/*
 * Checks how a stone's path is thinned for the report page and then written as text. KeptSamples
 * takes one position per frame, together with the frame times, and keeps an odd-length list: the
 * first frame, then a middle and an end sample for each piece, where each piece's end is the next
 * piece's start. PieceAt redraws a piece at any time, and every frame must lie within
 * kPathTolerance of that curve. AppendSamples writes the samples as one quoted string of
 * variable-length numbers, each sample stored as differences from the one before, and Numbers
 * decodes that string with the kSampleDigits alphabet.
 */
#include "report/path_samples.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace report {
namespace {

// Each case gives a frame count, the stone's position as a function of time and an upper bound on
// the number of samples kept.
struct PathCase {
  const char* name;
  int frames;
  std::function<StonePosition(double)> place;  // where the stone is at a time (s)
  size_t most_samples;                         // a smooth path keeps few frames
};

// GoogleTest uses this overload to print a case by its name.
void PrintTo(const PathCase& c, std::ostream* os) { *os << c.name; }

// Frames every 0.1 s, the last one earlier, as a shot's last frame is.
std::vector<double> Times(int frames) {
  // For 60 frames the times run from 0.0 to 5.8, then end at 5.837 instead of 5.9; one frame gives
  // {0}, and two frames give {0, 0.037}.
  std::vector<double> times(frames);
  for (int k = 0; k < frames; ++k) times[k] = k * 0.1;
  if (frames > 1) times.back() = (frames - 2) * 0.1 + 0.037;
  return times;
}

const PathCase kPaths[] = {
    {"at rest", 60,
     [](double) {
       return StonePosition{1.2f, 30.0f};
     },
     3},
    {"one frame", 1,
     [](double) {
       return StonePosition{0.5f, 1.0f};
     },
     1},
    {"two frames", 2,
     [](double t) {
       return StonePosition{0.0f, static_cast<float>(t)};
     },
     3},
    {"a draw slowing and curling", 250,
     [](double t) {
       return StonePosition{static_cast<float>(2.3 - 0.002 * t * t * t / 3.0),
                            static_cast<float>(0.3 + 2.4 * t - 0.045 * t * t)};
     },
     40},
    {"a takeout hitting a stone at 2 s", 60,
     [](double t) {
       return t < 2.0 ? StonePosition{2.0f, static_cast<float>(30.0 + 3.0 * t)}
                      : StonePosition{static_cast<float>(2.0 + 1.1 * (t - 2.0)),
                                      static_cast<float>(36.0 + 0.4 * (t - 2.0))};
     },
     20},
    {"a wobble every frame", 40,
     [](double t) {
       const int k = static_cast<int>(std::lround(t * 10.0));
       return StonePosition{static_cast<float>(k % 2 == 0 ? 0.0 : 0.05), static_cast<float>(t)};
     },
     41},
};

class PathSamples : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathSamples, KeepTheEndsAndFollowEveryFrameWithinTheTolerance) {
  const PathCase& c = GetParam();
  const std::vector<double> times = Times(c.frames);
  std::vector<StonePosition> points(times.size());
  for (size_t k = 0; k < times.size(); ++k) points[k] = c.place(times[k]);
  const std::vector<PathSample> kept = KeptSamples(points, times);

  // The first frame, then pieces of a middle and an end, the last the last.
  ASSERT_EQ(kept.size() % 2, 1u);
  EXPECT_EQ(kept.front().index, 0);
  EXPECT_EQ(kept.back().index, c.frames - 1);
  EXPECT_LE(kept.size(), c.most_samples);
  for (size_t p = 0; p + 2 < kept.size(); p += 2) {
    const PathSample &from = kept[p], &middle = kept[p + 1], &to = kept[p + 2];
    ASSERT_LT(from.index, middle.index) << "piece " << p / 2;
    ASSERT_LE(middle.index, to.index) << "piece " << p / 2;
    // A middle sample may share the end frame only when the piece spans two adjacent frames.
    ASSERT_TRUE(middle.index < to.index || to.index == from.index + 1) << "piece " << p / 2;
    // Every frame of the piece, the kept ones too, where the page puts it.
    for (int k = from.index; k <= to.index; ++k) {
      const StonePosition shown = PieceAt(from, middle, to, times, times[k]);
      // The extra 1e-6 allows for float rounding.
      EXPECT_LE(std::hypot(shown.x - points[k].x, shown.y - points[k].y), kPathTolerance + 1e-6)
          << "frame " << k;
    }
  }
}

std::string CaseName(const ::testing::TestParamInfo<PathCase>& param) {
  std::string name = param.param.name;
  // Parameter names may hold only letters, digits and underscores, so "a draw slowing and curling"
  // becomes a_draw_slowing_and_curling.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Paths, PathSamples, ::testing::ValuesIn(kPaths), CaseName);

// The page's reading of the samples' text, as path_samples.h describes it.
std::vector<int64_t> Numbers(const std::string& text) {
  // Each character's index in kSampleDigits is a six-bit digit: its low five bits supply the next
  // five bits of the number, lowest first, and bit 32 means more digits follow. The finished value
  // keeps the sign in its lowest bit and the magnitude above it, so -1 is coded 3 in one digit,
  // and -16 is coded 33, written as digits 33 then 1.
  const std::string digits = kSampleDigits;
  std::vector<int64_t> numbers;
  uint64_t coded = 0;
  int shift = 0;
  for (const char c : text) {
    const uint64_t digit = digits.find(c);
    // A character outside the alphabet makes find return npos, which fails this check.
    EXPECT_LT(digit, 64u) << c;
    coded |= (digit & 31u) << shift;
    shift += 5;
    if ((digit & 32u) != 0) continue;
    const auto magnitude = static_cast<int64_t>(coded >> 1);
    numbers.push_back((coded & 1u) != 0 ? -magnitude : magnitude);
    coded = 0;
    shift = 0;
  }
  // A last digit with bit 32 set would leave shift nonzero.
  EXPECT_EQ(shift, 0) << "a number left unfinished";
  return numbers;
}

TEST(PathSamplesText, HoldsEachSampleAsDifferencesFromTheOneBefore) {
  const std::vector<PathSample> samples = {
      {0, 0, 0}, {1, -1, 15}, {3, 15, -16}, {40, -1024, 1023}, {41, 1'000'000'000'000, -1}};
  std::string text;
  AppendSamples(text, samples);
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ(text.front(), '"');
  EXPECT_EQ(text.back(), '"');
  // The only quote is the closing one, and no backslash or '<' appears between the quotes.
  EXPECT_EQ(text.find_first_of("\"\\<", 1), text.size() - 1);
  const std::vector<int64_t> numbers = Numbers(text.substr(1, text.size() - 2));
  ASSERT_EQ(numbers.size(), 3 * samples.size());
  PathSample at{};
  for (size_t k = 0; k < samples.size(); ++k) {
    // Adding each triple of differences to the previous sample, starting from zeros, must rebuild
    // every sample exactly.
    at = {at.index + static_cast<int>(numbers[3 * k]), at.x_mm + numbers[3 * k + 1],
          at.y_mm + numbers[3 * k + 2]};
    EXPECT_EQ(at.index, samples[k].index);
    EXPECT_EQ(at.x_mm, samples[k].x_mm);
    EXPECT_EQ(at.y_mm, samples[k].y_mm);
  }
}

}  // namespace
}  // namespace report
