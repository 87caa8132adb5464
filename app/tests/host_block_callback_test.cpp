// The window's block callback on hand-made periods: the processor hand-over
// through the two rings, the test tone (one continuous sine in place of the
// processor) and the peak cells.
#include "orvella/app/host_block_callback.hpp"

#include "orvella/core/realtime_alloc.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace orvella::app {
namespace {

/** Writes its mark on every output, so a period shows which one ran. */
class MarkProcessor final : public io::AudioCallback {
public:
    // The constructor counts up and the destructor down, so the counter tells how many processors
    // exist at a given moment. It is a plain int: processors that share it must be made and freed
    // on one thread, and it must outlive them.
    MarkProcessor(float mark, int* alive) : mark_(mark), alive_(alive) { ++*alive_; }
    ~MarkProcessor() override { --*alive_; }
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        for (float* channel : buffers.outputs)
            std::fill_n(channel, buffers.frames, mark_);
    }

private:
    float mark_;
    int* alive_;
};

/** Planar storage for one period and the view a back-end would hand over. */
struct Period {
    // The samples start at 0.0. The pointers lead into the vectors' own storage, so a test may
    // change samples in place between periods, but a channel that reallocates would leave its
    // pointer behind.
    Period(std::size_t inputs, std::size_t outputs, std::size_t frames)
        : in(inputs, std::vector<float>(frames)), out(outputs, std::vector<float>(frames)) {
        for (auto& c : in)
            in_ptrs.push_back(c.data());
        for (auto& c : out)
            out_ptrs.push_back(c.data());
        // Set last, once both pointer lists are complete, because push_back may move them while
        // they grow.
        view = { in_ptrs, out_ptrs, frames };
    }
    std::vector<std::vector<float>> in, out;
    std::vector<float*> in_ptrs, out_ptrs;
    io::BlockBuffers view;
};

// The buffer size stays at 256 even for tests that play periods of 16, 64 or 128 frames; the
// length of a period comes from its view.
io::StreamInfo stream_of(std::uint32_t inputs, std::uint32_t outputs, std::uint32_t rate) {
    io::StreamInfo info;
    info.sample_rate = rate;
    info.buffer_size = 256;
    info.inputs = inputs;
    info.outputs = outputs;
    return info;
}

/** A builder's first callback with the host's ring ends kept by the test. */
struct Rig {
    // Each ring is split between two sides: the builder gets the ends the audio side uses, and the
    // Rig keeps the other two to push new processors and pop old ones. `this->` is needed because
    // the bindings hide the members of the same name.
    explicit Rig(float mark, const io::StreamInfo& info) {
        auto [to_audio, from_host] = engine::make_ring<BlockProcessor>(2);
        auto [to_host, from_audio] = engine::make_ring<BlockProcessor>(2);
        this->to_audio = std::move(to_audio);
        this->from_audio = std::move(from_audio);
        // The lambda holds `this` to reach `alive`, so a Rig must stay where it was built.
        builder.emplace([this, mark](const io::StreamInfo&) { return std::make_unique<MarkProcessor>(mark, &alive); },
                        std::move(from_host), std::move(to_host), tone);
        callback = builder->take(info);
    }
    // Declared first and so destroyed last: the callback, the builder and the rings may still free
    // processors on their way out, and each of these counts down here.
    int alive = 0;
    std::shared_ptr<std::atomic<bool>> tone = std::make_shared<std::atomic<bool>>(false);
    ProcessorProducer to_audio;
    ProcessorConsumer from_audio;
    // Optional because the ring ends it needs exist only inside the constructor's body.
    std::optional<HostStreamBuilder> builder;
    std::unique_ptr<io::AudioCallback> callback;
};

