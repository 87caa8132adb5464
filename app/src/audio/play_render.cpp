#include "audio/play_render.hpp"

#include "app_paths.hpp"
#include "engine_audio.hpp"
#include "prefs/preferences_store.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/export/render.hpp"
#include "orvella/io/backend.hpp"
#include "orvella/media/wav_writer.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <thread>
#include <unistd.h>
#include <utility>

namespace orvella::app {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

constexpr auto k_load_limit = 600s;
/** The most frames a two-channel 32-bit float WAV file can hold: its data
    chunk's size is a 32-bit count of bytes. */
constexpr std::uint64_t k_max_wav_frames = (std::uint64_t{ 0xFFFFFFFF } - 44) / 8;

void write_out(std::FILE* out, std::string_view text) {
    // Progress and result lines: a failed write changes nothing of the run.
    (void)std::fwrite(text.data(), 1, text.size(), out);
}

/** The output device opened before the render, closed on a return that
    never reaches the write. */
struct OpenedDevice {
    int fd = -1;
    OpenedDevice() = default;
    OpenedDevice(const OpenedDevice&) = delete;
    OpenedDevice& operator=(const OpenedDevice&) = delete;
    ~OpenedDevice() {
        if (fd >= 0)
            ::close(fd);
    }
};

bool has_project_extension(const std::string& file) {
    const FilePath path(file);
    const std::string_view name = path.file_name();
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return false;
    return name.substr(dot + 1) == k_project_extension;
}

Status<ModeError> check_seconds(const std::optional<double>& seconds) {
    if (seconds && !(std::isfinite(*seconds) && *seconds >= 0.0))
        return fail(ModeError(fmt::format("--seconds must be a finite number of seconds, 0 or more (not {})",
                                          *seconds)));
    return k_ok;
}


engine::Engine& engine_of(ui::Document& document) { return *document.engine->handle(); }

/** A source the machine could not load (no loader could run, the cache
    folder cannot be written, a mapping failed): nothing can be rendered or
    played without it, so the command ends at once, naming it. */
Status<ModeError> no_system_failure(const ui::Document& document) {
    if (auto failed = document.media_pool->system_failure())
        return fail(ModeError(fmt::format("cannot load {}: {}", failed->first, failed->second)));
    return k_ok;
}

/** The command-line modes map their media from the program's decoded cache. */
ui::AppFolders command_line_folders() {
    ui::AppFolders folders;
    folders.decoded = decoded_audio_folder();
    return folders;
}


float peak_db(const engine::F32Cell& cell) {
    const float peak = cell->exchange(0.0f, std::memory_order_relaxed);
    if (!(peak > 0.0f))
        return -60.0f;
    return std::max(20.0f * std::log10(peak), -60.0f);
}

} // namespace

bool is_project_argument(const std::string& file) {
    return has_project_extension(file);
}

std::unique_ptr<io::AudioCallback> build_document_processor(ui::Document& document, const io::StreamInfo& info) {
    // A back-end that does not say its rate runs at the engine's.
    const std::uint32_t rate = info.sample_rate != 0 ? info.sample_rate : ui::last_processor_rate();
    auto processor = document.build_processor(rate, info.buffer_size);
    document.poll(); // the graph for the new processor
    return std::make_unique<EngineCallback>(std::move(processor));
}

std::unique_ptr<io::AudioCallback> DocumentCallbackSource::take(const io::StreamInfo& info) {
    return build_document_processor(document_, info);
}

std::string minutes_seconds(double seconds) {
    const std::uint64_t minutes = saturate_u64(seconds / 60.0);
    return fmt::format("{:02}:{:06.3f}", minutes, std::fmod(seconds, 60.0));
}

std::string stream_info_line(const io::StreamInfo& info) {
    const double ms = info.sample_rate != 0 ? info.buffer_size * 1000.0 / info.sample_rate : 0.0;
    return fmt::format("{} on {}: {} Hz, {} frames ({:.1f} ms), {} in / {} out", io::display_name(info.backend),
                       info.device, info.sample_rate, info.buffer_size, ms, info.inputs, info.outputs);
}

std::string stream_status_line(const io::StreamStatus& status) {
    return fmt::format("Actual buffer: {} frames at {} Hz. {} cycles, {} xruns, {} allocations on the audio thread{}",
                       status.frames.load(), status.sample_rate.load(), status.cycles.load(), status.xruns.load(),
                       status.alloc_violations.load(), status.panicked.load() ? ", callback panicked" : "");
}

