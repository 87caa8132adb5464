#pragma once
/** Track roles: the 24 kinds of material the automatic track preparation
    tells apart (a lead vocal, a kick, an acoustic guitar...), guessed from a
    track's name, corrected by measurements of its audio, and gathered into
    family groups. Pure functions on plain values, callable from any thread.  [any] */

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>
#include <utility>

namespace orvella::dsp {

/** What refine() reads of a track's analysis. */
struct RoleMeasurements {
    std::span<const std::pair<float, float>> peaks{}; // spectral peaks (frequency Hz, level dB)
    std::optional<float> pitch_hz{};
};

struct TrackRole {
    // The order is the stored index and indexes every role table.
    enum class Kind : std::uint8_t {
        VocalMale, VocalFemale, Kick, Snare, Toms, Hihat, Overheads, Drums, Bass, ElectricGuitar,
        AcousticGuitar, Keys, Synth, Strings, Brass, Other, BackingVocals, HandDrums, Cajon, Shaker,
        Tambourine, Cowbell, Claps, Whistling,
    };
    static constexpr std::size_t count = 24;
    static constexpr std::array<std::string_view, count> ids{
        "vocal_male", "vocal_female", "kick",     "snare",     "toms",       "hihat",
        "overheads",  "drums",        "bass",     "electric_guitar", "acoustic_guitar", "keys",
        "synth",      "strings",      "brass",    "other",     "backing_vocals", "hand_drums",
        "cajon",      "shaker",       "tambourine", "cowbell", "claps",      "whistling",
    };

    Kind kind = Kind::Other;

    constexpr std::uint8_t index() const noexcept { return static_cast<std::uint8_t>(kind); }
    constexpr std::string_view id() const noexcept { return ids[index()]; }
    friend constexpr bool operator==(TrackRole, TrackRole) = default;

    /** The role with exactly this identifier ("kick"), none otherwise.  [any] */
    static std::optional<TrackRole> from_id(std::string_view id) noexcept;
    /** The role a track's name suggests, the measured pitch deciding between
        voices; none when no word of the name says.  [any] */
    static std::optional<TrackRole> guess(std::string_view name, std::optional<float> pitch_hz);
    /** The role corrected by measurement: a voice pitched at 700 Hz or more is
        whistling; an electric guitar with strong peaks between 6.2 and 16.5
        kHz is acoustic.  [any] */
    TrackRole refine(const RoleMeasurements& measured) const noexcept;
    /** The role that stands for this role's family ("kick" -> "drums").  [any] */
    TrackRole group() const noexcept;
    /** "Drums" for kick, snare, toms, hihat, overheads and drums, else "Other".  [any] */
    constexpr std::string_view family() const noexcept {
        return kind >= Kind::Kick && kind <= Kind::Drums ? "Drums" : "Other";
    }
};

/** A name's words: lower-cased runs of letters and digits of any script
    ("L/R Keys" -> "l", "r", "keys").  [any] */
std::vector<std::string> name_words(std::string_view name);

/** Whether a track's name marks a lead part ('Lead-Vox' yes, 'Leader' no).  [any] */
bool is_lead_name(std::string_view name);

} // namespace orvella::dsp
