#pragma once
/** Project: the whole song, and the project-level records it holds directly
    (master, sources, markers, MIDI mappings, metronome, reference, groups, mix
    snapshots). Field names are the project file's keys, in file order.

    A project is a plain value. Copying it copies everything except the
    tracks, which sit in shared boxes: a copy (an undo snapshot, a worker's
    render copy) shares every track until one side changes it through
    track_make_mut. Equality compares every field, tracks by content.

    Operations change the project in place and report through their result
    what they did; refusals leave it as it was (an operation may still have
    allocated an id). All run on the thread that owns the document.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/clip.hpp"
#include "orvella/core/color.hpp"
#include "orvella/core/console.hpp"
#include "orvella/core/file_path.hpp"
#include "orvella/core/inline_list.hpp"
#include "orvella/core/insert.hpp"
#include "orvella/core/json/json_value.hpp"
#include "orvella/core/result.hpp"
#include "orvella/core/routing.hpp"
#include "orvella/core/shared.hpp"
#include "orvella/core/tempo_map.hpp"
#include "orvella/core/track.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <span>
#include <utility>
#include <vector>

namespace orvella {

/** A passage in samples: [start, end). */
using SampleRange = std::pair<std::uint64_t, std::uint64_t>;

/** The level set on the master by the automatic preparation. */
struct Headroom {
    std::uint64_t trim = 0; ///< the "utility" insert at the head of the master chain
    std::optional<std::uint64_t> makeup{};
    std::optional<float> makeup_gain{};
    friend bool operator==(const Headroom&, const Headroom&) = default;
};

/** The master section. */
struct Master {
    float gain_db = 0.0f;
    std::vector<Insert> inserts{};
    std::vector<AutomationLane> automation{};
    std::optional<Headroom> headroom{};
    bool fx_off = false;
    AutomationMode automation_mode = AutomationMode::Read;
    friend bool operator==(const Master&, const Master&) = default;
};

/** A media file that clips and frozen tracks play; keyed by its id in `sources`. */
struct Source {
    FilePath path{};
    std::uint16_t channels = 0;
    std::uint32_t sample_rate = 0; ///< the file's own rate
    std::uint64_t frames = 0;      ///< at the file's own rate
    friend bool operator==(const Source&, const Source&) = default;
};

struct Marker {
    std::uint64_t id = 0;
    std::uint64_t position = 0;
    std::string name{};
    friend bool operator==(const Marker&, const Marker&) = default;
};

/** A MIDI controller assigned to a control. */
struct MidiMapping {
    std::uint8_t channel = 0;
    std::uint8_t controller = 0;
    std::optional<std::uint64_t> track{};
    AutomationTarget target{};
    float min = 0.0f;
    float max = 0.0f;
    friend bool operator==(const MidiMapping&, const MidiMapping&) = default;
};

enum class MetronomeSound : std::uint8_t { Beep, Woodblock, Clave, Cowbell, HiHat };
template <>
struct EnumNames<MetronomeSound> {
    static constexpr std::array<std::string_view, 5> names{ "Beep", "Woodblock", "Clave", "Cowbell",
                                                            "HiHat" };
};

struct MetronomeSettings {
    bool enabled = false;
    float gain_db = -6.0f;
    std::uint32_t count_in = 0; ///< bars
    MetronomeSound sound = MetronomeSound::Beep;
    std::uint32_t subdivision = 1;
    bool accent = true;
    bool compound = true;
    std::string groups{}; ///< accent groups such as "2+2+3"
    bool recording_only = false;
    std::uint32_t pre_roll = 0; ///< bars
    friend bool operator==(const MetronomeSettings&, const MetronomeSettings&) = default;
};

struct ReferenceTrack {
    FilePath path{};
    bool matched = false;
    friend bool operator==(const ReferenceTrack&, const ReferenceTrack&) = default;
};

struct TrackGroup {
    std::string name{};
    Color color{};
    std::vector<std::uint64_t> tracks{};
    bool active = false;
    bool gain = false;
    bool mute = false;
    bool solo = false;
    bool arm = false;
    bool pan = false;
    bool sends = false;
    bool fx = false;
    bool automation = false;
    bool polarity = false;
    bool edit = false;
    friend bool operator==(const TrackGroup&, const TrackGroup&) = default;
};

/** What a grouped operation asks a group about, in the order of the group's
    link switches: Gain `gain_db`, Pan `pan`, Sends the send levels, Mute
    `mute`, Solo `solo`, Arm `armed`, Fx `fx_off`, Automation
    `automation_mode`, Polarity `invert`, and Edit, which widens selections. */
enum class GroupProperty : std::uint8_t {
    Gain,
    Pan,
    Sends,
    Mute,
    Solo,
    Arm,
    Fx,
    Automation,
    Polarity,
    Edit
};

struct StripState {
    float gain_db = 0.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    /** Per send target: (gain in dB, mute). */
    std::map<std::uint64_t, std::pair<float, bool>> sends{};
    friend bool operator==(const StripState&, const StripState&) = default;
};

