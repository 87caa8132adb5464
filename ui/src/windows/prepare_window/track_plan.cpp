#include "orvella/ui/windows/prepare_window/track_plan.hpp"

#include "orvella/dsp/mix_balance.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "windows/prepare_window/families.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>

namespace orvella::ui {

namespace {

using dsp::MixMove;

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

using BandNames = std::array<ParamName, k_band_fields.size()>;

/** Each field's name of band `n`: "b", the band number, "_" and the field
    word, kept for the program. */
BandNames kept_band_names(int n) {
    BandNames out;
    for (std::size_t f = 0; f < out.size(); ++f)
        out[f] = ParamName::kept(band_text(n, static_cast<BandField>(f)));
    return out;
}

/** `kept_band_names` of the first bands, looked up once for the program;
    none past them, whose names are kept as they first come. */
const BandNames* written_band_names(int n) {
    constexpr int written_bands = 32;
    static const std::array<BandNames, written_bands> written = [] {
        std::array<BandNames, written_bands> out;
        for (int band = 1; band <= written_bands; ++band)
            out[static_cast<std::size_t>(band - 1)] = kept_band_names(band);
        return out;
    }();
    if (n >= 1 && n <= written_bands)
        return &written[static_cast<std::size_t>(n - 1)];
    return nullptr;
}

/** The insert parameter lists a run of steps makes, fed one step at a time
    and written into lists the caller keeps (a plan's own inserts, so that
    each value is written where it stays). A step whose kind has no list
    here is left out. */
class InsertLists {
public:
    using Params = decltype(PlannedInsert::params);

    /** The lists of the equalizer's bands, the de-esser and the transient
        shaper; each may be none. */
    InsertLists(Params* bands, Params* deesser, Params* transient) noexcept
        : bands_(bands), deesser_(deesser), transient_(transient) {}

    void add(const MixMove& step) {
        std::visit([this](const auto& kind) { add(kind); }, step.kind);
    }

    /** One step of a known kind; the kinds that make no insert leave the lists alone. */
    template <class Kind>
    void add(const Kind& step) {
        if constexpr (std::is_same_v<Kind, dsp::ResonanceMove>)
            add_band(step, true);
        else if constexpr (std::is_same_v<Kind, dsp::PlosivesMove>)
            add_band(step, false);
        else if constexpr (std::is_same_v<Kind, dsp::DeEsserMove>)
            set(deesser_, k_deesser_names,
                { step.freq_hz, step.threshold_db, step.range_db, 0.0f /* mode */, 0.0f /* detector */,
                  1.0f /* relative */, 2.0f /* lookahead */ });
        else if constexpr (std::is_same_v<Kind, dsp::TransientsMove>)
            set(transient_, k_transient_names,
                { step.attack_pct, step.sustain_pct, 10.0f /* speed */, 1.0f /* clip */, 60.0f /* sc_hpf */ });
    }

private:
    static constexpr std::array<ParamName, 7> k_deesser_names{ "frequency", "threshold", "range",    "mode",
                                                               "detector",  "relative",  "lookahead" };
    static constexpr std::array<ParamName, 5> k_transient_names{ "attack", "sustain", "speed", "clip", "sc_hpf" };

    /** A whole list (a later step's replaces an earlier one's), each value made in place. */
    template <std::size_t K>
    static void set(Params* list, const std::array<ParamName, K>& names, const std::array<float, K>& values) {
        if (list == nullptr)
            return;
        list->clear();
        list->reserve(K);
        for (std::size_t i = 0; i < K; ++i)
            list->emplace_back(names[i], values[i]);
    }

    void add_band(const dsp::CutMove& cut, bool resonance) {
        if (bands_ == nullptr)
            return;
        const int n = n_++;
        if (const BandNames* names = written_band_names(n))
            write_band(*names, cut, resonance);
        else
            write_band(kept_band_names(n), cut, resonance);
    }

    void write_band(const BandNames& names, const dsp::CutMove& cut, bool resonance) {
        Params& bands = *bands_;
        const auto param = [&](BandField field, float value) {
            bands.emplace_back(names[static_cast<std::size_t>(field)], value);
        };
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

    int n_ = 1;
    Params* bands_;
    Params* deesser_;
    Params* transient_;
};

std::uint64_t sample_of(double seconds, std::uint32_t rate) {
    const double at = seconds * static_cast<double>(rate);
    if (!(at > 0.0))
        return 0;
    // Below 2^63 the signed conversion gives the same sample in one step.
    if (at < 9223372036854775808.0) [[likely]]
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(at));
    if (at >= static_cast<double>(std::numeric_limits<std::uint64_t>::max()))
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(at);
}

/** A ride's points read as a plan's (sample, gain) points, for making the
    plan's list in one go: a list made from a range it can measure is
    allocated at its length and each point written once. Reads a point as
    it is taken, so it hands out values rather than references. */
class PlanPoints {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::pair<std::uint64_t, float>;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = value_type;

