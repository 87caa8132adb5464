#pragma once
// What the built-in effect editors remember between frames of their window.
//
// Threads: [ui].

#include <orvella/editors/effects/synth/synth_editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>
#include <optional>
#include <utility>
#include <variant>

namespace orvella::editors {

class ParamAccess;

/** The multiband compressor editor's memory: the band whose solo it
    switched on (below the band count) and the band tab on show (at most
    the band count minus one). */
struct MultibandView {
    std::optional<std::size_t> soloed_band;
    std::size_t selected_band = 0;
};

/** The limiter's and maximizer's loudness target learning. */
struct LoudnessLearning {
    struct Idle {};
    struct Learning {
        double started = 0.0;  // toolkit clock, seconds
        double last_step = 0.0;  // when the gain was last stepped
    };
    std::variant<Idle, Learning> learning;
    /** (input level after the gain, output level) in dB, oldest first; at
        most 180 pairs. */
    std::deque<std::pair<float, float>> peak_history;
    std::optional<float> target;  // LUFS; unset reads as -14
    double last_sample = 0.0;  // toolkit time of the last pushed pair
};

/** The Listen card of the limiter and maximizer: whether "Before, same
    loudness" holds a live value of "compare". */
struct ListenView {
    bool compare_on = false;
};

/** The memories of editors whose own contents come with them. */
/** The EQ editor's own state, never saved. */
struct EqView {
    std::optional<std::size_t> solo;  // the band soloed live
    std::optional<std::vector<float>> hold;  // the held output spectrum, dB per bin
    std::size_t db_range = 2;  // 0 = ±3, 1 = ±6, 2 = ±12 dB; 3 and above ±30 dB
    std::size_t analyzer = 2;  // 0 off, 1 output, 2 input and output
    std::size_t selected = 0;  // the selected band index
};
using EqEditorState = EqView;
/** An input transient the delay's echo graph lights its echoes from. */
struct Onset {
    double time = 0.0;  // graph clock, seconds
    float strength = 0.15f;  // 0.15..1
};

/** The delay editor's memory: the taps of the Tap button and what its echo
    graph keeps between frames. */
struct DelayView {
    /** Toolkit input times of the recent taps, seconds, oldest first. */
    std::vector<double> tap_times;
    /** Recorded transients, oldest first; the last 12 s of graph clock. */
    std::deque<Onset> onsets;
    /** Graph time, seconds; stands still while neither input nor echoes
        carry signal, so lit echoes freeze when the input stops. */
    double clock = 0.0;
    double last_onset = 0.0;  // toolkit input time of the newest onset
    float level = 0.0f;  // smoothed linear input level
    /** -1 none, 0 the first left echo, 1 the first right echo, 2 the low
        cut, 3 the high cut. */
    std::int32_t drag_kind = -1;
    float drag_span = 0.0f;  // the axis span when the drag started, seconds
    /** At the press: kind 0 the pointer's y and the feedback, kind 1 the
        pointer's x and the offset. */
    float drag_a = 0.0f;
    float drag_b = 0.0f;
};
using DelayGraphState = DelayView;
/** The reverb editor's memory: the decay graph's handle being dragged (0
    low cut, 1 lows, 2 decay, 3 highs, 4 high cut), 255 while idle. */
struct ReverbEditorState {
    std::uint8_t dragged_handle = 255;
};
/** The tape editor's animation: the two needles (dB), the tape moved so far
    in pixels (it only grows and turns the reels) and how far the transport
    has run up to speed (0..1). */
struct TapeEditorState {
    float record_needle = 0.0f;
    float playback_needle = 0.0f;
    float tape_travel = 0.0f;
    float transport_motion = 0.0f;
};
/** The drive graph's point drag: where the press was, the point (0..5 in
    the graph's order; 255 while idle) and its vertical value at the start. */
struct DriveDrag {
    float press_x = 0.0f;
    float press_y = 0.0f;
    std::uint8_t point = 255;
    float start_value = 0.0f;
};
using DriveView = DriveDrag;
/** The spectrogram's picture as last built, and what it was built from:
    a picture of the same ring, floor and colours only scrolls by the rows
    pushed since. */
struct SpectrogramImage {
    std::vector<std::uint8_t> rgba;  // 128 × 300, rows from the top; empty until built
    std::uint64_t rows_pushed = 0;   // the ring's count of pushed rows when built
    std::size_t rows_shown = 0;      // rows of the ring it shows
    float floor = 0.0f;
    std::array<std::uint8_t, 8> colours{};  // the well's and the accent's RGBA
};

/** The analyzer editor's memory: the held peak of each band, the count of
    rows pushed into `spectrogram_rows`, and the spectrogram's texture with
    the picture it was made from. */
struct AnalyzerView {
    std::vector<float> held_peaks;  // normally 128 display values
    std::uint64_t rows_pushed = 0;
    OwnedTexture spectrogram_texture;
    SpectrogramImage spectrogram_image;
};

struct EditorState;

/** What "Listen and set" has heard and decided; window state, never saved.
    The lists grow only while listening, one entry per counted frame. */
struct AssistantState {
    enum : std::uint8_t { idle = 0, listening = 1, loudness_pass = 2, result = 3 };

