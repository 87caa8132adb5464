#pragma once
/** DelayLine: the ring of the delay, chorus, flanger and modulator. A buffer
    of samples and the slot written next; reading at distance k gives the slot
    k places behind it, so a read before the frame's write at distance 1 is
    the previous frame, and a read after it is the sample just written.
    Fractional distances interpolate linearly between floor(d) and
    floor(d) + 1.

    allocate allocates; everything else is real-time safe. A plain value owned
    by one processor.  [audio] */

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvella::dsp {

class DelayLine {
public:
    /** Zeroed ring of max(slots, 2) slots, position 0.  [worker] */
    void allocate(std::size_t slots);
    /** Zeroes the ring; the position stays.  [audio] */
    void clear() noexcept;

    std::size_t size() const noexcept { return buffer_.size(); }
    std::uint32_t position() const noexcept { return position_; }

    /** Stores x at the position and advances it.  [audio] */
    void write(float x) noexcept {
        buffer_[position_] = x;
        position_ = position_ + 1 == buffer_.size() ? 0 : position_ + 1;
    }

    /** The slot k places behind the position, k limited to 1..size.  [audio] */
    float at(std::size_t k) const noexcept {
        const std::size_t n = buffer_.size();
        k = k < 1 ? 1 : (k > n ? n : k);
        return buffer_[position_ >= k ? position_ - k : position_ + n - k];
    }

    /** Linear interpolation at distance d, held within [1, size - 1].  [audio] */
    float read(float d) const noexcept {
        const auto top = static_cast<float>(buffer_.size() - 1);
        d = d > 1.0f ? (d < top ? d : top) : 1.0f;
        const auto i = static_cast<std::size_t>(d);
        const std::size_t n = buffer_.size();
        const std::size_t ia = position_ >= i ? position_ - i : position_ + n - i;
        const std::size_t ib = ia == 0 ? n - 1 : ia - 1;
        const float a = buffer_[ia];
        return a + (buffer_[ib] - a) * (d - static_cast<float>(i));
    }

    /** A read that moves between two delay times: at `target` + offset when
        `position` is 1 or more, else the equal-power blend of `start` +
        offset (cos) and `target` + offset (sin) at position × π/2. Each
        distance is held within [1, max_distance], then [1, size - 1].
        Needs max_distance >= 1.  [audio] */
    float read_crossfade(float offset, float max_distance, float start, float target,
                         float position) const noexcept;

private:
    std::vector<float> buffer_ = std::vector<float>(2);
    std::uint32_t position_ = 0;
};

} // namespace orvella::dsp
