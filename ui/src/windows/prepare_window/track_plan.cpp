#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include "orvella/dsp/mix_balance.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "windows/prepare_window/families.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace orvella::ui {

namespace {

using dsp::MixMove;

bool is_bring_out(const MixMove& m) { return m.tag() >= 5 && m.tag() <= 8; }

dsp::TrackRole role_of(const TrackProposal& p) { return role_of_index(p.stem_kind).value_or(dsp::TrackRole{}); }

float reference_pan(const ExpressMixRow& row) {
    const std::optional<Prepared>& prepared = row.baseline.prepared;
    return prepared && prepared->pan ? *prepared->pan : row.baseline.pan;
}

float reference_trim(const ExpressMixRow& row) {
    const std::optional<Prepared>& prepared = row.baseline.prepared;
    return prepared && prepared->trim ? *prepared->trim : row.baseline.trim_db;
}

bool is_track_row(const ExpressMixRow& row) { return !row.bus_key; }

/** The console colour the settings give every track, before any row's own
    choice; none when the window opened without one. */
std::optional<Console> shared_console(const ExpressMixState& state) {
    const std::size_t track_rows = static_cast<std::size_t>(
        std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) { return is_track_row(r); }));
    if (track_rows == 1 || state.settings.style == 0) {
        if (state.baseline_console_off)
            return std::nullopt;
        return state.baseline_console;
    }
    return Console{ .model = static_cast<ConsoleModel>(std::min<std::uint8_t>(state.settings.style, 4)),
                    .amount = std::round(std::clamp(state.settings.intensity, 0.0f, 1.0f) * 50.0f) };
}

bool colours(const std::optional<Console>& c) { return c && c->model != ConsoleModel::Clean && c->amount > 0.0f; }

enum class BandField : std::uint8_t { used, type, freq, q, gain, dyn, thresh, range };
constexpr std::array<std::string_view, 8> k_band_fields{ "used", "type", "freq", "q", "gain", "dyn", "thresh", "range" };

std::string band_text(int n, BandField field) {
    const std::string_view word = k_band_fields[static_cast<std::size_t>(field)];
    std::array<char, 32> text{};
    text[0] = 'b';
    char* end = std::to_chars(text.data() + 1, text.data() + 12, n).ptr;
    *end++ = '_';
    end = std::copy(word.begin(), word.end(), end);
    return std::string(text.data(), end);
}

/** "b", the band number, "_" and the field word. The names of the first
    bands are written once for the program; a later band's are kept as they
    first come. */
ParamName band_param(int n, BandField field) {
    constexpr int written_bands = 32;
    constexpr std::size_t fields = k_band_fields.size();
    static const std::vector<std::string> written = [] {
        std::vector<std::string> out;
        out.reserve(written_bands * fields);
        for (int band = 1; band <= written_bands; ++band)
            for (std::size_t f = 0; f < fields; ++f)
                out.push_back(band_text(band, static_cast<BandField>(f)));
        return out;
    }();
    if (n >= 1 && n <= written_bands)
        return ParamName::of_static(written[static_cast<std::size_t>(n - 1) * fields + static_cast<std::size_t>(field)]);
    return ParamName::kept(band_text(n, field));
}

/** The insert parameter lists a run of steps makes, fed one step at a time. */
class InsertLists {
public:
    void add(const MixMove& step) {
        if (const dsp::ResonanceMove* r = step.as<dsp::ResonanceMove>())
            add_band(*r, true);
        else if (const dsp::PlosivesMove* p = step.as<dsp::PlosivesMove>())
            add_band(*p, false);
        else if (const dsp::DeEsserMove* d = step.as<dsp::DeEsserMove>())
            deesser_ = { { "frequency", d->freq_hz }, { "threshold", d->threshold_db }, { "range", d->range_db },
                         { "mode", 0.0f },            { "detector", 0.0f },            { "relative", 1.0f },
                         { "lookahead", 2.0f } };
        else if (const dsp::TransientsMove* t = step.as<dsp::TransientsMove>())
            transient_ = { { "attack", t->attack_pct }, { "sustain", t->sustain_pct }, { "speed", 10.0f },
                           { "clip", 1.0f },            { "sc_hpf", 60.0f } };
    }

