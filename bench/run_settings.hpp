#pragma once
// What the long benchmarks share: counts set from the environment, the
// median of their rounds and the machine's load beside a reading.

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace orvella::bench {

/** The positive count in the environment variable `name`, else `fallback`. */
inline long env_count(const char* name, long fallback) {
    if (const char* s = std::getenv(name))
        if (const long v = std::atol(s); v > 0)
            return v;
    return fallback;
}

/** The middle value (the upper one of an even count), 0 for none. */
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

/** The one-minute load average, or -1 where it cannot be read. */
inline double load_average() {
    double load = 0.0;
    return ::getloadavg(&load, 1) == 1 ? load : -1.0;
}

} // namespace orvella::bench
