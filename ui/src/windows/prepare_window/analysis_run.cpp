/*
 * Moves each row of an Express Mix run from waiting to ready, one pass per call, without blocking
 * on the workers. A row's status and its job pointers form the state machine: Waiting, Listening
 * while its render runs, Listened while its analysis runs, then Ready with a proposal, or Failed.
 * A pass first collects what has finished, then starts renders in the slots that are free, then
 * handles loudness matches and finally brings the preview, its measurement and the master guard up
 * to date. It returns true while work remains, so the caller repeats it until it gives false. The
 * instrument helpers decide what a row is taken for, which in turn decides its steps.
 */
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"

#include "orvella/editors/text/translation.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/live_preview.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"
#include "windows/prepare_window/analysis_jobs.hpp"
#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/master_guard.hpp"
#include "windows/prepare_window/proposed_moves.hpp"

#include <sched.h>

#include <algorithm>
#include <array>

namespace orvella::ui {

namespace {

using Kind = dsp::TrackRole::Kind;

// Gives nothing for a track that was not prepared before, so callers fall through to guessing.
std::optional<dsp::TrackRole> stored_role(const Track& track) {
    if (!track.prepared)
        return std::nullopt;
    return dsp::TrackRole::from_id(track.prepared->instrument);
}

bool is_voice(dsp::TrackRole role) noexcept {
    return role.kind == Kind::VocalMale || role.kind == Kind::VocalFemale || role.kind == Kind::BackingVocals;
}

// Another track whose name says it sings the lead.
bool other_lead_vocal(std::span<const std::string> names, const std::string& own) {
    // Tracks are told apart by name, so a second track with exactly the same name as `own` does
    // not count as another lead.
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        if (name == own || !dsp::is_lead_name(name))
            return false;
        const std::optional<dsp::TrackRole> guessed = dsp::TrackRole::guess(name, std::nullopt);
        return guessed && is_voice(*guessed);
    });
}

RowInstrument instrument(dsp::TrackRole role, FoundBy found_by) {
    return RowInstrument{ role.index(), found_by };
}

using editors::tr;

// Clears `include` and drops the render and analysis jobs along with setting the status. A failed
// row therefore takes no worker slot, gets no loudness match and no longer holds back the bus it
// feeds.
void fail_row(ExpressMixRow& row, std::string text) {
    row.status = RowStatus::Failed;
    row.failure = std::move(text);
    row.include = false;
    row.render_job.reset();
    row.analysis_job.reset();
}

// Both states occupy a slot, so the worker limit covers renders and analyses together.
bool listening(const ExpressMixRow& row) {
    return row.status == RowStatus::Listening || row.status == RowStatus::Listened;
}

// A listening row's render, once it is done, goes on to its analysis.
void collect_render(ExpressMixRow& row) {
    // A listening row without a job could not get any further, and the run would report unfinished
    // work on every call; failing the row lets it end.
    if (!row.render_job) {
        fail_row(row, std::string{ tr("The analysis failed") });
        return;
    }
    RenderOutcome outcome = poll_render_job(*row.render_job);
    if (std::holds_alternative<RenderRunning>(outcome))
        return;
    // The outcome is a value of its own, so the job can go before the outcome is read.
    row.render_job.reset();
    if (std::string* failed = std::get_if<std::string>(&outcome)) {
        fail_row(row, std::move(*failed));
        return;
    }
    auto worker = start_analysis_worker(std::move(std::get<RenderedTrack>(outcome)));
    if (!worker) {
        fail_row(row, std::string{ tr("The analysis failed") });
        return;
    }
    row.analysis_job = std::make_shared<AnalysisJob>(AnalysisJob{ std::move(*worker) });
    row.status = RowStatus::Listened;
}

// Refers to the project and to the name list of the running pass, so it must not be kept beyond
// that pass.
struct Proposing {
    const Project& project;
    std::span<const std::string> names;
    ExpressMixMode mode;
    ProposalAmounts amounts;
};

