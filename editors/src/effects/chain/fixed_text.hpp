#pragma once
// Numbers with fixed decimals as the chain editor shows them: halves
// rounded away from zero (printf alone would round them to even), and no
// "-0".  [any]

#include <cmath>
#include <cstdio>
#include <string>

namespace orvella::editors {

inline std::string fixed_text(double value, int decimals, bool sign = false) {
    const double scale = std::pow(10.0, decimals);
    double r = std::round(value * scale) / scale;
    r = r == 0.0 ? 0.0 : r;
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, sign ? "%+.*f" : "%.*f", decimals, r);
    return buffer;
}

} // namespace orvella::editors
