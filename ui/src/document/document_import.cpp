#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/project_file/media_folder.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

namespace {

// Where a file goes in the project: the stored path and the pool's path.
// Untitled projects use the file where it lies.
Result<std::pair<std::string, std::string>> place_file(const std::optional<fs::path>& project_file,
                                                       const fs::path& file, bool* copied = nullptr) {
    if (!project_file)
        return std::pair{ file.string(), file.string() };
    auto stored = import_media_file(*project_file, file, copied);
    if (!stored)
        return fail(notice_text("Cannot copy {path}: {error}",
                                { { "path", file.string() }, { "error", stored.error().display() } }));
    return std::pair{ stored->str(), resolve_media_path(*project_file, stored->fs()).string() };
}

std::string import_name(const std::string& pool_path) {
    const FilePath path(pool_path);
    const std::string_view name = path.file_name();
    const std::string stem = utf8_lossy(file_stem(name));
    return stem.empty() ? std::string("Audio") : stem;
}

} // namespace

void Document::import_media(const std::vector<fs::path>& paths, ImportPlacement placement) {
    bool first = true;
    for (const auto& file : paths) {
        bool copied = false;
        auto placed = place_file(path, file, &copied);
        if (!placed) {
            push_notice(placed.error().message, NoticeKind::Failure);
            continue;
        }
        media_pool->add(placed->second);
        PendingImport import;
        import.copied = copied;
        // Only the batch's first file goes onto the given track; the rest get
        // tracks of their own at the same position.
        import.placement = placement.kind == ImportPlacement::Kind::OnTrack && !first
                               ? ImportPlacement::new_tracks_at(placement.position)
                               : placement;
        import.chosen_path = file.string();
        import.stored_path = std::move(placed->first);
        import.pool_path = std::move(placed->second);
        pending_imports.push_back(std::move(import));
        first = false;
    }
}

void Document::relink_media(std::uint64_t source_id, const fs::path& file) {
    auto placed = place_file(path, file);
    if (!placed) {
        push_notice(placed.error().message, NoticeKind::Failure);
        return;
    }
    media_pool->add(placed->second);
    history.edit(notice_text("Relink media"), std::nullopt, [&](Project& p) {
        auto source = p.sources.find(source_id);
        if (source != p.sources.end())
            source->second.path = FilePath(placed->first);
    });
}

// Imports are placed strictly in call order: one still loading holds back
// every later one, so tracks appear in the order the files were given.
void Document::poll_imports() {
    const bool changed = media_pool->poll();
    if (!changed && pending_imports.empty())
        return;
    std::size_t done = 0;
    for (; done < pending_imports.size(); ++done) {
        const PendingImport& import = pending_imports[done];
        const engine::MediaEntry* entry = media_pool->entry(import.pool_path);
        if (entry == nullptr || entry->state == engine::LoadState::Loading)
            break;
        if (entry->state == engine::LoadState::Failed) {
            push_notice(notice_text("Cannot import {path}: {error}",
                                    { { "path", import.chosen_path }, { "error", detail::load_error_text(entry->error) } }),
                        NoticeKind::Failure);
            take_back_failed_import(done);
            continue;
        }
        place_import(import, *entry);
    }
    pending_imports.erase(pending_imports.begin(), pending_imports.begin() + static_cast<std::ptrdiff_t>(done));

    if (pending_imports.empty() && !imported_names.empty()) {
        auto names = std::move(imported_names);
        imported_names.clear();
        if (names.size() == 1)
            push_notice(notice_text("Imported {name}", { { "name", names.front() } }), NoticeKind::Info);
        else
            push_notice(notice_text("{count} files imported", { { "count", std::to_string(names.size()) } }),
                        NoticeKind::Info);
    }
}

// Only the copy this import made goes, never a file that was in the media
// folder before. Once the file is gone and no later import waits on it, its
// failure is forgotten too, so that a good file copied there later loads.
void Document::take_back_failed_import(std::size_t index) {
    const PendingImport& import = pending_imports[index];
    std::error_code ec;
    if (import.copied)
        fs::remove(import.pool_path, ec);
    const bool waited_on = std::any_of(pending_imports.begin() + static_cast<std::ptrdiff_t>(index) + 1,
                                       pending_imports.end(),
                                       [&](const PendingImport& later) { return later.pool_path == import.pool_path; });
    if (!waited_on && !fs::exists(fs::symlink_status(import.pool_path, ec)))
        media_pool->remove(import.pool_path);
}

void Document::place_import(const PendingImport& import, const engine::MediaEntry& entry) {
    const engine::SharedAudio audio = entry.audio;
    if (!audio)
        return;
    const std::string name = import_name(import.pool_path);
    history.edit(notice_text("Import {name}", { { "name", name } }), std::nullopt, [&](Project& p) {
        Source source;
        source.path = FilePath(import.stored_path);
        source.channels = static_cast<std::uint16_t>(std::min<std::size_t>(audio->channel_count(), UINT16_MAX));
        source.sample_rate = audio->sample_rate;
        source.frames = audio->frames;
        const std::uint64_t source_id = p.alloc_id();
        p.sources[source_id] = std::move(source);

        const ImportPlacement& where = import.placement;
        std::uint64_t position = where.kind == ImportPlacement::Kind::NewTracks ? 0 : where.position;
        std::uint64_t track_id = 0;
        if (where.kind == ImportPlacement::Kind::OnTrack && p.track(where.track) != nullptr) {
            track_id = where.track;
        } else {
            track_id = p.add_track(name);
            if (audio->channel_count() >= 2)
                p.track_mut(track_id)->stereo = true;
        }
        if (auto clip = p.add_audio_clip(track_id, source_id, position))
            p.carve_under(track_id, { *clip });
    });
    // Tracks are at most stereo: the players take the first two channels,
    // and the rest would otherwise go unheard without a word.
    if (audio->channel_count() > 2)
        push_notice(notice_text("{name} has {count} channels: only the first two play",
                                { { "name", name }, { "count", std::to_string(audio->channel_count()) } }),
                    NoticeKind::Info);
    imported_names.push_back(name);
}

} // namespace orvella::ui