// A listened row whose analysis is done gets its instrument and its steps.
bool collect_analysis(ExpressMixRow& row, const Proposing& p) {
    if (!row.analysis_job) {
        fail_row(row, std::string{ tr("The analysis failed") });
        return false;
    }
    if (!row.analysis_job->worker.finished())
        return false;
    std::optional<dsp::TrackAnalysis> analysis = row.analysis_job->worker.take();
    row.analysis_job.reset();
    // The worker has finished but left no result, which counts as a failure of this row alone.
    if (!analysis) {
        fail_row(row, std::string{ tr("The analysis failed") });
        return false;
    }
    // Checked before a proposal is built, so a silent track ends as Failed and gets no steps.
    if (analysis_is_silent(*analysis)) {
        fail_row(row, std::string{ tr("The track is silent") });
        return false;
    }
    const RowInstrument found = row.bus ? bus_row_instrument(p.project, row.track_id, *row.bus)
                                        : track_row_instrument(p.project, row.track_id, *analysis, p.names);
    TrackProposal proposal;
    // The steps must be built before the next statement moves the analysis into the proposal,
    // because they are computed from it.
    proposal.moves = build_proposed_moves(*analysis, found.stem_kind, p.mode, p.amounts,
                                          row.bus ? &*row.bus : nullptr, row.kept_modules);
    proposal.analysis = std::move(*analysis);
    proposal.found_by = found.found_by;
    proposal.stem_kind = found.stem_kind;
    row.proposal = std::move(proposal);
    row.status = RowStatus::Ready;
    // A fresh proposal is not in the preview yet; until this flag is set again, a bus row
    // containing the track can be held back by bus_row_held_back.
    row.applied = false;
    return true;
}

// Collects finished loudness matches and starts those whose steps changed,
// at most two running at once; true when a result arrived and none runs.
bool match_loudness(ExpressMixState& state) {
    // Counted once at the start, so a match collected below still counts in this call and its slot
    // is filled on the next one at the earliest.
    std::size_t matches = static_cast<std::size_t>(
        std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& row) { return row.level_job != nullptr; }));
    bool arrived = false;
    for (ExpressMixRow& row : state.rows) {
        if (row.status != RowStatus::Ready || !row.include || !row.proposal)
            continue;
        if (row.level_job && row.level_job->worker.finished()) {
            // A match that ended without a value counts as an offset of 0. Its fingerprint is
            // stored all the same, so the same steps are not measured again and again.
            row.level_offset = row.level_job->worker.take().value_or(0.0f);
            row.measured_params = std::move(row.level_job->fingerprint);
            row.level_job.reset();
            arrived = true;
        }
        // Results are still collected while the pointer is held, but no new match starts, so
        // dragging a control does not start one for each value it passes through.
        if (row.level_job || state.pointer_held || matches >= k_express_mix_level_jobs)
            continue;
        std::optional<LevelMatchInput> input = level_match_input(state, row);
        // Equal fingerprints mean that the stored offset already belongs to the current steps and
        // trim.
        if (!input || input->fingerprint == row.measured_params)
            continue;
        const dsp::TrackAnalysis& analysis = row.proposal->analysis;
        auto worker = start_level_match_worker(std::move(input->moves), analysis.excerpt, analysis.sample_rate,
                                               input->trim);
        if (!worker)
            continue; // tried again on the next call
        row.level_job = std::make_shared<LevelJob>(LevelJob{ std::move(input->fingerprint), std::move(*worker) });
        ++matches;
    }
    // Asked again after the loop, which both ends and starts jobs. Reporting only when none is
    // left gives one preview rebuild for a batch of results instead of one for each.
    const bool running = std::any_of(state.rows.begin(), state.rows.end(),
                                     [](const ExpressMixRow& row) { return row.level_job != nullptr; });
    return arrived && !running;
}

} // namespace

