/*
 * Measures the peak of the previewed mix and keeps the master below clipping with it.
 * measure_previewed_mix runs one render job at a time and stores the peak; guard_master then
 * lowers the master or takes the lowering away. The two are linked by flags in ExpressMixState: a
 * rebuilt preview sets measure_pending and guard_pending, and a new peak sets guard_pending again.
 */
#include "windows/prepare_window/master_guard.hpp"

#include "orvella/ui/document/document.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

constexpr float k_maximizer_ceiling = -1.0f;
constexpr float k_maximizer_most = 12.0f;

std::size_t track_row_count(const ExpressMixState& state) {
    return static_cast<std::size_t>(
        std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) { return !r.bus_key; }));
}

// The stored id may outlive its insert, for instance when the master chain was replaced, so it is
// checked before use.
bool in_master_chain(const Project& project, std::uint64_t insert_id) {
    const auto& chain = project.master.inserts;
    return std::any_of(chain.begin(), chain.end(), [&](const Insert& i) { return i.id == insert_id; });
}

void forget_guard_insert(ExpressMixState& state, Project& project) {
    if (state.guard_insert && in_master_chain(project, *state.guard_insert))
        project.remove_insert(ChainOwner::master(), *state.guard_insert);
    state.guard_insert.reset();
}

} // namespace

float guard_amount(float peak_db, bool master_limited) noexcept {
    // Without a limiter, a peak of 0.43 lies 14.3 tenths above -1.0, which rounds up to 15 and
    // gives 1.5 dB.
    const double reference = master_limited ? -6.0 : -1.0;
    // A peak meant a whole number of tenths above the reference lies a hair
    // off it once held in an f32 (15.3 is 15.3000002): what lies within
    // the f32's rounding of a tenth counts as that tenth.
    const double tenths = (static_cast<double>(peak_db) - reference) * 10.0;
    return static_cast<float>(std::ceil(tenths - 1e-4) / 10.0);
}

float rendered_peak_db(const RenderedTrack& rendered) noexcept {
    float peak = 0.0f;
    for (const std::vector<float>* side : { &rendered.left, &rendered.right })
        for (float s : *side)
            if (!std::isnan(s))
                peak = std::max(peak, std::fabs(s));
    // Silence, or sides holding nothing but NaN, ends here, before the logarithm of zero.
    if (peak <= 0.0f)
        return -std::numeric_limits<float>::infinity();
    return 20.0f * std::log10(peak);
}

bool measure_previewed_mix(ExpressMixState& state, Document& document) {
    if (state.job) {
        RenderOutcome outcome = poll_render_job(*state.job);
        if (std::holds_alternative<RenderRunning>(outcome))
            return true;
        if (auto* rendered = std::get_if<RenderedTrack>(&outcome)) {
            state.peak_db = rendered_peak_db(*rendered);
            state.guard_pending = true;
        } else {
            // A failed render leaves no known peak, so the guard's next turn takes any lowering
            // away.
            state.peak_db.reset();
        }
        state.job.reset();
    }
    // Bus rows count too: the mix is not measured while one of them still waits for its proposal.
    const bool settled = std::all_of(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
        return r.status == RowStatus::Ready || r.status == RowStatus::Failed;
    });
    if (!settled || !state.measure_pending || !state.after || state.preview_dirty || state.pointer_held)
        return false;
    // Cleared before the start, so a render that cannot start is not tried again until the mix
    // changes. A change during a running job sets it again, and the next measurement follows once
    // that job is done.
    state.measure_pending = false;
    auto started = start_mix_render(document);
    if (!started)
        return false;
    state.job = std::make_shared<RenderJob>(std::move(*started));
    return true;
}

void guard_master(ExpressMixState& state, History& history) {
    if (!state.guard_pending || !state.after || track_row_count(state) == 1)
        return;
    state.guard_pending = false;
    // Without a limiter the guard steps in only above 0 dBFS but then aims for -1.0: a peak of
    // -0.5 is left alone, while 0.3 is lowered by 1.3 dB.
    const float threshold = state.master_limited ? -6.0f : 0.0f;
    const bool lower = state.peak_db && state.settings.room && state.has_plans && *state.peak_db > threshold;
    history.change_without_step([&](Project& project) {
        if (!lower) {
            project.set_master_headroom(false, 0.0f);
            forget_guard_insert(state, project);
            return;
        }
        const float amount = guard_amount(*state.peak_db, state.master_limited);
        // Only the maximizer's gain is capped. A peak of 14 dBFS lowers the master by 15 dB but is
        // brought back by 12.
        const float gain = std::min(amount, k_maximizer_most);
        project.set_master_headroom(true, amount);
        if (state.master_limited) {
            forget_guard_insert(state, project);
            return;
        }
        // An insert already in the chain just gets the new gain, so repeated turns do not stack
        // maximizers.
        if (state.guard_insert && in_master_chain(project, *state.guard_insert)) {
            project.set_insert_param(ChainOwner::master(), *state.guard_insert, "gain", gain);
            return;
        }
        state.guard_insert
            = project.add_insert(ChainOwner::master(), "maximizer", { { "ceiling", k_maximizer_ceiling }, { "gain", gain } });
        if (state.guard_insert)
            if (Insert* added = project.insert_mut(ChainOwner::master(), *state.guard_insert))
                added->monitor = true;
    });
}

} // namespace orvella::ui