    /** How many lists some step made. */
    std::size_t count() const {
        return static_cast<std::size_t>(!bands_.empty()) + static_cast<std::size_t>(!deesser_.empty()) +
               static_cast<std::size_t>(!transient_.empty());
    }

    /** Hands each list that some step made to `out(effect, params)`, in the order eq, deesser, transient. */
    template <class Out>
    void take(Out out) {
        if (!bands_.empty())
            out("eq", std::move(bands_));
        if (!deesser_.empty())
            out("deesser", std::move(deesser_));
        if (!transient_.empty())
            out("transient", std::move(transient_));
    }

private:
    void add_band(const dsp::CutMove& cut, bool resonance) {
        if (bands_.empty())
            bands_.reserve(8 * std::max(expected_bands_, 2)); // eight parameters at most a band
        const int n = n_++;
        const auto param = [&](BandField field, float value) { bands_.emplace_back(band_param(n, field), value); };
        param(BandField::used, 1.0f);
        param(BandField::type, resonance ? 0.0f : 1.0f);
        param(BandField::freq, cut.freq_hz);
        param(BandField::q, resonance ? 5.0f : 0.7f);
        if (cut.dynamic) {
            param(BandField::gain, 0.0f);
            param(BandField::dyn, 1.0f);
            param(BandField::thresh, cut.threshold_db);
            param(BandField::range, cut.gain_db);
        } else {
            param(BandField::gain, cut.gain_db);
            param(BandField::dyn, 0.0f);
        }
    }

public:
    /** How many band steps are coming, for holding their lists without growing. */
    void expect_bands(int n) { expected_bands_ = n; }

private:
    int n_ = 1;
    int expected_bands_ = 0;
    std::vector<PlanValue> bands_, deesser_, transient_;
};

