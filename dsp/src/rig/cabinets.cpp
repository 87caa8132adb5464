/*
 * Embeds nine cabinet responses in the program's read-only data and turns them into sample vectors
 * ready for use. One function copies the embedded bytes of a cabinet into floats; the other
 * resamples a 48 kHz response to the running rate and evens out its loudness. Neither keeps state
 * between calls, and the second accepts a response from elsewhere too.
 */
#include <orvella/dsp/cabinets.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

// The responses are linked in as they are committed (scripts/render-cabinets
// writes them), without a conversion into a source array.
#define ORVELLA_EMBED_CABINET(n)                                                                   \
    __asm__(".section .rodata\n.balign 16\n.globl orvella_cabinet_" #n "_begin\n"                \
            ".type orvella_cabinet_" #n "_begin, @object\norvella_cabinet_" #n "_begin:\n"          \
            ".incbin \"" ORVELLA_CABINET_DIR "/cabinet_" #n ".f32\"\n"                           \
            ".globl orvella_cabinet_" #n "_end\norvella_cabinet_" #n "_end:\n.previous\n");       \
    extern "C" const unsigned char orvella_cabinet_##n##_begin[];                                 \
    extern "C" const unsigned char orvella_cabinet_##n##_end[];

ORVELLA_EMBED_CABINET(0)
ORVELLA_EMBED_CABINET(1)
ORVELLA_EMBED_CABINET(2)
ORVELLA_EMBED_CABINET(3)
ORVELLA_EMBED_CABINET(4)
ORVELLA_EMBED_CABINET(5)
ORVELLA_EMBED_CABINET(6)
ORVELLA_EMBED_CABINET(7)
ORVELLA_EMBED_CABINET(8)

namespace orvella::dsp {
namespace {

struct Embedded {
    const unsigned char* begin;
    const unsigned char* end;
};

// A row's position is its cabinet index, so reordering rows changes which response an index
// returns.
const std::array<Embedded, k_cabinet_count> k_embedded { {
    { orvella_cabinet_0_begin, orvella_cabinet_0_end },
    { orvella_cabinet_1_begin, orvella_cabinet_1_end },
    { orvella_cabinet_2_begin, orvella_cabinet_2_end },
    { orvella_cabinet_3_begin, orvella_cabinet_3_end },
    { orvella_cabinet_4_begin, orvella_cabinet_4_end },
    { orvella_cabinet_5_begin, orvella_cabinet_5_end },
    { orvella_cabinet_6_begin, orvella_cabinet_6_end },
    { orvella_cabinet_7_begin, orvella_cabinet_7_end },
    { orvella_cabinet_8_begin, orvella_cabinet_8_end },
} };

} // namespace

std::vector<float> builtin_cabinet(std::size_t index) {
    // at() throws std::out_of_range for an index past the table.
    const Embedded& e = k_embedded.at(index);
    const auto bytes = static_cast<std::size_t>(e.end - e.begin);
    // Integer division drops an incomplete float at the end of the data.
    std::vector<float> out(bytes / 4);
    // Stored little-endian, as every target of the program is.
    static_assert(sizeof(float) == 4);
    if (!out.empty())
        std::memcpy(out.data(), e.begin, out.size() * 4);
    return out;
}

std::vector<float> cabinet_at_rate(std::span<const float> h, std::uint32_t rate_hz) {
    const std::uint32_t rate = std::max<std::uint32_t>(rate_hz, 1);
    const float ratio = 48000.0f / static_cast<float>(rate);
    // Keeps the duration: 1000 samples at 96000 Hz have a ratio of 0.5 and become 2000. An empty
    // response gives length 0, so h.size() - 1 below is never reached.
    const auto length = static_cast<std::size_t>(static_cast<float>(h.size()) / ratio);
    std::vector<float> out(length);
    for (std::size_t i = 0; i < length; ++i) {
        const float at = static_cast<float>(i) * ratio;
        // Linear interpolation between neighbours; past the last sample its value is held.
        const std::size_t j = std::min(static_cast<std::size_t>(at), h.size() - 1);
        const float next = j + 1 < h.size() ? h[j + 1] : h[j];
        out[i] = h[j] + (next - h[j]) * (at - static_cast<float>(j));
    }

    // Mean power over 32 log-spaced frequencies from 100 to 5000 Hz, by direct Fourier sums.
    double power = 0.0;
    for (int k = 0; k < 32; ++k) {
        const double hz = 100.0 * std::pow(50.0, k / 31.0);
        const double w = 2.0 * std::numbers::pi * hz / rate;
        double re = 0.0, im = 0.0;
        for (std::size_t n = 0; n < out.size(); ++n) {
            re += out[n] * std::cos(w * static_cast<double>(n));
            im -= out[n] * std::sin(w * static_cast<double>(n));
        }
        power += re * re + im * im;
    }
    // The floor keeps a silent response from being divided by zero.
    const double magnitude = std::max(std::sqrt(power / 32.0), 1e-6);
    for (float& x : out)
        x = static_cast<float>(x / magnitude);
    return out;
}

} // namespace orvella::dsp
