/*
 * Plays one stream's blocks on the audio thread. Each block first takes in a newly arrived
 * processor, then lets the current one fill the outputs or silences them, writes the test tone
 * when it is switched on, and last measures the peaks. Replaced processors leave through a second
 * ring, so the thread holding its other end frees them. The factory at the end joins rings, tone
 * switch and level cells once the stream's rate and channel counts are known.
 */
#include "orvella/app/stream_callback.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvella::app {

namespace {

class StreamCallback final : public io::AudioCallback {
public:
    StreamCallback(EngineCallbackPtr engine, CallbackRings rings, std::shared_ptr<std::atomic<bool>> tone,
                   StreamLevels levels, std::uint32_t rate)
        : engine_(std::move(engine)), rings_(std::move(rings)), tone_(std::move(tone)), levels_(std::move(levels)) {
        set_rate(rate);
    }

    void process(io::BlockBuffers& buffers, const io::BlockInfo& info) override {
        // Swapping before anything is played means one processor plays the whole block.
        take_arrived();
        if (engine_)
            engine_->process(buffers, info);
        else
            buffers.silence_outputs();
        // The tone overwrites the engine's output instead of mixing with it, and comes before the
        // metering so that the output levels show it. play_tone reads outputs[0], hence the test
        // for an empty list.
        if (!buffers.outputs.empty() && tone_ && tone_->load(std::memory_order_relaxed))
            play_tone(buffers, info.sample_rate);
        raise_levels(levels_.inputs, buffers.inputs, buffers.frames);
        raise_levels(levels_.outputs, buffers.outputs, buffers.frames);
    }

private:
    /** A replaced callback waits in `parked_` while the return ring is
        full: freeing it here would free on the audio thread. */
    void take_arrived() noexcept {
        // No new callback is taken until the parked one has gone back, so one parking place is
        // enough.
        if (parked_) {
            if (!rings_.retired.push(std::move(parked_)))
                return;
        }
        if (!rings_.arriving)
            return;
        std::optional<EngineCallbackPtr> next = rings_.arriving.pop();
        if (!next)
            return;
        // An arriving null leaves no engine, and the blocks are silent from then on. If there was
        // no engine before, nothing goes back through the ring.
        EngineCallbackPtr old = std::exchange(engine_, std::move(*next));
        if (old && !rings_.retired.push(std::move(old)))
            parked_ = std::move(old);
    }

    void set_rate(std::uint32_t rate) noexcept {
        tone_rate_ = rate;
        // Cycles per frame: a rate of 100 times k_test_tone_hz gives 0.01. A rate of 0 gives a
        // step of 0 rather than a division by zero.
        phase_step_ = rate != 0 ? k_test_tone_hz / static_cast<float>(rate) : 0.0f;
    }

    void play_tone(io::BlockBuffers& buffers, std::uint32_t rate) noexcept {
        if (rate != 0 && rate != tone_rate_)
            set_rate(rate);
        float* first = buffers.outputs[0];
        const std::size_t frames = static_cast<std::size_t>(buffers.frames);
        constexpr float two_pi = 2.0f * std::numbers::pi_v<float>;
        for (std::size_t i = 0; i < frames; ++i) {
            first[i] = k_test_tone_level * std::sin(two_pi * phase_);
            phase_ += phase_step_;
            // Keeps the phase below one cycle (0.995 + 0.01 becomes 0.005), so float precision
            // does not fade while the tone runs on.
            if (phase_ >= 1.0f)
                phase_ -= 1.0f;
        }
        for (std::size_t c = 1; c < buffers.outputs.size(); ++c)
            std::copy_n(first, frames, buffers.outputs[c]);
    }

    static void raise_levels(const LevelCells& cells, std::span<float* const> channels, std::uint64_t frames) noexcept {
        const std::size_t count = std::min(cells.size(), channels.size());
        for (std::size_t c = 0; c < count; ++c) {
            float peak = 0.0f;
            // The running peak stands first in max because a comparison with NaN is false: a NaN
            // sample leaves the peak as it was.
            for (std::uint64_t i = 0; i < frames; ++i)
                peak = std::max(peak, std::fabs(channels[c][i]));
            engine::raise_peak(cells[c], peak);
        }
    }

    EngineCallbackPtr engine_;
    EngineCallbackPtr parked_;
    CallbackRings rings_;
    std::shared_ptr<std::atomic<bool>> tone_;
    StreamLevels levels_;
    float phase_ = 0.0f;
    float phase_step_ = 0.0f;
    std::uint32_t tone_rate_ = 0;
};

LevelCells fresh_cells(std::uint32_t count) {
    LevelCells cells;
    cells.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        cells.push_back(engine::make_cell(0.0f));
    return cells;
}

} // namespace

EngineCallbackPtr make_stream_callback(StreamCallbackInputs inputs, const io::StreamInfo& info) {
    CallbackRings rings;
    if (inputs.pending != nullptr && inputs.pending->has_value()) {
        // The rings are moved out and the optional cleared, so a second call with the same slot
        // does not find used-up ring ends.
        rings = std::move(**inputs.pending);
        inputs.pending->reset();
    } else {
        // Nothing waits: rings whose other ends are gone never deliver.
        auto [arriving_in, arriving] = engine::make_ring<EngineCallbackPtr>(1);
        auto [retired, retired_out] = engine::make_ring<EngineCallbackPtr>(1);
        rings = { std::move(arriving), std::move(retired) };
    }
    EngineCallbackPtr engine = inputs.engine_callback ? inputs.engine_callback(info) : nullptr;
    StreamLevels levels{ fresh_cells(info.inputs), fresh_cells(info.outputs) };
    // The caller's copy has to be made before the move below empties levels.
    if (inputs.levels != nullptr)
        *inputs.levels = levels;
    return std::make_unique<StreamCallback>(std::move(engine), std::move(rings), std::move(inputs.tone),
                                            std::move(levels), info.sample_rate);
}

} // namespace orvella::app
