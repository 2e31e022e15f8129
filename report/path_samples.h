// A stone's path as a page stores it: of the library's frames, only those
// that the page cannot interpolate, in whole millimetres. The kept frames
// come as the first, then a middle and an end frame for each piece of the
// path; within a piece, the page puts the stone on the quadratic in time
// through its three frames (a stone slows smoothly between contacts). The
// frames are kept so that the page's place for the stone stays within
// kPathTolerance of the library's at every frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "curlsim/simulator.h"

namespace report {

// How far (m) a stone's position in the page may be from the library's, at
// any frame of its motion: rounding to the millimetre included.
inline constexpr double kPathTolerance = 0.002;

// The farthest place (m) from the sheet's origin that a sample holds: a
// stone played far beyond any speed of play may fly farther while the
// library still has it in play; the page shows it held at that distance.
// (Its millimetres stay whole numbers that the page's doubles hold exactly.)
inline constexpr double kFarthestPlace = 1e9;

// A kept frame of a path: its index among the path's points and its place
// in whole millimetres.
struct PathSample {
  int index = 0;
  int64_t x_mm = 0;
  int64_t y_mm = 0;
};

// The samples of a path: points[k] is where the stone is at times[k]
// (seconds, increasing). The first sample is the first point; then come
// pairs, a piece's middle and its end, the last end the last point. A piece
// of two frames only (the last one of a path, perhaps) has its end as its
// middle too: the page then interpolates linearly.
std::vector<PathSample> KeptSamples(const std::vector<StonePosition>& points,
                                    const std::vector<double>& times);

// Where the page has the stone at `t`, within the piece from `from` through
// `middle` to `to`, in metres; the page computes the same.
StonePosition PieceAt(const PathSample& from, const PathSample& middle, const PathSample& to,
                      const std::vector<double>& times, double t);

// The digits of the samples' text, each worth its place here: 5 bits of a
// number, and 32 when more digits of the number follow.
inline constexpr char kSampleDigits[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Appends the samples as the page reads them, one JSON string: index, x and
// y of the first sample, then for each later sample its differences from
// the one before, each number as its magnitude times two (plus one when it
// is negative) in digits of 5 bits, the lowest first.
void AppendSamples(std::string& out, const std::vector<PathSample>& samples);

}  // namespace report