struct InsertState {
    bool bypass = false;
    std::map<std::string, float> params{};
    friend bool operator==(const InsertState&, const InsertState&) = default;
};

struct MixSnapshot {
    std::string name{};
    float master_gain_db = 0.0f;
    std::map<std::uint64_t, StripState> tracks{};
    std::map<std::uint64_t, InsertState> inserts{};
    friend bool operator==(const MixSnapshot&, const MixSnapshot&) = default;
};

/** A family of tracks to route into a new bus of its own: the bus's tag
    (kept as the `instrument` of its preparation record) and name. */
struct BusGroup {
    std::string key{};
    std::string name{};
    std::vector<std::uint64_t> members{};
    friend bool operator==(const BusGroup&, const BusGroup&) = default;
};

/** A parameter name in a plan: a view of text kept for the life of the
    program, a string literal or a name handed to `kept`. The preparation
    window rebuilds every track's plan whenever a setting moves, so a plan
    holds its names as views rather than texts of its own. Compares by its
    text. */
class ParamName {
public:
    constexpr ParamName() noexcept = default;
    /** A string literal; text of any shorter life goes through `kept`. */
    template <std::size_t N>
    constexpr ParamName(const char (&literal)[N]) noexcept : text_(literal, N - 1) {}

    /** `text`, copied on its first use into storage kept for the program's
        life. Any thread.  [any] */
    static ParamName kept(std::string_view text);
    /** A view of text that already lives as long as the program. */
    static constexpr ParamName of_static(std::string_view text) noexcept {
        ParamName name;
        name.text_ = text;
        return name;
    }

    constexpr std::string_view view() const noexcept { return text_; }
    constexpr operator std::string_view() const noexcept { return text_; }
    friend constexpr bool operator==(const ParamName& a, std::string_view b) noexcept { return a.text_ == b; }

private:
    std::string_view text_{};
};

/** A plan's parameter setting: name and value. */
using PlanValue = std::pair<ParamName, float>;

/** An insert a preparation wants on the track: clean-up part (`post` off) or
    bring-out part (`post` on). The built-in inserts a preparation makes have
    five to seven parameters, or six to eight a band for the equalizer, so
    a list of up to four bands stays inside the record. */
struct PlannedInsert {
    std::string effect{};
    InlineList<PlanValue, 32> params{};
    float gain_db = 0.0f;
    bool post = false;
    friend bool operator==(const PlannedInsert&, const PlannedInsert&) = default;
};

/** The finished preparation of one track, as the preparation window and the
    assistant hand it over. A preparation makes at most three inserts (an
    equalizer and a de-esser to clean up, a transient shaper to bring out)
    and sets at most 32 strip values (filters, gate, four bands and the
    compressor), all held inside the record: the window rebuilds every
    track's plan whenever a setting moves. */
struct PreparationPlan {
    std::optional<std::pair<std::uint64_t, float>> space_send{}; ///< (bus, level dB)
    std::optional<std::pair<std::uint64_t, float>> echo_send{};  ///< (bus, level dB)
    std::string instrument{};
    InlineList<PlanValue, 32> strip{};
    InlineList<PlannedInsert, 3> inserts{};
    std::vector<std::pair<std::uint64_t, float>> ride{}; ///< (time, value) of the level ride
    std::vector<std::string> hands{};                    ///< strip modules left to the user
    std::optional<float> pan{};
    std::optional<float> trim{};
    std::optional<float> gain{};
    std::optional<Console> console{};
    float strip_gain = 0.0f;
    bool clean = false;
    bool bring_out = false;
    bool strip_after_first = false;
    bool keep_leftovers = false;
    friend bool operator==(const PreparationPlan&, const PreparationPlan&) = default;
};

/** The channel-strip module a parameter belongs to ("filters", "gate",
    "eq" or "comp"), by exact names and prefixes; none for the others.  [any] */
std::optional<std::string> strip_module_of(std::string_view name);

/** The strip modules a removal of the preparation must leave on: those in
    the record's `hands` and those whose recorded settings the user has since
    moved; without an applied record, those switched on.  [ui] */
std::vector<std::string> preparation_modules_to_keep(const std::vector<Insert>& inserts,
                                                     const std::optional<Prepared>& prepared);

/** What strip silence removes after cutting a clip at its sounds: the
    silences (Strip), the sounds (Extract) or nothing (Separate; also any
    other value). */
enum class StripSilenceMode : std::uint8_t { Strip = 0, Extract = 1, Separate = 2 };

/** The sample rates a project can have; a file declaring another is refused. */
inline constexpr std::uint32_t k_lowest_project_rate = 8000;
inline constexpr std::uint32_t k_highest_project_rate = 768000;

/** The whole song. A default-constructed project has the defaults of
    Project::create with an empty name at 48000 Hz. */
