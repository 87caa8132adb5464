#pragma once
/** What a chain's parameters mean outside the running chain.

    The stage order held in one number (the rank of the permutation), where a
    stage's parameters and meters sit in a chain's flat lists, the macro links
    by which a chain's big knobs move its stages' parameters, and the two
    conversions between the value an insert stores for a stage parameter and
    the value the stage really receives. The chain processor decodes the order
    and applies the links; the chain editor uses all of it to show each stage
    with its effective values and to store what the user turns. Also the list
    of tempo-sync note divisions of the synced processors' editors.

    Everything here is pure and allocation-free unless noted.  [any] */

#include <orvella/dsp/processor_descriptor.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace orvella::dsp {

enum class ChainKind { mastering, vocals };

/** How one stage parameter follows one own control of its chain, with v the
    stored value and x the control's value. */
struct MacroLink {
    enum class Kind {
        none,          ///< v
        offset,        ///< v + (x - a) * b
        scale,         ///< v * clamp(x / a, 0, 1)
        exponential,   ///< v * 2^((a - x) / b)
        piecewise,     ///< e = x / a: v * max(e, 0) below 1, else v * ((e - 1) * b + 1)
        negative_part, ///< v + min(x, 0) * a
        positive_part, ///< v + max(x, 0) * a
    };

    Kind kind = Kind::none;
    float a = 0.0f;
    float b = 0.0f;
    std::size_t macro = 0; ///< the own control read, 0..11

    /** The effective value of `value` at the given control values, in f32.
        A link reading beyond `macros` is a broken table and ends the
        program.  [any] */
    float apply(std::span<const float> macros, float value) const noexcept;

    /** Whether the link multiplies the stored value (scale, exponential,
        piecewise) rather than adding to it.  [any] */
    bool multiplies() const noexcept {
        return kind == Kind::scale || kind == Kind::exponential || kind == Kind::piecewise;
    }

    friend bool operator==(const MacroLink&, const MacroLink&) = default;
};

/** The two links of a stage parameter, applied first then second. */
using MacroLinks = std::array<MacroLink, 2>;

/** The links of `stage_id`'s parameter `param_id` in a chain of `kind`; both
    none for a parameter the chain does not drive.  [any] */
MacroLinks chain_macro_links(ChainKind kind, std::string_view stage_id,
                             std::string_view param_id) noexcept;

/** The chain kind of a chain identifier ("mastering", "vocals"), or none.  [any] */
std::optional<ChainKind> chain_kind(std::string_view chain_id) noexcept;

/** The rank of a stage order among all orders of its length in
    lexicographic order (0 for the default order).  [any] */
float stage_order_to_index(std::span<const std::size_t> positions) noexcept;

/** The stage order of rank `value` (rounded, limited to 0..n! - 1) among the
    first min(n, 8) stages; the places after them keep their own stage.  [any] */
std::array<std::size_t, 8> stage_order_from_index(std::size_t n, float value) noexcept;

/** Where a stage's parameters and meters start in a chain's lists. */
struct StageOffset {
    std::size_t param = 0;
    std::size_t meter = 0;
    friend bool operator==(const StageOffset&, const StageOffset&) = default;
};

/** The offsets of `stage_id` in the chain descriptor `chain`; none when no
    parameter belongs to the stage or the descriptor is not a chain.  [any] */
std::optional<StageOffset> chain_stage_offset(const ProcessorDescriptor& chain,
                                              std::string_view stage_id);

/** The value a stage receives for the chain parameter `param_id`
    ("eq.b13_gain") stored as `stored`, at the chain's control values; not
    yet limited to the parameter's range. Other chains' and own controls'
    values come back unchanged.  [any] */
float chain_param_effective(std::string_view chain_id, std::string_view param_id,
                            std::span<const float> macros, float stored) noexcept;

/** The stored value that gives the effective value `wanted` at these
    control values; where a multiplying link is at zero the wanted value is
    stored as it is.  [any] */
float chain_param_base(std::string_view chain_id, std::string_view param_id,
                       std::span<const float> macros, float wanted) noexcept;

/** A tempo-sync note value of the synced processors' "note" choices. */
struct SyncDivision {
    std::string_view label;   ///< "1/8 T"
    std::size_t choice = 0;   ///< index in the note choice list
    float beats = 0.0f;       ///< length in quarter notes
};

/** The fifteen note values, shortest first.  [any] */
std::span<const SyncDivision, 15> sync_divisions() noexcept;

} // namespace orvella::dsp
