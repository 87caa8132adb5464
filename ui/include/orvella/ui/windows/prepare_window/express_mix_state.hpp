#pragma once
/** The Express Mix window's state: the settings kept from one run to the
    next, the request that asks for the window, and the run opened on the
    requested tracks with one row per track. The analysis, the live preview
    and the window itself build on these records.  [ui] */

#include "orvella/core/project.hpp"
#include "orvella/dsp/mix_move.hpp"
#include "orvella/dsp/prepare_analysis.hpp"
#include "orvella/editors/theme/rgba.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella {
struct History;
}

namespace orvella::ui {

struct RenderJob; // windows/prepare_window/workers.hpp

/** What Express Mix is asked to do with its tracks. */
enum class ExpressMixMode : std::uint8_t { CleanUp = 0, BringOut = 1, Both = 2 };

/** The mode byte of a state whose window is not open. */
inline constexpr std::uint8_t k_express_mix_closed = 255;

/** The Express Mix window asked to open on tracks in a mode. */
struct ExpressMixRequest {
    std::vector<std::uint64_t> tracks{};
    ExpressMixMode mode = ExpressMixMode::Both;
    friend bool operator==(const ExpressMixRequest&, const ExpressMixRequest&) = default;
};

/** The nine values that steer every proposal; stored in the project under
    "express_mix" by applying. */
struct ExpressMixSettings {
    float clean = 0.5f;
    float bring = 0.5f;
    float depth = 0.3f;
    float ambience = 0.35f;
    float wide = 0.4f;
    std::uint8_t style = 0;
    float intensity = 0.5f;
    float balance_dose = 0.0f;
    bool room = true;
    friend bool operator==(const ExpressMixSettings&, const ExpressMixSettings&) = default;
};

/** The key under which a project keeps the settings of its last applied run. */
inline constexpr std::string_view k_express_mix_extension = "express_mix";

/** The settings stored in `entry` (an object or the short array form),
    clamped to their ranges; none when it cannot be read as a whole.  [any] */
std::optional<ExpressMixSettings> read_express_mix_settings(const nlohmann::json& entry);

/** The stored form of the settings, members in their order, each number
    widened from f32; none when a value is not finite.  [any] */
std::optional<nlohmann::json> express_mix_settings_entry(const ExpressMixSettings& settings);

/** Which page the window's body shows. */
struct ExpressMixView {
    enum class Kind : std::uint8_t { Check = 0, Proposal = 1, Row = 2 };
    Kind kind = Kind::Proposal;
    std::size_t row = 0; ///< Row: the index into the rows
    friend bool operator==(const ExpressMixView&, const ExpressMixView&) = default;
};

enum class ExpressMixTab : std::uint8_t { Mix = 0, Tracks = 1 };

/** Where a row's analysis stands; a row is still being listened to while it
    comes before Ready. */
enum class RowStatus : std::uint8_t { Waiting = 0, Listening = 1, Listened = 2, Ready = 3, Failed = 4 };

/** A track's mix settings as a run found them, to go back to. */
struct TrackBaseline {
    std::optional<std::uint64_t> parent{};
    std::vector<Insert> inserts{};
    std::vector<AutomationLane> automation{};
    std::vector<TrackSend> sends{};
    std::optional<Prepared> prepared{};
    std::optional<Console> console{};
    float pan = 0.0f;
    float trim_db = 0.0f;
    float gain_db = 0.0f;
    bool master_send = true;
    friend bool operator==(const TrackBaseline&, const TrackBaseline&) = default;
};

/** The tracks a bus row stands for and how many of them take part or
    already carry an Express Mix. */
struct BusContents {
    std::vector<std::uint64_t> members{};
    std::size_t count = 0;
    friend bool operator==(const BusContents&, const BusContents&) = default;
};

/** One proposed step of a row: the move, its dose (0.5 is the move as
    proposed) and whether it takes part. */
struct ProposedMove {
    dsp::MixMove step{};
    float amount = 0.5f;
    bool on = true;
    friend bool operator==(const ProposedMove&, const ProposedMove&) = default;
};

/** How a row's instrument was decided. */
enum class FoundBy : std::uint8_t { Name = 0, Contents = 1, NotFound = 2, Chosen = 3 };

/** A row's analysis with the gain (dB) that brings its levels to the
    working level, worked out once as the analysis arrives: every plan build
    reads it, and summing a long level history at each one was most of a
    build. The analysis can only be replaced whole, so the gain never falls
    behind it. */
class ProposalAnalysis {
public:
    ProposalAnalysis() = default; ///< no level history, so no gain
    /** Implicit, so that an arriving analysis is simply assigned.  [any] */
    ProposalAnalysis(dsp::TrackAnalysis analysis); // NOLINT(google-explicit-constructor)

    const dsp::TrackAnalysis& get() const { return analysis_; }
    operator const dsp::TrackAnalysis&() const { return analysis_; } // NOLINT(google-explicit-constructor)

