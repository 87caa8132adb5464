#pragma once
/** Pedal: one of the amp rig's eight pedal slots. A slot holds a ready-made
    instance of every pedal kind (compressor, chorus, flanger, delay, plate
    reverb, drive stage, phaser, tone shelf, wah, tremolo, an optional
    capture set), so switching its kind never allocates and leaves the other
    kinds' states as they were.

    A slot is steered by five raw rig parameters (PedalControls): its kind,
    an on/off switch and three knobs of 0 to 10. Each block the rig runs two
    passes over its slots in slot order: first_pass on the mono signal before
    the amp (it reconfigures the slot when its kind or a knob changed, even
    while the slot is off, then processes every kind but the delays and the
    reverb), and second_pass on the stereo signal after the cabinet (only the
    delays and the reverb). The embedded effects always run at 120 bpm with
    tempo sync off; configuration writes only the settings their knobs
    steer, into the fields the effects' own set_param writes.

    Ownership and threads: the rig owns its slots by value. Construction and
    prepare allocate [worker]; configure, both passes and reset never
    allocate, lock or wait [audio]. The capture set is loaded into the slot
    off the audio thread by the rig's file slots and handed over with the
    slot's owner; the rig resets and warms it up itself.  */

#include <orvella/dsp/biquad.hpp>
#include <orvella/dsp/capture_set.hpp>
#include <orvella/dsp/chorus.hpp>
#include <orvella/dsp/delay.hpp>
#include <orvella/dsp/drive_stage.hpp>
#include <orvella/dsp/flanger.hpp>
#include <orvella/dsp/pedal_compressor.hpp>
#include <orvella/dsp/phaser.hpp>
#include <orvella/dsp/reverb_engines.hpp>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

namespace orvella::dsp {

/** The kinds of a slot, in the order of the `p1_type` .. `p8_type` choices. */
enum class PedalKind : std::uint8_t {
    empty = 0,
    clean_boost = 1,
    green_drive = 2,
    orange_dist = 3,
    vintage_fuzz = 4,
    compressor = 5,
    chorus = 6,
    phaser = 7,
    flanger = 8,
    tremolo = 9,
    tape_delay = 10,
    reverb = 11,
    capture = 12,
    gold_drive = 13,
    blue_drive = 14,
    black_dist = 15,
    big_fuzz = 16,
    metal_dist = 17,
    treble_boost = 18,
    wah = 19,
    analog_delay = 20,
    yellow_drive = 21,
};
inline constexpr std::size_t pedal_kind_count = 22;

/** The kind of a raw `p{s}_type` value: rounded half away from zero,
    negative and NaN as "Empty", above 21 as "Yellow Drive".  [any] */
PedalKind pedal_kind_from_value(float value) noexcept;

/** A knob's position: clamp(knob / 10, 0, 1), NaN as 0.  [any] */
float pedal_knob_position(float knob) noexcept;

/** True for the kinds that run after the cabinet (the two delays and the
    reverb).  [any] */
bool pedal_runs_after_cabinet(PedalKind kind) noexcept;

/** The five rig parameters of one slot, as stored (no clamping). */
struct PedalControls {
    float kind = 0.0f;
    float on = 1.0f; ///< on at 0.5 or more
    float knob1 = 5.0f;
    float knob2 = 5.0f;
    float knob3 = 5.0f;
};

/** Values the rig computes once per block for all eight slots. */
struct PedalBlockConstants {
    std::uint32_t rate = 48000; ///< the running rate r, at least 1
    float wah_attack = 0.0f;    ///< exp(-1 / (0.004 r))
    float wah_release = 0.0f;   ///< exp(-1 / (0.12 r))
    float wah_smoothing = 0.0f; ///< exp(-1 / (0.01 r))
    double shelf_w = 0.0;       ///< 2 pi min(0.49 r, 1800) / r
    double shelf_cos = 1.0;     ///< cos w
    double shelf_alpha = 0.0;   ///< sin w / 1.4