Result<ui::Document, ModeError> open_command_line_document(const std::vector<std::string>& files,
                                                           const ui::AppFolders& folders,
                                                           const plugins::Database& database, std::FILE* out,
                                                           bool make_peaks) {
    std::optional<ui::Document> document;
    for (const auto& file : files) {
        if (!has_project_extension(file))
            continue;
        auto opened = ui::Document::open(file, folders);
        if (!opened)
            return fail(ModeError(opened.error().display()).within(fmt::format("cannot open {}", file)));
        document.emplace(std::move(*opened));
        break;
    }
    if (!document)
        document.emplace(ui::Document::create(Project::create("Untitled", 48000), std::nullopt, folders, false));
    document->media_pool->set_make_peaks(make_peaks);
    // Without overviews the media only feed a render, which waits for all of
    // them: the loads may use every processor but one.
    if (!make_peaks)
        document->media_pool->use_offline_loader_limit();
    if (engine::Engine* handle = document->engine->handle())
        handle->set_plugin_database(database);

    std::vector<fs::path> audio;
    for (const auto& file : files)
        if (!has_project_extension(file))
            audio.emplace_back(file);
    if (!audio.empty())
        document->import_media(audio, ui::ImportPlacement::new_tracks());
    const auto deadline = std::chrono::steady_clock::now() + k_load_limit;
    for (;;) {
        document->poll();
        if (auto failed = no_system_failure(*document); !failed)
            return fail(std::move(failed).error());
        if (document->pending_imports.empty() && !document->media_pool->any_loading())
            break;
        if (std::chrono::steady_clock::now() > deadline)
            return fail(ModeError("timed out loading media"));
        std::this_thread::sleep_for(10ms);
    }

    for (const auto& notice : std::exchange(document->notices, {}))
        write_out(out, notice.text + "\n");
    for (const ui::MissingMedia& missing : document->media_files())
        write_out(out, fmt::format("Missing media {}: {}\n", missing.path, missing.error));
    return std::move(*document);
}

Result<RenderedMix, ModeError> render_document(ui::Document& document, std::uint32_t rate,
                                              std::optional<std::uint64_t> frames, const BesideRender& beside) {
    // The media are what the render plays, at the render's rate: it waits
    // for every load (a resample for a new rate among them).
    document.media_pool->set_sample_rate(rate);
    const auto deadline = std::chrono::steady_clock::now() + k_load_limit;
    for (;;) {
        document.poll();
        if (auto failed = no_system_failure(document); !failed)
            return fail(std::move(failed).error());
        if (document.pending_imports.empty() && !document.media_pool->any_loading())
            break;
        if (std::chrono::steady_clock::now() > deadline)
            return fail(ModeError("timed out preparing media"));
        std::this_thread::sleep_for(10ms);
    }

    const Project& project = document.project();
    // `--seconds` plays that long from the start, past the project's end if
    // need be: an empty range and that much tail is the same render. The
    // half frame keeps the tail's ⌊seconds × rate⌋ from rounding down a frame.
    engine::RenderRange range{ 0, project.end(), 0.0 };
    if (frames) {
        range = engine::RenderRange{ 0, 0, (static_cast<double>(*frames) + 0.5) / rate };
    } else if (engine::convert_frames(range.end, rate, project.sample_rate) > k_max_wav_frames) {
        return fail(ModeError(fmt::format("the project is too long for a WAV file at {} Hz", rate)));
    }
    // The one render every export, freeze and tool uses: the plug-ins report
    // their latency before the first frame and the mix lines up with the
    // timeline as the window's export does.
    auto made = engine::Render::create(project, *document.media_pool, document.path, range,
                                       engine::render_worker_count(), ui::plugin_database(*document.engine));
    if (!made)
        return fail(ModeError(made.error().message));
    engine::Render& render = **made;
    const auto going = [&]() -> Status<ModeError> { return beside ? beside(render) : k_ok; };
    for (bool done = false; !done;) {
        if (auto on = going(); !on)
            return fail(std::move(on).error());
        done = render.render(engine::k_render_block);
    }
    auto finished = render.finish();
    if (!finished)
        return fail(ModeError(finished.error().message + "; nothing was written"));
    RenderedMix mix;
    mix.audio = std::move(finished->audio);
    mix.left_out = std::move(finished->left_out);
    for (const engine::HeldPluginValue& held : finished->held)
        mix.held_values.push_back(ui::held_value_note(project, held));
    return mix;
}

