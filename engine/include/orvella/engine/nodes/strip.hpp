#pragma once
/** Channel strip nodes: the strip input (input gain, console colour), the
    fader (gain, pan, mute, solo, post-fader meters), and the send, monitor
    and print nodes that complete a track.

    Settings and meters live in shared cells written by the interface and
    read once per block; every gain change ramps linearly over one block,
    and automated gain, pan and send levels ramp through the knots the
    automation step wrote for the block.
    Peak cells are raised with a compare-and-swap maximum so a lower value
    the interface writes is not lost.  [ui] construction, [audio] process */

#include "orvella/engine/cell.hpp"
#include "orvella/engine/chunk_curve.hpp"
#include "orvella/engine/console_color.hpp"
#include "orvella/engine/gain_ramp.hpp"
#include "orvella/engine/node.hpp"
#include "orvella/engine/record_cell.hpp"
#include "orvella/engine/recorder_sink.hpp"

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace orvella::engine {

/** The cells of one strip, shared by its fader, its sends and the interface. */
struct StripCells {
    /** Fresh cells at rest; all but the knots and the solo count share one
        allocation (`cell_in`).  [ui] */
    StripCells();

    F32Cell gain_db;
    F32Cell pan;
    /** The course of automated gain and pan inside a chunk (the fader's). */
    ChunkCurveCell gain_knots = make_chunk_curve();
    ChunkCurveCell pan_knots = make_chunk_curve();
    BoolCell mute;
    F32Cell mute_automation;
    BoolCell soloed;
    BoolCell main_off;
    U32Cell solo_count;  // engine-wide
    std::array<F32Cell, 4> levels;

    /** The muting rule of faders and sends.  [audio] */
    bool silent(bool solo_exempt) const noexcept {
        return load(mute) || load(mute_automation) >= 0.5f
            || (!solo_exempt && load(solo_count) != 0 && !load(soloed));
    }
};

/** The strip input's own cells, in the order the strip record keeps them. */
struct StripInputCells {
    /** Fresh cells at rest, in one allocation (`cell_in`).  [ui] */
    StripInputCells();

    F32Cell input_gain;
    F32Cell console_model;
    F32Cell console_amount;
    BoolCell console_first;
    BoolCell console_second;
    U64Cell console_value;
};

class StripInputNode : public Node {
public:
    explicit StripInputNode(BoolCell console_off);
    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    void look_ahead(std::size_t frames, const TimeRecord& time) const noexcept override;
    void reset() noexcept override;
    bool processes_in_place() const noexcept override { return true; }
    bool passes_samples() const noexcept override { return true; }

    StripInputCells cells;

private:
    ConsoleColor current_;
    ConsoleColor previous_;
    GainRamp input_gain_;
    std::vector<float> scratch_[2];
    std::uint64_t crossfade_left_ = 0;
    std::uint64_t crossfade_length_ = 1440;
    BoolCell console_off_;
};

class FaderNode : public Node {
public:
    FaderNode(U32Cell solo_count, bool solo_safe);
    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;
    void look_ahead(std::size_t frames, const TimeRecord& time) const noexcept override;
    bool processes_in_place() const noexcept override { return true; }
    bool defers_gain() const noexcept override { return true; }
    bool passes_samples() const noexcept override { return true; }

    StripCells cells;
    const bool solo_safe;

private:
    void gains_for(float gain_db, float pan, float& left, float& right) noexcept;
    void start_ramps(const KnotReader& gain, const KnotReader& pan) noexcept;
    // Leaves a block's gains, one straight ramp a side, to the readers,
    // where it may: false where the block must be written. The readers are
    // the caller's, read no further than the block's end: taken by value,
    // each copy read back at once what had just been written into it, in
    // wider pieces than it was written, and waited for the stores.
    bool defer(const ProcessContext& c, bool silent, KnotReader& gain, KnotReader& pan) noexcept;

    LevelMeter meters_[2];
    RmsWeights rms_;
    GainRamp left_, right_, main_;
    // The side gains of the last gain and pan worked out; NaN matches nothing.
    struct {
        float gain_db = std::numeric_limits<float>::quiet_NaN();
        float pan = std::numeric_limits<float>::quiet_NaN();
        float left = 0.0f, right = 0.0f;
    } last_;
};

class SendNode : public Node {
public:
    /** Mode 0 follows the source's mute and solo, 1 follows mute only, 2
        neither. `knots`, when given, carry the automated level's course.  */
    SendNode(StripCells source, std::uint8_t mode, F32Cell gain, ChunkCurveCell knots = nullptr);
    void process(const ProcessContext& context) noexcept override;

    F32Cell gain;

private:
    GainRamp ramp_;
    ChunkCurveCell knots_;
    StripCells source_;
    std::uint8_t mode_;
};

class MonitorNode : public Node {
public:
    MonitorNode(F32Cell monitor_gain, SharedRecordCell record_cell);
    void prepare(std::uint32_t sample_rate, std::size_t max_frames) override;
    void process(const ProcessContext& context) noexcept override;

    std::array<F32Cell, 4> input_levels { make_cell(0.0f), make_cell(0.0f), make_cell(0.0f), make_cell(0.0f) };
    F32Cell monitor_gain;
    SharedRecordCell record_cell;

private:
    LevelMeter meters_[2];
    RmsWeights rms_;
    GainRamp ramp_;
};

class PrintNode : public Node {
public:
    PrintNode(std::unique_ptr<RecorderSink> sink, std::uint32_t latency)
        : sink_(std::move(sink)), latency_(latency) {}
    void process(const ProcessContext& context) noexcept override;

private:
    std::unique_ptr<RecorderSink> sink_;
    std::uint32_t latency_;
};

} // namespace orvella::engine
