#pragma once
// A delay ring of the pitch processor and the doubler. The write position
// points at the slot written next; after a write, distance 1 is the sample
// just written and distance d the one written d - 1 samples earlier.
// Fractional distances are read linearly.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace orvella::dsp::detail {

class SampleRing {
public:
    /** A zeroed ring of `length` samples (at least 2).  [ui] [worker] */
    void resize(std::size_t length) {
        samples_.assign(std::max<std::size_t>(length, 2), 0.0f);
        write_ = 0;
    }
    /** Zeroes the samples; the write position stays.  [audio] */
    void clear() noexcept { std::fill(samples_.begin(), samples_.end(), 0.0f); }

    std::size_t length() const noexcept { return samples_.size(); }

    void write(float x) noexcept {
        samples_[write_] = x;
        write_ = write_ + 1 == samples_.size() ? 0 : write_ + 1;
    }

    /** The sample at an integer distance, held within 1..length.  [audio] */
    float at(std::size_t distance) const noexcept {
        const std::size_t n = samples_.size();
        const std::size_t d = std::clamp<std::size_t>(distance, 1, n);
        return samples_[write_ >= d ? write_ - d : write_ + n - d];
    }

    /** A fractional distance within 1 .. length - 1.  [audio] */
    float read(float distance) const noexcept {
        const float whole = std::floor(distance);
        const auto i = static_cast<std::size_t>(whole);
        const float a = at(i);
        return a + (at(i + 1) - a) * (distance - whole);
    }

private:
    std::vector<float> samples_ = std::vector<float>(2, 0.0f);
    std::size_t write_ = 0;
};

} // namespace orvella::dsp::detail
