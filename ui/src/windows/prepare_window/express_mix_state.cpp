/*
 * Turns a request for an Express Mix into an open run, and ends that run again. Opening records
 * the project as it stands (track parents, inserts, gains, space buses, master and console) in the
 * state, which close_express_mix hands to revert_live_preview. The settings come from the
 * project's extension entry in either of two stored forms, both reduced to RawSettings before
 * defaults and ranges are applied. The first tab and view follow from the number of tracks and
 * from what they already carry. An open run has to be closed before the next is opened, because
 * opening overwrites the baselines without reverting anything.
 */
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include "orvella/core/history.hpp"
#include "orvella/dsp/mix_balance.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/windows/prepare_window/live_preview.hpp"
#include "windows/prepare_window/workers.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>

namespace orvella::ui {

namespace {

// The stored members in their order; the array form holds the values in
// this order and may end after "intensity" or "balance_dose".
constexpr std::array<std::string_view, 9> k_members = { "clean",     "bring",        "depth", "ambience", "wide",
                                                        "style",     "intensity",    "balance_dose", "room" };

// A stored value taken as f32 and held to 0..1; what f32 cannot hold reads as 0.
float setting_value(double stored) {
    constexpr double largest = std::numeric_limits<float>::max();
    // The negated test also catches NaN, for which <= is false. It comes before the cast because
    // converting a double outside the range of float is undefined. So 1e39 and NaN give 0, while
    // 2.5 gives 1 and -3 gives 0.
    if (!(std::abs(stored) <= largest))
        return 0.0f;
    return std::clamp(static_cast<float>(stored), 0.0f, 1.0f);
}

// The members as found in an entry, before defaults and ranges. An empty optional means "not
// stored", which differs from a stored 0: a missing ambience becomes 0.35, a stored 0 stays 0.
struct RawSettings {
    std::array<std::optional<double>, 9> numbers{}; // "style" and "room" excepted
    std::optional<std::uint64_t> style{};
    std::optional<bool> room{};
};

// Stores one value under its index in k_members, where 5 is "style" and 8 is "room". On a value of
// the wrong type it returns false, and both readers then refuse the whole entry instead of mixing
// stored values with defaults. A style of 2 is taken, while -1 and 2.0 are refused.
bool take_member(RawSettings& raw, std::size_t index, const nlohmann::json& value) {
    if (index == 5) {
        if (value.is_number_unsigned())
            raw.style = value.get<std::uint64_t>();
        else if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
            raw.style = static_cast<std::uint64_t>(value.get<std::int64_t>());
        else
            return false;
        return true;
    }
    if (index == 8) {
        if (!value.is_boolean())
            return false;
        raw.room = value.get<bool>();
        return true;
    }
    if (!value.is_number())
        return false;
    raw.numbers[index] = value.get<double>();
    return true;
}

std::optional<RawSettings> raw_from_object(const nlohmann::json& entry) {
    RawSettings raw;
    std::array<bool, 9> seen{};
    // Keys outside k_members are skipped, so an entry with further members still reads.
    for (const auto& [key, value] : entry.items()) {
        const std::string_view name = key == "space" ? std::string_view{ "depth" } : std::string_view{ key };
        const auto found = std::find(k_members.begin(), k_members.end(), name);
        if (found == k_members.end())
            continue;
        const auto index = static_cast<std::size_t>(found - k_members.begin());
        // "depth" and its older name "space" together give the member twice.
        if (seen[index] || !take_member(raw, index, value))
            return std::nullopt;
        seen[index] = true;
    }
    // Ambience (3), balance_dose (7) and room (8) may be missing and get defaults later. Style (5)
    // has to be there, since read_express_mix_settings dereferences it without a check.
    for (std::size_t required : { 0u, 1u, 2u, 4u, 5u, 6u })
        if (!seen[required])
            return std::nullopt;
    return raw;
}

// Without keys, the length alone tells which members are present: 7 values end at intensity, 8 add
// balance_dose, 9 add room. Each accepted length reaches index 5, so style is set on this path
// too.
std::optional<RawSettings> raw_from_array(const nlohmann::json& entry) {
    const std::size_t n = entry.size();
    if (n != 7 && n != 8 && n != 9)
        return std::nullopt;
    RawSettings raw;
    for (std::size_t i = 0; i < n; ++i)
        if (!take_member(raw, i, entry[i]))
            return std::nullopt;
    return raw;
}

// Picks out the inserts that the headroom record refers to. The trim insert counts in any case,
// the makeup insert only while makeup_gain is not set.
bool is_gain_staging(const Insert& insert, const std::optional<Headroom>& headroom) {
    if (!headroom)
        return false;
    if (insert.id == headroom->trim)
        return true;
    return headroom->makeup == insert.id && !headroom->makeup_gain;
}

bool master_is_limited(const Master& master) {
    return std::any_of(master.inserts.begin(), master.inserts.end(), [&](const Insert& insert) {
        const bool limiting = insert.effect == "limiter" || insert.effect == "mastering" || insert.effect == "maximizer";
        return limiting && !insert.bypass && !insert.monitor && !is_gain_staging(insert, master.headroom);
    });
}

bool carries_express_mix(const Track& track) {
    return track.prepared && (track.prepared->cleaned || track.prepared->brought_out);
}

// Gives a value for a Bus, even an empty one, and for another kind of track if some track has it
// as parent. With four audio tracks routed in, one of them requested and another already carrying
// an Express Mix, members holds 4 ids and count is 2.
std::optional<BusContents> bus_contents(const Track& track, const Project& project,
                                        const std::vector<std::uint64_t>& requested) {
    const bool fed = std::any_of(project.tracks.begin(), project.tracks.end(),
                                 [&](const auto& t) { return t->parent == track.id; });
    if (track.kind != TrackKind::Bus && !fed)
        return std::nullopt;
    BusContents bus;
    for (std::uint64_t id : Project::routed_into(project.tracks, track.id)) {
        if (id == track.id)
            continue;
        const Track* member = project.track(id);
        if (member == nullptr || member->kind != TrackKind::Audio)
            continue;
        bus.members.push_back(id);
        if (std::find(requested.begin(), requested.end(), id) != requested.end() || carries_express_mix(*member))
            ++bus.count;
    }
    return bus;
}

// A single track opens on its own row. Several open on the proposal only if all of them carry an
// Express Mix already; an id unknown to the project counts as not carrying one and leads to the
// check.
ExpressMixView first_view(const Project& project, const std::vector<std::uint64_t>& ids) {
    if (ids.size() == 1)
        return { ExpressMixView::Kind::Row, 0 };
    const bool all_prepared = std::all_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
        const Track* t = project.track(id);
        return t != nullptr && carries_express_mix(*t);
    });
    return { all_prepared ? ExpressMixView::Kind::Proposal : ExpressMixView::Kind::Check, 0 };
}