struct Project {
    std::string name{};
    std::uint32_t sample_rate = 48000;
    TempoMap tempo = TempoMap::constant(4, 4, 120.0);
    std::map<std::uint64_t, Source> sources{};
    std::vector<Shared<Track>> tracks{};
    Master master{};
    std::optional<SampleRange> loop_range{};
    std::optional<SampleRange> punch_range{};
    std::vector<Marker> markers{};
    std::vector<MidiMapping> midi_map{};
    MetronomeSettings metronome{};
    std::vector<TrackGroup> groups{};
    bool groups_off = false;
    std::vector<MixSnapshot> snapshots{};
    bool all_fx_off = false;
    bool all_fx_matched = false;
    std::optional<ReferenceTrack> reference{};
    bool loop_off = false;
    bool loop_fixed = false;
    Console console{};
    bool console_noise = false;
    bool console_off = false;
    std::map<std::string, JsonValue> extensions{};
    std::uint64_t next_id = 1;

    /** A new project: the name and rate given, 4/4 at 120 bpm, nothing else.  [ui] */
    static Project create(std::string name, std::uint32_t sample_rate);

    /** The end of the song: the latest clip end of the tracks' main lanes, 0
        without clips (playlists, takes, markers and ranges do not count).  [ui] */
    std::uint64_t end() const noexcept;

    /** Field-by-field equality (floats as numbers, paths by component,
        tracks by content even when both share a box). The fixed-size fields
        are looked at first, so most edits are told apart without walking a
        single list.  [ui] */
    friend bool operator==(const Project& a, const Project& b);

    // Ids and lookups -----------------------------------------------------

    /** A fresh id: the counter's value; the counter then grows by one,
        stopping at the u64 maximum.  [ui] */
    std::uint64_t alloc_id() noexcept;
    /** The largest id in use (sources, tracks, clips of every lane, inserts of
        every chain at any depth, markers); 0 when there is none.  [ui] */
    std::uint64_t max_id() const noexcept;

    /** The first track with the id.  [ui] */
    const Track* track(std::uint64_t id) const noexcept;
    /** The first track with the id, made unique for change.  [ui] */
    Track* track_mut(std::uint64_t id);
    /** Index in `tracks` of the first track with the id.  [ui] */
    std::optional<std::size_t> track_index(std::uint64_t id) const noexcept;

    /** The first clip with the id on the main lanes, tracks in order.  [ui] */
    const Clip* clip(std::uint64_t id) const noexcept;
    /** As clip(), with the holding track made unique for change.  [ui] */
    Clip* clip_mut(std::uint64_t id);
    /** The id of the track whose main lane holds the clip.  [ui] */
    std::optional<std::uint64_t> track_of_clip(std::uint64_t id) const noexcept;
    /** The track the owner's inserts live on: the track itself, the clip's
        holder; none for the master.  [ui] */
    std::optional<std::uint64_t> track_of_owner(ChainOwner owner) const noexcept;

    /** The owner's chain; an empty chain when the owner does not exist.  [ui] */
    const std::vector<Insert>& inserts(ChainOwner owner) const noexcept;
    /** The first insert with the id in the owner's chain, branches included.  [ui] */
    const Insert* insert(ChainOwner owner, std::uint64_t id) const noexcept;
    /** As insert(), for change. A track owner's track is made unique before
        the search, even when the insert is not found.  [ui] */
    Insert* insert_mut(ChainOwner owner, std::uint64_t id);

    // Adding and removing ---------------------------------------------------

    /** Appends a new empty audio track with the next palette colour.  [ui] */
    std::uint64_t add_track(std::string name);
    /** Places the whole of a registered source on a track at `start`,
        appended unsorted. Checks the source, allocates the id, then looks
        for the track (a missing track still uses up the id).  [ui] */
    std::optional<std::uint64_t> add_audio_clip(std::uint64_t track_id, std::uint64_t source_id,
                                                std::uint64_t start);
    /** Places a new MIDI clip (length 0 counts as 1) holding `notes`; the id
        is allocated first, and the lane sorted by start then id.  [ui] */
    std::optional<std::uint64_t> add_midi_clip(std::uint64_t track_id, std::uint64_t start,
                                               std::uint64_t length, NoteList notes);
    /** Deletes a track and repairs what pointed at it (MIDI mappings, group
        members, sidechains, parents, VCAs, sends and send lanes); false when
        no track has the id.  [ui] */
    bool remove_track(std::uint64_t id);
    /** Drops the sources no audio clip (any lane) and no frozen track uses.  [ui] */
    void prune_sources();

    // Normalisation passes, run after every edit and after loading ----------

    /** Moves the content origin of every MIDI clip whose `offset` lies past its
        `start` to the timeline start, dropping notes and controller points
        that would lie before it. Copies only tracks holding such a clip.  [ui] */
    void normalize_midi_clips();
    /** Gives fresh ids to clip effects whose ids repeat or collide with a
        track or master insert, re-targeting that clip's own parameter lanes.
        Returns at once when no clip has effects; copies only tracks whose
        clip effects collide.  [ui] */
    void dedupe_insert_ids();

