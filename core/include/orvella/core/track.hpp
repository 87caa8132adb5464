#pragma once
/** Track records: the Track (a lane of clips with its playlists and takes, a
    mixer strip, its routing and recording settings, the record of its
    automatic preparation) and the records below it that are not clips.

    The project holds each track in a shared box (Shared<Track>); every change
    goes through track_make_mut, so undo snapshots keep the version they were
    taken with. Copying a Track copies every field but shares its clips' note,
    controller and audio-edit lists.  [ui] */

#include "orvella/core/automation_lane.hpp"
#include "orvella/core/clip.hpp"
#include "orvella/core/color.hpp"
#include "orvella/core/console.hpp"
#include "orvella/core/enum_names.hpp"
#include "orvella/core/insert.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella {

/** Audio plays clips (audio or MIDI); Vca carries no audio and scales the
    tracks that name it; Bus receives the tracks routed into it. */
enum class TrackKind : std::uint8_t { Audio, Vca, Bus };
template <>
struct EnumNames<TrackKind> {
    static constexpr std::array<std::string_view, 3> names{ "Audio", "Vca", "Bus" };
};

/** Input monitoring: Auto hears the input while armed, Input always, Off never. */
enum class MonitorMode : std::uint8_t { Auto, Input, Off };
template <>
struct EnumNames<MonitorMode> {
    static constexpr std::array<std::string_view, 3> names{ "Auto", "Input", "Off" };
};

/** What a recording captures: the raw input, the input after the track's effects, or both. */
enum class RecordSource : std::uint8_t { Raw, Processed, Both };
template <>
struct EnumNames<RecordSource> {
    static constexpr std::array<std::string_view, 3> names{ "Raw", "Processed", "Both" };
};

/** A send to another track. */
struct TrackSend {
    std::uint64_t target = 0;
    float gain_db = 0.0f;
    bool pre_fader = false;
    bool mute = false;
    friend bool operator==(const TrackSend&, const TrackSend&) = default;
};

/** A stored lane: an alternate version of the current lane, or a take lane. */
struct Playlist {
    std::string name{};
    std::vector<Clip> clips{};
    friend bool operator==(const Playlist&, const Playlist&) = default;
};

/** A frozen track plays this rendered source from `start` instead of its clips. */
struct Frozen {
    std::uint64_t source = 0;
    std::uint64_t start = 0;
    friend bool operator==(const Frozen&, const Frozen&) = default;
};

/** A name with a channel-strip value, as the preparation records keep them. */
using NamedValue = std::pair<std::string, float>;

/** What bypassing a track's preparation changed, for restoring it. */
struct Bypassed {
    std::vector<NamedValue> switches{};
    std::vector<std::uint64_t> inserts{};
    bool ride = false;
    bool send = false;
    float pan = 0.0f;
    std::optional<Console> console{};
    float trim = 0.0f;
    std::optional<float> gain{};
    friend bool operator==(const Bypassed&, const Bypassed&) = default;
};

/** What the automatic preparation did to a track. */
struct Prepared {
    std::string instrument{};
    bool cleaned = false;
    bool brought_out = false;
    std::vector<std::uint64_t> inserts{};
    std::vector<std::uint64_t> out_inserts{};
    float strip_gain = 0.0f;
    std::optional<float> pan{};
    bool console_set = false;
    std::optional<Console> console{};
    bool space = false;
    std::optional<float> trim{};
    std::optional<float> gain{};
    std::vector<std::string> hands{};
    std::vector<NamedValue> strip{};
    std::optional<Bypassed> bypassed{};
    friend bool operator==(const Prepared&, const Prepared&) = default;
};

/** One channel of the song. Defaults are those of a new track. */
struct Track {
    std::uint64_t id = 0;
    std::string name{};
    Color color{};
    float gain_db = 0.0f;
    float pan = 0.0f;
    bool mute = false;
    bool solo = false;
    std::vector<Clip> clips{}; ///< the current (main) lane
    std::uint16_t input = 0;
    bool stereo = false;
    bool armed = false;
    std::string playlist = "Main";
    std::vector<Playlist> alternates{};
    std::vector<Playlist> takes{};
    TrackKind kind = TrackKind::Audio;
    std::optional<std::uint64_t> parent{}; ///< the bus fed; absent: the master
    bool collapsed = false;
    bool master_send = true;
    std::vector<TrackSend> sends{};
    std::vector<Insert> inserts{};
    std::optional<std::uint64_t> vca{};
    float trim_db = 0.0f;
    bool invert = false;
    std::vector<AutomationLane> automation{};
    AutomationMode automation_mode = AutomationMode::Read;
    bool show_automation = false;
    bool show_takes = false;
    MonitorMode monitor = MonitorMode::Auto;
    std::optional<Frozen> frozen{};
    std::optional<std::string> midi_out{};
    bool fx_off = false;
    std::optional<Console> console{};
    std::optional<std::string> icon{};
    float height = 1.0f;
    RecordSource record_source = RecordSource::Raw;
    std::optional<std::uint64_t> printed_from{};
    std::optional<Prepared> prepared{};

    /** The clips of every lane in the model's order: the main lane, then each
        playlist of `alternates`, then each playlist of `takes`.  [any] */
    template <class F>
    void for_each_clip(F&& f) const {
        for (const auto& c : clips)
            f(c);
        for (const auto& p : alternates)
            for (const auto& c : p.clips)
                f(c);
        for (const auto& p : takes)
            for (const auto& c : p.clips)
                f(c);
    }
    template <class F>
    void for_each_clip_mut(F&& f) {
        for (auto& c : clips)
            f(c);
        for (auto& p : alternates)
            for (auto& c : p.clips)
                f(c);
        for (auto& p : takes)
            for (auto& c : p.clips)
                f(c);
    }

    /** The lane of the target on this track, appended when missing.  [ui] */
    AutomationLane& automation_lane_or_add(const AutomationTarget& target) {
        return orvella::automation_lane_or_add(automation, target);
    }

    /** Per take lane, the passages of the current lane's audio clips that
        play the same recording as one of the take's clips, at the same
        alignment, stretch and pitch; sorted by (start, end), not merged.  [ui] */
    std::vector<std::vector<std::pair<std::uint64_t, std::uint64_t>>> lane_list() const;

    friend bool operator==(const Track&, const Track&) = default;
};

/** The palette of new tracks, chosen by the number of tracks already present. */
inline constexpr std::array<Color, 8> k_track_palette{ {
    { 86, 156, 214 },
    { 214, 157, 86 },
    { 120, 190, 110 },
    { 200, 100, 120 },
    { 160, 120, 210 },
    { 90, 190, 190 },
    { 210, 200, 90 },
    { 150, 150, 150 },
} };

/** The track of a project entry for change: the entry's box is copied first
    when another project (an undo snapshot, a worker's copy) shares it.  [ui] */
inline Track& track_make_mut(Shared<Track>& entry) {
    return entry.make_mut();
}

} // namespace orvella