TEST(HostBlockCallback, AHandOverPlaysTheNewProcessorAndSendsTheOldOneBackWithoutTouchingTheHeap) {
    const io::StreamInfo info = stream_of(0, 2, 48000);
    Rig rig(0.25f, info);
    Period period(0, 2, 256);
    rig.callback->process(period.view, { 0, 48000, nullptr });
    EXPECT_EQ(period.out[1][0], 0.25f);

    ASSERT_TRUE(rig.to_audio.push(std::make_unique<MarkProcessor>(0.5f, &rig.alive)));
    // Read after the push, whose allocation belongs to the host's side, so that the difference
    // covers just the two periods in the scope below.
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope audio_thread;
        rig.callback->process(period.view, { 256, 48000, nullptr });
        rig.callback->process(period.view, { 512, 48000, nullptr });
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    EXPECT_EQ(period.out[0][255], 0.5f) << "the new processor plays from the next period on";

    auto replaced = rig.from_audio.pop();
    ASSERT_TRUE(replaced && *replaced) << "the old processor comes back, alive";
    // Two are alive: the old 0.25, now owned by `replaced`, and the new 0.5 in the callback.
    EXPECT_EQ(rig.alive, 2);
    replaced->reset();
    EXPECT_FALSE(rig.from_audio.pop()) << "one hand-over, one processor back";

    // A callback dropped with its stream sends its processor back too, for
    // the host to free; the ring dies with the test's end.
    rig.callback.reset();
    EXPECT_EQ(rig.alive, 1);
    // The popped processor is a temporary and is freed at the end of this statement, which brings
    // the count to 0.
    EXPECT_TRUE(rig.from_audio.pop());
    EXPECT_EQ(rig.alive, 0);
}