Status<ModeError> run_render(const AudioOptions& options, std::FILE* out) {
    const std::uint32_t rate = options.stream.sample_rate.value_or(48000);
    // A WAV file that declares 0 Hz plays nowhere: refuse it up front.
    if (rate == 0)
        return fail(ModeError("--rate must be at least 1 Hz"));
    if (auto checked = check_seconds(options.seconds); !checked)
        return checked;
    std::optional<std::uint64_t> asked;
    if (options.seconds) {
        asked = saturate_u64(static_cast<double>(rate) * *options.seconds);
        if (*asked > k_max_wav_frames)
            return fail(ModeError(fmt::format("--seconds {} is too long for a WAV file at {} Hz", *options.seconds, rate)));
    }
    const fs::path named = *options.output;
    const auto cannot_write = [&named](const std::string& why) {
        return ModeError(why).within(fmt::format("cannot write {}", named.string()));
    };
    // Before any work: a folder, a read-only file or a name too long is
    // refused at once, not after the render. The name is the user's own and
    // written where it leads: a file behind a link is replaced in its own
    // folder, the link kept; a device or a pipe is written as it is
    // (--output /dev/null, /dev/stdout into a player), the WAV file's sizes
    // said before its samples.
    auto target = named_output_target(named);
    if (!target)
        return fail(cannot_write(target.error().display()));
    const fs::path output = std::move(target).value();
    auto checked = check_write_target(output, Devices::AllowedWithPipes);
    if (!checked)
        return fail(cannot_write(checked.error().display()));
    // A device or a pipe is opened now and the mix streamed into this very
    // descriptor: a pipe nobody reads is only found out by opening it, and
    // is refused here rather than after a render of minutes.
    OpenedDevice device;
    if (*checked == WriteTarget::Device) {
        device.fd = open_device_for_writing(output);
        if (device.fd < 0)
            return fail(cannot_write(ProjectFileError::io(errno).display()));
    }
    // The mix on standard output leaves it to the mix alone: the lines of
    // the run (notices, missing media, the closing line) go with the errors.
    std::FILE* report_out = out;
    if (out != nullptr && names_open_file(named, ::fileno(out)))
        report_out = stderr;

    const PluginPreferences prefs = load_plugin_preferences();
    const plugins::Database database = prepare_plugins(prefs.plugin_sandbox, prefs.disable_plugins, false);
    // The mix is all a render makes: its media need no waveform overviews.
    auto opened = open_command_line_document(options.files, command_line_folders(), database, report_out, false);
    if (!opened)
        return fail(std::move(opened).error());
    ui::Document& document = *opened;
    // Audio files alone of which none could be read leave nothing to mix: the
    // lines above give each one's reason, and no silent file is written.
    const bool project_given = std::any_of(options.files.begin(), options.files.end(), has_project_extension);
    if (!project_given && document.project().sources.empty())
        return fail(ModeError("nothing to render: none of the files could be read as audio"));

    // A file is written as the mix is made, beside its name until it is
    // whole: written after it, the 69 MB of three minutes of mix took a
    // quarter of a short render's time. A device takes the mix only once it
    // is whole, as a pipe cannot take back a mix that then fails.
    std::optional<media::FloatWavFile> file;
    // Set by the render's file thread, after which it writes no more; read
    // after that thread is joined, or once the flag says it failed.
    std::optional<media::IoError> file_error;
    std::atomic<bool> file_failed{ false };
    const auto write_beside = [&](engine::Render& render) -> Status<ModeError> {
        if (file_failed.load(std::memory_order_acquire))
            return fail(cannot_write(file_error->message));
        if (file)
            return k_ok;
        auto created = media::FloatWavFile::create(output, 2, rate, render.total(), Devices::AllowedWithPipes);
        if (!created)
            return fail(cannot_write(created.error().message));
        file.emplace(std::move(created).value());
        render.follow("file", [&](const float* left, const float* right, std::uint64_t from, std::uint64_t until) {
            if (file_failed.load(std::memory_order_relaxed))
                return;
            const float* channels[2] = { left + from, right + from };
            if (auto w = file->write(channels, static_cast<std::size_t>(until - from)); !w) {
                file_error = std::move(w).error();
                file_failed.store(true, std::memory_order_release);
            }
        });
        return k_ok;
    };
    auto rendered = device.fd >= 0 ? render_document(document, rate, asked)
                                   : render_document(document, rate, asked, write_beside);
    if (!rendered)
        return fail(std::move(rendered).error());
    const media::AudioData& audio = rendered->audio;
    auto written = [&]() -> Status<media::IoError> {
        if (device.fd >= 0)
            return media::write_wav_f32_to_device(std::exchange(device.fd, -1), audio);
        if (file_error)
            return fail(std::move(*file_error));
        return file->commit();
    }();
    if (!written)
        return fail(cannot_write(written.error().message));
    std::string report = fmt::format("Rendered {:.1f} s at {} Hz to {}", static_cast<double>(audio.frames) / rate,
                                     rate, named.string());
    // The warnings above scroll by; the last line is the one read.
    if (!rendered->left_out.empty())
        report += fmt::format(", leaving out what did not load: {}", fmt::join(rendered->left_out, ", "));
    // The mix plays every plug-in, but not every value as the project stores it.
    if (!rendered->held_values.empty())
        report += fmt::format("; {}", fmt::join(rendered->held_values, "; "));
    write_out(report_out, report + "\n");
    return k_ok;
}

