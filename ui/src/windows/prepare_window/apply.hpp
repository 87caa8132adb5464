#pragma once
/** Applying an Express Mix run as one undo step "Express Mix", and the same
    run for assistants without the window: a fresh state opened on the
    tracks, the arguments written into it, the analysis stepped until it is
    done and the result applied.  [ui] */

#include "orvella/core/console.hpp"
#include "orvella/core/result.hpp"
#include "orvella/ui/windows/prepare_window/express_mix_state.hpp"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {

class Document;

/** What choosing a style writes into the space, ambience and width doses. */
struct StylePresets {
    float depth = 0.3f;
    float ambience = 0.35f;
    float wide = 0.4f;
};

/** The presets of the five styles, by style index. */
inline constexpr std::array<StylePresets, 5> k_express_mix_style_presets = { {
    { 0.3f, 0.35f, 0.4f },  // Transparent
    { 0.4f, 0.45f, 0.4f },  // Warm
    { 0.3f, 0.15f, 0.5f },  // Clean
    { 0.3f, 0.55f, 0.5f },  // Punchy
    { 0.55f, 0.7f, 0.55f }, // Big
} };

/** The style index of a name ("punchy", "Big"), ASCII case ignored.  [any] */
std::optional<std::uint8_t> express_mix_style_index(std::string_view name);

/** What an apply does besides the track plans, read from the state before
    anything changes. */
struct ApplyChoices {
    /** The console colour to set; none leaves the project's as it is. */
    std::optional<Console> console{};
    /** Lower the mix on the master, by `amount` dB. */
    bool lower = false;
    float amount = 0.0f;
    /** One track row only: no settings stored, the master left alone. */
    bool single = false;
};

/** The choices of an apply in `mode`.  [any] */
ApplyChoices express_mix_apply_choices(const ExpressMixState& state, ExpressMixMode mode);

/** "Express Mix lowered the mix by {db} dB on the master: it would have
    clipped", translated, with one decimal.  [ui] */
std::string express_mix_lowered_notice(float amount_db);

/** The assistant tool's arguments, read and checked by the dispatcher. */
struct ExpressMixToolArgs {
    /** The tracks to prepare; none: every audio track. */
    std::optional<std::vector<std::uint64_t>> tracks{};
    std::optional<std::uint8_t> style{};
    /** (track id, role index) for tracks whose names do not tell. */
    std::vector<std::pair<std::uint64_t, std::uint8_t>> instruments{};
    std::optional<float> clean{};
    std::optional<float> bring_out{};
    std::optional<float> depth{};
    std::optional<float> ambience{};
    std::optional<float> wide{};
    std::optional<float> intensity{};
    std::optional<bool> buses{};
    std::optional<bool> headroom{};
    std::optional<float> balance{};
};

/** Writes the arguments into a freshly opened state, each number held to
    0..1, in the order the tool takes them: doses, style with its presets,
    the space, ambience, width and intensity, the switches, the balance.  [any] */
void write_tool_args(ExpressMixState& state, const ExpressMixToolArgs& args);

/** Proposes the steps of a ready row anew for its current instrument, in
    `mode` and at the amounts of `settings`: the list is replaced whole, no
    dose or switch carried over from the steps of another instrument. The
    one rebuild after an instrument changes, in the window as for
    assistants.  [any] */
void rebuild_row_moves(TrackProposal& proposal, const BusContents* bus, const std::vector<std::string>& kept_modules,
                       ExpressMixMode mode, const ExpressMixSettings& settings);

/** The instrument an assistant names for a ready row: when it differs from
    the row's, the row takes it as chosen and its steps are proposed anew
    for it in `mode`, as the window's own choice does. Whether the row
    changed.  [any] */
bool choose_row_instrument(ExpressMixRow& row, std::uint8_t stem_kind, const ExpressMixSettings& settings,
                           ExpressMixMode mode);

/** The longest the tool waits for its tracks to be measured. */
inline constexpr std::chrono::seconds k_express_mix_tool_limit{ 900 };

/** Applies the open run as one undo step "Express Mix" and closes it: the
    preview taken back first, so that the step's snapshot is the project
    as the run found it; then buses, treatment, console colour, sends, the
    master's lowering and the stored settings. A run that changes nothing
    records nothing.  [ui] */
void apply_express_mix(ExpressMixState& state, Document& document, ExpressMixMode mode);

/** The assistant tool's run on a state of its own (the window's is left
    alone): opened on the tracks in mode Both with the arguments written
    in, then stepped by its caller until it is done, and applied.  [ui] */
class ExpressMixToolRun {
public:
    ExpressMixToolRun(const Document& document, ExpressMixToolArgs args);

    /** One step of the measuring. Once every track is measured, applies the
        result and gives the number of included tracks that were measured,
        or "no track could be measured" with the project as it was; none
        while it goes on. Called again after that, gives nothing new.  [ui] */
    std::optional<Result<std::size_t, std::string>> step(Document& document);
    /** Closes a run that took too long: "the tracks took too long to
        measure", with the project as it was.  [ui] */
    std::string give_up(Document& document);

private:
    ExpressMixState state_{};
    ExpressMixToolArgs args_{};
};

} // namespace orvella::ui