TEST(HostBlockCallback, ProcessorsPushedTogetherAreTakenOnePerPeriodAndAFullReturnRingAbandonsOne) {
    Rig rig(0.25f, stream_of(0, 1, 48000));
    Period period(0, 1, 16);
    ASSERT_TRUE(rig.to_audio.push(std::make_unique<MarkProcessor>(0.5f, &rig.alive)));
    // The second push fills the ring of two. Both wait there at once, yet the first period must
    // play 0.5 and only the second 0.75.
    ASSERT_TRUE(rig.to_audio.push(std::make_unique<MarkProcessor>(0.75f, &rig.alive)));
    const std::uint64_t before = rt::thread_allocation_violations();
    {
        rt::NoAllocScope audio_thread;
        rig.callback->process(period.view, { 0, 48000, nullptr });
        EXPECT_EQ(period.out[0][0], 0.5f);
        rig.callback->process(period.view, { 16, 48000, nullptr });
        EXPECT_EQ(period.out[0][0], 0.75f);
    }
    // The three are 0.25, 0.5 and 0.75: two wait in the returning ring, one plays.
    EXPECT_EQ(rig.alive, 3) << "nothing freed on the audio thread";
    auto first_back = rig.from_audio.pop();
    auto second_back = rig.from_audio.pop();
    ASSERT_TRUE(first_back && second_back);
    first_back->reset();
    second_back->reset();
    EXPECT_EQ(rig.alive, 1) << "each replaced processor came back";

    // The returning ring is full: the replaced processor is neither sent
    // nor freed, and the new one plays.
    int alive = 0;
    auto [to_audio, incoming] = engine::make_ring<BlockProcessor>(1);
    auto [returned, from_audio] = engine::make_ring<BlockProcessor>(1);
    // An empty pointer is enough to take the only slot, so the callback finds no room for the
    // processor it replaces.
    ASSERT_TRUE(returned.push(nullptr));
    // Kept as a raw pointer because the callback will give up ownership without freeing it, and
    // the test needs a way to reach it afterwards.
    auto* abandoned = new MarkProcessor(0.125f, &alive);
    HostBlockCallback callback(BlockProcessor(abandoned), std::move(incoming), std::move(returned), nullptr,
                               {}, 48000);
    ASSERT_TRUE(to_audio.push(std::make_unique<MarkProcessor>(0.375f, &alive)));
    {
        rt::NoAllocScope audio_thread;
        callback.process(period.view, { 0, 48000, nullptr });
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
    EXPECT_EQ(period.out[0][0], 0.375f);
    // Both still exist: the abandoned 0.125 and the 0.375 that took its place.
    EXPECT_EQ(alive, 2);
    delete abandoned; // what the audio thread let go of, freed for the leak checker
}

TEST(HostStreamBuilder, ASecondTakeOfTheSameOpenNeverReceivesAProcessor) {
    const io::StreamInfo info = stream_of(0, 1, 48000);
    Rig rig(0.25f, info);
    // The Rig's constructor made the first take. This one builds a processor of its own with the
    // same mark, 0.25, so a wrong hand-over would show as 0.5 in its output.
    auto second = rig.builder->take(info);
    ASSERT_TRUE(rig.to_audio.push(std::make_unique<MarkProcessor>(0.5f, &rig.alive)));
    Period first_period(0, 1, 64);
    Period second_period(0, 1, 64);
    rig.callback->process(first_period.view, { 0, 48000, nullptr });
    second->process(second_period.view, { 0, 48000, nullptr });
    EXPECT_EQ(first_period.out[0][0], 0.5f);
    EXPECT_EQ(second_period.out[0][0], 0.25f) << "the second callback keeps its own processor";
}

/** Rising zero crossings of a signal. */
int rising_crossings(const std::vector<float>& x) {
    int count = 0;
    for (std::size_t i = 1; i < x.size(); ++i)
        count += x[i - 1] < 0.0f && x[i] >= 0.0f ? 1 : 0;
    return count;
}

TEST(HostBlockCallback, TheTestToneIsThe440HzSineAtMinus18DbfsOnEveryOutput) {
    // The two rates differ in the last case: the callback is built for 48000 Hz but its periods
    // say 44100 Hz, and the pitch must follow the period.
    struct Case {
        const char* what;
        std::uint32_t built_rate;
        std::uint32_t period_rate;
    };
    const Case cases[] = {
        { "48000 Hz", 48000, 48000 },
        { "a stream opened again at 44100 Hz", 44100, 44100 },
        { "the rate changed under a running stream", 48000, 44100 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(0.75f, stream_of(0, 4, c.built_rate));
        rig.tone->store(true);
        Period period(0, 4, 256);
        std::vector<float> played;
        // Runs until at least one second is there: at 48000 Hz that takes 188 periods, or 48128
        // samples, and the surplus is cut below.
        for (std::uint64_t at = 0; played.size() < c.period_rate; at += 256) {
            rig.callback->process(period.view, { at, c.period_rate, nullptr });
            for (std::size_t channel = 1; channel < 4; ++channel)
                ASSERT_EQ(period.out[channel], period.out[0]) << "output " << channel;
            played.insert(played.end(), period.out[0].begin(), period.out[0].end());
        }
        played.resize(c.period_rate); // one second
        float peak = 0.0f;
        for (float x : played)
            peak = std::max(peak, std::fabs(x));
        EXPECT_LE(peak, k_test_tone_amplitude * 1.000001f);
        // -18 dBFS as an amplitude is 10^(-18/20), about 0.12589254.
        EXPECT_NEAR(peak, 0.12589254f, 1e-4f) << "the processor's 0.75 is replaced";
        EXPECT_NEAR(rising_crossings(played), 440, 1);
        // One sine across the period boundaries: no phase restarts or jumps.
        for (std::size_t n = 0; n < played.size(); ++n) {
            const double t = static_cast<double>(n) / c.period_rate;
            // The tolerance leaves room for single-precision rounding over a second but not for a
            // restart. At 48000 Hz, sample 256 lies 2.347 cycles in and should be near 0.103; a
            // phase set back to 0 would give 0.0 there.
            ASSERT_NEAR(played[n], 0.12589254 * std::sin(2.0 * std::numbers::pi * 440.0 * t), 5e-4) << "sample " << n;
        }
        const auto meters = rig.builder->meters();
        ASSERT_TRUE(meters);
        for (std::size_t channel = 0; channel < 4; ++channel)
            EXPECT_NEAR(20.0f * std::log10(meters->outputs->take(channel)), -18.0f, 0.01f)
                << "the output cells measure the tone, output " << channel;

        rig.tone->store(false);
        rig.callback->process(period.view, { 0, c.period_rate, nullptr });
        EXPECT_EQ(period.out[3][0], 0.75f) << "with the tone off the processor plays again";
        // The loop above emptied this cell, so 0.75 is the peak of this one period.
        EXPECT_EQ(meters->outputs->take(3), 0.75f);
    }
}

/** Writes a rising ramp on every output, so what survives of it shows. */
class RampProcessor final : public io::AudioCallback {
public:
    // Each frame gets its own value, so a partly overwritten period would show. Dividing by 1024
    // is exact in a float, which allows the tests to compare with plain equality.
    void process(io::BlockBuffers& buffers, const io::BlockInfo&) override {
        for (float* channel : buffers.outputs)
            for (std::uint64_t i = 0; i < buffers.frames; ++i)
                channel[i] = static_cast<float>(i) / 1024.0f;
    }
};

TEST(HostBlockCallback, TheToneMatchesTheSinglePrecisionLoopBitForBitAcrossRatesAndPauses) {
    auto [to_audio, incoming] = engine::make_ring<BlockProcessor>(2);
    auto [returned, from_audio] = engine::make_ring<BlockProcessor>(2);
    auto tone = std::make_shared<std::atomic<bool>>(true);
    HostBlockCallback callback(std::make_unique<RampProcessor>(), std::move(incoming), std::move(returned), tone,
                               {}, 48000);
    Period period(0, 2, 256);

    // The reference phase, in cycles from 0 up to 1. It lives outside the lambda and carries on
    // from call to call, so a callback that restarted its sine at a rate change or a pause would
    // part from it.
    float phase = 0.0f;
    const auto expect_periods = [&](int periods, std::uint32_t rate) {
        const float step = 440.0f / static_cast<float>(rate);
        for (int p = 0; p < periods; ++p) {
            callback.process(period.view, { 0, rate, nullptr });
            for (std::size_t k = 0; k < 256; ++k) {
                // The sample is taken before the phase moves on, so the first one is sin(0). The
                // float argument selects the single-precision sine; computing in double could
                // differ in the last bit.
                const float expected = std::sin(6.2831855f * phase) * 0.12589255f; // sinf
                phase += step;
                // One subtraction is enough, as a step is far below a whole cycle: 440 / 44100 is
                // about 0.00998.
                if (phase >= 1.0f)
                    phase -= 1.0f;
                // Compares bit patterns because == would accept 0.0 for -0.0.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(period.out[0][k]), std::bit_cast<std::uint32_t>(expected))
                    << "rate " << rate << ", period " << p << ", frame " << k;
            }
            ASSERT_EQ(period.out[1], period.out[0]);
        }
    };
    // 1024 frames at 48000 Hz make about 9.387 cycles, so the rate changes in mid-cycle, where a
    // restarted phase can't go unnoticed.
    expect_periods(4, 48000);
    {
        SCOPED_TRACE("a period timed at 44100 Hz steps by 440 / 44100 at once");
        expect_periods(2, 44100);
    }
    tone->store(false);
    // The reference phase isn't moved for this period, so the callback's must stand still too.
    // Counting on silently would shift the sine by 256 * 440 / 44100, about 2.554 cycles.
    callback.process(period.view, { 0, 44100, nullptr });
    EXPECT_EQ(period.out[1][255], 255.0f / 1024.0f) << "off: the processor's ramp plays";
    tone->store(true);
    {
        SCOPED_TRACE("on again: the sine goes on from where it stopped");
        expect_periods(1, 44100);
    }
}

TEST(HostBlockCallback, WithoutOutputsTheToneWritesNothing) {
    Rig rig(0.0f, stream_of(2, 0, 48000));
    rig.tone->store(true);
    Period period(2, 0, 128);
    // The same length as before, so the samples are overwritten in place and the pointer in the
    // view stays good.
    period.in[0].assign(128, 0.125f);
    rig.callback->process(period.view, { 0, 48000, nullptr });
    EXPECT_EQ(period.in[0], std::vector<float>(128, 0.125f));
    EXPECT_EQ(period.in[1], std::vector<float>(128, 0.0f));
}

TEST(PeakCells, EachCellHoldsItsChannelsPeakUntilAReaderTakesIt) {
    // The mark is negative so that the output cells must show a magnitude: the take below expects
    // 0.25, not -0.25.
    Rig rig(-0.25f, stream_of(3, 2, 48000));
    const auto meters = rig.builder->meters();
    ASSERT_TRUE(meters);
    ASSERT_EQ(meters->inputs->size(), 3u);
    ASSERT_EQ(meters->outputs->size(), 2u);

    Period period(3, 2, 64);
    period.in[2][10] = -0.5f;
    // The NaN sits between the peak and a smaller sample. Letting it into the maximum could lose
    // the 0.5 before it or spoil the comparison after it.
    period.in[2][11] = std::numeric_limits<float>::quiet_NaN();
    period.in[2][12] = 0.25f;
    rig.callback->process(period.view, { 0, 48000, nullptr });
    // The NaN and the 0.25 are still in the buffer, so this period peaks at 0.25, below the 0.5
    // already held.
    period.in[2][10] = 0.125f; // a lower peak later leaves the higher one
    rig.callback->process(period.view, { 64, 48000, nullptr });

    EXPECT_EQ(meters->inputs->take(0), 0.0f);
    EXPECT_EQ(meters->inputs->take(2), 0.5f) << "NaN skipped";
    // Taking reads and clears in one go, so a second reader would see only what was played since.
    EXPECT_EQ(meters->inputs->take(2), 0.0f) << "the take left 0.0";
    EXPECT_EQ(meters->outputs->take(1), 0.25f);

    // A stream without inputs gets no input cells and still measures its
    // outputs.
    Rig outputs_only(0.125f, stream_of(0, 2, 48000));
    const auto only = outputs_only.builder->meters();
    ASSERT_TRUE(only);
    // The input cells still exist as an object, with size 0, so a reader needs no null check here.
    EXPECT_EQ(only->inputs->size(), 0u);
    Period silent_inputs(0, 2, 64);
    outputs_only.callback->process(silent_inputs.view, { 0, 48000, nullptr });
    EXPECT_EQ(only->outputs->take(1), 0.125f);
}

TEST(PeakCells, EmptyPeriodsInfinitiesAndChannelsBeyondTheCells) {
    auto [to_audio, incoming] = engine::make_ring<BlockProcessor>(1);
    auto [returned, from_audio] = engine::make_ring<BlockProcessor>(1);
    // One cell each way, fewer than the channels played further down. The callback gets the same
    // cells through the shared pointers, and raise() and take() work although the pointers are to
    // const.
    StreamMeters meters{ std::make_shared<const ui::PeakCells>(1), std::make_shared<const ui::PeakCells>(1) };
    HostBlockCallback callback(std::make_unique<RampProcessor>(), std::move(incoming), std::move(returned), nullptr,
                               meters, 48000);
    // A peak from earlier, put there by hand, shows whether an empty period overwrites the cell
    // with 0.0.
    meters.inputs->raise(0, 0.25f);
    Period empty(1, 1, 0);
    callback.process(empty.view, { 0, 48000, nullptr });
    EXPECT_EQ(meters.inputs->take(0), 0.25f) << "a period without frames leaves the cell";
    EXPECT_EQ(meters.outputs->take(0), 0.0f);

    Period period(3, 2, 8);
    // An infinity counts as a sample, unlike a NaN, and its sign is dropped.
    period.in[0][3] = -std::numeric_limits<float>::infinity();
    period.in[1][0] = 0.5f; // no cell for it
    callback.process(period.view, { 0, 48000, nullptr });
    EXPECT_EQ(meters.inputs->take(0), std::numeric_limits<float>::infinity());
    // The ramp's eighth and last frame is 7 / 1024. The second output carries the same ramp but
    // has no cell.
    EXPECT_EQ(meters.outputs->take(0), 7.0f / 1024.0f) << "the first output only";
}

TEST(ChannelPeak, LargestMagnitudeWithNaNSkipped) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> samples;
        float peak;
    };
    std::vector<float> long_block(40, 0.125f); // sixteen at a time, then the rest one by one
    // In 40 samples, indices 0 to 31 make two groups of sixteen and 32 to 39 are the rest. The
    // peak at 21 is in the second group; the NaN at 3 before it and the smaller 0.5 at 38 after it
    // must not displace it.
    long_block[3] = nan;
    long_block[21] = -0.75f;
    long_block[38] = 0.5f;
    std::vector<float> peak_in_the_rest(40, -0.125f);
    // Here the peak is found one by one, and the NaN right behind it must leave it in place.
    peak_in_the_rest[33] = -0.875f;
    peak_in_the_rest[34] = nan;
    const Case cases[] = {
        { {}, 0.0f },
        { long_block, 0.75f },
        { peak_in_the_rest, 0.875f },
        { std::vector<float>(32, nan), 0.0f },
        { { nan, nan }, 0.0f },
        { { 0.1f, -0.9f, 0.3f, nan, 0.2f, 0.1f, 0.0f, 0.4f, -0.95f }, 0.95f }, // beyond the first eight
        { { std::numeric_limits<float>::infinity(), 1.0f }, std::numeric_limits<float>::infinity() },
    };
    for (const auto& c : cases)
        EXPECT_EQ(channel_peak(c.samples.data(), c.samples.size()), c.peak);
}

} // namespace
} // namespace orvella::app
