#pragma once
/** SpectrumAnalyzer: the display spectrum of processors with a spectrum view.

    Takes a stereo signal one frame at a time and keeps 128 band levels in dB
    on a logarithmic 20 Hz .. 20 kHz axis: a 4096-point Hann-windowed FFT every
    1024 frames (75 % overlap), the loudest bin of each band (interpolated at
    the band centre where a band is narrower than a bin), peaks shown at once
    and falling at the fall speed. A full-scale sine on a bin reads 0 dB;
    silence and bands above the Nyquist frequency read -120 dB.

    Everything is allocated at construction; push never allocates. The FFT
    runs inside the push that completes a hop, so that call is the costly one.
    Owned by one processor and used on the thread that runs it; the interface
    sees copies of the bands through the processor's meters.  [audio] */

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvella::dsp {

class SpectrumAnalyzer {
public:
    static constexpr int fft_size = 4096;
    static constexpr int hop = 1024;
    static constexpr int band_count = 128;
    static constexpr float floor_db = -120.0f;

    /** Which signal is analysed: 0 stereo (mid), 1 left, 2 right, 3 side. */
    enum Source : unsigned { stereo = 0, left = 1, right = 2, side = 3 };

    /** An analyzer at 48000 Hz, source stereo, fall speed 20 dB/s, bands at
        -120 dB. Allocates its ring and work arrays.  [any] */
    SpectrumAnalyzer();

    /** Copies allocate (never on the audio thread); moves do not.  [any] */
    SpectrumAnalyzer(const SpectrumAnalyzer& other);
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer& other);
    SpectrumAnalyzer(SpectrumAnalyzer&& other) noexcept;
    SpectrumAnalyzer& operator=(SpectrumAnalyzer&& other) noexcept;
    ~SpectrumAnalyzer() = default;

    /** Feeds one frame; every 1024 frames, once the ring has first filled,
        refreshes the bands.  [audio] */
    void push(float left, float right) noexcept;

    /** Feeds the first min(left, right) frames of a block.  [audio] */
    void push_block(std::span<const float> left, std::span<const float> right) noexcept;

    /** The 128 band levels in dB, lowest band first.  [audio] */
    std::span<const float, band_count> bands() const noexcept { return bands_; }

    /** Sets the sample rate (Hz) and empties the ring: the next refresh comes
        4096 frames later with the new band-to-bin mapping.  [audio] */
    void prepare(float rate_hz) noexcept;

    /** Zeroes the ring, empties it and sets every band to -120 dB.  [audio] */
    void reset() noexcept;

    /** Fall speed of the bands in dB per second.  [audio] */
    void set_fall_speed(float db_per_second) noexcept { fall_speed_ = db_per_second; }

    /** Any value other than 1, 2 or 3 analyses the stereo mid.  [audio] */
    void set_source(unsigned source) noexcept { source_ = source; }

    /** A "source" parameter value to the source index: rounded half away from
        zero and limited to 0..3 (NaN gives 0).  [any] */
    static unsigned source_from_param(float value) noexcept;

    float rate_hz() const noexcept { return rate_; }
    float fall_speed() const noexcept { return fall_speed_; }
    unsigned source() const noexcept { return source_; }

    /** Runs the transform and updates the bands from the ring as it stands.
        push calls it; public so that its cost can be measured alone.  [audio] */
    void refresh() noexcept;

private:
    struct BandBins {
        unsigned lo = 0, hi = 0; // largest bin of lo..hi when hi > lo
        float centre_bin = 1;    // else interpolate here
        bool above_nyquist = false;
    };

    void point_into_storage() noexcept;
    void map_bands() noexcept;
    void make_twiddles() noexcept;
    void fft() noexcept;

    // One block of heap for ring, window, work arrays and twiddles, made at construction.
    std::vector<float> storage_;
    float* ring_ = nullptr;
    float* window_ = nullptr;
    float* real_ = nullptr;
    float* imag_ = nullptr;
    float* twiddles_ = nullptr;
    int fill_ = 0;

    std::array<float, band_count> bands_ {};
    std::array<BandBins, band_count> mapping_ {};
    float mapped_rate_ = 0.0f;

    float rate_ = 48000.0f;
    float fall_speed_ = 20.0f;
    unsigned source_ = stereo;
};

} // namespace orvella::dsp
