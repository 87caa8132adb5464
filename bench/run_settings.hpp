#pragma once
// What the long benchmarks share: counts set from the environment and the
// median of their rounds.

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

} // namespace orvella::bench