    /** `dsp::gain_to_working_level` of the analysis. */
    std::optional<float> working_gain_db() const { return working_gain_db_; }

private:
    dsp::TrackAnalysis analysis_{};
    std::optional<float> working_gain_db_{};
};

/** What the analysis found in a row and what the run proposes for it. */
struct TrackProposal {
    ProposalAnalysis analysis{};
    std::vector<ProposedMove> moves{};
    std::optional<Console> console_override{};
    FoundBy found_by = FoundBy::NotFound;
    std::uint8_t stem_kind = 15; ///< a track role index
};

struct AnalysisJob; // windows/prepare_window/analysis_jobs.hpp
struct LevelJob;    // windows/prepare_window/analysis_jobs.hpp

/** One row of the window: a requested track, or a bus the run proposes.
    The workers of a row are shared by its copies; only the run's own row
    collects them. */
struct ExpressMixRow {
    std::uint64_t track_id = 0;
    std::string name{};
    editors::Rgba colour{};
    bool include = true;
    std::optional<std::string> bus_key{};
    std::optional<BusContents> bus{};
    std::vector<std::string> kept_modules{};
    RowStatus status = RowStatus::Waiting;
    std::string failure{}; ///< why a Failed row is out of the run, translated
    std::optional<TrackProposal> proposal{}; ///< present while Ready
    bool applied = false;
    float level_offset = 0.0f;
    std::vector<std::pair<std::string, float>> measured_params{};
    std::shared_ptr<RenderJob> render_job{};     ///< while Listening
    std::shared_ptr<AnalysisJob> analysis_job{}; ///< while Listened
    std::shared_ptr<LevelJob> level_job{};       ///< a loudness match not yet collected
    TrackBaseline baseline{};
};

/** The eight instrument families, in the default order of their buses. */
inline constexpr std::array<std::string_view, 8> k_express_mix_family_keys = {
    "drums", "percussion", "bass", "guitars", "keys", "strings", "backing", "vocals"
};

/** A bus the run would make for one instrument family: its members in
    role order. */
struct PlannedBus {
    std::string family_key{};
    std::vector<std::uint64_t> members{};
    friend bool operator==(const PlannedBus&, const PlannedBus&) = default;
};

/** The window's record, one for the application's lifetime. */
struct ExpressMixState {
    std::uint8_t mode = k_express_mix_closed;
    std::vector<ExpressMixRow> rows{};
    bool bring_to_front = false;

    ExpressMixView view{};
    ExpressMixTab tab = ExpressMixTab::Mix;
    bool group_buses = false;
    std::vector<std::string> bus_order{ k_express_mix_family_keys.begin(), k_express_mix_family_keys.end() };
    std::vector<PlannedBus> buses{}; ///< the plan the live preview last made real

    ExpressMixSettings settings{};
    bool room_offered = false;
    std::array<float, 7> last_settings{};
    double last_refresh = 0.0;

    bool after = true;
    bool preview_dirty = false;
    bool pointer_held = false;
    std::uint8_t rebuild_countdown = 0;
    std::vector<Insert> baseline_master_inserts{};
    std::optional<Headroom> baseline_headroom{};
    Console baseline_console{};
    bool baseline_console_off = false;
    std::vector<std::uint64_t> baseline_track_ids{};
    std::vector<std::uint64_t> baseline_space_buses{};
    std::vector<std::pair<std::string, std::uint64_t>> created_buses{}; ///< (family key, bus id)
    std::vector<std::pair<std::uint64_t, float>> silenced_space_buses{}; ///< (bus id, its gain dB)
    std::uint8_t space_step_applied = 255;
    bool has_plans = false;
    /** Each track as the last rebuild left it, with the plan it was given:
        a track still in that box gets the same plan again for nothing. */
    std::vector<std::pair<PreparationPlan, Shared<Track>>> applied_tracks{};

    std::shared_ptr<RenderJob> job{}; ///< the running measurement of the mix
    std::optional<float> peak_db{};
    bool measure_pending = true;
    bool guard_pending = false;
    bool master_limited = false;
    std::optional<std::uint64_t> guard_insert{};

    bool is_open() const { return mode != k_express_mix_closed; }
};

/** Whether a preparation record marks one of the shared space returns.  [any] */
bool is_space_return(const std::optional<Prepared>& prepared);

/** Asks for the window on the tracks; a later request replaces a waiting
    one and an empty list asks for nothing.  [ui] */
void request_express_mix(std::optional<ExpressMixRequest>& waiting, std::vector<std::uint64_t> track_ids,
                         ExpressMixMode mode);

/** The track's mix settings as they are now.  [any] */
TrackBaseline capture_track_baseline(const Track& track);

/** One row per requested track that exists and is neither a VCA nor a space
    return, in the order asked.  [ui] */
std::vector<ExpressMixRow> build_express_mix_rows(const std::vector<std::uint64_t>& track_ids,
                                                  const Project& project);

/** Opens a run on the tracks; the caller has closed the previous one.
    `screenshot_view` is the value of ORVELLA_SCREENSHOT_VIEW, read by the
    caller once.  [ui] */
void open_express_mix(ExpressMixState& state, const Project& project, std::vector<std::uint64_t> track_ids,
                      ExpressMixMode mode, std::optional<std::string_view> screenshot_view = std::nullopt);

/** Ends a run without applying it: the tracks go back to how the run found
    them and the rows go.  [ui] */
void close_express_mix(ExpressMixState& state, History& history);

/** The value of ORVELLA_SCREENSHOT_VIEW, none when unset.  [ui] */
std::optional<std::string> express_mix_screenshot_view();

} // namespace orvella::ui
