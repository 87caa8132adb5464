#include "orvella/ui/document/document.hpp"
#include "orvella/ui/document/recorded_takes.hpp"

#include "document/notice_text.hpp"
#include "orvella/ui/state/midi_learn.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/base64.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/core/project_file/project_loader.hpp"
#include "orvella/core/project_file/project_save.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/whole_path.hpp"
#include "orvella/core/text.hpp"
#include "orvella/engine/recorder.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

namespace {

std::atomic<std::uint32_t> g_last_processor_rate{ 48000 };

// The temporary names held by this run's documents. Documents live on the
// interface thread, but tests and the assistant may make them elsewhere.
std::mutex g_untitled_mutex;
std::set<fs::path>& untitled_names() {
    static std::set<fs::path> names;
    return names;
}

// Two untitled documents made in one second by one process would share one
// temporary file: their autosaves would overwrite each other and closing one
// tab would delete the other's recovery. The first name of the same form that
// is free on disk and in this run is taken, counting the seconds up.
UntitledName claim_untitled_name(const fs::path& folder, std::int64_t unix_seconds, std::uint32_t pid) {
    std::uint64_t seconds = unix_seconds < 0 ? 0 : static_cast<std::uint64_t>(unix_seconds);
    std::lock_guard lock(g_untitled_mutex);
    auto& taken = untitled_names();
    for (;; seconds = saturating_add(seconds, 1)) {
        fs::path candidate = folder / fmt::format("untitled-{}-{}.{}", seconds, pid, k_project_extension);
        std::error_code ec;
        const bool on_disk = fs::symlink_status(candidate, ec).type() != fs::file_type::not_found;
        if (!on_disk && !taken.contains(candidate)) {
            taken.insert(candidate);
            return UntitledName(std::move(candidate));
        }
        if (seconds == UINT64_MAX)
            return UntitledName(std::move(candidate));
    }
}

/** The takes a cut-short recording left in `folder`, repaired. */
std::vector<RecordedTake> read_cut_short_takes(const fs::path& folder) {
    std::vector<RecordedTake> takes;
    for (engine::RestoredTake& t : engine::read_takes_in_folder(folder))
        takes.push_back({ std::move(t.path), t.track, t.start, t.frames, t.channels, t.rate });
    return takes;
}

/** Where a project file's waveform overviews are kept. */
fs::path peaks_folder_of(const fs::path& project_file) { return project_folder(project_file) / "Peaks"; }

} // namespace

std::uint32_t last_processor_rate() noexcept { return g_last_processor_rate.load(std::memory_order_relaxed); }
void set_last_processor_rate(std::uint32_t rate) noexcept {
    if (rate != 0)
        g_last_processor_rate.store(rate, std::memory_order_relaxed);
}

DocumentEnv DocumentEnv::system() {
    DocumentEnv env;
    env.unix_seconds = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    env.now = [] { return Clock::now(); };
    env.pid = static_cast<std::uint32_t>(::getpid());
    env.read_takes = read_cut_short_takes;
    env.make_engine = make_engine_link;
    env.learned_mappings = run_midi_learn_cell();
    return env;
}

UntitledName& UntitledName::operator=(UntitledName&& other) noexcept {
    if (this != &other) {
        release();
        path_ = std::exchange(other.path_, {});
    }
    return *this;
}

UntitledName::~UntitledName() { release(); }

void UntitledName::release() {
    if (!path_)
        return;
    std::lock_guard lock(g_untitled_mutex);
    untitled_names().erase(*path_);
    path_.reset();
}