// Grouping starts switched on for two or more tracks, unless the project has a bus other than a
// space return or one of the tracks already has a parent.
bool groups_by_default(const Project& project, const std::vector<std::uint64_t>& ids) {
    if (ids.size() < 2)
        return false;
    for (const auto& t : project.tracks)
        if (t->kind == TrackKind::Bus && !is_space_return(t->prepared))
            return false;
    return std::none_of(ids.begin(), ids.end(), [&](std::uint64_t id) {
        const Track* t = project.track(id);
        return t != nullptr && t->parent.has_value();
    });
}

} // namespace

// The gain is computed from the member, as the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so analysis_ must stay declared before
// working_gain_db_.
ProposalAnalysis::ProposalAnalysis(dsp::TrackAnalysis analysis)
    : analysis_(std::move(analysis)), working_gain_db_(dsp::gain_to_working_level(analysis_)) {}

std::optional<ExpressMixSettings> read_express_mix_settings(const nlohmann::json& entry) {
    std::optional<RawSettings> raw;
    if (entry.is_object())
        raw = raw_from_object(entry);
    else if (entry.is_array())
        raw = raw_from_array(entry);
    if (!raw)
        return std::nullopt;
    ExpressMixSettings s;
    const auto number = [&](std::size_t i, float fallback) {
        return raw->numbers[i] ? setting_value(*raw->numbers[i]) : fallback;
    };
    s.clean = number(0, 0.0f);
    s.bring = number(1, 0.0f);
    s.depth = number(2, 0.0f);
    s.ambience = number(3, 0.35f);
    s.wide = number(4, 0.0f);
    // A style above 4 falls back to 0 and is not clamped: 7 gives 0, not 4. The comparison is made
    // on the full width, since the narrowing cast would turn 258 into 2.
    s.style = *raw->style > 4 ? 0 : static_cast<std::uint8_t>(*raw->style);
    s.intensity = number(6, 0.0f);
    s.balance_dose = number(7, 0.0f);
    s.room = raw->room.value_or(true);
    return s;
}

