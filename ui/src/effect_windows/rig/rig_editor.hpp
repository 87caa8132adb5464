#pragma once
/** The editor of a Kesto-Amp insert: the rig drawn as hardware from top to
    bottom (input stage, the pedalboard's header, the amp head above the
    cabinet's area), the two dialogs it owns (the rig picker and the online
    capture browser) and the collection of an online job when it ends.

    The editor changes the insert only through its parameter host and
    `load_sound_file`; everything it remembers between frames is the
    `RigEditorState` the insert window keeps per insert. A write the editor
    makes from code (a loaded capture's "amp" 0, a model's cabinet) is one
    undo step of its own.

    Interface thread, inside the insert window's frame.  [ui] */

#include "tone3000/online_job.hpp"
#include "effect_windows/rig/tone3000_browser.hpp"

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class FileDialogs;
class InsertParamHost;

/** What the rig picker chooses. */
enum class PickerMode : std::uint8_t { Amp = 0, Effect = 1, Cab = 2 };

/** A library capture chosen in the picker. */
struct PickedCapture {
    std::filesystem::path path{};
    /** Amp and cabinet in one capture. */
    bool full_rig = false;

    friend bool operator==(const PickedCapture&, const PickedCapture&) = default;
};

/** The open rig picker; `slot` (0..7) matters for effects only. */
struct OpenPicker {
    PickerMode mode = PickerMode::Amp;
    std::uint64_t slot = 0;

    friend bool operator==(const OpenPicker&, const OpenPicker&) = default;
};

/** Where a finished download goes: decided by what arrives (a sign-in's
    job), or a picker mode. */
enum class JobTarget : std::uint8_t { Auto, Amp, Effect, Cab };

struct OnlineJob {
    JobTarget target = JobTarget::Auto;
    /** The pedal slot of an `Effect` target. */
    std::uint64_t slot = 0;
    std::shared_ptr<JobStateCell> cell{};
    /** What is being downloaded; none when unknown. */
    std::optional<CaptureCategory> category{};
};

/** A pending rename in the picker: the capture and the text being edited. */
struct CaptureRename {
    std::filesystem::path path{};
    std::string text{};
};

/** The browser's gear tab while it is closed. */
inline constexpr std::uint8_t k_browser_closed = 255;

/** Everything the editor of one amp rig insert keeps between frames;
    made with everything closed or empty. */
struct RigEditorState {
    std::optional<OpenPicker> picker{};
    std::optional<OnlineJob> job{};
    /** The online service's error line and notice line. */
    std::optional<std::string> error_line{};
    std::optional<std::string> status_line{};
    std::string search{};
    std::optional<CaptureRename> rename{};
    /** False: "Built-in"; true: "My library". */
    bool library_tab = false;
    bool favorites_only = false;
    /** None: every category of the tab. */
    std::optional<CaptureCategory> category_filter{};
    std::uint8_t browser_gear = k_browser_closed;
    std::uint8_t browser_list = 0;
    std::optional<std::shared_ptr<JobSlot<OnlineUser>>> online_user{};
    ToneLists tone_lists{};
    std::string tone_filter{};
    std::optional<std::uint64_t> dragged_pedal{};
};

/** What a frame of the editor asks of its window. */
struct RigEditorFrame {
    /** A frame this long from now: a job is running. */
    std::optional<std::chrono::milliseconds> repaint_after{};
};

/** One frame of the editor at the layout cursor, across the available
    width. `levels` are the insert's meter readings (input level first, in
    dB; may be empty). `dialogs` is the window's file dialog service (null
    in a window without one).  [ui] */
RigEditorFrame rig_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> levels, RigEditorState& state,
                          FileDialogs* dialogs);

// ---- pieces the sections share -------------------------------------------------------

/** A parameter read as an index: rounded half away from zero, negative and
    NaN as 0; a missing parameter reads 0.  [ui] */
std::uint64_t param_index(const InsertParamHost& host, std::string_view name) noexcept;

/** The pedal type of slot 0..7 ("p{n}_type" as an index).  [ui] */
std::uint64_t pedal_type(const InsertParamHost& host, std::uint64_t slot) noexcept;

/** Where a new pedal goes: after the last one, or the first gap once slot 7
    is taken; none when all eight are used.  [ui] */
std::optional<std::uint64_t> next_free_pedal_slot(const InsertParamHost& host) noexcept;

/** Writes one parameter from code as a finished gesture: its own undo step,
    labelled like a knob's, the gesture closed after it.  [ui] */
void write_param(InsertParamHost& host, std::string_view name, float value);

/** Loads a capture, a folder of captures or an impulse response into the
    slot of `mode` ("amp", "pedal{slot + 1}", "ir") and sets what goes with
    it; a refused load becomes the notice "Cannot load {file}: {error}" and
    changes nothing. For `Cab` a folder loads its first file in path
    order.  [ui] */
void load_into_slot(InsertParamHost& host, PickerMode mode, std::uint64_t slot, const std::filesystem::path& path,
                    bool full_rig);

/** Chooses built-in amp model `model` (0 = the capture), and its cabinet
    unless an impulse response is in use.  [ui] */
void select_amp_model(InsertParamHost& host, std::uint64_t model);

/** A row of the title and its buttons (labels translated), the first
    leftmost; the index of the button clicked this frame.  [ui] */
std::optional<std::size_t> section_header(editors::Ui& ui, std::string_view title,
                                          std::initializer_list<std::string_view> labels,
                                          const editors::Palette& palette);

/** "Off" at −100 and below, else the whole decibels ("-12 dB").  [any] */
std::string format_db_text(float value);
/** A typed level: "off" in any case, or a number, either before an
    optional "dB"; none for anything else.  [any] */
std::optional<float> parse_db_text(std::string_view text);

/** The sizes of the amp and cabinet areas for an available width. */
struct RigAreaSizes {
    float width = 0.0f;       ///< W, at least 560
    editors::Vec2 cabinet{};  ///< the cabinet drawing
    editors::Vec2 head{};     ///< the amp head
};
/** By the "cab" value as an index; none for a processor without "cab".  [any] */
RigAreaSizes rig_area_sizes(float available_width, std::optional<std::uint64_t> cab) noexcept;

/** The library category of an online tone's gear word.  [any] */
CaptureCategory category_from_online_gear(std::string_view gear) noexcept;

/** The category of a downloaded folder: a cabinet when it holds a ".wav"
    file, else the first readable capture's category word; none when
    neither tells.  [ui] */
std::optional<CaptureCategory> classify_download(const std::filesystem::path& folder);

/** Looks at the running job once: keeps it while it works (and asks for a
    frame 200 ms on), else ends it and loads what arrived.  [ui] */
void collect_online_job(InsertParamHost& host, RigEditorState& state, RigEditorFrame& frame);

/** Starts downloading a picked online tone on a "tone3000" worker, aimed
    at the slot its gear goes to; an effect tone on a full pedalboard sets
    the error line and starts nothing.  [ui] */
void start_tone_download(const InsertParamHost& host, RigEditorState& state, const RemoteTone& tone);

/** `english` translated with its placeholders filled in, for the rig
    editor's sections.  [ui] */
namespace rig_texts {
inline std::string fill(std::string_view english, const std::vector<editors::Placeholder>& pairs) {
    return editors::fill_placeholders(editors::tr(english), pairs);
}
} // namespace rig_texts

} // namespace orvella::ui