// An unknown count gives 3 and fewer than 4 processors give 2; otherwise it is half of them, at
// most 8. So 4 gives 2, 12 gives 6 and 32 gives 8.
std::size_t express_mix_worker_limit(std::optional<unsigned> parallelism) noexcept {
    if (!parallelism)
        return 3;
    if (*parallelism < 4)
        return 2;
    return std::min<std::size_t>(*parallelism / 2, 8);
}

std::optional<unsigned> available_parallelism() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    // The affinity mask holds the processors this thread may run on, which can be fewer than the
    // machine has. The call also fails when the kernel's mask does not fit into cpu_set_t; the
    // limit then falls back to its value for an unknown count.
    if (sched_getaffinity(0, sizeof(set), &set) != 0)
        return std::nullopt;
    const int count = CPU_COUNT(&set);
    if (count <= 0)
        return std::nullopt;
    return static_cast<unsigned>(count);
}

// Each role votes for the kind of its group, and the kind with the most votes wins. Roles whose
// group is not in `order` cast no vote, so a list made up of such roles gives nothing, like an
// empty one.
std::optional<dsp::TrackRole> family_of_roles(std::span<const dsp::TrackRole> roles) noexcept {
    if (roles.empty())
        return std::nullopt;
    constexpr std::array<Kind, 8> order = { Kind::BackingVocals, Kind::Drums,   Kind::HandDrums, Kind::Bass,
                                            Kind::ElectricGuitar, Kind::Keys,   Kind::Strings,   Kind::Other };
    std::array<std::size_t, 8> counts{};
    for (const dsp::TrackRole role : roles) {
        const auto at = std::find(order.begin(), order.end(), role.group().kind);
        if (at != order.end())
            ++counts[static_cast<std::size_t>(at - order.begin())];
    }
    std::size_t best = 0;
    for (std::size_t i = 1; i < order.size(); ++i)
        if (counts[i] >= counts[best])
            best = i;
    // Without any vote the loop ends on the last entry, Other, with a count of 0; this keeps that
    // from passing as a finding.
    if (counts[best] == 0)
        return std::nullopt;
    return dsp::TrackRole{ order[best] };
}

// Tries three sources in falling order of trust: the instrument stored with the track, its name
// together with the measured pitch, and its first insert. The result is a default RowInstrument
// when none of them tells or the track no longer exists.
RowInstrument track_row_instrument(const Project& project, std::uint64_t track_id,
                                   const dsp::TrackAnalysis& analysis, std::span<const std::string> track_names) {
    const Track* track = project.track(track_id);
    if (track == nullptr)
        return {};
    if (const std::optional<dsp::TrackRole> chosen = stored_role(*track))
        return instrument(*chosen, FoundBy::Chosen);

    const std::optional<float> pitch = analysis.has_pitch ? std::optional<float>{ analysis.pitch_hz } : std::nullopt;
    if (const std::optional<dsp::TrackRole> guessed = dsp::TrackRole::guess(track->name, pitch)) {
        const dsp::RoleMeasurements measured{ .peaks = analysis.report.third_octaves, .pitch_hz = pitch };
        dsp::TrackRole role = guessed->refine(measured);
        // A voice is taken for a backing vocal only when its own name does not say lead and
        // another track's name does. With no named lead in the project, it keeps the male or
        // female role.
        if ((role.kind == Kind::VocalMale || role.kind == Kind::VocalFemale) && !dsp::is_lead_name(track->name) &&
            other_lead_vocal(track_names, track->name))
            role = dsp::TrackRole{ Kind::BackingVocals };
        return instrument(role, FoundBy::Name);
    }

    if (track->inserts.empty())
        return {};
    // Only the first insert is looked at, so a synth placed after another effect is not recognised
    // here.
    const std::string& first = track->inserts.front().effect;
    if (first == "drums")
        return instrument(dsp::TrackRole{ Kind::Drums }, FoundBy::Contents);
    if (first == "synth")
        return instrument(dsp::TrackRole{ Kind::Synth }, FoundBy::Contents);
    return {};
}