std::optional<nlohmann::json> express_mix_settings_entry(const ExpressMixSettings& s) {
    // JSON has no NaN or infinity; the library writes them as null, and take_member would then
    // refuse the whole entry on reading. So nothing is produced unless all the numbers are finite.
    const std::array<float, 7> numbers = { s.clean, s.bring, s.depth, s.ambience, s.wide, s.intensity, s.balance_dose };
    if (!std::all_of(numbers.begin(), numbers.end(), [](float v) { return std::isfinite(v); }))
        return std::nullopt;
    // The project keeps extension objects with their members sorted, so the
    // order of writing does not survive; the values are what matter.
    nlohmann::json entry = nlohmann::json::object();
    entry["clean"] = static_cast<double>(s.clean);
    entry["bring"] = static_cast<double>(s.bring);
    entry["depth"] = static_cast<double>(s.depth);
    entry["ambience"] = static_cast<double>(s.ambience);
    entry["wide"] = static_cast<double>(s.wide);
    entry["style"] = static_cast<std::uint64_t>(s.style);
    entry["intensity"] = static_cast<double>(s.intensity);
    entry["balance_dose"] = static_cast<double>(s.balance_dose);
    entry["room"] = s.room;
    return entry;
}

bool is_space_return(const std::optional<Prepared>& prepared) {
    if (!prepared)
        return false;
    const std::string& i = prepared->instrument;
    return i == "space" || i == "space_room" || i == "space_plate" || i == "space_echo";
}

void request_express_mix(std::optional<ExpressMixRequest>& waiting, std::vector<std::uint64_t> track_ids,
                         ExpressMixMode mode) {
    // An empty list leaves a request that is already waiting in place. Any other list replaces it,
    // since only one can wait.
    if (track_ids.empty())
        return;
    waiting = ExpressMixRequest{ std::move(track_ids), mode };
}

TrackBaseline capture_track_baseline(const Track& track) {
    // The values are matched by position, so their order has to follow the fields of
    // TrackBaseline.
    return TrackBaseline{ track.parent, track.inserts, track.automation, track.sends,   track.prepared,
                          track.console, track.pan,   track.trim_db,    track.gain_db, track.master_send };
}

std::vector<ExpressMixRow> build_express_mix_rows(const std::vector<std::uint64_t>& track_ids,
                                                  const Project& project) {
    std::vector<ExpressMixRow> rows;
    rows.reserve(track_ids.size());
    for (std::uint64_t id : track_ids) {
        const Track* track = project.track(id);
        // Ids without a track, VCAs and space returns get no row, so there can be fewer rows than
        // ids and a row's index need not match the position of its id.
        if (track == nullptr || track->kind == TrackKind::Vca || is_space_return(track->prepared))
            continue;
        ExpressMixRow row;
        row.track_id = id;
        row.name = track->name;
        row.colour = editors::adapt_color_for_light(editors::Rgba::rgb(track->color.r, track->color.g, track->color.b));
        row.bus = bus_contents(*track, project, track_ids);
        row.baseline = capture_track_baseline(*track);
        row.kept_modules = preparation_modules_to_keep(track->inserts, track->prepared);
        rows.push_back(std::move(row));
    }
    return rows;
}