    // Clip editing on the main lanes --------------------------------------
    // Unknown ids are skipped; lanes touched are re-sorted by (start, id); no
    // piece shorter than 16 samples is made; fades are fitted after changes
    // of extent; overlapping neighbours carry automatic crossfades.

    /** Moves clips in time (clamped at 0) and across tracks (clamped to the
        list; never onto a bus or VCA), carving under them and refreshing
        crossfades.  [ui] */
    void move_clips(const std::vector<std::uint64_t>& ids, std::int64_t time_shift,
                    std::int64_t track_shift);
    /** Copies the clips on their own tracks, with fresh ids (in the order of
        `ids`): right after the selection, or with the earliest copy at `at`
        when given. What the copies cover is carved away, a clip they cover
        in part trimmed back to their edge.  [ui] */
    std::vector<std::uint64_t> duplicate_clips(const std::vector<std::uint64_t>& ids,
                                               std::optional<std::uint64_t> at = std::nullopt);
    /** Deletes clips; with shuffle, later clips of the lane close each gap.  [ui] */
    void remove_clips(const std::vector<std::uint64_t>& ids, bool shuffle);
    /** Splits at a position every clip spanning it (only the given ones when
        `ids` is not empty); returns the ids of the right-hand pieces.  [ui] */
    std::vector<std::uint64_t> split_clips(std::uint64_t position,
                                           const std::vector<std::uint64_t>& ids);
    /** Cuts every clip of the tracks at each of the ascending positions.  [ui] */
    void split_tracks_at(const std::vector<std::uint64_t>& track_ids,
                         const std::vector<std::uint64_t>& positions);
    /** Splits the tracks' clips at both range edges; returns the ids of the
        clips inside the range, in track and lane order.  [ui] */
    std::vector<std::uint64_t> split_range(const std::vector<std::uint64_t>& track_ids,
                                           std::uint64_t start, std::uint64_t end);
    /** Removes the range from the tracks' clips; with shuffle, later clips
        move left by the range's length.  [ui] */
    void delete_range(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                      std::uint64_t end, bool shuffle);
    /** Moves the left edge, keeping the end and the material in place.  [ui] */
    void trim_clip_start(std::uint64_t id, std::uint64_t new_start);
    /** Moves the right edge, up to the end of the material.  [ui] */
    void trim_clip_end(std::uint64_t id, std::uint64_t new_end);
    /** Time-stretches an audio clip to a new length (stretch 0.1..10).  [ui] */
    void stretch_clip(std::uint64_t id, std::uint64_t new_length);
    /** Sets the pitch of the audio clips among `ids` (-24..24 semitones).  [ui] */
    void set_clips_pitch(const std::vector<std::uint64_t>& ids, float semitones);
    /** Slides the material under a clip that keeps its place (positive: later).  [ui] */
    void slip_clip(std::uint64_t id, std::int64_t content_shift);
    /** Joins neighbouring pieces of the same material still in place whose
        junction lies in the range; returns the number of joins.  [ui] */
    std::uint64_t heal_clips(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                             std::uint64_t end);
    /** What carving does to a clip that the placed clips cover on one side
        only: a moved clip crossfades with it, a copy or a paste trims it
        back to the placed clip's edge (the copy replaces what it lands on). */
    enum class PartialCover : std::uint8_t { Crossfade, Trim };
    /** Makes room on a track for clips placed on it: what they cover is cut
        away, partial overlaps crossfaded or trimmed as `partial` says.  [ui] */
    void carve_under(std::uint64_t track_id, const std::vector<std::uint64_t>& ids,
                     PartialCover partial = PartialCover::Crossfade);
    /** After a clip edit: clears the automatic crossfades that the edit broke
        (of `earlier`, the clips as they were) and sets those of the lanes now.  [ui] */
    void refresh_crossfades(const std::vector<std::uint64_t>& ids,
                            const std::vector<Clip>& earlier);
    /** Copies of the main-lane clips with those ids, in track then lane order.  [ui] */
    std::vector<Clip> clone_clips(const std::vector<std::uint64_t>& ids) const;
    /** (track id, copy) for each id found, in the order of `ids`.  [ui] */
    std::vector<std::pair<std::uint64_t, Clip>>
    clips_with_tracks(const std::vector<std::uint64_t>& ids) const;
    /** How much source material the clip can show, in project samples
        (stretch included); the u64 maximum when its source is unknown.  [ui] */
    std::uint64_t material_length(const Clip& clip) const noexcept;
    /** Gives a clip a new audio edit list (none or an empty list removes
        it). When the list's cuts change, the clip's window follows the same
        audio: `offset` and `length` are mapped through the old and new
        edits and the fades fitted.  [ui] */
    void set_clip_edits(std::uint64_t clip_id, std::optional<AudioEdits> edits);
    /** Appends a repair to a clip's audio edits, its positions (in the audio
        as the clip's edits so far give it) mapped back to the source; the
        window follows as `set_clip_edits` keeps it. Nothing for an unknown
        clip.  [ui] */
    void add_clip_edit(std::uint64_t clip_id, AudioEdits::Entry repair);

