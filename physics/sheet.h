// Geometry of the sheet, in metres. x runs across the sheet, y along it;
// stones travel toward smaller y.
#pragma once

namespace curlsim {

inline constexpr double kStoneRadius = 0.145;
inline constexpr double kSheetWidth = 4.75;  // side lines at x = 0 and x = 4.75
inline constexpr double kTeeX = 2.375;
inline constexpr double kTeeY = 4.88;
inline constexpr double kHouseRadiusSquared = 3.900625;  // 1.975^2
inline constexpr double kFarHogLine = 11.281;            // inner edge
inline constexpr double kBackLine = 3.051;               // outer edge
inline constexpr double kReleaseX = 2.375;
inline constexpr double kReleaseY = 33.226;  // on the near hog line

}  // namespace curlsim
