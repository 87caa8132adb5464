#pragma once
/** RealFft: real-to-complex transforms of one size over FFTW3 (single
    precision), forward and inverse, both unscaled (forward then inverse
    multiplies by the size).

    The plans of each size are made once per process and kept: the FFTW
    planner is not thread-safe, so making them is serialised by a lock,
    while executing a plan on an object's own buffers is safe from any
    number of threads. Plans are made without measuring, so a result does not
    depend on timing and repeats exactly.

    Each object owns its time buffer (size values) and bin buffer
    (size / 2 + 1 values). Creating one allocates; the transforms do not.
    An object is used by one thread at a time.  [any] */

#include <complex>
#include <cstddef>
#include <span>

namespace orvella::dsp {

class RealFft {
public:
    /** Transforms of `size` points (at least 2, even). Allocates; may wait for
        the planner lock the first time a size is used.  [worker] */
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const noexcept { return size_; }
    /** The time-domain samples: the input of forward(), the output of inverse().  [any] */
    std::span<float> time() noexcept { return { time_, size_ }; }
    /** The bins 0..size/2: the output of forward(), the input of inverse().  [any] */
    std::span<std::complex<float>> bins() noexcept { return { bins_, size_ / 2 + 1 }; }

    /** time() -> bins(). time() is kept.  [any] */
    void forward() noexcept;
    /** bins() -> time(), unscaled. bins() is overwritten with scratch.  [any] */
    void inverse() noexcept;

private:
    std::size_t size_ = 0;
    float* time_ = nullptr;
    std::complex<float>* bins_ = nullptr;
    void* forward_plan_ = nullptr;
    void* inverse_plan_ = nullptr;
};

} // namespace orvella::dsp