    // MIDI clip content ------------------------------------------------------

    /** Replaces a MIDI clip's notes, sorted by start then key (stably); an
        audio or missing clip drops the list.  [ui] */
    void set_clip_notes(std::uint64_t clip_id, NoteList notes);
    /** Replaces a MIDI clip's controller points, sorted by time, controller
        and channel; an empty list removes them.  [ui] */
    void set_clip_controls(std::uint64_t clip_id, ControlList points);
    /** Lengthens a MIDI clip to the first bar line at or after its last
        note's end; never shortens it.  [ui] */
    void fit_midi_clip_to_notes(std::uint64_t clip_id);

    // Passages of the whole project ------------------------------------------

    /** Cuts the passage [a, b) out of every lane of every track (main lane,
        alternates, takes); cut audio edges get 5 ms fades, pieces under 16
        samples go, a right piece of a clip that began before the passage
        gets a fresh id. With `close_gap`, later clips move back by b - a.
        Expects a < b.  [ui] */
    void cut_range_all_tracks(std::uint64_t a, std::uint64_t b, bool close_gap);
    /** Removes a section of the song: clips, automation (holding the values
        on both sides of the cut), markers, the tempo map and the loop and
        punch ranges after it move back.  [ui] */
    void remove_section(std::uint64_t a, std::uint64_t b);
    /** Keeps only the passage, which then starts the project; lanes with
        later points end on the value at the passage's end.  [ui] */
    void crop_to_range(std::uint64_t start, std::uint64_t end);

    // Junctions and the time line ------------------------------------------

    /** Makes two clips overlap by `length` around their junction with a
        matching fade-out and fade-in, within what the trims allow; 0 removes
        the crossfade. Refused, with nothing changed, unless `right` follows
        `left` directly on one track's lane.  [ui] */
    Status<> crossfade(std::uint64_t left, std::uint64_t right, std::uint64_t length);
    /** Slides the junction of two clips (and its crossfade) by a shift,
        keeping 16 samples of each and the left clip within its material.  [ui] */
    void move_crossfade(std::uint64_t left, std::uint64_t right, std::int64_t shift);
    /** Crossfades touching clips whose junction lies in the range and fades
        the clip edges inside it.  [ui] */
    void fade_range(const std::vector<std::uint64_t>& track_ids, std::uint64_t start,
                    std::uint64_t end);
    /** Opens a gap across every track: clips spanning the position are
        split, later clips, track lanes and markers move later.  [ui] */
    void insert_silence(std::uint64_t position, std::uint64_t length);
    /** Installs a new tempo map keeping MIDI clips, notes and controller
        points on their beats; audio and everything else keep their samples.  [ui] */
    void retime_to_tempo(TempoMap tempo_map);
    /** Cuts a clip at the edges of its sound regions (timeline positions)
        and removes the silent pieces, the sounding ones or none; the ids of
        the pieces that stay, left to right.  [ui] */
    std::vector<std::uint64_t> strip_silence(std::uint64_t clip_id,
                                             const std::vector<SampleRange>& regions,
                                             StripSilenceMode mode);

    // Playlists, takes and comping -------------------------------------------
    // A track plays its current lane (`playlist`, `clips`); `alternates` are
    // the stored playlists the user switches between, `takes` the lanes that
    // recording fills. Indexes count from 0; an unknown track or an index
    // past the end changes nothing.

    /** Stores the current lane and starts an empty one named "{track}.{nn}".  [ui] */
    void new_playlist(std::uint64_t track_id);
    /** Makes the first stored playlist current, storing the current one last.  [ui] */
    void switch_playlist(std::uint64_t track_id);
    /** Swaps the stored playlist at the index with the current lane.  [ui] */
    void use_playlist(std::uint64_t track_id, std::size_t index);
    /** Lays a clip on the current lane under a fresh id, cutting back what it
        covers; a lane it overlaps is first stored as "{track} take {n}". The
        id is allocated first, so a missing track still uses it up.  [ui] */
    std::uint64_t place_clip_over(std::uint64_t track_id, Clip clip);
    /** Files a finished recording: gives it the next take number and the
        section of the last named marker at or before it, then stores it as
        a take. The id placed on the current lane.  [ui] */
    std::optional<std::uint64_t> add_recorded_clip(std::uint64_t track_id, Clip clip,
                                                   std::uint64_t clipped,
                                                   std::vector<std::uint64_t> dropouts);
    /** Places a recorded clip over the current lane (stored playlists stay as
        they were) and adds its take lane; the first take over clips also keeps
        them as "Before recording".  [ui] */
    std::optional<std::uint64_t> store_take(std::uint64_t track_id, Clip clip);
    /** Places a copy of a clip of a stored playlist over the current lane.  [ui] */
    std::optional<std::uint64_t> comp_take(std::uint64_t track_id, std::size_t playlist_index,
                                           std::uint64_t clip_id);
    /** Copies [start, end) of a take lane onto the current lane with 10 ms
        crossfades centred on both edges (none for ranges up to 20 ms); the
        ids of the new pieces.  [ui] */
    std::vector<std::uint64_t> comp_takes(std::uint64_t track_id, std::size_t take_index,
                                          std::uint64_t start, std::uint64_t end);
    /** comp_takes over the whole extent of the take lane's clips.  [ui] */
    std::vector<std::uint64_t> comp_whole_take(std::uint64_t track_id, std::size_t take_index);
    /** Deletes a take lane; the last one gone hides the take lanes.  [ui] */
    void remove_take(std::uint64_t track_id, std::size_t take_index);
    /** Rates every clip of the track carrying the take number (0 clears, at most 3).  [ui] */
    void rate_take(std::uint64_t track_id, std::uint32_t number, std::uint8_t rating);