    /** The constants for rate r (at least 1).  [any] */
    static PedalBlockConstants for_rate(std::uint32_t rate) noexcept;
};

/** The wah: an envelope-steered state-variable band pass whose centre runs
    from 350 Hz (position 0) to 2200 Hz (position 1). */
struct Wah {
    float base = 0.5f;   ///< p0: position without envelope
    float amount = 0.5f; ///< p1: how far the envelope pushes it
    float q = 4.0f;
    float envelope = 0.0f;
    float attack = 0.0f;
    float release = 0.0f;
    float smoothing = 0.0f;
    float position = 0.5f; ///< smoothed position s
    float ic1 = 0.0f;
    float ic2 = 0.0f;
    float rate = 48000.0f;

    /** Filters `buffer` in place; envelope, position and states carry on.  [audio] */
    void process(std::span<float> buffer) noexcept;
    /** The centre frequency at position s, in Hz.  [any] */
    static float centre_hz(float s) noexcept;
};

/** The slot's last configuration: kind and raw knobs; NaN until the first
    block configures it. */
struct PedalCache {
    float kind = std::numeric_limits<float>::quiet_NaN();
    float knob1 = std::numeric_limits<float>::quiet_NaN();
    float knob2 = std::numeric_limits<float>::quiet_NaN();
    float knob3 = std::numeric_limits<float>::quiet_NaN();
};

struct Pedal {
    std::optional<CaptureSet> capture_set;
    PedalCompressor compressor;
    Chorus chorus;
    Flanger flanger;
    Delay delay;
    ReverbEngine reverb;
    DriveStage drive;
    Phaser phaser;
    Biquad shelf; ///< the 1800 Hz tone shelf of "Clean Boost" and "Capture"
    BiquadState shelf_state;
    PedalCache cache;
    Wah wah;
    float level = 1.0f;         ///< "Clean Boost" and "Capture" output gain
    float tremolo_phase = 0.0f; ///< cycles, 0 to 1

    /** Every kind at its defaults for 48000 Hz and 120 bpm; the compressor
        with a 10 ms window. The delay's display analysis is off: nothing
        reads it.  [worker] */
    Pedal();

    /** Prepares every embedded effect (and the capture set, when loaded)
        for `rate` and clears the cache so that the next block
        configures.  [worker] */
    void prepare(std::uint32_t rate, std::size_t max_block_frames);

    /** Clears every running state: compressor, chorus, flanger and phaser
        lines and states, the delay, the reverb lines, the drive stage, the
        wah envelope and filter, the tone shelf. The tremolo phase, the
        settings and the cache stay.  [audio] */
    void reset() noexcept;

    /** Writes the kind's settings when the kind or any raw knob differs from
        the cache (a NaN always differs) and returns true; otherwise writes
        nothing and returns false. Tremolo and Empty only update the
        cache.  [audio] */
    bool configure(PedalKind kind, float knob1, float knob2, float knob3,
                   const PedalBlockConstants& block) noexcept;

    /** Runs the configured kind on the mono buffer in place. The delays,
        the reverb and Empty leave it untouched. `second` is scratch of at
        least mono's length (the stereo kinds run on the pair mono/second and
        fold back to (a + b) / 2); `normalize` is the rig's capture loudness
        switch.  [audio] */
    void process_before_amp(std::span<float> mono, std::span<float> second, bool normalize,
                            const PedalBlockConstants& block) noexcept;

    /** Runs the configured delay or reverb on the pair in place; the other
        kinds leave it untouched.  [audio] */
    void process_after_cabinet(std::span<float> left, std::span<float> right) noexcept;

    /** One slot's turn in the pass before the amp: configure, then process
        when the switch is on. Returns whether the slot was reconfigured.
        [audio] */
    bool first_pass(const PedalControls& controls, std::span<float> mono, std::span<float> second,
                    bool normalize, const PedalBlockConstants& block) noexcept;

    /** One slot's turn in the pass after the cabinet, when the switch is
        on. Call after this block's first_pass.  [audio] */
    void second_pass(const PedalControls& controls, std::span<float> left,
                     std::span<float> right) noexcept;

    /** The configured kind; Empty until the first configuration.  [any] */
    PedalKind configured_kind() const noexcept;
};

} // namespace orvella::dsp
