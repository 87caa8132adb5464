/*
 * Brings the document up to date each time Document::poll runs: it reads the engine's transport,
 * collects finished background work and hands the project and media pool to the engine when either
 * has moved. history.change_count and the pool's revision mark those moves; engine_synced keeps
 * the pair last handed over, and clearing it forces a new hand-over. The steps after the engine's,
 * such as writing back plug-in values, can change the project too, and the engine then gets that
 * change on the next poll. Archiving, file loads and loudness renders are asked whether they are
 * done and keep their state in the document between polls.
 */
#include "orvella/ui/document/document.hpp"

#include "document/notice_text.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/project_paths.hpp"
#include "orvella/core/text.hpp"
#include "orvella/dsp/loudness_meter.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/engine/media/media_key.hpp"
#include "orvella/engine/media/read_ahead.hpp"

#include <algorithm>
#include <cstdio>
#include <cmath>
#include <filesystem>
#include <thread>

namespace orvella::ui {

namespace fs = std::filesystem;
using detail::notice_text;

namespace {

// Integrated loudness of the first two channels (a mono file counts twice).
double file_loudness(const engine::AudioData& audio) {
    // Minus infinity is not finite, so poll_reference leaves the reference at its own level for
    // such a file.
    if (audio.channels.empty())
        return -HUGE_VAL;
    dsp::LoudnessMeter meter(audio.sample_rate);
    const auto left = audio.channels[0].floats();
    const auto right = audio.channels[audio.channels.size() > 1 ? 1 : 0].floats();
    meter.push_block(left, right);
    return meter.integrated();
}

} // namespace

// The steps run in this fixed order; export jobs and level matching take
// their places as they arrive (after the automation, after the engine).
void Document::poll() {
    // Selection: only tracks that still exist.
    std::erase_if(selected_tracks, [&](std::uint64_t id) { return project().track(id) == nullptr; });

    apply_midi_input();

    // Preview of a file chosen in a browser, once it has loaded.
    if (preview_path && preview_armed) {
        // A file that the pool has no entry for, or that is still loading, leaves the preview
        // armed, and the next poll asks again.
        if (const engine::MediaEntry* entry = media_pool->entry(*preview_path)) {
            if (entry->state == engine::LoadState::Ready) {
                engine->play_preview(media_pool->playback_audio(*preview_path));
                // Only the arming ends here. The path stays, so that sync_media_pool goes on
                // listing the file after its preview has started.
                preview_armed = false;
            } else if (entry->state == engine::LoadState::Failed) {
                push_notice(notice_text("Cannot play {path}: {error}",
                                        { { "path", *preview_path }, { "error", detail::load_error_text(entry->error) } }),
                            NoticeKind::Failure);
                // Forgetting the path keeps the same failure from being reported again on the next
                // poll.
                preview_path.reset();
            }
        }
    }

    // Transport, in project frames.
    const TransportView seen = engine->transport();
    transport.playing = seen.playing;
    transport.position = playhead_at_project_rate(seen, project().sample_rate);
    // The position is now in project frames. A stream rate of 0 says so: playhead_at_project_rate
    // returns such a position unchanged instead of converting it a second time.
    transport.stream_rate = 0;
    poll_automation(transport.position, transport.playing);

    poll_archive();
    poll_reference();
    // Reads transport.playing to notice a stop, so it must come after the transport is updated
    // above.
    poll_recording(seen.stream_rate != 0 ? seen.stream_rate : project().sample_rate);
    poll_export(*this);
    // Polls the media pool and places loaded files. It runs before the pair below is read, so that
    // what it changes is compared in this same pass.
    poll_imports();

    // Engine: rebuilt only when the project or the pool moved.
    const std::pair<std::uint64_t, std::uint64_t> now_at{ history.change_count, media_pool->revision() };
    // An empty engine_synced differs from every pair, so a reset forces this step. The pair is
    // read before sync_media_pool runs: should that call move the pool's revision, the next poll
    // finds a difference and runs the step once more.
    if (engine_synced != now_at) {
        sync_media_pool();
        engine->update_project(history.project, path, *media_pool);
        engine_synced = now_at;
        const engine::Engine* handle = engine->handle();
        // Kept for the polls in between: keep_media_resident reads the list each time, though it
        // is only worked out again when the project or pool moves.
        media_reaches = handle ? engine::media_reaches(*handle, project(), *media_pool)
                               : std::vector<engine::MediaReach>{};
    }
    // Stands outside the branch above because the playhead moves on while project and pool stay
    // the same.
    keep_media_resident(seen);
    engine->poll_plugins();

    poll_fx_match();
    poll_plugin_windows();
    poll_autosave();
}

// Tells the pool's read-ahead which stretches of media lie in front of the playhead. It takes the
// transport as the engine gave it, not the converted copy in transport, so position and rate
// belong together. The distance is a number of seconds times the rate: 2 seconds at 48000 would be
// 96000 frames.
void Document::keep_media_resident(const TransportView& seen) {
    if (media_reaches.empty() && !media_wanted)
        return;
    const engine::Engine* handle = engine->handle();
    const std::uint32_t rate = seen.stream_rate != 0 ? seen.stream_rate : project().sample_rate;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> loop;
    if (handle && handle->loop_range)
        loop = std::pair{ handle->loop_range->first, handle->loop_range->second };
    auto ranges = engine::ranges_ahead(media_reaches, seen.position,
                                       static_cast<std::uint64_t>(engine::k_read_ahead_seconds * rate), loop);
    // media_wanted remembers whether the last request held any ranges. When they run out, one
    // empty request still goes through to replace the old one; after that, polls with nothing to
    // ask for return here.
    if (ranges.empty() && !media_wanted)
        return;
    media_wanted = !ranges.empty();
    media_pool->read_ahead().want(std::move(ranges));
}

// Collects the archive thread's result once it is done. Before that the result must not be read,
// as the thread may still be writing it; the acquire load makes visible what was written before a
// release store to the flag.
void Document::poll_archive() {
    if (!archive_thread || !archive_thread->outcome->done.load(std::memory_order_acquire))
        return;
    ArchiveTask task = std::move(*archive_thread);
    archive_thread.reset();
    // The flag is already set, so the join has only the thread's last steps to wait for.
    task.thread.join();
    const auto& result = task.outcome->result;
    if (result)
        push_notice(notice_text("Project archived to {path}", { { "path", result->string() } }), NoticeKind::Info);
    else
        push_notice(notice_text("Cannot archive the project: {error}", { { "error", result.error().message } }),
                    NoticeKind::Failure);
}

// Matches the reference track's level to the mix. The file is measured once and its loudness kept
// together with its resolved path; the offset is worked out anew on each poll, since the mix's
// loudness moves. A mix at -14 and a reference at -9 give -14 - (-9) = -5 dB. Without a usable
// measure the offset is 0.
void Document::poll_reference() {
    const auto& reference = project().reference;
    if (!reference) {
        reference_loudness.reset();
    } else {
        const std::string resolved =
            path ? resolve_media_path(*path, reference->path.fs()).string() : reference->path.str();
        // The path is the cache's key, so another reference file, or a project path that resolves
        // the same entry elsewhere, leads to a new measurement. While the pool has no audio for
        // it, each poll tries again.
        if (!reference_loudness || reference_loudness->first != resolved) {
            // Until the new file is measured, the old one's level is no
            // measure of it: nothing is matched and the window says so.
            if (auto audio = media_pool->audio(resolved))
                reference_loudness = std::pair{ resolved, file_loudness(*audio) };
            else
                reference_loudness.reset();
        }
    }
    float offset = 0.0f;
    const auto mix = engine->mix_loudness();
    // Both levels must be finite. A reference at minus infinity would otherwise give an infinite
    // difference, which the clamp turns into a full 30 dB boost.
    if (reference && reference->matched && reference_loudness && mix && std::isfinite(*mix) &&
        std::isfinite(reference_loudness->second))
        offset = static_cast<float>(std::clamp(*mix - reference_loudness->second, -30.0, 30.0));
    engine->set_reference_offset_db(offset);
}

// Finds how much louder the project is with its effects than without, so that switching them all
// off does not change the level. Once edits have rested for k_fx_match_rest, it starts two
// background renders and gathers their answers over later polls. The gain is stored with the
// change count it was measured for, and an older gain stays in use until the next pair is done.
void Document::poll_fx_match() {
    const Project& p = project();
    if (!p.all_fx_matched || p.tracks.empty() || p.end() == 0) {
        // Dropping the renders lets their threads run out on their own.
        fx_match = FxMatch{};
        engine->set_fx_match_db(0.0f);
        return;
    }
    const std::uint64_t change = history.change_count;
    // Each change starts the rest time again, so a run of quick edits leads to one pair of renders
    // and not one for each edit.
    if (!fx_match.changed_at || change != fx_match.last_change) {
        fx_match.last_change = change;
        fx_match.changed_at = env.now();
    }
    // Renders already running are left to finish even if the project changes meanwhile. Their gain
    // is filed under renders_for, which then differs from the current count, so a new pair starts
    // after the rest time.
    if (fx_match.renders) {
        auto& [with, without] = *fx_match.renders;
        // The two renders may finish on different polls. Each answer is kept as it comes, and that
        // render is not polled again.
        if (!fx_match.with_effects)
            if (const auto a = with.poll(); a.state != BackgroundRender::State::Running)
                fx_match.with_effects = a;
        if (!fx_match.without_effects)
            if (const auto a = without.poll(); a.state != BackgroundRender::State::Running)
                fx_match.without_effects = a;
        if (fx_match.with_effects && fx_match.without_effects) {
            // Taking the answers also empties both slots, which must be empty before the next pair
            // starts.
            const BackgroundRender::Answer a = *std::exchange(fx_match.with_effects, std::nullopt);
            const BackgroundRender::Answer b = *std::exchange(fx_match.without_effects, std::nullopt);
            const bool measured = a.state == BackgroundRender::State::Finished &&
                                  b.state == BackgroundRender::State::Finished;
            // With effects at -12 and without at -15, the gain is 3 dB. If either render did not
            // finish, 0 dB is stored for this change count, so no new attempt is made until the
            // project changes.
            const double gain = measured ? std::clamp(a.loudness - b.loudness, -24.0, 24.0) : 0.0;
            fx_match.gain = std::pair{ static_cast<float>(gain), fx_match.renders_for };
            fx_match.renders.reset();
        }
    } else if ((!fx_match.gain || fx_match.gain->second != change) &&
               env.now() - *fx_match.changed_at >= k_fx_match_rest) {
        // The switch is set on copies, so the document's own project and its change count stay
        // untouched.
        Project with = p;
        with.all_fx_off = false;
        Project without = p;
        without.all_fx_off = true;
        fx_match.renders.emplace(start_background_render(*this, with), start_background_render(*this, without));
        fx_match.renders_for = change;
    }
    // The gain is meant for the sound without effects, so it applies only while they are all off.
    engine->set_fx_match_db(p.all_fx_off && fx_match.gain ? fx_match.gain->first : 0.0f);
}

namespace {

/** An insert found by its id wherever it sits: its chain's owner and the
    words that place it for a text ("on track "Wet""). */
struct FoundInsert {
    // Null when no insert has the id; where is then empty too. The pointer leads into the project
    // that was searched and must not outlive it.
    const Insert* insert = nullptr;
    ChainOwner owner{};
    std::string where{};
};

// Looks at the master first, then at each track's own chain and after it that track's clips. The
// first match ends the search.
FoundInsert find_insert(const Project& project, std::uint64_t insert_id) {
    auto find = [&](const std::vector<Insert>& chain) -> const Insert* {
        for (const Insert* insert : flatten_inserts(chain))
            if (insert->id == insert_id)
                return insert;
        return nullptr;
    };
    if (const Insert* insert = find(project.master.inserts))
        return { insert, ChainOwner::master(), detail::notice_text("on the master") };
    for (const auto& track : project.tracks) {
        if (const Insert* insert = find(track->inserts))
            return { insert, ChainOwner::track(track->id),
                     detail::notice_text("on track \"{track}\"", { { "track", track->name } }) };
        for (const Clip& clip : track->clips)
            if (const Insert* insert = find(clip.inserts))
                return { insert, ChainOwner::clip(clip.id),
                         detail::notice_text("on a clip of track \"{track}\"", { { "track", track->name } }) };
    }
    return {};
}

} // namespace

// Builds the text for a plug-in value that was out of range. A plug-in "Hall" on track "Wet" is
// placed as: Hall on track "Wet". If the insert is no longer in the project, the name stands
// alone.
std::string held_value_note(const Project& project, const engine::HeldPluginValue& held) {
    const FoundInsert found = find_insert(project, held.insert_id);
    // Named as the plug-in names itself and its parameter; its key and a
    // number only where it gives no name.
    std::string plugin = held.plugin_name;
    if (plugin.empty())
        plugin = found.insert != nullptr ? found.insert->effect
                                   : detail::notice_text("insert {id}", { { "id", std::to_string(held.insert_id) } });
    const std::string place = found.where.empty() ? plugin : plugin + " " + found.where;
    const std::string param = held.param_name.empty()
        ? detail::notice_text("parameter {param}", { { "param", std::to_string(held.param) } })
        : held.param_name;
    const std::vector<detail::Fill> args { { "place", place }, { "param", param }, { "given", held.given_text },
                                    { "held", held.held_text } };
    if (held.automated)
        return detail::notice_text(
            "{place}: the automation of {param} reaches {given}, outside the plug-in's range, and was held to "
            "{held}",
            args);
    return detail::notice_text(
        "{place}: the stored value {given} of {param} lies outside the plug-in's range and was held to {held}",
        args);
}

// Takes from the engine the values plug-ins have held within range and the parameter changes they
// report, and writes both into the project. These writes go straight to history.project and not
// through history.edit, so change_count must be raised here, or poll would not notice them.
void Document::poll_plugin_windows() {
    if (engine::Engine* running = engine->handle()) {
        // The exchange leaves the engine's list empty, so a held value is reported once.
        for (const engine::HeldPluginValue& held : std::exchange(running->plugins.held_values, {})) {
            // A lane keeps its points: the renders tell what they hold.
            if (held.automated)
                continue;
            std::string text = held_value_note(history.project, held);
            held_value_notes.push_back(text);
            notices.push_back(Notice{ std::move(text), NoticeKind::Info });
            // The project keeps what the plug-in holds, so that the window,
            // the assistants and the saved file show the value that plays.
            const FoundInsert found = find_insert(history.project, held.insert_id);
            // The search gives read-only access; the owner it found is what insert_mut needs to
            // reach the insert for writing.
            Insert* insert = found.insert != nullptr ? history.project.insert_mut(found.owner, held.insert_id) : nullptr;
            if (insert == nullptr)
                continue;
            const auto stored = insert->params.find(std::to_string(held.param));
            if (stored == insert->params.end())
                continue;
            const auto given = static_cast<double>(stored->second);
            // The held value is written only if the project still has the value the plug-in was
            // given, so a newer one is not overwritten. NaN never equals itself and needs its own
            // test.
            if (given == held.given || (std::isnan(given) && std::isnan(held.given))) {
                stored->second = static_cast<float>(held.held);
                ++history.change_count;
            }
        }
    }
    const auto changes = engine->take_plugin_param_changes();
    for (const auto& change : changes) {
        // A change for an insert that is gone is dropped.
        if (Insert* insert = history.project.insert_mut(change.owner, change.insert))
            insert->params[std::to_string(change.index)] = change.value;
    }
    // One step for the whole batch, however many parameters moved.
    if (!changes.empty())
        ++history.change_count;
    if (engine->take_rebuild_request())
        engine_synced.reset();
}

namespace {

// A saved project has its autosave path derived from its own; an untitled one uses the path of its
// untitled name. Without either there is nowhere to autosave.
std::optional<fs::path> autosave_target(const Document& document) {
    if (document.path)
        return autosave_path(*document.path);
    if (document.untitled_name.path())
        return document.untitled_name.path();
    return std::nullopt;
}

} // namespace

void Document::poll_autosave() {
    const std::optional<fs::path> target = autosave_target(*this);
    // Passed on before the return below, so that the renders also learn when there is no target.
    if (!unsaved_renders.empty())
        unsaved_renders.autosave_at(target);
    if (!target)
        return;
    auto outcome = autosave_tick(autosave, history, *target, env.now());
    // Two layers: no outcome means there is nothing to report, while an outcome that tests false
    // carries an error.
    if (outcome && !*outcome)
        push_notice(notice_text("Autosave failed: {error}", { { "error", outcome->error().display() } }),
                    NoticeKind::Failure);
}

// Writes to the same target as poll_autosave but without consulting the clock, and hands the
// result to the caller instead of raising a notice. No value means there was no target.
std::optional<Status<ProjectFileError>> Document::write_autosave_now() {
    const std::optional<fs::path> target = autosave_target(*this);
    if (!unsaved_renders.empty())
        unsaved_renders.autosave_at(target);
    if (!target)
        return std::nullopt;
    return autosave_now(autosave, history, *target);
}

// Gives the pool the full list of files the document wants. Pending imports, the preview and the
// extra media are not in the project, so each must be added here or it would be missing from the
// list.
void Document::sync_media_pool() {
    std::vector<std::string> keys = engine::project_media_paths(project(), path);
    for (const auto& import : pending_imports)
        keys.push_back(import.pool_path);
    if (preview_path)
        keys.push_back(*preview_path);
    keys.insert(keys.end(), extra_media.begin(), extra_media.end());
    media_pool->sync(keys);
}

// Replaces the current preview. The engine gets a null preview at once, and the new file is only
// armed: poll starts it when the pool reports it ready.
void Document::preview_file(const std::optional<fs::path>& file) {
    engine->play_preview(nullptr);
    if (file) {
        preview_path = file->string();
        preview_armed = true;
    } else {
        preview_path.reset();
        preview_armed = false;
    }
    // Choosing a preview does not change the project, so waiting for poll's engine step could
    // leave the file unrequested.
    sync_media_pool();
}

void Document::set_extra_media(std::vector<std::string> paths) {
    // Compared as paths, component by component: "a//b" is "a/b".
    const auto same = [](const std::string& a, const std::string& b) {
        return std::filesystem::path(a) == std::filesystem::path(b);
    };
    // Order and length count: the same paths in another order are taken as a new list.
    if (std::equal(paths.begin(), paths.end(), extra_media.begin(), extra_media.end(), same))
        return;
    extra_media = std::move(paths);
    sync_media_pool();
}

// Position 96000 in a 48000 stream becomes 88200 in a 44100 project. A stream rate of 0 means
// there is nothing to convert from, and the position is returned as it is.
std::uint64_t playhead_at_project_rate(const TransportView& transport, std::uint32_t project_rate) {
    if (transport.stream_rate == 0 || transport.stream_rate == project_rate)
        return transport.position;
    return saturate_u64(round_half_away(static_cast<double>(project_rate) * static_cast<double>(transport.position) /
                                        static_cast<double>(transport.stream_rate)));
}

// Polls until no import is pending and the pool loads nothing; exports, archives and renders are
// not waited for. The limit is checked after a poll, so even a limit of zero gives one full pass.
// False means time ran out, and the work still pending stays pending.
bool run_document_until_idle(Document& document, std::chrono::nanoseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        document.poll();
        if (document.pending_imports.empty() && !document.media_pool->any_loading())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // sleep_for resumes after a signal with the time that remains.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace orvella::ui
