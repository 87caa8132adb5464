#pragma once
/** The one shape of every built-in effect, instrument and chain.

    The engine's insert nodes, the graph builder, the command-line tools, the
    interface's preview code and the chain processor all drive processors
    through this interface. A processor is owned by one holder and called by
    one thread at a time: it may be created on the interface or a worker thread
    and handed to the audio thread. Construction, prepare and load_file may
    allocate; every operation marked [audio] runs on the audio thread and
    never allocates, frees, locks or waits.

    A new processor has every parameter at its descriptor default and works at
    48000 Hz until prepare says otherwise. Parameter indices are positions in
    the processor's descriptor (processor_descriptor.hpp).  */

#include <orvella/core/result.hpp>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orvella::dsp {

/** A MIDI message inside the coming processing block. */
struct MidiEvent {
    std::uint32_t frame_offset = 0; ///< frames from the start of the block
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    /** Note-on: status 0x90..0x9F with a velocity above 0 (velocity 0 is a note-off). */
    bool is_note_on() const noexcept { return (status & 0xF0) == 0x90 && data2 > 0; }

    friend bool operator==(const MidiEvent&, const MidiEvent&) = default;
};

/** The content handed to Processor::load_file, owned by the processor from
    then on. Audio slots take decoded audio; an amp capture slot takes the
    bytes of one capture file, or of several captures in the given order. */
struct LoadedFile {
    struct Audio {
        std::vector<std::vector<float>> channels; ///< channels may differ in length
        std::uint32_t sample_rate_hz = 0;
    };
    struct Bytes {
        std::vector<std::uint8_t> data;
    };
    struct ManyBytes {
        std::vector<std::vector<std::uint8_t>> files;
    };

    std::variant<Audio, Bytes, ManyBytes> content;

    bool is_audio() const noexcept { return std::holds_alternative<Audio>(content); }
};

/** The message of a processor that has no file slots. */
inline constexpr std::string_view k_loads_no_files = "this effect loads no files";

class Processor {
public:
    virtual ~Processor() = default;

    /** Sets the sample rate and the largest block that process will receive,
        rebuilding rate-dependent state (delay lines, windows, filters). Called
        before processing and whenever the rate or block size changes.
        May allocate.  [worker] */
    virtual void prepare(std::uint32_t sample_rate_hz, std::size_t max_block_frames) = 0;

    /** Stores one parameter value and updates what depends on it. An index
        beyond the descriptor's parameter list is ignored.  [audio] */
    virtual void set_param(std::size_t index, float value) noexcept = 0;

    /** Processes one block of stereo audio in place; both buffers have the
        same length, at most the prepared block size. Instruments write their
        sound into the buffers.  [audio] */
    virtual void process(std::span<float> left, std::span<float> right) noexcept = 0;

    /** Processes one block of a signal whose two channels are the same,
        given once: leaves in `mono` what process would leave in both
        channels, to the bit, and the state process would leave. False, and
        nothing changed, when the processor cannot at its current settings
        or state; the caller then gives both channels to process. Only
        processors whose equal channels stay equal take it on (linked
        detection, the same state per channel, nothing that sets the
        channels apart); the default declines.  [audio] */
    virtual bool process_mono(std::span<float> mono) noexcept {
        (void)mono;
        return false;
    }

    /** Clears delay lines, envelopes, voices and meters to the state after
        prepare, keeping the parameters.  [audio] */
    virtual void reset() noexcept = 0;

    /** The delay in samples that the processor adds at its current parameters
        and rate; the engine compensates it.  [audio] */
    virtual std::uint32_t latency() const noexcept { return 0; }

    /** Writes the meter values in descriptor order, as many as fit in `out`,
        and nothing else. A processor without meters leaves `out` untouched.
        [audio] */
    virtual void read_meters(std::span<float> out) const noexcept { (void)out; }

    /** Switches the analysis that only feeds an editor's display (spectra,
        histories) on or off.  [audio] */
    virtual void set_display(bool on) noexcept { (void)on; }

    /** A note or controller message at a frame offset of the coming block.  [audio] */
    virtual void note_event(const MidiEvent& event) noexcept { (void)event; }

    /** The project tempo, for tempo-synced times and rates.  [audio] */
    virtual void set_tempo(double bpm) noexcept { (void)bpm; }

    /** Like process, with a detector signal from another track (read only,
        same length). Processors without a sidechain ignore it.  [audio] */
    virtual void process_sidechain(std::span<float> left, std::span<float> right,
                                   std::span<const float> side_left,
                                   std::span<const float> side_right) noexcept {
        (void)side_left;
        (void)side_right;
        process(left, right);
    }

    /** Loads a file into the named slot. On success the text describes what
        was loaded (it may be empty); on failure the message is shown to the
        user and the slot keeps what it held. May allocate.  [worker] */
    virtual Result<std::string> load_file(std::string_view slot_id, LoadedFile file) {
        (void)slot_id;
        (void)file;
        return fail(std::string(k_loads_no_files));
    }
};

} // namespace orvella::dsp
