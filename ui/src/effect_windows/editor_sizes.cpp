/*
 * Finds the opening size of an editor window by its identifier in a table fixed at compile time,
 * with one fallback for identifiers the table lacks.
 */
#include "effect_windows/editor_sizes.hpp"

#include <array>
#include <utility>

namespace orvella::ui {

namespace {

struct EditorSize {
    // The views point at string literals, which last as long as the program, so the entries own no
    // text.
    std::string_view identifier;
    editors::Vec2 size;
};

// Each size fits its editor's sections at the default font without
// scrolling; the windows remember a size the user gives them.
constexpr std::array k_sizes{
    EditorSize{ "eq", { 1040, 800 } },        EditorSize{ "vintage_eq", { 820, 660 } },
    EditorSize{ "filter", { 1000, 600 } },    EditorSize{ "compressor", { 980, 720 } },
    EditorSize{ "mb_comp", { 1000, 860 } },   EditorSize{ "gate", { 980, 700 } },
    EditorSize{ "limiter", { 900, 650 } },    EditorSize{ "maximizer", { 900, 730 } },
    EditorSize{ "deesser", { 980, 680 } },    EditorSize{ "transient", { 900, 600 } },
    EditorSize{ "drive", { 1000, 620 } },     EditorSize{ "tape", { 980, 900 } },
    EditorSize{ "imager", { 900, 620 } },     EditorSize{ "utility", { 940, 480 } },
    EditorSize{ "pitch", { 940, 720 } },      EditorSize{ "pitch_correct", { 1000, 720 } },
    EditorSize{ "doubler", { 900, 600 } },    EditorSize{ "modulator", { 940, 640 } },
    EditorSize{ "delay", { 980, 620 } },      EditorSize{ "reverb", { 980, 800 } },
    EditorSize{ "mastering", { 1100, 900 } }, EditorSize{ "vocals", { 1100, 900 } },
    EditorSize{ "synth", { 1180, 720 } },     EditorSize{ "drums", { 1000, 720 } },
    EditorSize{ "amp_rig", { 1000, 960 } },   EditorSize{ "channel", { 1060, 720 } },
    EditorSize{ "trigger", { 960, 760 } },
};

constexpr editors::Vec2 k_other_size{ 760, 560 };

} // namespace

editors::Vec2 preferred_editor_size(std::string_view identifier) noexcept {
    // Whole identifiers are compared, so "eq" gives 1040 × 800 and "vintage_eq" its own 820 × 660
    // wherever they stand. The first match wins, so a second entry for the same identifier would
    // never be reached.
    for (const EditorSize& entry : k_sizes)
        if (entry.identifier == identifier)
            return entry.size;
    // An empty identifier ends here too, as no entry has one.
    return k_other_size;
}

} // namespace orvella::ui
