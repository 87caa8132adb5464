/*
 * Applies a measured Express Mix run to the project as a single history edit, and drives the same
 * run without a window. apply_express_mix works out its plans and choices while the preview still
 * stands, takes the preview back, and only then edits the project and closes the state.
 * ExpressMixToolRun owns a separate state: its constructor opens it and writes the arguments in,
 * and each step runs one pass of finish_express_mix_analysis until nothing is left, then applies
 * the result or closes the run.
 */
#include "windows/prepare_window/apply.hpp"

#include "document/track_operations.hpp"
#include "state/interface_helpers.hpp"
#include "orvella/editors/text/translation.hpp"
#include <orvella/editors/text/shown_numbers.hpp>
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"
#include "orvella/ui/windows/prepare_window/live_preview.hpp"
#include "orvella/ui/windows/prepare_window/track_plan.hpp"
#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/master_guard.hpp"
#include "windows/prepare_window/proposed_moves.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

#include <fmt/format.h>

namespace orvella::ui {

namespace {

using editors::tr;

float dose(float value) {
    return std::clamp(value, 0.0f, 1.0f);
}

// An argument that was not given leaves the field alone, so defaults and style presets written
// earlier survive.
void set_dose(float& field, const std::optional<float>& value) {
    if (value)
        field = dose(*value);
}

// Only A to Z are folded, whatever the locale; other bytes must match exactly. The size test comes
// first because std::equal reads as many characters from `b` as `a` has.
bool ascii_equal(std::string_view a, std::string_view b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace

// The index is the word's position in the list, and the whole name has to match; a mere beginning
// of a word gives nothing.
std::optional<std::uint8_t> express_mix_style_index(std::string_view name) {
    for (std::size_t i = 0; i < k_express_mix_style_words.size(); ++i)
        if (ascii_equal(name, k_express_mix_style_words[i]))
            return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

ApplyChoices express_mix_apply_choices(const ExpressMixState& state, ExpressMixMode mode) {
    ApplyChoices choices;
    // Bus rows are not counted, so one track together with its bus still makes a single run.
    const auto track_rows = std::count_if(state.rows.begin(), state.rows.end(),
                                          [](const ExpressMixRow& row) { return !row.bus_key; });
    choices.single = track_rows == 1;
    const ExpressMixSettings& s = state.settings;
    choices.console = preview_console(state, mode);
    if (state.peak_db && s.room && state.has_plans) {
        // The mix is lowered only when its peak lies above the threshold, not at it. A peak of -3
        // dB is lowered when `master_limited` is set, since it exceeds -6, and left alone
        // otherwise, since it is below 0.
        const float threshold = state.master_limited ? -6.0f : 0.0f;
        choices.lower = *state.peak_db > threshold;
        if (choices.lower)
            choices.amount = guard_amount(*state.peak_db, state.master_limited);
    }
    return choices;
}

std::string express_mix_lowered_notice(float amount_db) {
    return editors::fill_placeholders(tr("Express Mix lowered the mix by {db} dB on the master: it would have clipped"),
                                      { { "db", editors::decimal_text(amount_db, 1) } });
}

void write_tool_args(ExpressMixState& state, const ExpressMixToolArgs& args) {
    ExpressMixSettings& s = state.settings;
    set_dose(s.clean, args.clean);
    set_dose(s.bring, args.bring_out);
    // The presets go in before the single doses, so that a dose given explicitly wins: style 4
    // with a depth of 0.2 ends with depth 0.2, ambience 0.7 and width 0.55. An index beyond the
    // presets is ignored, and the style stays as it was.
    if (args.style && *args.style < k_express_mix_style_presets.size()) {
        s.style = *args.style;
        const StylePresets& presets = k_express_mix_style_presets[*args.style];
        s.depth = presets.depth;
        s.ambience = presets.ambience;
        s.wide = presets.wide;
    }
    set_dose(s.depth, args.depth);
    set_dose(s.ambience, args.ambience);
    set_dose(s.wide, args.wide);
    set_dose(s.intensity, args.intensity);
    if (args.buses)
        state.group_buses = *args.buses;
    if (args.headroom)
        s.room = *args.headroom;
    set_dose(s.balance_dose, args.balance);
}

// Works from the stored analysis, so nothing is rendered or measured here. It reads the proposal's
// `stem_kind`, which a caller must therefore set first.
void rebuild_row_moves(TrackProposal& proposal, const BusContents* bus, const std::vector<std::string>& kept_modules,
                       ExpressMixMode mode, const ExpressMixSettings& settings) {
    const ProposalAmounts amounts{
        .clean = settings.clean, .bring = settings.bring, .intensity = settings.intensity, .style = settings.style
    };
    proposal.moves = build_proposed_moves(proposal.analysis, proposal.stem_kind, mode, amounts, bus, kept_modules);
}

bool choose_row_instrument(ExpressMixRow& row, std::uint8_t stem_kind, const ExpressMixSettings& settings,
                           ExpressMixMode mode) {
    // Naming the instrument the row already has changes nothing, not even `found_by`. That lets
    // ExpressMixToolRun::step repeat its choices on each call without rebuilding the steps each
    // time.
    if (row.status != RowStatus::Ready || !row.proposal || row.proposal->stem_kind == stem_kind)
        return false;
    row.proposal->stem_kind = stem_kind;
    row.proposal->found_by = FoundBy::Chosen;
    rebuild_row_moves(*row.proposal, row.bus ? &*row.bus : nullptr, row.kept_modules, mode, settings);
    return true;
}

void apply_express_mix(ExpressMixState& state, Document& document, ExpressMixMode mode) {
    if (!state.is_open())
        return;
    // Everything down to the revert is read from the state and the previewed project, because the
    // plans and bus rows refer to preview buses that the revert removes.
    const std::vector<PlannedBus> bus_plan = plan_family_buses(state);
    const std::vector<std::pair<std::uint64_t, std::uint8_t>> roles = ready_roles(state.rows);
    const std::vector<plugins::PluginDescriptor> plugins = scanned_plugins(document);
    std::vector<TrackPlan> plans = build_track_plans(state, document.project(), mode, plugins);
    const ApplyChoices choices = express_mix_apply_choices(state, mode);
    // Remembers which family each preview bus stood for, the only link from its track id to the
    // bus created below.
    std::vector<std::pair<std::uint64_t, std::string>> bus_rows;
    for (const ExpressMixRow& row : state.rows)
        if (row.bus_key)
            bus_rows.emplace_back(row.track_id, *row.bus_key);
    const std::optional<nlohmann::json> stored =
        choices.single ? std::nullopt : express_mix_settings_entry(state.settings);
    const SpaceContext space = space_context(state, document.project());

    // The step's snapshot is the project as the run found it, not as previewed.
    revert_live_preview(state, document.history);
    document.history.edit(std::string{ tr("Express Mix") }, std::nullopt, [&](Project& project) {
        // Gives each new bus with its family key. It has to run before the plans are applied, as
        // they may be directed to these buses.
        const std::vector<std::pair<std::string, std::uint64_t>> created =
            create_family_buses(project, bus_plan, roles);
        // The preview's buses are gone: their plans go to the new bus of the same family.
        std::vector<TrackPlan> kept;
        kept.reserve(plans.size());
        for (TrackPlan& plan : plans) {
            // A plan for preview bus 12 whose family now has bus 31 is redirected to 31. Plans of
            // ordinary tracks keep their id.
            const auto bus_row = std::find_if(bus_rows.begin(), bus_rows.end(),
                                              [&](const auto& b) { return b.first == plan.track_id; });
            if (bus_row != bus_rows.end()) {
                const auto made = std::find_if(created.begin(), created.end(),
                                               [&](const auto& c) { return c.first == bus_row->second; });
                // No bus was made for this family, so the plan has no target and is dropped.
                if (made == created.end())
                    continue;
                plan.track_id = made->second;
            }
            kept.push_back(std::move(plan));
        }
        apply_track_plans(project, kept, space, choices.console);
        if (!choices.single) {
            // Called also when nothing is to be lowered, then with false and 0, so the project
            // gets this run's decision either way.
            project.set_master_headroom(choices.lower, choices.amount);
            if (stored)
                project.extensions[std::string{ k_express_mix_extension }] = JsonValue{ *stored };
        }
    });
    // The notice speaks of clipping, so it is left out for a limited master, where the lowering
    // already starts at -6 dB.
    if (!choices.single && choices.lower && !state.master_limited)
        document.push_notice(express_mix_lowered_notice(choices.amount), NoticeKind::Info);

    // The preview was already taken back above, so closing only needs to reset the state. Rows
    // must not be read after this.
    state.mode = k_express_mix_closed;
    state.job.reset();
    state.rows.clear();
}

ExpressMixToolRun::ExpressMixToolRun(const Document& document, ExpressMixToolArgs args)
    : args_(std::move(args)) {
    // Reads `args_`, since the parameter has already been moved from. The arguments are written
    // after opening, so that they land in the opened state.
    std::vector<std::uint64_t> tracks =
        args_.tracks ? *args_.tracks : express_mix_default_tracks(document.project());
    open_express_mix(state_, document.project(), std::move(tracks), ExpressMixMode::Both);
    write_tool_args(state_, args_);
}

// Nothing is returned both while the run goes on and after it has closed, so the caller has to
// stop at the first result.
std::optional<Result<std::size_t, std::string>> ExpressMixToolRun::step(Document& document) {
    if (!state_.is_open())
        return std::nullopt;
    // Rows become ready at different times, so the named instruments are offered on each step;
    // rows that are not ready yet refuse them. This comes before the pass so that its preview
    // refresh already sees the new steps.
    for (ExpressMixRow& row : state_.rows)
        for (const auto& [track, stem_kind] : args_.instruments)
            if (track == row.track_id &&
                choose_row_instrument(row, stem_kind, state_.settings, ExpressMixMode::Both))
                state_.preview_dirty = true;
    if (finish_express_mix_analysis(state_, document, ExpressMixMode::Both))
        return std::nullopt;
    // Counted before applying, which clears the rows.
    const auto measured = static_cast<std::size_t>(
        std::count_if(state_.rows.begin(), state_.rows.end(), [](const ExpressMixRow& row) {
            return row.include && row.status == RowStatus::Ready;
        }));
    if (measured == 0) {
        // Closing instead of applying leaves no Express Mix step in the history.
        close_express_mix(state_, document.history);
        return fail(std::string{ "no track could be measured" });
    }
    apply_express_mix(state_, document, ExpressMixMode::Both);
    return measured;
}

// Meant for a caller that keeps the time itself; nothing in this class checks the limit.
std::string ExpressMixToolRun::give_up(Document& document) {
    close_express_mix(state_, document.history);
    return "the tracks took too long to measure";
}

} // namespace orvella::ui
