// The library's interface where players have always included it; the header
// itself is include/curlsim/simulator.h, which an installed copy provides as
// <curlsim/simulator.h>.
#pragma once
#include "curlsim/simulator.h"