Status<ModeError> check_wait_seconds(const std::optional<double>& seconds) {
    if (auto checked = check_seconds(seconds); !checked)
        return checked;
    if (seconds) {
        // The deadline is now + seconds on the monotonic clock: it must fit.
        const double room = std::chrono::duration<double>(std::chrono::steady_clock::time_point::max() -
                                                          std::chrono::steady_clock::now())
                                .count();
        if (*seconds >= room)
            return fail(ModeError(fmt::format("--seconds {} is too long to wait for", *seconds)));
    }
    return k_ok;
}

Status<ModeError> run_play(const AudioOptions& options, std::FILE* out) {
    if (auto checked = check_wait_seconds(options.seconds); !checked)
        return checked;

    auto backend = options.backend ? io::Backend::create(*options.backend) : io::open_default_backend();
    if (!backend)
        return fail(ModeError(backend.error().message()));

    const PluginPreferences prefs = load_plugin_preferences();
    const plugins::Database database = prepare_plugins(prefs.plugin_sandbox, prefs.disable_plugins, false);
    auto opened = open_command_line_document(options.files, command_line_folders(), database, out);
    if (!opened)
        return fail(std::move(opened).error());
    ui::Document& document = *opened;
    engine::Engine& engine = engine_of(document);

    DocumentCallbackSource source(document);
    auto stream = (*backend)->open(options.stream, source);
    if (!stream)
        return fail(ModeError(stream.error().message()));
    write_out(out, stream_info_line((*stream)->info()) + "\n");
    std::fflush(out);

    if (!ui::run_document_until_idle(document, k_load_limit))
        return fail(ModeError("timed out preparing media"));

    const std::uint64_t end = document.project().end();
    const std::uint32_t project_rate = document.project().sample_rate;
    if (options.loop) {
        document.history.edit("Loop", std::nullopt, [&](Project& p) { p.loop_range = SampleRange{ 0, end }; });
        document.poll();
    }
    engine.playing = true;
    engine.send(engine::EngineCommand::play());

    const double seconds = options.seconds.value_or(options.loop ? 30.0
                                                                 : static_cast<double>(end) /
                                                                           std::max<std::uint32_t>(project_rate, 1) +
                                                                       0.5);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    const std::string length_text = minutes_seconds(static_cast<double>(end) / std::max<std::uint32_t>(project_rate, 1));
    while (std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        document.poll();
        // The last half second plays on past the end, for the tail of
        // what rings out: the position reads the end there.
        const std::uint64_t at = options.loop ? engine.get_position() : std::min(engine.get_position(), end);
        const double position = static_cast<double>(at) / std::max<std::uint32_t>(project_rate, 1);
        // The strip's cells run peak L, RMS L, peak R, RMS R.
        const float left = peak_db(engine.master.cells.levels[0]);
        const float right = peak_db(engine.master.cells.levels[2]);
        write_out(out, fmt::format("\r{} / {}   master L {:6.1f} dB  R {:6.1f} dB ", minutes_seconds(position),
                                   length_text, left, right));
        std::fflush(out);
    }
    write_out(out, "\n");
    engine.playing = false;
    engine.send(engine::EngineCommand::stop());
    write_out(out, stream_status_line((*stream)->status()) + "\n");
    if (const std::uint64_t late = (*stream)->status().late_media_frames.load(); late > 0)
        write_out(out, fmt::format("{} frames played as silence: their media was read too late\n", late));
    stream->reset();
    return k_ok;
}

} // namespace orvella::app