Document Document::create(Project project, std::optional<fs::path> path, AppFolders folders,
                          bool keep_modified, DocumentEnv env) {
    DocumentEnv fallback = DocumentEnv::system();
    if (!env.unix_seconds)
        env.unix_seconds = fallback.unix_seconds;
    if (!env.now)
        env.now = fallback.now;
    if (!env.read_takes)
        env.read_takes = fallback.read_takes;
    if (!env.make_engine)
        env.make_engine = fallback.make_engine;
    if (!env.learned_mappings)
        env.learned_mappings = fallback.learned_mappings;

    Document doc;
    doc.history = History(std::move(project), keep_modified);
    if (!path && folders.recovery)
        doc.untitled_name = claim_untitled_name(*folders.recovery, env.unix_seconds(), env.pid);

    std::optional<fs::path> peaks;
    if (path)
        peaks = peaks_folder_of(*path);
    else if (folders.peaks)
        peaks = folders.peaks;
    doc.media_pool = std::make_unique<engine::MediaPool>(last_processor_rate(), std::move(peaks), env.loader);
    doc.media_pool->set_cache_folder(folders.decoded);
    doc.engine = env.make_engine();
    if (auto input = doc.engine->midi_input_target()) {
        doc.capture_queue = input->queue;
        doc.capture_read = input->queue->written();
    }
    doc.learned_mappings = env.learned_mappings;
    doc.autosave = AutosaveState::create(keep_modified, env.now());
    doc.path = std::move(path);
    doc.folders = std::move(folders);
    doc.env = std::move(env);
    return doc;
}

Document Document::untitled(AppFolders folders, DocumentEnv env) {
    return create(Project::create("Untitled", 48000), std::nullopt, std::move(folders), false,
                  std::move(env));
}

Document Document::new_untitled(DocumentEnv env) {
    return untitled(AppFolders{}, std::move(env));
}

void Document::remove_autosave() const {
    if (path)
        orvella::remove_autosave(autosave_path(*path));
    else if (const auto& temporary = untitled_name.path())
        orvella::remove_autosave(*temporary);
}

std::string Document::title() const {
    std::string title = path ? utf8_lossy(file_stem(FilePath(*path).file_name())) : project().name;
    if (unsaved())
        title += " *";
    return title;
}

std::string Document::shown_title() const {
    if (path || project().name != "Untitled")
        return title();
    std::string title = notice_text("Untitled");
    if (unsaved())
        title += " *";
    return title;
}

Result<Document, ProjectFileError> Document::open(const fs::path& given, AppFolders folders, DocumentEnv env) {
    // A project reached through a link to its file is that file, as every
    // name the user gives is: its media lie beside the file the link leads
    // to, and a save writes that file, the link kept.
    auto followed = chosen_file_target(given);
    const fs::path path = followed ? std::move(followed).value() : given;
    auto project = read_project_file(path);
    if (!project)
        return Failure<ProjectFileError>{ project.error() };
    Document doc = create(std::move(*project), path, std::move(folders), false, std::move(env));

    const auto takes = doc.env.read_takes(project_folder(path) / k_media_folder);
    if (takes.empty())
        return doc;
    std::vector<RecordedClip> placed;
    for (const auto& take : takes) {
        if (doc.project().track(take.track) != nullptr) {
            auto [source, clip] = doc.take_clip(take, take.sample_rate, 0);
            placed.push_back({ std::move(source), std::move(clip), take.track, false, 0 });
        }
    }
    const std::size_t count = placed.size();
    doc.history.edit(std::string(notice_text("Recover takes")), std::nullopt,
                     [&](Project& p) { file_recorded_takes(p, std::move(placed), {}, {}); });
    doc.push_notice(notice_text("{count} take(s) of a recording cut short were put back on their tracks.",
                                { { "count", std::to_string(count) } }),
                    NoticeKind::Info);
    return doc;
}

Result<Document, ProjectFileError> Document::from_autosave(const fs::path& file, std::optional<fs::path> project,
                                                          AppFolders folders, DocumentEnv env) {
    auto read = read_project_file(file);
    if (!read)
        return Failure<ProjectFileError>{ read.error() };
    const bool untitled = !project;
    Document doc = create(std::move(*read), std::move(project), std::move(folders), true, std::move(env));
    if (untitled)
        doc.untitled_name = UntitledName(file);
    return doc;
}

Result<SaveReport> Document::save() {
    if (!path)
        return fail("project has no file yet");
    store_plugin_states();
    auto saved = save_project_file(history.project, *path);
    if (!saved)
        return fail(saved.error().display());
    history.saved_count = history.change_count;
    autosave.last_count = history.change_count;
    orvella::remove_autosave(autosave_path(*path));
    unsaved_renders.saved(history.project, *path);
    SaveReport report = std::move(saved).value();
    report.media_left_out = media_left_out();
    return report;
}

