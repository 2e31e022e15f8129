// Aiming along a free path: where the path of a shot crosses the tee line,
// measured with the library. Players that aim at stones share it.
#pragma once

#include <cstdint>

namespace tactics {

// Where the free path of a shot that rests `beyond` metres behind the tee
// crosses the tee line, as an offset across the sheet from the tee (positive:
// toward larger x). A shot whose path curls in, aimed that far to the other
// side of a stone, meets it head-on: paths that end near the house differ by
// little more than a shift. About twenty simulations a call.
double MeasurePathOffset(double beyond, uint8_t curl);

}  // namespace tactics
