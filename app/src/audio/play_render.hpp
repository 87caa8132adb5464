#pragma once
/** `orvella play` and `orvella render`: a project, or audio files made into
    one, run without a window.

    Both open the named files as a `Document` (`open_command_line_document`):
    the first ".kesto" file opens as it is, every other file is imported onto
    a track of its own. Play runs the engine as the block callback of an audio
    stream and rewrites a progress line in place; render mixes through the
    engine's offline render, the one the window's exports use, as fast as it
    goes, into a stereo 32-bit float WAV file.

    Everything here runs on the main thread; only the stream's callback runs on
    the back-end's real-time thread, sharing the engine's rings and cells.  [ui] */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "plugin_setup.hpp"
#include "orvella/core/result.hpp"
#include "orvella/io/audio_callback.hpp"
#include "orvella/io/stream.hpp"
#include "orvella/media/audio_data.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/ui/document/document.hpp"

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvella::app {

/** The engine processor of `document` for the stream described, as its
    block callback: the stream's rate (the engine's last rate when the
    back-end names none) and period; the media pool follows the rate and the
    document's graph is brought in line.  [ui] */
std::unique_ptr<io::AudioCallback> build_document_processor(ui::Document& document, const io::StreamInfo& info);

/** Builds the engine processor through the document when the stream has
    settled its rate and period, so that media, pool and graph follow the
    device. Play and the window open their streams with it.  [ui] */
class DocumentCallbackSource final : public io::CallbackSource {
public:
    explicit DocumentCallbackSource(ui::Document& document) : document_(document) {}
    std::unique_ptr<io::AudioCallback> take(const io::StreamInfo& info) override;

private:
    ui::Document& document_;
};

/** Whether a file argument names a project: its name's extension is exactly
    "kesto" (a name without a dot, or whose only dot comes first, has none).  [any] */
bool is_project_argument(const std::string& file);

/** Opens the files of the command line: the first ".kesto" file (exact
    extension) as a project, else a new "Untitled" at 48000 Hz; every other
    file imported onto a new track. Waits up to 600 s for the media, then
    prints the document's notices and a "Missing media {}: {}" line per
    source that failed to load. Without `make_peaks` the media pool makes no
    waveform overviews (a render draws none) and touches no peak cache.  [ui] */
Result<ui::Document, ModeError> open_command_line_document(const std::vector<std::string>& files,
                                                           const ui::AppFolders& folders,
                                                           const plugins::Database& database, std::FILE* out,
                                                           bool make_peaks = true);

/** Refuses a `--seconds` that is negative, not finite, or too long for a
    deadline on the monotonic clock, before any stream opens.  [any] */
Status<ModeError> check_wait_seconds(const std::optional<double>& seconds);

/** Plays the files on the audio device with a progress line.  [ui] */
Status<ModeError> run_play(const AudioOptions& options, std::FILE* out);

/** A command-line mix: its audio, the hosted plug-ins it played without,
    each as "{key} (insert {id}) on {place}", and what it tells of stored
    values a plug-in's range held (ui::held_value_note), each once. */
struct RenderedMix {
    media::AudioData audio;
    std::vector<std::string> left_out;
    std::vector<std::string> held_values;
};

/** What a caller does beside a render: called once the render is made,
    before its first frame, and again after every slice of it; a failure
    ends the render with it.  [ui] */
using BesideRender = std::function<Status<ModeError>(engine::Render&)>;

/** Mixes the document's project offline at `rate` through the engine's
    render, as the window's export does: `frames` long, or as long as the
    project at that rate. Waits for the media at that rate first. Fails with
    the render's reason and "; nothing was written" when its samples are not
    finite.  [ui] */
Result<RenderedMix, ModeError> render_document(ui::Document& document, std::uint32_t rate,
                                              std::optional<std::uint64_t> frames,
                                              const BesideRender& beside = {});

/** Mixes the files offline into `options.output`.  [ui] */
Status<ModeError> run_render(const AudioOptions& options, std::FILE* out);

/** "mm:ss.sss": whole minutes (at least two digits), then the seconds left
    with three decimals (65.25 gives "01:05.250").  [any] */
std::string minutes_seconds(double seconds);

/** "{backend} on {device}: {rate} Hz, {frames} frames ({ms} ms), {in} in / {out} out".  [any] */
std::string stream_info_line(const io::StreamInfo& info);

/** "Actual buffer: ... allocations on the audio thread", ", callback
    panicked" when it did.  [any] */
std::string stream_status_line(const io::StreamStatus& status);

} // namespace orvella::app
