/*
 * Adapts three analysis engines to the Processor interface, so that a host can prepare, feed,
 * meter and reset them like other effects. Each wrapper owns its engine by value and forwards
 * calls to it, so the state lives in the engine. The factory functions at the end are the way in,
 * since the classes are local to this unit.
 */
#include "analysis_processors.hpp"

#include <orvella/dsp/pitch_correct.hpp>
#include <orvella/dsp/spectrum_analyzer.hpp>
#include <orvella/dsp/tuner.hpp>

#include <algorithm>

namespace orvella::dsp {
namespace {

class TunerProcessor final : public Processor {
public:
    // Both the rate and the largest block size go to the engine; the analyzer below needs the rate
    // alone.
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override {
        tuner_.prepare(sample_rate_hz, max_block_frames);
    }
    void set_param(std::size_t index, float value) noexcept override {
        tuner_.set_param(index, value);
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        tuner_.process(left, right);
    }
    // The reading stays on screen across a transport stop; the next full
    // window replaces it.
    void reset() noexcept override {}
    void read_meters(std::span<float> out) const noexcept override { tuner_.read_meters(out); }

private:
    Tuner tuner_;
};

class AnalyzerProcessor final : public Processor {
public:
    void prepare(std::uint32_t sample_rate_hz, std::size_t) override {
        analyzer_.prepare(static_cast<float>(sample_rate_hz));
    }
    // Only parameters 0 and 2 reach the engine; other indices are dropped here.
    void set_param(std::size_t index, float value) noexcept override {
        // View, range, tilt and hold shape only the editor's drawing.
        if (index == 0) {
            analyzer_.set_fall_speed(value);
        } else if (index == 2) {
            analyzer_.set_source(SpectrumAnalyzer::source_from_param(value));
        }
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        analyzer_.push_block(left, right);
    }
    void reset() noexcept override { analyzer_.reset(); }
    // Copies as many bands as fit. A longer span keeps its old values past the last band.
    void read_meters(std::span<float> out) const noexcept override {
        const auto bands = analyzer_.bands();
        std::copy_n(bands.begin(), std::min(out.size(), bands.size()), out.begin());
    }

private:
    SpectrumAnalyzer analyzer_;
};

class PitchCorrectProcessor final : public Processor {
public:
    void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) override {
        correct_.prepare(sample_rate_hz, max_block_frames);
    }
    void set_param(std::size_t index, float value) noexcept override {
        correct_.set_param(index, value);
    }
    void process(std::span<float> left, std::span<float> right) noexcept override {
        correct_.process(left, right);
    }
    void reset() noexcept override { correct_.reset(); }
    // Of the three wrappers, only this one reports a delay of its own. Chain::latency adds up such
    // figures over its active stages.
    std::uint32_t latency() const noexcept override { return correct_.latency(); }
    void read_meters(std::span<float> out) const noexcept override {
        correct_.read_meters(out);
    }

private:
    PitchCorrect correct_;
};

} // namespace

// The caller owns the new processor and must prepare it, as no sample rate is set here.
std::unique_ptr<Processor> make_tuner_processor() {
    return std::make_unique<TunerProcessor>();
}

std::unique_ptr<Processor> make_analyzer_processor() {
    return std::make_unique<AnalyzerProcessor>();
}

std::unique_ptr<Processor> make_pitch_correct_processor() {
    return std::make_unique<PitchCorrectProcessor>();
}

} // namespace orvella::dsp