    // Track groups -----------------------------------------------------------
    // A track follows the first group whose `tracks` hold it, and only while
    // that group is active, links the property and `groups_off` is clear.
    // Grouped gains and pans clamp the other tracks (-144..12 dB, -1..1),
    // never the named one.

    /** The other members a change of the property on the track reaches.  [ui] */
    std::vector<std::uint64_t> linked_group_members(std::uint64_t track_id,
                                                    GroupProperty property) const;
    /** Sets a switch (Mute, Solo, Arm, Fx or Polarity) on the track and its
        linked members.  [ui] */
    void set_grouped_flag(std::uint64_t track_id, GroupProperty property, bool value);
    /** Sets the track's gain; linked members and `further` tracks move by the
        same amount.  [ui] */
    void set_gain_grouped(std::uint64_t track_id, const std::vector<std::uint64_t>& further,
                          float gain_db);
    /** Sets the track's pan; linked members and `further` tracks move by the
        same amount.  [ui] */
    void set_pan_grouped(std::uint64_t track_id, const std::vector<std::uint64_t>& further,
                         float pan);
    /** Sets the level of the track's send to the target; linked members that
        send there too move by the same amount.  [ui] */
    void set_send_level(std::uint64_t track_id, std::uint64_t target, float gain_db);
    /** Sets the automation mode of the track and its linked members.  [ui] */
    void set_automation_mode(std::uint64_t track_id, AutomationMode mode);
    /** The tracks widened by the members of their edit-linked groups.  [ui] */
    std::vector<std::uint64_t> group_edit_tracks(const std::vector<std::uint64_t>& track_ids) const;
    /** The clips widened by the clips of edit-linked members that overlap
        them in time (touching is not overlapping).  [ui] */
    std::vector<std::uint64_t> group_edit_selection(const std::vector<std::uint64_t>& clip_ids) const;

    // Mix snapshots ----------------------------------------------------------
    // Matched by id: tracks, their sends by target, top-level inserts of the
    // tracks and the master. Inserts inside branches and clip effects are
    // not part of a snapshot.

    /** The current mix under a name; the project is not changed.  [ui] */
    MixSnapshot capture_mix_snapshot(std::string name) const;
    /** Brings back a captured mix; what it does not name keeps its settings.  [ui] */
    void recall_mix_snapshot(const MixSnapshot& snapshot);

    // Track list and markers -------------------------------------------------

    /** Copies a track as "{name} (copy)" after it and what is routed into it,
        unsoloed and disarmed, with fresh ids for its clips and inserts; its
        parameter lanes follow the new insert ids. The new track's id.  [ui] */
    std::optional<std::uint64_t> duplicate_track(std::uint64_t track_id);
    /** The track receiving the source's processed recording, made when
        missing (and grouped with the source for editing when the source is in
        no group); the source id itself when no track has it.  [ui] */
    std::uint64_t ensure_print_track(std::uint64_t source_id, std::string name, bool mute);
    /** Adds "Marker {n}" at the position; its id.  [ui] */
    std::uint64_t add_marker(std::uint64_t position);
    /** Removes the markers with the id.  [ui] */
    void remove_marker(std::uint64_t marker_id);

    // Automatic track preparation -------------------------------------------
    // What a preparation changed is remembered in the track's `Prepared`
    // record, so that it can be switched off, on and removed while the
    // settings the user has taken over stay. Space buses are Bus tracks whose
    // record is tagged "space", "space_room", "space_plate" or "space_echo".