std::uint64_t sample_of(double seconds, std::uint32_t rate) {
    const double at = seconds * static_cast<double>(rate);
    if (!(at > 0.0))
        return 0;
    if (at >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(at);
}

bool first_is_instrument(const Project& project, std::uint64_t track_id,
                         std::span<const plugins::PluginDescriptor> known_plugins) {
    const Track* track = project.track(track_id);
    if (track == nullptr || track->inserts.empty())
        return false;
    const std::string& effect = track->inserts.front().effect;
    if (const dsp::ProcessorDescriptor* d = dsp::find_descriptor(effect))
        return d->instrument;
    for (const plugins::PluginDescriptor& p : known_plugins)
        if (p.key() == effect)
            return p.instrument;
    return false;
}

std::optional<float> echo_db(dsp::TrackRole role, std::uint8_t ambience_step, float depth) {
    const bool lead = role.kind == dsp::TrackRole::Kind::VocalMale || role.kind == dsp::TrackRole::Kind::VocalFemale;
    if (!lead || ambience_step < 2 || !(depth > 0.01f))
        return std::nullopt;
    const float base = ambience_step == 2 ? -15.0f : -12.0f;
    return std::max(20.0f * std::log10(std::min(depth, 1.0f)) + base, -40.0f);
}

struct RowContext {
    ExpressMixMode mode;
    std::optional<float> pan;
    std::optional<float> gain;
    bool everyone;
    std::uint8_t ambience_step;
};

/** Fills `out` with the row's plan; false when the row has nothing to do. */
bool row_plan(const ExpressMixState& state, const Project& project, const ExpressMixRow& row, const RowContext& c,
              std::span<const plugins::PluginDescriptor> known_plugins, TrackPlan& out) {
    const TrackProposal& proposal = *row.proposal;
    const dsp::TrackRole role = role_of(proposal);
    out.track_id = row.track_id;
    PreparationPlan& plan = out.plan;
    plan.strip_after_first = first_is_instrument(project, row.track_id, known_plugins);

    const std::optional<std::pair<float, float>> level = working_level_gain(state, row);
    const float change = level ? level->second : 0.0f;
    float matched_trim = 0.0f;
    for (const auto& [name, value] : row.measured_params)
        if (name == "trim") {
            matched_trim = value;
            break;
        }
    plan.strip_gain = row.level_offset - (change - matched_trim);

    // One pass over the active steps at their doses, shifted by the change so
    // that thresholds follow the new input gain.
    InsertLists clean_up, bring_out;
    // Scaling and shifting keep a step's kind, so the proposal tells how many bands come.
    clean_up.expect_bands(static_cast<int>(
        std::count_if(proposal.moves.begin(), proposal.moves.end(), [](const ProposedMove& m) {
            return m.on && (m.step.as<dsp::ResonanceMove>() != nullptr || m.step.as<dsp::PlosivesMove>() != nullptr);
        })));
    bool ride_taken = false;
    for (const ProposedMove& proposed : proposal.moves) {
        if (!proposed.on)
            continue;
        MixMove step = proposed.step.scaled(2.0f * proposed.amount);
        // A ride has no threshold to follow the change: its points are copied once.
        if (change != 0.0f && step.as<dsp::RidingMove>() == nullptr)
            step = step.offset(change);
        if (const dsp::RidingMove* ride = step.as<dsp::RidingMove>(); ride && !ride_taken) {
            ride_taken = true;
            plan.ride.reserve(ride->points.size() + 1);
            plan.ride.emplace_back(0, 0.0f);
            for (const dsp::RidingPoint& p : ride->points)
                plan.ride.emplace_back(sample_of(p.time, project.sample_rate), p.gain_db);
        }
        for (const auto& [name, value] : step.strip_params()) {
            if (plan.strip.empty())
                plan.strip.reserve(32); // filters, gate, the four EQ bands and the compressor
            plan.strip.emplace_back(ParamName::of_static(name), value); // the strip's ids are literals
        }
        (is_bring_out(step) ? bring_out : clean_up).add(step);
    }
    plan.instrument = std::string{ role.id() };
    plan.inserts.reserve(clean_up.count() + bring_out.count());
    for (InsertLists* lists : { &clean_up, &bring_out })
        lists->take([&](std::string_view effect, std::vector<PlanValue>&& params) {
            plan.inserts.push_back(PlannedInsert{ .effect = std::string{ effect },
                                                  .params = std::move(params),
                                                  .gain_db = 0.0f,
                                                  .post = lists == &bring_out });
        });
    plan.hands = row.kept_modules;
    plan.clean = c.mode != ExpressMixMode::BringOut;
    plan.bring_out = c.mode != ExpressMixMode::CleanUp;
    if (level)
        plan.trim = level->first;
    if (c.mode != ExpressMixMode::CleanUp) {
        plan.pan = c.pan;
        plan.gain = c.gain;
        plan.console = proposal.console_override;
        if (is_track_row(row)) {
            out.send = dsp::space_send_db(role, c.ambience_step, state.settings.depth);
            out.echo = echo_db(role, c.ambience_step, state.settings.depth);
        }
    }

    const bool something = !plan.strip.empty() || !plan.inserts.empty() || plan.gain || plan.console ||
                           !plan.ride.empty() || plan.pan || out.send || out.echo || c.everyone;
    return something;
}

} // namespace

dsp::MixMoves active_moves(std::span<const ProposedMove> moves) {
    dsp::MixMoves out;
    out.reserve(moves.size());
    for (const ProposedMove& m : moves)
        if (m.on)
            out.push_back(m.step.scaled(2.0f * m.amount));
    return out;
}

std::vector<StepInsert> step_inserts(std::span<const dsp::MixMove> steps) {
    InsertLists lists;
    for (const MixMove& step : steps)
        lists.add(step);
    std::vector<StepInsert> out;
    lists.take([&](std::string_view effect, std::vector<PlanValue>&& params) {
        out.push_back(StepInsert{ .effect = std::string{ effect }, .params = std::move(params) });
    });
    return out;
}

