#include "orvella/engine/export/loudness_history.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::engine {

LoudnessHistory::LoudnessHistory(std::uint32_t sample_rate) {
    const auto [shelf, high_pass] = k_weighting(sample_rate);
    for (auto& channel : stages_) {
        channel[0] = shelf;
        channel[1] = high_pass;
    }
    block_ = sample_rate / 10 < 2 ? 1 : sample_rate / 10;
}

namespace {

// One K-weighting section for both channels side by side: the two lanes of
// a vector register, each the arithmetic of `KBiquad::step` step for step,
// so the bits are the same; one channel after the other, the filters'
// serial chains took a fifth of a small render's processor time.
struct StereoSection {
    double b0, b1, b2, a1, a2;
    double z1[2], z2[2];

    StereoSection(const KBiquad& left, const KBiquad& right) noexcept
        : b0(left.b0), b1(left.b1), b2(left.b2), a1(left.a1), a2(left.a2), z1{ left.z1, right.z1 },
          z2{ left.z2, right.z2 } {}
    void store(KBiquad& left, KBiquad& right) const noexcept {
        left.z1 = z1[0];
        left.z2 = z2[0];
        right.z1 = z1[1];
        right.z2 = z2[1];
    }
    void step(const double* x, double* y) noexcept {
        for (int c = 0; c < 2; ++c) {
            y[c] = b0 * x[c] + z1[c];
            z1[c] = b1 * x[c] - a1 * y[c] + z2[c];
            z2[c] = b2 * x[c] - a2 * y[c];
        }
    }
};

} // namespace

void LoudnessHistory::process(std::span<const float> left, std::span<const float> right) {
    const std::size_t n = std::min(left.size(), right.size());
    // The filters run on local copies through each stretch up to a block's
    // end, so their states stay in registers instead of going through
    // memory every sample. Both channels' sections share their
    // coefficients (one rate).
    StereoSection shelf(stages_[0][0], stages_[1][0]);
    StereoSection high(stages_[0][1], stages_[1][1]);
    double sum = sum_;
    std::uint32_t count = count_;
    for (std::size_t i = 0; i < n;) {
        const std::size_t end = i + std::min<std::size_t>(n - i, block_ - count);
        count += static_cast<std::uint32_t>(end - i);
        for (; i < end; ++i) {
            const double x[2] = { static_cast<double>(left[i]), static_cast<double>(right[i]) };
            double shelved[2], weighted[2];
            shelf.step(x, shelved);
            high.step(shelved, weighted);
            sum += weighted[0] * weighted[0] + weighted[1] * weighted[1];
        }
        if (count == block_) {
            blocks.push_back(sum / static_cast<double>(count));
            sum = 0.0;
            count = 0;
        }
    }
    shelf.store(stages_[0][0], stages_[1][0]);
    high.store(stages_[0][1], stages_[1][1]);
    sum_ = sum;
    count_ = count;
}

LoudnessFollower::LoudnessFollower(std::uint32_t sample_rate, const float* left, const float* right,
                                   std::uint64_t frames)
    : history_(sample_rate),
      follower_("loudness", left, right, [this](const float* l, const float* r, std::uint64_t from, std::uint64_t until) {
          // The room for every block is reserved: this appends without allocating.
          const auto n = static_cast<std::size_t>(until - from);
          history_.process({ l + from, n }, { r + from, n });
      }) {
    // Every block the render can complete has its room now: the thread
    // never allocates, and a render too long for it fails before it starts.
    const std::uint64_t block = sample_rate / 10 < 2 ? 1 : sample_rate / 10;
    history_.blocks.reserve(static_cast<std::size_t>(frames / block));
}

std::vector<double> LoudnessFollower::finish(std::uint64_t written) noexcept {
    follower_.finish(written);
    return std::move(history_.blocks);
}

namespace {

double lufs(double z) { return 10.0 * std::log10(z) - 0.691; }

/** 10·log10(mean) - 0.691 of the windows kept, -inf when the mean is not above 0. */
double mean_lufs(double sum, std::size_t kept) {
    const double mean = sum / static_cast<double>(kept);
    return mean > 0.0 ? lufs(mean) : -std::numeric_limits<double>::infinity();
}

} // namespace

std::optional<double> integrated_loudness(std::span<const double> blocks) {
    if (blocks.size() < 4)
        return std::nullopt;
    std::vector<double> windows(blocks.size() - 3);
    for (std::size_t i = 0; i < windows.size(); ++i)
        windows[i] = (blocks[i] + blocks[i + 1] + blocks[i + 2] + blocks[i + 3]) * 0.25;

    double sum = 0.0;
    std::size_t kept = 0;
    for (double z : windows)
        if (z > 0.0 && lufs(z) > -70.0) {
            sum += z;
            ++kept;
        }
    if (kept == 0)
        return std::nullopt;
    const double threshold = mean_lufs(sum, kept) - 10.0;

    sum = 0.0;
    kept = 0;
    for (double z : windows)
        if (z > 0.0 && lufs(z) > -70.0 && lufs(z) > threshold) {
            sum += z;
            ++kept;
        }
    if (kept == 0)
        return std::nullopt;
    return mean_lufs(sum, kept);
}

} // namespace orvella::engine