    /** Switches a track's preparation off (true) or back on (false); space
        buses and requests that change nothing are ignored.  [ui] */
    void bypass_preparation(std::uint64_t track_id, bool bypass);
    /** Takes a whole preparation back, keeping the strip modules the user
        has taken over, and drops the record.  [ui] */
    void remove_preparation(std::uint64_t track_id);
    /** Takes back the clean-up and/or bring-out part, except the inserts and
        strip modules listed to keep.  [ui] */
    void remove_preparation_parts(std::uint64_t track_id, bool clean_up, bool bring_out,
                                  const std::vector<std::uint64_t>& keep_clean_up,
                                  const std::vector<std::uint64_t>& keep_bring_out,
                                  const std::vector<std::string>& keep_modules);
    /** Brings the track to the plan, reusing the inserts of an earlier
        application; false when the track is missing or the chain refuses the
        channel strip or an insert (what was done stays; the caller's undo
        step takes it back).  [ui] */
    bool apply_track_preparation(std::uint64_t track_id, const PreparationPlan& plan);
    /** Routes each group's members into a new bus, the buses with their
        members taking the place of the first member; the bus ids, none when
        no member is a track.  [ui] */
    std::vector<std::uint64_t> group_into_buses(const std::vector<BusGroup>& groups);
    /** The space bus with the tag, added at the end with its effect when
        missing (settings: the last of a name wins).  [ui] */
    std::uint64_t space_bus_or_add(const std::string& tag, std::string name, std::string effect,
                                   const std::vector<NamedValue>& settings);
    /** The space buses, in track order.  [ui] */
    std::vector<std::uint64_t> space_buses() const;
    /** Removes the space buses no send reaches (tracks routed into one do
        not count).  [ui] */
    void remove_unused_space_buses();
    /** Lowers the master by `db` with a utility at the head of its chain
        while the last active limiter, maximizer or mastering insert is driven
        harder by as much; off takes both back.  [ui] */
    void set_master_headroom(bool on, float db);

    // Routing --------------------------------------------------------------
    // A track feeds its sends and, while `master_send` is on, its output (its
    // `parent` bus or the master); a VCA feeds nothing. A track that keys a
    // sidechain feeds the track holding the keyed insert (its own chain or
    // one of its clips'), as the engine wires it. Edits refuse loops and
    // leave the track list in routing order: each bus directly followed by
    // what is routed into it. Every walk is bounded, so a damaged file whose
    // parents run in a cycle cannot hang them.

    /** The tracks a track feeds: its send targets in order (muted and
        pre-fader ones too), then its parent while `master_send` is on.  [ui] */
    std::vector<std::uint64_t> destinations(std::uint64_t track_id) const;
    /** Whether audio leaving `from` can arrive at `to`, through outputs,
        sends and sidechain keys; a track reaches itself.  [ui] */
    bool reaches(std::uint64_t from, std::uint64_t to) const;
    /** Whether `source` may key a sidechain in the owner's chain:
        FeedbackLoop when the owner's track is the source or its audio
        reaches the source (the key would wait on the insert's own output),
        UnknownTrack when no track has the id, else Ok. The master's chain
        feeds no track, so any track may key it.  [ui] */
    RoutingError sidechain_error(ChainOwner owner, std::uint64_t source) const;
    /** Feeds the sidechain of the insert (found depth first in the owner's
        chain) from `source`, or clears it with none; refused as
        sidechain_error says, changing nothing.  [ui] */
    RoutingError set_sidechain(ChainOwner owner, std::uint64_t insert_id, std::optional<std::uint64_t> source);
    /** The track, then breadth first every track of `list` routed into it
        (its members, theirs, ...), each once, members in list order.  [any] */
    static std::vector<std::uint64_t> routed_into(std::span<const Shared<Track>> list,
                                                  std::uint64_t track_id);
    /** The rows of the track list: (index, nesting depth) of every track not
        hidden inside a collapsed bus.  [ui] */
    std::vector<std::pair<std::uint64_t, std::uint64_t>> visible_track_rows() const;

    /** Routes a track into a bus, or to the master with none.  [ui] */
    RoutingError set_output(std::uint64_t track_id, std::optional<std::uint64_t> output);
    /** Routes tracks into one output; newly routed tracks become the bus's
        last members in their list order. Every track is attempted; the first
        refusal is returned.  [ui] */
    RoutingError set_outputs(const std::vector<std::uint64_t>& track_ids,
                             std::optional<std::uint64_t> output);
    /** Puts the track list in routing order; tracks whose parents run in a
        cycle go last in their former order.  [ui] */
    void sort_tracks_by_routing();
    /** Swaps a track with its previous or next sibling (same output), taking
        along what is routed into each.  [ui] */
    void move_track(std::uint64_t track_id, bool up);
    /** Moves tracks, each with what is routed into it, before the target (or
        after it and its members); the moved tracks take the target's output
        unless they sit inside a moving bus.  [ui] */
    void move_tracks(const std::vector<std::uint64_t>& track_ids, std::uint64_t target, bool after);
    /** Routes the tracks (VCAs left out, members of chosen buses carried
        along) into a new bus placed where the first of them was.  [ui] */
    Result<std::uint64_t, RoutingError> route_to_new_bus(const std::vector<std::uint64_t>& track_ids,
                                                         std::string bus_name);
    /** Appends a post-fader send at 0 dB.  [ui] */
    RoutingError add_send(std::uint64_t from, std::uint64_t to);
    /** Removes the sends to a target and the lanes that automate them.  [ui] */
    void remove_send(std::uint64_t track_id, std::uint64_t target);
    /** Points a send at another track, keeping its place and settings.  [ui] */
    RoutingError retarget_send(std::uint64_t track_id, std::uint64_t old_target,
                               std::uint64_t new_target);
    /** Moves the send to `target` before the send to `before` (at the end
        when there is none).  [ui] */
    void reorder_send(std::uint64_t track_id, std::uint64_t target,
                      std::optional<std::uint64_t> before);