std::optional<std::pair<float, float>> working_level_gain(const ExpressMixState& state, const ExpressMixRow& row) {
    if (row.status != RowStatus::Ready || !row.proposal || row.bus)
        return std::nullopt;
    // Scaling keeps a step's kind, so the switches alone tell.
    const std::vector<ProposedMove>& moves = row.proposal->moves;
    const bool only_hints = std::all_of(moves.begin(), moves.end(), [](const ProposedMove& m) {
        return !m.on || m.step.as<dsp::StripSilenceMove>() != nullptr;
    });
    if (only_hints && !colours(row.proposal->console_override ? row.proposal->console_override : shared_console(state)))
        return std::nullopt;
    const float current = reference_trim(row);
    const std::optional<float> g = row.proposal->analysis.working_gain_db();
    const float now = g ? std::clamp(current + *g, -24.0f, 24.0f) : row.baseline.trim_db;
    return std::pair{ now, now - current };
}

std::vector<TrackPlan> build_track_plans(const ExpressMixState& state, const Project& project, ExpressMixMode mode,
                                         std::span<const plugins::PluginDescriptor> known_plugins) {
    std::vector<const ExpressMixRow*> rows;
    for (const ExpressMixRow& row : state.rows)
        if (row.status == RowStatus::Ready && row.include && row.proposal)
            rows.push_back(&row);

    const bool clean_only = mode == ExpressMixMode::CleanUp;
    std::vector<std::optional<float>> pans(rows.size());
    if (!clean_only) {
        std::vector<dsp::PanItem> items;
        items.reserve(rows.size());
        for (const ExpressMixRow* row : rows) {
            const bool spread = std::abs(reference_pan(*row)) <= 0.005f && is_track_row(*row);
            items.push_back(dsp::PanItem{ .role = spread ? role_of(*row->proposal) : dsp::TrackRole{}, .name = row->name });
        }
        pans = dsp::spread_pans(items, state.settings.wide);
        pans.resize(rows.size());
    }

    std::vector<std::optional<float>> gains(rows.size());
    if (!clean_only && state.settings.balance_dose > 0.005f) {
        std::vector<std::size_t> eligible;
        std::vector<dsp::BalanceItem> items;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const ExpressMixRow& row = *rows[i];
            const dsp::AudioReport& report = row.proposal->analysis.get().report;
            if (!is_track_row(row) || !report.integrated_lufs)
                continue;
            eligible.push_back(i);
            items.push_back(dsp::BalanceItem{ .loudness_lufs = *report.integrated_lufs,
                                              .peak_dbfs = report.sample_peak_dbfs,
                                              .role = role_of(*row.proposal),
                                              .gain_db = row.baseline.gain_db });
        }
        const std::vector<float> targets = dsp::balance_levels(items, state.settings.style, state.settings.intensity);
        const float dose = std::min(state.settings.balance_dose, 1.0f);
        for (std::size_t k = 0; k < eligible.size() && k < targets.size(); ++k) {
            const float current = rows[eligible[k]]->baseline.gain_db;
            gains[eligible[k]] = std::round(((targets[k] - current) * dose + current) * 10.0f) / 10.0f;
        }
    }

    const bool everyone = !clean_only && colours(shared_console(state));
    const auto ambience_step = static_cast<std::uint8_t>(
        std::min(std::floor(std::clamp(state.settings.ambience, 0.0f, 1.0f) * 4.0f), 3.0f));

    std::vector<TrackPlan> plans;
    plans.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowContext c{ .mode = mode, .pan = pans[i], .gain = gains[i], .everyone = everyone,
                            .ambience_step = ambience_step };
        if (!row_plan(state, project, *rows[i], c, known_plugins, plans.emplace_back()))
            plans.pop_back();
    }
    return plans;
}

} // namespace orvella::ui