void open_express_mix(ExpressMixState& state, const Project& project, std::vector<std::uint64_t> track_ids,
                      ExpressMixMode mode, std::optional<std::string_view> screenshot_view) {
    // The list is cut before anything is derived from it, so that the tab, the view and the rows
    // agree on a single track.
    if (screenshot_view == "single" && track_ids.size() > 1)
        track_ids.erase(track_ids.begin() + 1, track_ids.end()); // resize(1) trips a false -Warray-bounds in g++ 12 at -O3
    state.mode = static_cast<std::uint8_t>(mode);
    state.bring_to_front = true;

    state.baseline_space_buses = project.space_buses();
    state.baseline_track_ids.clear();
    for (const auto& t : project.tracks)
        state.baseline_track_ids.push_back(t->id);

    const bool single = track_ids.size() == 1;
    state.created_buses.clear();
    state.applied_tracks.clear();
    state.peak_db.reset();
    state.measure_pending = true;
    state.tab = single ? ExpressMixTab::Tracks : ExpressMixTab::Mix;
    state.space_step_applied = 255;
    state.rebuild_countdown = 0;
    state.silenced_space_buses.clear();

    state.baseline_master_inserts = project.master.inserts;
    state.baseline_headroom = project.master.headroom;
    state.baseline_console = project.console;
    state.baseline_console_off = project.console_off;

    state.group_buses = groups_by_default(project, track_ids);
    state.master_limited = master_is_limited(project.master);
    state.room_offered = true;
    state.has_plans = false;

    // Only these two are reset. With no stored entry, or one that does not read, the other
    // settings keep the values they had in the state before.
    state.settings.balance_dose = 0.0f;
    state.settings.room = true;
    if (const auto stored = project.extensions.find(std::string{ k_express_mix_extension });
        stored != project.extensions.end())
        if (const auto read = read_express_mix_settings(stored->second.value))
            state.settings = *read;

    // This follows the reading of the stored entry so that it overrides it: a run on one track
    // starts with no balance and no room, whatever the project has stored.
    if (single) {
        state.settings.balance_dose = 0.0f;
        state.settings.room = false;
        state.room_offered = false;
    }

    state.view = first_view(project, track_ids);
    // A screenshot view overrides the choice of first_view. "overview" leaves the tab as chosen by
    // the track count, and names other than these two leave the view alone as well.
    if (screenshot_view == "tracks") {
        state.view = { ExpressMixView::Kind::Proposal, 0 };
        state.tab = ExpressMixTab::Tracks;
    } else if (screenshot_view == "overview") {
        state.view = { ExpressMixView::Kind::Proposal, 0 };
    }
    state.after = true;
    state.rows = build_express_mix_rows(track_ids, project);
}

void close_express_mix(ExpressMixState& state, History& history) {
    // The job is dropped even if the run is already closed. Whether it was open must be read
    // before the mode is overwritten, and the rows are cleared last because they hold the track
    // baselines that go to revert_live_preview with the state.
    state.job.reset();
    const bool was_open = state.is_open();
    state.mode = k_express_mix_closed;
    if (!was_open)
        return;
    revert_live_preview(state, history);
    state.rows.clear();
}

std::optional<std::string> express_mix_screenshot_view() {
    // A variable that is set but empty gives an empty string, not nullopt. The text is copied
    // because a later change of the environment may invalidate the pointer.
    if (const char* value = std::getenv("ORVELLA_SCREENSHOT_VIEW"))
        return std::string{ value };
    return std::nullopt;
}

} // namespace orvella::ui
