#pragma once
/** The amp head of the amp rig editor: a head painted in the look of the
    loaded amp, its name plate (a click opens the amp picker), six knobs, the
    arrows that step through the built-in amps and the favourite captures,
    and the status line under the head.

    Besides the section itself, the pieces the other sections share: the
    amp styles and their head looks, the name shown for a file slot, and the
    number of captures read from the engine's description of a load.

    Nothing is kept between frames: everything shown is rebuilt from the
    insert's parameters and files, the engine's load results and the
    capture library list the caller hands in (none while the first scan
    runs). Interface thread only.  [ui] */

#include "orvella/ui/captures/capture_library.hpp"

#include <orvella/dsp/amp_models.hpp>
#include <orvella/editors/paint/hardware.hpp>
#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/geometry.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

class InsertParamHost;
struct RigEditorState;

/** The built-in amp models, row k − 1 for "amp" value k. `family` is the
    style word. */
inline constexpr const auto& BUILTIN_AMPS = dsp::AMP_MODELS;

struct BuiltinAmpGroup {
    std::string_view name;
    std::vector<std::uint64_t> amps;
};
/** The groups of the built-in amps in picker order; together 1 to 13. */
const std::array<BuiltinAmpGroup, 6>& builtin_amp_groups();

enum class AmpStyle : std::uint8_t { Blackface = 0, Plexi = 1, Voxy = 2, Boutique = 3, Modern = 4, Tweed = 5, Bass = 6 };

/** "Blackface" … "Bass", shown untranslated.  [any] */
std::string_view amp_style_name(AmpStyle style) noexcept;

/** The style as the amp's status line names it, translated: "Modern style"
    ("Style moderne"); the head's own lettering keeps `amp_style_name`.  [any] */
std::string_view amp_style_text(AmpStyle style);

/** The look of an amp head and of the cabinets painted beside it. */
struct AmpHeadStyle {
    std::optional<editors::Rgba> piping{};
    bool tweed = false;
    editors::Rgba covering{};
    /** A covering number of the grille cloth (2 to 6). */
    std::uint8_t grille_pattern = 2;
    editors::Rgba grille{};
    editors::Rgba panel{};
    editors::Rgba lettering{};
    editors::Rgba lamp{};
    bool screws = false;
    std::uint8_t knob = 0;

    friend bool operator==(const AmpHeadStyle&, const AmpHeadStyle&) = default;
};

/** The head look of a style.  [any] */
AmpHeadStyle amp_head_style(AmpStyle style) noexcept;

/** The painters' record of a head look; the lamp and the knob kind are
    passed to their painters apart.  [any] */
editors::GearStyle gear_style(const AmpHeadStyle& look) noexcept;

/** A style guessed from a free text (a capture or tone name) and, when
    known, its gain in 0..1.  [any] */
AmpStyle amp_style_from_text(std::string_view text, std::optional<float> gain);

/** The style of a built-in amp's style word, compared exactly.  [any] */
AmpStyle amp_style_from_word(std::string_view word) noexcept;

/** Whether a text begins with one of "0" … "9".  [any] */
bool starts_with_digit(std::string_view text) noexcept;

/** The number of captures the engine's description of a capture load
    states ("Brand Model · 4 captures", "+3 captures"); none when it names
    no count.  [any] */
std::optional<std::uint64_t> capture_count_of(std::string_view description) noexcept;

/** The "amp" value, rounded half away from zero and saturated (negative
    and NaN give 0); none when the processor has no such parameter.  [ui] */
std::optional<std::uint64_t> amp_value(const InsertParamHost& host) noexcept;

/** The name to show for the file in `slot` of the host's insert: the
    library entry of the same file name, else the engine's description up
    to " · " (unless it starts with a digit), else the file's stem; none for
    an empty slot or a missing insert.  [ui] */
std::optional<std::string> slot_display_name(const InsertParamHost& host, std::string_view slot,
                                             const CaptureLibrary* library);

/** The style of the amp the insert uses now.  [ui] */
AmpStyle current_amp_style(const InsertParamHost& host, const CaptureLibrary* library);

/** One stop of the arrows' walk: a built-in amp (1..13) or a library
    capture (`builtin` 0). */
struct AmpStep {
    std::uint64_t builtin = 0;
    std::filesystem::path path{};
    CaptureCategory category = CaptureCategory::Other;

    friend bool operator==(const AmpStep&, const AmpStep&) = default;
};

/** The 13 built-in amps group by group, then the library's favourite
    captures that are neither effects nor cabinets, in list order.  [any] */
std::vector<AmpStep> amp_walk_list(const CaptureLibrary* library);

/** Where the insert's amp is in the walk: its built-in amp, or the first
    capture whose file name equals the amp slot's; none otherwise.  [ui] */
std::optional<std::size_t> amp_walk_position(const InsertParamHost& host, const std::vector<AmpStep>& walk);

/** The index the arrows go to in a walk of `count` stops (at least 1):
    one on or back with wrapping, the first (next) or the last (previous)
    from nowhere.  [any] */
std::size_t amp_walk_target(std::optional<std::size_t> position, std::size_t count, bool next) noexcept;

/** The line under the head, translated and filled.  [ui] */
std::string amp_status_line(const InsertParamHost& host, const std::vector<AmpStep>& walk,
                            std::optional<std::size_t> position, const CaptureLibrary* library);

/** Goes to stop `target` of the walk: a built-in amp through
    `select_amp_model`, a capture loaded into the amp slot.  [ui] */
void step_amp(InsertParamHost& host, const AmpStep& target);

/** The amp section in `rect`, whose middle part is the head (the arrows
    sit in the margins at both ends).  [ui] */
void amp_section(editors::Ui& ui, InsertParamHost& host, RigEditorState& state, editors::Rect rect,
                 const CaptureLibrary* library);

} // namespace orvella::ui
