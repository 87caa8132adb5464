#pragma once
/** Suggested moves of the automatic track preparation: small, typed setting
    changes (filters, resonance cuts, de-essing, a gate, EQ bands, a
    compressor, transients, level riding, a strip-silence hint) that the
    preparation window lists, previews, scales by the user's intensity,
    shifts by a threshold offset and finally writes into the channel strip,
    into inserts or into automation.

    A move is a plain value; it owns its data (a riding move its point list),
    so copies are independent. Everything here is pure and may be called from
    any thread.  [any] */

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace orvella::dsp {

/** One band of the channel strip's four-band EQ. */
enum class StripBand : std::uint64_t { low = 0, low_mid = 1, high_mid = 2, high = 3 };

/** The strip's high-pass and low-pass. */
struct FiltersMove {
    std::uint8_t slope = 0; // 0: 12 dB/oct, anything else: 24 dB/oct
    bool hp_on = false;
    float hp_hz = 20.0f;
    bool lp_on = false;
    float lp_hz = 20000.0f;

    /** Hands `out(id, value)` the strip settings that carry the move out, in
        the strip's order, as `MixMove::strip_params` lists them; the ids are
        string literals.  [any] */
    template <class Out> void strip_settings(Out&& out) const {
        out("filters", 1.0f);
        out("hpf", hp_on ? hp_hz : 20.0f);
        out("lpf", lp_on ? lp_hz : 20000.0f);
        out("slope", slope != 0 ? 1.0f : 0.0f);
    }
    friend bool operator==(const FiltersMove&, const FiltersMove&) = default;
};

/** A cut in an EQ insert; a dynamic one acts only above its threshold. */
struct CutMove {
    bool dynamic = false;
    float threshold_db = 0.0f; // read only when dynamic
    float freq_hz = 1000.0f;
    float gain_db = 0.0f;      // -24..0

    /** What `MixMove::scaled` and `offset` do to the move, in place.  [any] */
    void scale(float amount) noexcept;
    void shift(float shift_db) noexcept;
    friend bool operator==(const CutMove&, const CutMove&) = default;
};
struct ResonanceMove : CutMove {};
struct PlosivesMove : CutMove {};

struct DeEsserMove {
    bool voice = true; // sibilants of a voice; false: harsh cymbals
    float freq_hz = 6500.0f;
    float threshold_db = -20.0f;
    float range_db = 0.0f; // 0..24

    /** What `MixMove::scaled` and `offset` do to the move, in place.  [any] */
    void scale(float amount) noexcept;
    void shift(float shift_db) noexcept;
    friend bool operator==(const DeEsserMove&, const DeEsserMove&) = default;
};

struct GateMove {
    float threshold_db = -60.0f;
    float range_db = 0.0f; // -80..0
    float release_ms = 100.0f;

    /** What `MixMove::scaled` and `offset` do to the move, in place.  [any] */
    void scale(float amount) noexcept;
    void shift(float shift_db) noexcept;
    /** As `FiltersMove::strip_settings`.  [any] */
    template <class Out> void strip_settings(Out&& out) const {
        out("gate", 1.0f);
        out("gate_threshold", threshold_db);
        out("gate_range", range_db);
        out("gate_attack", 0.5f);
        out("gate_release", release_ms);
    }
    friend bool operator==(const GateMove&, const GateMove&) = default;
};

struct EqBandMove {
    bool bell = true;
    float freq_hz = 1000.0f;
    float gain_db = 0.0f; // half-dB steps
    float q = 0.7f;
    StripBand band = StripBand::low;
    std::string_view label; // a constant purpose text ("Weight", "Air"...)

    /** What `MixMove::scaled` does to the move, in place.  [any] */
    void scale(float amount) noexcept;
    /** As `FiltersMove::strip_settings`.  [any] */
    template <class Out> void strip_settings(Out&& out) const {
        const float shape = bell ? 1.0f : 0.0f;
        out("eq", 1.0f);
        switch (band) {
        case StripBand::low:
            out("low_freq", freq_hz);
            out("low_gain", gain_db);
            out("low_bell", shape);
            break;
        case StripBand::low_mid:
            out("lmf_freq", freq_hz);
            out("lmf_gain", gain_db);
            out("lmf_q", q);
            break;
        case StripBand::high_mid:
            out("hmf_freq", freq_hz);
            out("hmf_gain", gain_db);
            out("hmf_q", q);
            break;
        default: // a band number past the high band still means the high band
            out("high_freq", freq_hz);
            out("high_gain", gain_db);
            out("high_bell", shape);
        }
    }
    friend bool operator==(const EqBandMove&, const EqBandMove&) = default;
};

struct CompressorMove {
    float ratio = 2.0f;
    float attack_ms = 10.0f;
    float release_ms = 100.0f;
    float threshold_db = -20.0f; // -60..0
    float reduction_db = 0.0f;   // the gain reduction the move expects

    /** What `MixMove::scaled` and `offset` do to the move, in place.  [any] */
    void scale(float amount) noexcept;
    void shift(float shift_db) noexcept;
    /** As `FiltersMove::strip_settings`.  [any] */
    template <class Out> void strip_settings(Out&& out) const {
        out("comp", 1.0f);
        out("comp_ratio", ratio);
        out("comp_attack", attack_ms);
        out("comp_release", release_ms);
        out("comp_threshold", threshold_db);
        out("comp_makeup", 0.0f);
        out("comp_mix", 100.0f);
    }
    friend bool operator==(const CompressorMove&, const CompressorMove&) = default;
};

struct TransientsMove {
    float attack_pct = 0.0f;  // -100..100
    float sustain_pct = 0.0f; // -100..100

    /** What `MixMove::scaled` does to the move, in place.  [any] */
    void scale(float amount) noexcept;
    friend bool operator==(const TransientsMove&, const TransientsMove&) = default;
};

struct RidingPoint {
    double time = 0.0;
    float gain_db = 0.0f;
    friend bool operator==(const RidingPoint&, const RidingPoint&) = default;
};

/** Automation of the strip's output level. */
struct RidingMove {
    std::vector<RidingPoint> points;

    /** A point's gain as `MixMove::scaled` leaves it, for reading a ride at
        a strength without copying its points.  [any] */
    static float scaled_gain(float gain_db, float amount) noexcept { return std::clamp(gain_db * amount, -9.0f, 9.0f); }
    friend bool operator==(const RidingMove&, const RidingMove&) = default;
};

/** Only a hint: the track is silent for this share of its length. */
struct StripSilenceMove {
    float silent_fraction = 0.0f; // 0..1
    friend bool operator==(const StripSilenceMove&, const StripSilenceMove&) = default;
};

/** The channel-strip settings (id, value) of one move, at most seven, held
    in place: plans are rebuilt whenever a setting moves, a dozen moves a
    track.  [any] */
class StripParams {
public:
    using value_type = std::pair<std::string_view, float>;
    static constexpr std::size_t capacity = 7;

    StripParams() = default;
    /** The settings in order; past `capacity` none is taken. */
    StripParams(std::initializer_list<value_type> list) noexcept {
        for (const value_type& v : list)
            push_back(v);
    }

    /** Adds a setting; past `capacity` it is not taken. */
    void push_back(value_type v) noexcept {
        if (size_ < capacity)
            items_[size_++] = v;
    }

    const value_type* begin() const noexcept { return items_.data(); }
    const value_type* end() const noexcept { return items_.data() + size_; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    friend bool operator==(const StripParams& a, const StripParams& b) noexcept {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    std::array<value_type, capacity> items_{};
    std::size_t size_ = 0;
};

struct MixMove {
    // The alternative's index is the move's stored tag; keep the order.
    using Kind = std::variant<FiltersMove, ResonanceMove, PlosivesMove, DeEsserMove, GateMove, EqBandMove,
                              CompressorMove, TransientsMove, RidingMove, StripSilenceMove>;
    Kind kind;

    std::uint8_t tag() const noexcept { return static_cast<std::uint8_t>(kind.index()); }
    template <class T> const T* as() const noexcept { return std::get_if<T>(&kind); }
    template <class T> T* as() noexcept { return std::get_if<T>(&kind); }

    /** The move at strength `amount` (1 keeps it, 0 takes it out as far as
        its kind allows), every value kept in its kind's range; EQ gains come
        back in half-dB steps. A compressor whose ratio is 1 or less has no
        threshold that would make up for the reduction, so only the
        reduction is scaled.  [any] */
    MixMove scaled(float amount) const;

    /** The move with its detection threshold moved by `shift_db` (de-esser,
        gate, compressor, dynamic resonance and plosive cuts), kept in
        range; every other move unchanged.  [any] */
    MixMove offset(float shift_db) const;

    /** The "channel" processor parameters (id, value) that carry the move
        out, in the strip's order; empty for moves that are not strip
        settings (cuts, de-esser, transients, riding, strip silence). The
        ids are string literals, so their views never end.  [any] */
    StripParams strip_params() const;

    friend bool operator==(const MixMove&, const MixMove&) = default;
};

using MixMoves = std::vector<MixMove>;

/** The working factor k of a user amount (0..1, more counts as 1): 2a below
    0.5, then 1.4a + 0.3, so 0.5 gives 1 and 1 gives 1.7.  [any] */
float dose(float amount) noexcept;

/** Builders of every kind of move ignore amounts below this.  [any] */
inline constexpr float min_move_amount = 0.005f;

} // namespace orvella::dsp