// Asks the bus before its members and stored roles before names: the bus's stored role, the
// members' stored roles, the bus's name, then the members' names. Roles are reduced to their
// group, since a bus stands for a family. Members missing from the project are skipped.
RowInstrument bus_row_instrument(const Project& project, std::uint64_t track_id, const BusContents& bus) {
    const Track* track = project.track(track_id);
    if (track == nullptr)
        return {};
    if (const std::optional<dsp::TrackRole> chosen = stored_role(*track))
        return instrument(chosen->group(), FoundBy::Chosen);

    std::vector<dsp::TrackRole> roles;
    for (const std::uint64_t member : bus.members)
        if (const Track* t = project.track(member))
            if (const std::optional<dsp::TrackRole> role = stored_role(*t))
                roles.push_back(*role);
    if (const std::optional<dsp::TrackRole> family = family_of_roles(roles))
        return instrument(*family, FoundBy::Contents);

    if (const std::optional<dsp::TrackRole> named = dsp::TrackRole::guess(track->name, std::nullopt))
        return instrument(named->group(), FoundBy::Name);

    // The list is used a second time, now for guesses from the members' names; no pitch is at hand
    // here, so the name alone decides.
    roles.clear();
    for (const std::uint64_t member : bus.members)
        if (const Track* t = project.track(member))
            if (const std::optional<dsp::TrackRole> role = dsp::TrackRole::guess(t->name, std::nullopt))
                roles.push_back(*role);
    if (const std::optional<dsp::TrackRole> family = family_of_roles(roles))
        return instrument(*family, FoundBy::Contents);
    return {};
}

// The negated comparison also counts a peak that is not a number as silent, as it does one of
// exactly -120.
bool analysis_is_silent(const dsp::TrackAnalysis& analysis) noexcept {
    // The report's floor is -200 dB; nothing a listener could hear peaks
    // below -120 dBFS.
    return !(analysis.report.sample_peak_dbfs > -120.0f);
}

// Applies only while `after` is set. If a bus has members 4 and 7 and only row 4 is applied, the
// bus waits for row 7; it is released once row 7 is applied, fails or is excluded.
bool bus_row_held_back(const ExpressMixState& state, const ExpressMixRow& row) {
    if (!row.bus || !state.after)
        return false;
    const std::vector<std::uint64_t>& members = row.bus->members;
    return std::any_of(state.rows.begin(), state.rows.end(), [&](const ExpressMixRow& other) {
        return &other != &row && other.include && other.status != RowStatus::Failed && !other.applied &&
               std::find(members.begin(), members.end(), other.track_id) != members.end();
    });
}

// Two fingerprints are equal only if names, values and order all agree, and the values are
// compared exactly. Insert parameters carry the effect's name as a prefix, which keeps equal
// parameter names of different effects apart. The trim has its own entry, so a change of trim
// shows even when there are no steps.
std::vector<std::pair<std::string, float>> level_fingerprint(std::span<const dsp::MixMove> shifted_moves,
                                                             float trim) {
    std::vector<std::pair<std::string, float>> out;
    for (const dsp::MixMove& step : shifted_moves)
        for (const auto& [name, value] : step.strip_params())
            out.emplace_back(std::string{ name }, value);
    out.emplace_back("trim", trim);
    for (const StepInsert& insert : step_inserts(shifted_moves))
        for (const PlanValue& param : insert.params)
            out.emplace_back(std::string{ insert.effect }.append("/").append(param.first.view()), param.second);
    return out;
}

std::optional<LevelMatchInput> level_match_input(const ExpressMixState& state, const ExpressMixRow& row) {
    if (!row.proposal)
        return std::nullopt;
    const std::optional<std::pair<float, float>> level = working_level_gain(state, row);
    LevelMatchInput input;
    input.trim = level ? level->second : 0.0f;
    input.moves = active_moves(row.proposal->moves);
    // The steps are shifted before the fingerprint is taken, so it describes what the worker will
    // measure.
    for (dsp::MixMove& step : input.moves)
        step = step.offset(input.trim);
    input.fingerprint = level_fingerprint(input.moves, input.trim);
    return input;
}

