#pragma once
// The displayed state of one stereo level meter, kept by whoever owns the
// meter (a document keeps one per track and one for the master) and only
// read by the painters of meters.hpp. Plain data, no toolkit.  [any]

#include <array>

namespace orvella::editors {

struct StereoMeter {
    std::array<float, 2> level_db{-60.0f, -60.0f};  // falling level bar, dBFS, never below -60
    std::array<float, 2> peak_db{-60.0f, -60.0f};   // held peak, dBFS
    std::array<float, 2> hold_s{0.0f, 0.0f};        // seconds since the held peak was set
    bool clip = false;                              // latched clip flag, cleared by the meter's owner
    friend bool operator==(const StereoMeter&, const StereoMeter&) = default;
};

} // namespace orvella::editors
