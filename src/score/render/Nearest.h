#pragma once

#include <climits>
#include <cmath>

namespace CvRender {

// The integer nearest to v, an exact half going to the even neighbour; values
// beyond the integer range give its nearest end, NaN gives 0.
inline int Nearest(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= INT_MAX) return INT_MAX;
    if (v <= INT_MIN) return INT_MIN;
    return static_cast<int>(std::nearbyint(v));
}

} // namespace CvRender
