#pragma once
/** The export window: the ready-made settings, the files, format, level
    and range of an export, the render queue and, while a job runs, its
    progress. The body edits the preferences' `ExportSettings` in place and
    asks its owner for work through `ExportWindowRequests`; it renders
    nothing itself. `export_window_frame` is the owner's side: it shows the
    window, opens the two save dialogs and starts what the body asked for.

    Interface thread only (the text helpers: any thread).  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** What the body asks its owner for during one frame; made empty each frame. */
struct ExportWindowRequests {
    std::optional<std::size_t> remove_index{};
    bool export_requested = false;
    bool queue_requested = false;
    bool cancel_requested = false;
    bool run_queue_requested = false;
};

/** One ready-made setting; `range` and `tail` are never part of one. */
struct ExportPreset {
    std::string_view name;
    std::string_view description;
    ExportFormat format = ExportFormat::Wav24;
    std::optional<std::uint32_t> sample_rate{};
    bool dither = true;
    ExportNormalize normalize{};
    bool mix = true;
    bool stems = false;
    bool without_master_fx = false;
};

/** "Streaming", "CD", "Mastering", "Stems", in the order the window lists them. */
extern const std::array<ExportPreset, 4> k_export_presets;

/** The index of the first ready-made setting the settings match; none for
    a tail that is not a number.  [any] */
std::optional<std::size_t> matching_export_preset(const ExportSettings& settings) noexcept;
/** Writes the preset's fields, keeping `range` and `tail`.  [any] */
void apply_export_preset(ExportSettings& settings, const ExportPreset& preset) noexcept;

/** The format's name as shown: translated, except the MP3 and Opus names.  [any] */
std::string export_format_text(ExportFormat format);
/** "Stream rate" for none, else "{} kHz" with the rate ÷ 1000 without
    trailing zeros; with `combo_box`, "Custom" for a rate the list lacks.  [any] */
std::string export_rate_text(std::optional<std::uint32_t> rate, bool combo_box);
/** "m:ss" of the range (or the project's end) ÷ rate (0 counts as 1) + tail.  [any] */
std::string export_duration_text(const Project& project, const ExportSettings& settings);
/** The mix's one file plus, with stems, one per audio track.  [any] */
std::size_t export_file_count(const Project& project, const ExportSettings& settings) noexcept;
/** "{format} · {rate} · {duration} · {files} files".  [any] */
std::string export_summary(const Project& project, const ExportSettings& settings);
/** The master's top-level inserts that play into the files (not bypassed,
    not monitoring, not the channel strip), by display name, ", "-joined.  [ui] */
std::string master_effect_names(const Document& document);

/** What the body is drawn from in one frame. */
struct ExportWindowInputs {
    const Document& document;
    ExportSettings& settings;
    /** The queued exports: label and number of files. */
    const std::vector<std::pair<std::string, std::size_t>>& queue;
    ExportWindowRequests& requests;
    /** Why the last export or queue request was refused, in English
        ("there is nothing to export"); shown translated. */
    const std::optional<std::string>& error;
    /** The running job's fraction and line, none when no job runs. */
    const std::optional<std::pair<float, std::string>>& progress;
};

/** Draws the body or the footer.  [ui] */
void export_window_ui(editors::Ui& ui, const ExportWindowInputs& inputs, DialogPart part);

/** The card around the render queue: fill, border and radius from the palette.  [any] */
CardLook export_queue_card_look(const editors::Palette& palette) noexcept;

/** The save dialog the frame proposes for a format: the project's name,
    the title, the format's name and extension.  [any] */
SaveDialogRequest export_save_request(std::string project_name, std::string title, ExportFormat format);

/** The owner's state the frame works on. */
struct ExportWindowOwner {
    bool& open;
    std::optional<std::string>& message;
    ExportSettings& settings;
    FileDialogs* dialogs = nullptr;
    /** Stores the interface preferences; called once in a frame that
        changed any export setting. */
    std::function<void()> save_preferences{};
};

/** The queue's requests in their order: the removal, then the run (its
    error text, or none, becomes the message), then the cancel.  [ui] */
void carry_out_queue_requests(Document& document, ExportWindowOwner& owner, const ExportWindowRequests& requests);

/** Whether the window shows this frame: its switch is on or a job runs.  [ui] */
bool export_window_shown(bool open, const Document& document);

/** One frame of the window: shown while the switch is on or an export
    runs; carries out the body's requests (remove, then the queue's run,
    then cancel), opens the save dialogs "export" and "export-queue" and
    starts or queues what they answer; closing cancels a job that ran when
    the frame began.  [ui] */
void export_window_frame(editors::Ui& ui, Document& document, ExportWindowOwner& owner);

} // namespace orvella::ui
