/*
 * Checks the convolver against a plain double-precision convolution and against itself under
 * different block sizes. Audio is processed in place and comes out 128 samples late, a delay that
 * the reference includes. The tests also cover the partition count, an empty response, reset and
 * the ban on allocating while processing.
 */
#include <orvella/dsp/convolver.hpp>

#include <orvella/core/realtime_alloc.hpp>

#include "support/signals.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;

/** Convolution computed directly in double precision, delayed by `delay`. */
std::vector<double> direct(const std::vector<float>& x, const std::vector<float>& h, std::size_t delay) {
    std::vector<double> y(x.size(), 0.0);
    // The first `delay` outputs stay 0, and a delay as long as the input leaves only zeros.
    for (std::size_t n = delay; n < x.size(); ++n) {
        const std::size_t m = n - delay;
        double sum = 0.0;
        // The test k <= m treats input before the start as silence and keeps the unsigned m - k
        // from wrapping.
        for (std::size_t k = 0; k < h.size() && k <= m; ++k)
            sum += static_cast<double>(h[k]) * static_cast<double>(x[m - k]);
        y[n] = sum;
    }
    return y;
}

std::vector<float> run_in_blocks(Convolver& c, std::vector<float> x, std::size_t block) {
    // The last block may be shorter: 9000 samples in blocks of 4096 give 4096, 4096 and 808. A
    // block of 0 would loop forever.
    for (std::size_t at = 0; at < x.size(); at += block)
        c.process(std::span(x).subspan(at, std::min(block, x.size() - at)));
    return x;
}

/** A decaying response, like a short room or cabinet. */
std::vector<float> decaying_response(std::size_t length) {
    auto h = noise(length, 1.0, 77);
    // The envelope falls from 1 to about e^-4, or 0.018, whatever the length.
    for (std::size_t i = 0; i < length; ++i)
        h[i] *= std::exp(-4.0f * static_cast<float>(i) / static_cast<float>(length));
    return h;
}

TEST(Convolver, PartitionsCoverTheResponseIn128SampleSteps) {
    struct Case {
        std::size_t length, partitions;
    };
    // The count is the length divided by 128, rounded up, but at least 1: 129 gives 2, 1000 gives
    // 8 and an empty response still has one.
    constexpr Case cases[] = { { 0, 1 }, { 1, 1 }, { 127, 1 }, { 128, 1 }, { 129, 2 }, { 256, 2 }, { 1000, 8 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const Convolver conv(std::vector<float>(c.length, 0.25f));
        EXPECT_EQ(conv.partitions(), c.partitions);
    }
}

TEST(Convolver, UnitImpulseDelaysByExactly128) {
    Convolver conv(std::vector<float>{ 1.0f });
    const auto x = noise(1000, 0.8, 3);
    const auto y = run_in_blocks(conv, x, 1000);
    for (std::size_t i = 0; i < 128; ++i)
        ASSERT_EQ(y[i], 0.0f) << i;
    for (std::size_t i = 128; i < y.size(); ++i)
        ASSERT_NEAR(y[i], x[i - 128], 1e-6) << i;

    // A click comes out as a click 128 samples later, nowhere else.
    Convolver click_conv(std::vector<float>{ 1.0f });
    std::vector<float> click(512, 0.0f);
    click[10] = 1.0f;
    const auto out = run_in_blocks(click_conv, click, 512);
    const auto peak = std::max_element(out.begin(), out.end(),
                                       [](float a, float b) { return std::fabs(a) < std::fabs(b); });
    // The click went in at 10, and 10 + 128 = 138.
    EXPECT_EQ(peak - out.begin(), 138);
    EXPECT_NEAR(*peak, 1.0f, 1e-6);
}

// No result is ready until 128 samples have been gathered, so even a loud first block is
// overwritten with exact zeros.
TEST(Convolver, FirstBlockIsSilentWhateverTheInput) {
    for (const std::size_t length : { std::size_t{ 1 }, std::size_t{ 300 } }) {
        SCOPED_TRACE(length);
        Convolver conv(decaying_response(length));
        auto x = std::vector<float>(128, 1.0f);
        conv.process(x);
        EXPECT_EQ(x, std::vector<float>(128, 0.0f));
    }
}

// The 700-sample response spans six partitions. Accuracy is judged relative to the loudest
// expected sample.
TEST(Convolver, AnyBlockLengthGivesTheSameOutputAsDirectConvolution) {
    const auto h = decaying_response(700);
    const auto x = noise(9000, 0.9, 11);
    const auto expect = direct(x, h, 128);
    double peak = 0.0;
    for (const double v : expect)
        peak = std::max(peak, std::fabs(v));

    Convolver reference(h);
    const auto whole = run_in_blocks(reference, x, x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(whole[i], expect[i], 1e-5 * peak) << i;

    for (const std::size_t block : { 1, 5, 128, 1000, 4096 }) {
        SCOPED_TRACE(block);
        Convolver conv(h);
        // This comparison is exact: results may depend on a sample's position in the stream but
        // not on where calls begin or end. A block of 5 does not divide 128, and 1000 crosses
        // several partitions within one call.
        EXPECT_EQ(run_in_blocks(conv, x, block), whole);
    }
}

TEST(Convolver, EmptyResponseGivesSilence) {
    Convolver conv(std::vector<float>{});
    const auto y = run_in_blocks(conv, noise(600, 1.0, 5), 64);
    EXPECT_EQ(y, std::vector<float>(600, 0.0f));
}

TEST(Convolver, ResetForgetsThePastButKeepsTheResponse) {
    const auto h = decaying_response(300);
    const auto x = noise(2000, 0.5, 21);
    Convolver fresh(h);
    const auto expect = run_in_blocks(fresh, x, 100);

    Convolver used(h);
    // 777 is 6 x 128 + 9, so reset must also drop nine samples of a partition that is not yet
    // full.
    run_in_blocks(used, noise(777, 1.0, 9), 50); // stops mid-block
    used.reset();
    EXPECT_EQ(run_in_blocks(used, x, 100), expect);
}

TEST(Convolver, ProcessNeverAllocates) {
    Convolver conv(decaying_response(2000));
    // The response and the buffer are allocated before the scope opens, so only process and reset
    // are counted.
    auto x = noise(4096, 0.5, 1);
    const auto before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope real_time;
        conv.process(x);
        // Three samples leave a partition part-filled, so reset and the next call start from an
        // uneven position.
        conv.process(std::span(x).first(3));
        conv.reset();
        conv.process(x);
    }
    // The counter belongs to the thread and may already hold earlier violations, hence the
    // difference.
    EXPECT_EQ(rt::thread_allocation_violations() - before, 0u);
}

} // namespace
} // namespace orvella::dsp
