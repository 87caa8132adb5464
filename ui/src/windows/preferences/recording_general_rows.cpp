/*
 * Builds each setting from one shared row helper, which translates the label and help and then
 * calls back to draw the control. The sections edit the preferences in place and keep nothing
 * between frames. They raise `changed` but do not clear it, so one flag can pass through several
 * sections and the caller resets it beforehand. Drawing needs a running ImGui frame; the offset
 * conversion is plain arithmetic.
 */
#include "windows/preferences/recording_general_rows.hpp"

#include "windows/preferences/preferences_rows.hpp"
#include "windows/preferences/page_layout.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

namespace {

using editors::tr;

using preferences_layout::k_item_gap;

// Changes the vertical item gap for one scope and keeps the horizontal one. The destructor pops
// what the constructor pushed, so instances must be nested locals; copying is deleted because a
// second destructor would pop an entry that was not its own.
struct SectionSpacing {
    SectionSpacing() { ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, k_item_gap }); }
    ~SectionSpacing() { ImGui::PopStyleVar(); }
    SectionSpacing(const SectionSpacing&) = delete;
    SectionSpacing& operator=(const SectionSpacing&) = delete;
};

/** A row of one control, the section's full width taken. */
void row(editors::Ui& ui, std::string_view label, std::optional<std::string_view> help,
         const std::function<void(editors::Ui&)>& control) {
    const SectionSpacing spacing;
    // Shows nothing: the zero-height item claims the full width, and the layout still adds one
    // item gap after it.
    ImGui::Dummy({ ui.available_width(), 0.0f });
    // Owns the translated help while the row is drawn; the optional view passed below points into
    // this string.
    std::optional<std::string> help_text;
    if (help)
        help_text = std::string(tr(*help));
    preference_row(ui, tr(label), help_text ? std::optional<std::string_view>(*help_text) : std::nullopt,
                   editors::ui_palette(ui).text_weak, [&](editors::Ui& u) {
                       // Pushed again because the control is drawn from inside preference_row,
                       // whatever spacing is in force there.
                       const SectionSpacing inner;
                       control(u);
                   });
}

/** Two radio buttons over `value`: the first stores `first_value`. Only a
    click on the one not selected changes anything. */
void radio_pair(bool& value, std::string_view first, bool first_value, std::string_view second, bool& changed) {
    const std::string a(tr(first));
    const std::string b(tr(second));
    if (editors::radio_button(a.c_str(), value == first_value) && value != first_value) {
        value = first_value;
        changed = true;
    }
    if (editors::radio_button(b.c_str(), value != first_value) && value == first_value) {
        // `first_value` only says which boolean the first button stands for: false for the armed
        // tracks, true for the play key. The second button stores the opposite.
        value = !first_value;
        changed = true;
    }
}

} // namespace

std::int64_t record_offset_of(double value) noexcept {
    // Must come first: std::clamp hands a NaN back unchanged, and converting that to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    const double limit = static_cast<double>(k_record_offset_limit);
    // Clamped before the conversion, so infinities and huge values fit too: 60000.7 gives 48000,
    // and -12.9 gives -12, not -13.
    return static_cast<std::int64_t>(std::trunc(std::clamp(value, -limit, limit)));
}

void input_monitoring_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    row(ui, "Armed tracks",
        "For the tracks whose speaker button is on Auto. The button can also make a track always hear its input, "
        "armed or not, or never.",
        [&](editors::Ui&) {
            ImGui::PushID("armed-tracks");
            radio_pair(prefs.auto_monitoring, "Armed tracks always hear their input", false,
                       "Automatic: input while stopped or recording, the track while playing", changed);
            ImGui::PopID();
        });
}

void takes_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    row(ui, "Recording latency offset", "Recorded clips are moved earlier by this amount. Measure it with `orvella latency`.",
        [&](editors::Ui&) {
            const double limit = static_cast<double>(k_record_offset_limit);
            const double low = -limit;
            double value = static_cast<double>(prefs.record_offset);
            const std::string format = "%.0f" + std::string(tr(" samples"));
            ImGui::SetNextItemWidth(200.0f);
            // At normal speed a drag adds 0.25 per pixel, so four pixels make one sample.
            // AlwaysClamp applies the limits to a typed number as well.
            if (ImGui::DragScalar("##record-offset", ImGuiDataType_Double, &value, 0.25f, &low, &limit,
                                  format.c_str(), ImGuiSliderFlags_AlwaysClamp)) {
                const std::int64_t stored = record_offset_of(value);
                // Typing 12.4 over a stored 12 edits the field but truncates to 12, so no change
                // is reported.
                if (stored != prefs.record_offset) {
                    prefs.record_offset = stored;
                    changed = true;
                }
            }
        });
}

void transport_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    row(ui, "Play key", "What stopping playback does to the playhead.", [&](editors::Ui&) {
        ImGui::PushID("play-key");
        radio_pair(prefs.return_on_stop, "Stop goes back to where playback started", true,
                   "Stop stays where it is (pause)", changed);
        ImGui::PopID();
    });
}

void windows_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    row(ui, "Several screens",
        "Under Wayland the system places the windows, so they all open on the same screen, and effect and plugin "
        "windows can fall behind Orvella. In X11 mode (XWayland) Orvella puts them back where they were and keeps "
        "effect and plugin windows above it, but with a fractional display scale (125 %, 150 %) they may look "
        "blurry. On by default. Takes effect when Orvella starts again.",
        [&](editors::Ui&) {
            const std::string box(tr("Put each window back on its screen (X11 mode)"));
            // `|=` draws the box even when `changed` is already true, and keeps an earlier
            // section's change.
            changed |= editors::check_box(box.c_str(), &prefs.x11_windows);
        });
}

void updates_section(editors::Ui& ui, UiPrefs& prefs, bool& changed) {
    row(ui, "New versions", std::nullopt, [&](editors::Ui&) {
        // The choice has three states: unset, no and yes. Unset draws unticked like no and stays
        // unset until the box is clicked; that first click stores yes.
        bool ticked = prefs.check_updates == std::optional(true);
        const std::string box(tr("Check once a day"));
        if (editors::check_box(box.c_str(), &ticked)) {
            prefs.check_updates = ticked;
            changed = true;
        }
    });
}

} // namespace orvella::ui