std::string version_not_kept_notice(const VersionNotKept& missing, bool translated) {
    constexpr std::string_view text = "Saved, but the previous version could not be kept in {folder}: {error}";
    const std::vector<editors::Placeholder> fills{ { "folder", utf8_lossy(missing.folder.native()) },
                                                   { "error", missing.error.display() } };
    return translated ? notice_text(text, fills) : editors::fill_placeholders(text, fills);
}

std::string media_left_out_notice(const MediaLeftOut& left, bool translated) {
    constexpr std::string_view text = "{file} is left where it is, not copied into the project: {why}";
    const std::vector<editors::Placeholder> fills{ { "file", utf8_lossy(left.file.native()) }, { "why", left.why } };
    return translated ? notice_text(text, fills) : editors::fill_placeholders(text, fills);
}

std::set<std::uint64_t> left_out_sources(const std::vector<MediaLeftOut>& left) {
    std::set<std::uint64_t> ids;
    for (const MediaLeftOut& media : left)
        ids.insert(media.source);
    return ids;
}

Result<SaveReport> Document::save_as(const fs::path& given) {
    // The name the user gave is written where it leads: a link to a file is
    // followed, the project saved in that file's folder and the link kept;
    // a link to anything else is refused as what it leads to is.
    auto chosen = chosen_file_target(given);
    if (!chosen)
        return fail(chosen.error().about(given).display());
    const fs::path new_path = std::move(chosen).value();
    // The name is checked before any media is copied beside it: a pipe, a
    // folder, a read-only file or folder, a name too long is refused with
    // nothing made.
    if (auto checked = check_write_target(new_path); !checked)
        return fail(checked.error().about(new_path).display());
    store_plugin_states();
    // Only what loaded as audio is brought in: a path that names a text
    // file, a device or a folder is no media of the project's to copy.
    std::vector<MediaLeftOut> left_out = media_left_out();
    MadeCopies made;
    auto collected = collect_media_files(history.project, new_path, path, left_out_sources(left_out), &made);
    if (!collected)
        return fail(collected.error().display());

    // The copies take their sources' place; every other path the project
    // and its undo steps store keeps naming its file from the new folder,
    // so that nothing the project plays is left behind. The document is
    // changed only once the file is written: a failed save leaves it
    // pointing where it did.
    std::map<std::uint64_t, std::pair<FilePath, FilePath>> brought;
    for (auto& [id, stored] : *collected)
        if (auto source = history.project.sources.find(id); source != history.project.sources.end())
            brought.emplace(id,
                            std::pair{ source->second.path, FilePath(whole_path(resolve_media_path(new_path, stored.fs()))) });
    MovedPaths moved;
    const auto move = [&](Project& p) {
        for (const auto& [id, change] : brought)
            if (auto source = p.sources.find(id); source != p.sources.end() && source->second.path == change.first)
                source->second.path = change.second;
        move_stored_paths(p, path, new_path, moved);
    };
    Project p = history.project;
    move(p);
    const std::string stem(file_stem(FilePath(new_path).file_name()));
    if (!stem.empty())
        p.name = utf8_lossy(stem);

    auto saved = save_project_file(p, new_path);
    if (!saved) {
        // The copies were for this file only: a failed save takes them back.
        take_back(made);
        return fail(saved.error().display());
    }
    SaveReport report = std::move(saved).value();
    report.media_left_out = std::move(left_out);

    history.project = std::move(p);
    for (auto* stack : { &history.undo_stack, &history.redo_stack })
        for (UndoStep& step : *stack)
            move(step.snapshot);
    ++history.change_count;
    if (const auto& temporary = untitled_name.path()) {
        std::error_code ec;
        fs::remove(*temporary, ec);
        untitled_name.release();
    }
    media_pool->set_peaks_folder(peaks_folder_of(new_path));
    path = new_path;
    history.saved_count = history.change_count;
    autosave.last_count = history.change_count;
    orvella::remove_autosave(autosave_path(new_path));
    unsaved_renders.saved(history.project, new_path);
    engine_synced.reset();
    return report;
}