    /** Per input spectrum bin, the summed power over the counted frames. */
    std::array<double, 128> spectrum_sums{};
    std::vector<float> loudness;   ///< input loudness of each counted frame, LUFS
    std::vector<float> sibilance;  ///< vocal chain: the de-esser's sibilance per frame, dB
    /** The values the assistant's names had before it wrote its own. */
    std::vector<std::pair<std::string, float>> your_settings;
    /** What it wrote, the same names in the same order. */
    std::vector<std::pair<std::string, float>> assistant_values;
    std::string message;
    double last_time = 0.0;  ///< toolkit clock of the previous frame, seconds
    float correlation_sum = 0.0f;
    std::uint32_t correlation_count = 0;
    std::array<float, 12> pitch_class_seconds{};  ///< C first
    double energy_sum = 0.0;  ///< loudness pass: output power summed over the window
    bool has_previous = false;
    float previous_control = 0.0f;
    float previous_measured = 0.0f;
    float listened_seconds = 0.0f;  ///< while listening, or of the pass window
    std::uint32_t counted_frames = 0;
    std::optional<float> highest_input_peak;
    float pitched_seconds = 0.0f;
    float blend = 0.0f;  ///< 100 the assistant's values, 0 yours
    std::uint32_t pass_frames = 0;
    float reduction_sum = 0.0f;
    std::uint8_t state = idle;
    std::uint8_t passes = 0;
};

/** The vocal and mastering chain editor's memory. The spectra, target
    offset and histories are what its meters card shows; the setting
    panels and the assistant keep theirs beside them. */
struct ChainEditorState {
    ChainEditorState();
    ~ChainEditorState();
    ChainEditorState(ChainEditorState&&) noexcept;
    ChainEditorState& operator=(ChainEditorState&&) noexcept;

    /** Where in the order strip the chip being dragged started. */
    std::optional<std::size_t> drag_source;
    /** One editor state per stage opened so far, kept for the window's
        life, so a stage's own view survives going home and back. */
    std::vector<std::pair<std::string, std::unique_ptr<EditorState>>> stage_states;
    /** (input, output, output hold) in dB per spectrum bin; 128 once drawn. */
    std::vector<std::array<float, 3>> spectrum;
    /** Where the target tone curve sits, dB, smoothed over frames. */
    float target_offset = -40.0f;
    /** (output loudness, maximizer reduction), oldest first; at most 180. */
    std::deque<std::pair<float, float>> loudness_history;
    /** The vocal chain's sung pitch, oldest first; at most 180. */
    std::deque<float> pitch_history;
    /** The stage whose editor is shown; none for the home view. */
    std::optional<std::string> open_stage;
    /** The toolkit clock when the histories were last sampled, seconds. */
    double last_sample_time = 0.0;
    /** Whether the mastering chain's "Before, same loudness" holds the
        live value of "compare". */
    bool compare_on = false;
    AssistantState assistant;
};

/** Per-window state of an effect editor: one part per editor that
    remembers something between frames. One window shows one processor, so
    only one editor's parts are in use. The presets' memory is the header's
    (frame/effect_header.hpp). */
struct EditorState {
    MultibandView multiband_view;
    LoudnessLearning loudness_learning;
    ListenView listen_view;
    EqView eq_view;
    ChainEditorState chain_view;
    AnalyzerView analyzer_view;
    std::deque<std::array<float, 128>> spectrogram_rows;  // at most 300
    /** (input pitch, output pitch) per drawn frame, oldest first; at most 240. */
    std::deque<std::pair<float, float>> pitch_history;
    float pitch_view_centre = 0.0f;  // 0: no centre yet
    /** (gain change, input level, output level) per frame; at most 240. */
    std::deque<std::array<float, 3>> dynamics_history;
    float vu_needle = -20.0f;  // dB, at rest
    DelayView delay_view;
    TapeEditorState tape;
    ReverbEditorState reverb_view;
    DriveView drive_view;
    SynthEditorState synth;

    /** Ends every live value the editor still holds through `params` (the
        Listen card's comparison, a soloed band) and forgets it, so none outlives the
        state. The window's owner calls it before dropping the state. */
    void end_live_values(ParamAccess& params);
};

} // namespace orvella::editors