// Without a running engine the list is empty. A file whose scan left no result is skipped, and one
// file can contribute several plug-ins.
std::vector<plugins::PluginDescriptor> scanned_plugins(Document& document) {
    std::vector<plugins::PluginDescriptor> out;
    const engine::Engine* handle = document.engine ? document.engine->handle() : nullptr;
    if (handle == nullptr)
        return out;
    for (const auto& [path, entry] : handle->plugins.scan_database.files)
        if (entry.result)
            out.insert(out.end(), entry.result->begin(), entry.result->end());
    return out;
}

bool finish_express_mix_analysis(ExpressMixState& state, Document& document, ExpressMixMode mode) {
    return finish_express_mix_analysis(state, document, mode, available_parallelism());
}

// Takes the processor count as an argument, so the worker limit does not have to come from the
// machine it runs on.
bool finish_express_mix_analysis(ExpressMixState& state, Document& document, ExpressMixMode mode,
                                 std::optional<unsigned> parallelism) {
    const std::size_t limit = express_mix_worker_limit(parallelism);
    // `proposing` only refers to this list, so it has to outlive the loop over the rows.
    std::vector<std::string> names;
    names.reserve(document.project().tracks.size());
    for (const auto& track : document.project().tracks)
        names.push_back(track->name);

    const ExpressMixSettings& s = state.settings;
    const Proposing proposing{ document.project(), names, mode,
                               ProposalAmounts{ .clean = s.clean, .bring = s.bring, .intensity = s.intensity,
                                                .style = s.style } };
    // Collecting comes before starting, so a slot freed in this call can be filled in the same
    // call. A row whose render is collected now has its analysis looked at on the next call at the
    // earliest.
    std::size_t running = 0;
    for (ExpressMixRow& row : state.rows) {
        if (row.status == RowStatus::Listening)
            collect_render(row);
        else if (row.status == RowStatus::Listened && collect_analysis(row, proposing))
            state.preview_dirty = true;
        running += listening(row) ? 1 : 0;
    }

    for (ExpressMixRow& row : state.rows) {
        if (running >= limit)
            break;
        if (row.status != RowStatus::Waiting || bus_row_held_back(state, row))
            continue;
        // Counted before the start is tried, so a render that fails to start still uses up its
        // slot for this call; the next call counts anew.
        ++running;
        auto job = start_track_render(document, row.track_id);
        if (!job) {
            fail_row(row, std::move(job).error());
            continue;
        }
        row.render_job = std::make_shared<RenderJob>(std::move(*job));
        row.status = RowStatus::Listening;
    }

    if (match_loudness(state))
        state.preview_dirty = true;

    // Only a rebuild reads the plug-ins, so they are gathered only then.
    const bool rebuilds = state.preview_dirty || state.rebuild_countdown != 0;
    const std::vector<plugins::PluginDescriptor> plugins = rebuilds ? scanned_plugins(document)
                                                                    : std::vector<plugins::PluginDescriptor>{};
    // The order matters: the preview is refreshed first, then measured, and the guard comes last
    // so that it can act on this call's measurement.
    refresh_live_preview(state, document, plugins);
    const bool measuring = measure_previewed_mix(state, document);
    guard_master(state, document.history);

    const bool below_ready = std::any_of(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& row) {
        return row.status != RowStatus::Ready && row.status != RowStatus::Failed;
    });
    const bool matching = std::any_of(state.rows.begin(), state.rows.end(),
                                      [](const ExpressMixRow& row) { return row.level_job != nullptr; });
    // A measurement is wanted only while "After" plays the proposal; the
    // guard acts in the call that measured.
    const bool measure_wanted = state.measure_pending && state.after;
    // The flags are read after the refresh and the guard, so a rebuild that is still due, or was
    // asked for during this pass, leads to another call.
    return state.rebuild_countdown != 0 || below_ready || measure_wanted || state.preview_dirty || matching ||
           measuring;
}

} // namespace orvella::ui