    PlanPoints(const dsp::RidingPoint* at, std::uint32_t rate, float amount) noexcept
        : at_(at), rate_(rate), amount_(amount) {}

    value_type operator*() const noexcept {
        return { sample_of(at_->time, rate_), dsp::RidingMove::scaled_gain(at_->gain_db, amount_) };
    }
    PlanPoints& operator++() noexcept {
        ++at_;
        return *this;
    }
    PlanPoints operator++(int) noexcept {
        PlanPoints before = *this;
        ++at_;
        return before;
    }
    friend bool operator==(const PlanPoints& a, const PlanPoints& b) noexcept { return a.at_ == b.at_; }

private:
    const dsp::RidingPoint* at_;
    std::uint32_t rate_;
    float amount_;
};

/** The project's tracks by id for rows that mostly come in the project's
    order: each search starts after the track the last one found. */
class TrackFinder {
public:
    explicit TrackFinder(const Project& project) : project_(project) {}

    const Track* find(std::uint64_t id) {
        const std::size_t n = project_.tracks.size();
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t i = next_ + k < n ? next_ + k : next_ + k - n;
            if (project_.tracks[i]->id == id) {
                next_ = i + 1 < n ? i + 1 : 0;
                return &project_.tracks[i].get();
            }
        }
        return nullptr;
    }

private:
    const Project& project_;
    std::size_t next_ = 0;
};

bool first_is_instrument(const Track* track, std::span<const plugins::PluginDescriptor> known_plugins) {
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

/** The (space, echo) send levels of each role, worked out at its first
    track row: they hang on nothing else of a row. */
class RoleSends {
public:
    using Sends = std::pair<std::optional<float>, std::optional<float>>;

    RoleSends(std::uint8_t ambience_step, float depth) : ambience_step_(ambience_step), depth_(depth) {}

    Sends of(dsp::TrackRole role) {
        const auto work_out = [&] {
            return Sends{ dsp::space_send_db(role, ambience_step_, depth_), echo_db(role, ambience_step_, depth_) };
        };
        if (role.index() >= by_role_.size())
            return work_out();
        std::optional<Sends>& s = by_role_[role.index()];
        if (!s)
            s = work_out();
        return *s;
    }

private:
    std::uint8_t ambience_step_;
    float depth_;
    std::array<std::optional<Sends>, dsp::TrackRole::count> by_role_{};
};

/** A plan with nothing in it yet, made without clearing its room for values
    first, as a plan made from nothing (`TrackPlan()` or `TrackPlan{}`) is. */
TrackPlan empty_plan() {
    TrackPlan plan;
    return plan;
}

struct RowContext {
    const Track* track;
    ExpressMixMode mode;
    std::optional<float> pan;
    std::optional<float> gain;
    bool everyone;
    std::uint8_t ambience_step;
};

/** Fills `out` with the row's plan; false when the row has nothing to do. */
bool row_plan(const ExpressMixState& state, const Project& project, const ExpressMixRow& row, const RowContext& c,
              RoleSends& sends,
              std::span<const plugins::PluginDescriptor> known_plugins, TrackPlan& out) {
    const TrackProposal& proposal = *row.proposal;
    const dsp::TrackRole role = role_of(proposal);
    out.track_id = row.track_id;
    PreparationPlan& plan = out.plan;
    plan.strip_after_first = first_is_instrument(c.track, known_plugins);

    const std::optional<std::pair<float, float>> level = working_level_gain(state, row);
    const float change = level ? level->second : 0.0f;
    float matched_trim = 0.0f;
    for (const auto& [name, value] : row.measured_params)
        if (name == "trim") {
            matched_trim = value;
            break;
        }
    plan.strip_gain = row.level_offset - (change - matched_trim);

    // The inserts the steps make first, so that each of their values is
    // written where it stays: the equalizer's bands (one per cut) and the
    // de-esser clean up, the transient shaper brings out.
    std::size_t bands = 0;
    bool deesser = false, transient = false;
    for (const ProposedMove& proposed : proposal.moves) {
        if (!proposed.on)
            continue;
        const MixMove::Kind& kind = proposed.step.kind;
        bands += static_cast<std::size_t>(std::holds_alternative<dsp::ResonanceMove>(kind) ||
                                          std::holds_alternative<dsp::PlosivesMove>(kind));
        deesser = deesser || std::holds_alternative<dsp::DeEsserMove>(kind);
        transient = transient || std::holds_alternative<dsp::TransientsMove>(kind);
    }
    // At most three inserts, all inside the plan's list of them, so the
    // lists handed out here stay where they are made.
    const auto new_insert = [&](std::string_view effect, bool post) {
        PlannedInsert& insert = plan.inserts.emplace_back_default();
        insert.effect = effect;
        insert.post = post;
        return &insert.params;
    };
    InsertLists::Params* const band_list = bands != 0 ? new_insert("eq", false) : nullptr;
    if (band_list != nullptr)
        band_list->reserve(bands * k_band_fields.size());
    InsertLists::Params* const deesser_list = deesser ? new_insert("deesser", false) : nullptr;
    InsertLists::Params* const transient_list = transient ? new_insert("transient", true) : nullptr;
    InsertLists lists{ band_list, deesser_list, transient_list };

    // One pass over the active steps at their doses, shifted by the change so
    // that thresholds follow the new input gain.
    bool ride_taken = false;
    const std::uint32_t rate = project.sample_rate;
    for (const ProposedMove& proposed : proposal.moves) {
        if (!proposed.on)
            continue;
        // Each step is scaled and shifted as it is written, as `scaled` and
        // `offset` would give it, without copying a whole move (or a ride's list).
        const float amount = 2.0f * proposed.amount;
        std::visit(
            [&](const auto& original) {
                using Kind = std::decay_t<decltype(original)>;
                if constexpr (std::is_same_v<Kind, dsp::RidingMove>) {
                    // A ride has no threshold to follow the change.
                    if (ride_taken)
                        return;
                    ride_taken = true;
                    // Its length is known, so the list is made at it and each
                    // point written once.
                    const dsp::RidingPoint* const points = original.points.data();
                    plan.ride.reserve(original.points.size() + 1);
                    plan.ride.emplace_back(0, 0.0f);
                    plan.ride.insert(plan.ride.end(), PlanPoints{ points, rate, amount },
                                     PlanPoints{ points + original.points.size(), rate, amount });
                } else {
                    Kind step = original;
                    if constexpr (requires { step.scale(amount); })
                        step.scale(amount);
                    if constexpr (requires { step.shift(change); })
                        if (change != 0.0f)
                            step.shift(change);
                    if constexpr (requires { step.strip_settings([](std::string_view, float) {}); })
                        step.strip_settings([&](std::string_view id, float value) {
                            // Written member by member where it stays: a value
                            // made first and then copied is read back wider
                            // than it was written, which stalls.
                            PlanValue& setting = plan.strip.emplace_back();
                            setting.first = ParamName::of_static(id); // the strip's ids are literals
                            setting.second = value;
                        });
                    lists.add(step);
                }
            },
            proposed.step.kind);
    }
    plan.instrument = std::string{ role.id() };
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
            std::tie(out.send, out.echo) = sends.of(role);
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
    InsertLists::Params bands, deesser, transient;
    InsertLists lists{ &bands, &deesser, &transient };
    for (const MixMove& step : steps)
        lists.add(step);
    std::vector<StepInsert> out;
    for (const auto& [effect, params] : { std::pair{ "eq", &bands }, std::pair{ "deesser", &deesser },
                                          std::pair{ "transient", &transient } })
        if (!params->empty())
            out.push_back(StepInsert{ .effect = effect, .params = { params->begin(), params->end() } });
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
        eligible.reserve(rows.size());
        items.reserve(rows.size());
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
    TrackFinder tracks{ project };
    RoleSends sends{ ambience_step, state.settings.depth };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const RowContext c{ .track = tracks.find(rows[i]->track_id),
                            .mode = mode, .pan = pans[i], .gain = gains[i], .everyone = everyone,
                            .ambience_step = ambience_step };
        if (!row_plan(state, project, *rows[i], c, sends, known_plugins, plans.emplace_back(empty_plan())))
            plans.pop_back();
    }
    return plans;
}

} // namespace orvella::ui
