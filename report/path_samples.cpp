#include "report/path_samples.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace report {
namespace {

// A piece never spans more than this many frames: a long smooth path would
// otherwise cost time in the square of its length to check.
constexpr int kLongestPiece = 100;

int64_t Millimetres(float metres) {
  return std::llround(std::clamp(static_cast<double>(metres), -kFarthestPlace, kFarthestPlace) *
                      1000.0);
}

PathSample Rounded(const std::vector<StonePosition>& points, int index) {
  return {index, Millimetres(points[index].x), Millimetres(points[index].y)};
}

// Whether the piece from `from` through `middle` to `to`, as kept (rounded),
// puts every point between them within the tolerance.
bool Fits(const std::vector<StonePosition>& points, const std::vector<double>& times,
          const PathSample& from, const PathSample& middle, const PathSample& to) {
  for (int k = from.index + 1; k < to.index; ++k) {
    const StonePosition p = PieceAt(from, middle, to, times, times[k]);
    if (std::hypot(p.x - points[k].x, p.y - points[k].y) > kPathTolerance) return false;
  }
  return true;
}

}  // namespace

StonePosition PieceAt(const PathSample& from, const PathSample& middle, const PathSample& to,
                      const std::vector<double>& times, double t) {
  const double ta = times[from.index], tb = times[to.index];
  double wa = 0.0, wm = 0.0, wb = 0.0;
  if (middle.index == to.index) {
    // Step 1. Two frames: a straight line.
    wb = tb > ta ? (t - ta) / (tb - ta) : 1.0;
    wa = 1.0 - wb;
  } else {
    // Step 2. Three: the quadratic through them (Lagrange's weights).
    const double tm = times[middle.index];
    wa = (t - tm) * (t - tb) / ((ta - tm) * (ta - tb));
    wm = (t - ta) * (t - tb) / ((tm - ta) * (tm - tb));
    wb = (t - ta) * (t - tm) / ((tb - ta) * (tb - tm));
  }
  const auto mix = [&](int64_t a, int64_t m, int64_t b) {
    return (wa * static_cast<double>(a) + wm * static_cast<double>(m) +
            wb * static_cast<double>(b)) /
           1000.0;
  };
  return {static_cast<float>(mix(from.x_mm, middle.x_mm, to.x_mm)),
          static_cast<float>(mix(from.y_mm, middle.y_mm, to.y_mm))};
}

std::vector<PathSample> KeptSamples(const std::vector<StonePosition>& points,
                                    const std::vector<double>& times) {
  assert(points.size() == times.size());
  std::vector<PathSample> kept;
  const int last = static_cast<int>(points.size()) - 1;
  if (last < 0) return kept;
  kept.push_back(Rounded(points, 0));
  while (kept.back().index < last) {
    const PathSample from = kept.back();
    // Step 1. The last two frames: a straight piece.
    if (from.index + 1 == last) {
      kept.push_back(Rounded(points, last));
      kept.push_back(Rounded(points, last));
      continue;
    }
    // Step 2. A long piece from here whose quadratic fits every frame in it
    // (one of two steps fits: it has no frame but its three): lengths
    // doubled while they fit, then the longest that fits between the last
    // that did and the first that did not. Each piece tried is checked.
    const int longest = std::min(last - from.index, kLongestPiece);
    const auto fits = [&](int length) {
      const int to = from.index + length;
      return Fits(points, times, from, Rounded(points, (from.index + to) / 2), Rounded(points, to));
    };
    int good = 2, bad = longest + 1;
    while (good < longest) {
      const int length = std::min(2 * good, longest);
      if (!fits(length)) {
        bad = length;
        break;
      }
      good = length;
    }
    while (bad - good > 1) {
      const int length = (good + bad) / 2;
      (fits(length) ? good : bad) = length;
    }
    const int to = from.index + good;
    kept.push_back(Rounded(points, (from.index + to) / 2));
    kept.push_back(Rounded(points, to));
  }
  // Rounded, a kept point is within the tolerance of itself.
  static_assert(kPathTolerance > 0.0005 * 1.4143, "rounding to the millimetre fits the bound");
  return kept;
}

void AppendSamples(std::string& out, const std::vector<PathSample>& samples) {
  static_assert(sizeof(kSampleDigits) == 65, "64 digits");
  const auto append = [&out](int64_t number) {
    uint64_t coded = static_cast<uint64_t>(number < 0 ? -number : number) << 1 | (number < 0);
    do {
      const uint64_t digit = coded & 31u;
      coded >>= 5;
      out += kSampleDigits[digit | (coded != 0 ? 32u : 0u)];
    } while (coded != 0);
  };
  out += '"';
  PathSample previous{};
  for (const PathSample& s : samples) {
    append(int64_t{s.index} - previous.index);
    append(s.x_mm - previous.x_mm);
    append(s.y_mm - previous.y_mm);
    previous = s;
  }
  out += '"';
}

}  // namespace report