void Document::store_plugin_states() {
    auto states = engine->save_plugin_states();
    if (states.empty())
        return;
    for (const auto& state : states) {
        if (Insert* insert = history.project.insert_mut(state.owner, state.insert))
            insert->state = base64_encode(state.bytes);
    }
    ++history.change_count;
}

std::pair<Source, Clip> Document::take_clip(const RecordedTake& take, std::uint32_t take_rate,
                                            std::uint64_t offset) const {
    const std::uint64_t r = std::max<std::uint32_t>(take_rate, 1);
    const std::uint64_t rate = history.project.sample_rate;
    // x × rate / r exactly, truncated and saturating: split x by r so that
    // no product leaves 64 bits (the remainder and both rates are below 2^32).
    auto scale = [&](std::uint64_t x) {
        const std::uint64_t whole = x / r;
        const std::uint64_t part = (x % r) * rate / r;
        if (rate != 0 && whole > (UINT64_MAX - part) / rate)
            return UINT64_MAX;
        return whole * rate + part;
    };
    Source source;
    source.path = path ? FilePath(relative_media_path(*path, take.path)) : FilePath(take.path);
    source.frames = take.frames;
    source.sample_rate = take_rate;
    source.channels = take.channels;

    const std::uint64_t s = scale(take.start);
    const std::uint64_t n = scale(take.frames);
    Clip clip;
    clip.name = utf8_lossy(file_stem(FilePath(take.path).file_name()));
    clip.start = saturating_sub(s, offset);
    clip.offset = saturating_sub(offset, s);
    clip.length = saturating_sub(n, clip.offset);
    return { std::move(source), std::move(clip) };
}

void Document::select_track(std::uint64_t id, std::uint8_t mode) {
    master_selected = false;
    if (mode == 0) {
        selected_tracks = { id };
        return;
    }
    if (mode == 1) {
        auto found = std::find(selected_tracks.begin(), selected_tracks.end(), id);
        if (found != selected_tracks.end())
            selected_tracks.erase(found);
        else
            selected_tracks.push_back(id);
        return;
    }
    std::vector<std::uint64_t> rows;
    for (const auto& [index, depth] : history.project.visible_track_rows())
        rows.push_back(history.project.tracks[index]->id);
    auto row_of = [&](std::uint64_t track) -> std::optional<std::size_t> {
        auto found = std::find(rows.begin(), rows.end(), track);
        if (found == rows.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - rows.begin());
    };
    const auto anchor = selected_tracks.empty() ? std::nullopt : row_of(selected_tracks.back());
    const auto clicked = row_of(id);
    if (!anchor || !clicked) {
        selected_tracks = { id };
        return;
    }
    const auto [low, high] = std::minmax(*anchor, *clicked);
    for (std::size_t i = low; i <= high; ++i) {
        const std::uint64_t track = rows[i];
        if (std::find(selected_tracks.begin(), selected_tracks.end(), track) == selected_tracks.end())
            selected_tracks.push_back(track);
    }
    std::erase(selected_tracks, id);
    selected_tracks.push_back(id);
}

Notice notice_of_text(std::string text) {
    const NoticeKind kind = editors::is_error_text(text) ? NoticeKind::Failure : NoticeKind::Info;
    return Notice{ std::move(text), kind };
}

void Document::push_notice(std::string text, NoticeKind kind) {
    notices.push_back(Notice{ std::move(text), kind });
    if (!notices.back().failure())
        return;
    ++failures_pushed;
    if (recent_failures.size() == k_failures_kept)
        recent_failures.erase(recent_failures.begin());
    recent_failures.push_back(notices.back().text);
}

void Document::push_notice(std::string text) {
    Notice notice = notice_of_text(std::move(text));
    push_notice(std::move(notice.text), notice.kind);
}

std::string excerpt_span_text(std::uint64_t frames, double start_seconds, std::uint32_t sample_rate) {
    const double end = start_seconds + static_cast<double>(frames) / std::max<std::uint32_t>(sample_rate, 1);
    return fmt::format("{:.1f} s to {:.1f} s", start_seconds, end);
}

} // namespace orvella::ui