    // Insert chains ----------------------------------------------------------
    // A chain belongs to a track (not a VCA), the master or an audio clip.
    // Positions given to move and copy count the inserts of one section only:
    // the main section, or the monitoring section (`monitor` on). Removing or
    // moving an insert takes along what points at it: its owner's parameter
    // lanes and the project's MIDI mappings. Edits that would nest branches
    // deeper than a file holds (k_max_branch_depth) are refused. Refusals
    // change nothing and use up no id.

    /** Whether the owner resolves and may hold inserts.  [ui] */
    bool accepts_inserts(ChainOwner owner) const noexcept;
    /** Appends a new insert with the effect and parameters.  [ui] */
    std::optional<std::uint64_t> add_insert(ChainOwner owner, std::string effect,
                                            std::map<std::string, float> params);
    /** Takes an insert out of the chain, branches included, and removes the
        lanes and mappings of it and of everything inside it (those of the id
        even when no insert had it).  [ui] */
    std::optional<Insert> remove_insert(ChainOwner owner, std::uint64_t insert_id);
    /** Moves an insert within its owner to a position of the main section
        (no branch given) or of branch `branch.second` of the insert with id
        `branch.first`.  [ui] */
    std::optional<std::uint64_t>
    move_insert(ChainOwner owner, std::uint64_t insert_id, std::size_t position,
                std::optional<std::pair<std::uint64_t, std::size_t>> branch = std::nullopt);
    /** Swaps a top-level insert with its neighbour, whatever their sections.  [ui] */
    void reorder_insert(ChainOwner owner, std::uint64_t insert_id, bool up);
    /** Copies or moves a top-level insert to a section position of another
        (or the same) owner, with its own lanes; a copy gets fresh ids.  [ui] */
    std::optional<std::uint64_t> copy_or_move_insert(ChainOwner from, std::uint64_t insert_id,
                                                     ChainOwner to, bool monitor_section,
                                                     std::size_t position, bool copy);
    /** Appends a copy of an insert from the clipboard with fresh ids, no
        sidechain, and on a track or clip no monitoring.  [ui] */
    std::optional<std::uint64_t> paste_insert(ChainOwner owner, const Insert& insert);
    /** Puts insert `with` in the place of insert `replaced` and deletes the
        latter with its lanes and mappings.  [ui] */
    std::optional<std::uint64_t> replace_insert(ChainOwner owner, std::uint64_t replaced,
                                                std::uint64_t with);
    /** Appends a branch named "A".."Z" (cycling) to an insert; its index.  [ui] */
    std::optional<std::size_t> add_branch(ChainOwner owner, std::uint64_t insert_id);
    /** Drops a branch with the lanes and mappings of everything in it.  [ui] */
    void remove_branch(ChainOwner owner, std::uint64_t insert_id, std::size_t index);
    /** Adds a parallel container with branches "A" and "B" at a position of
        the main section.  [ui] */
    std::optional<std::uint64_t> add_parallel_chain(ChainOwner owner, std::size_t position);
    /** The channel strip of the chain, added first in the main section (or
        second, after an instrument) when missing.  [ui] */
    std::optional<std::uint64_t> channel_strip_insert(ChainOwner owner, bool after_first);
    /** Sets one parameter, unchecked (a NaN is saved readably).  [ui] */
    void set_insert_param(ChainOwner owner, std::uint64_t insert_id, const std::string& name,
                          float value);
    /** Sets or, with none, clears the file of a slot.  [ui] */
    void set_insert_file(ChainOwner owner, std::uint64_t insert_id, const std::string& slot,
                         std::optional<FilePath> path);
    /** Removes the owner's lanes and the MIDI mappings whose target is a
        parameter of one of the inserts.  [ui] */
    void remove_insert_targets(ChainOwner owner, const std::vector<std::uint64_t>& insert_ids);
    /** Gives the insert and everything in its branches fresh ids, pre-order.  [ui] */
    void renumber_insert(Insert& insert);
};

/** Takes the insert out of the chain: its own inserts first, then each
    insert's branches in order, recursively.  [ui] */
std::optional<Insert> take_insert(std::vector<Insert>& chain, std::uint64_t insert_id);

/** An automatic crossfade: neighbours `left` then `right` where right starts
    strictly inside left and ends after it; `length` is the overlap. */
struct CrossfadePair {
    std::uint64_t left = 0;
    std::uint64_t right = 0;
    std::uint64_t length = 0;
    friend bool operator==(const CrossfadePair&, const CrossfadePair&) = default;
};

/** The crossfade pairs of neighbouring clips of a lane sorted by (start, id).  [any] */
std::vector<CrossfadePair> crossfade_pairs(const std::vector<Clip>& lane);

} // namespace orvella
