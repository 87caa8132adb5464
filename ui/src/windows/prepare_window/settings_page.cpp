/*
 * Draws the controls whose settings hold for all tracks, as a full page (settings_page) or as a
 * band (settings_band), and edits the settings in ExpressMixState directly while drawing. Both
 * build their doses with dose_definition, which hands out the address of the setting behind each
 * control, and gather the result of the frame in SettingsFlags. The page then acts on these flags
 * itself, while the band only returns them. A style choice is written before the doses are
 * defined, so the cells and columns of the same frame already start from its presets.
 */
#include "windows/prepare_window/settings_page.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/body.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include "dialogs/segmented_control.hpp"
#include "state/interface_helpers.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::Rgba;
using editors::tr;

namespace {

// Measured against the fixed offsets in style_cards: the name is centered at 16, the description
// starts at 27 and the console line is centered at 72, so a wrapped description has to fit between
// the last two.
constexpr float k_card_height = 82.0f;
constexpr float k_band_column = 104.0f;
constexpr editors::FontId k_section_title{ editors::semibold_family, 15.0f };
constexpr editors::FontId k_section_subtitle{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_card_name{ editors::semibold_family, 13.0f };
constexpr editors::FontId k_card_text{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_card_console{ editors::proportional_family, 10.0f };
constexpr editors::FontId k_band_title{ editors::semibold_family, 13.0f };

// One entry per quarter of the ambience range, indexed by ambience_index. The strings stay in
// English here and go through tr when they are drawn.
constexpr std::string_view k_ambience_descriptions[] = {
    "Dry and close, a small room",
    "A room, a plate and a hall, by instrument",
    "A concert hall, an echo on the lead voice",
    "Vast and floating, an echo on the lead voice",
};

// Splits 0 to 1 into four equal steps: 0.24 gives 0, 0.25 gives 1, 0.8 gives 3. Exactly 1 would
// give 4, hence the cap at 3. NaN is caught first because std::clamp lets it through and its
// conversion to an integer is undefined.
std::size_t ambience_index(float value) {
    const float v = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
    return std::min<std::size_t>(3, static_cast<std::size_t>(std::floor(v * 4.0f)));
}

// An index past the table gives the last look, so a style read from the settings can be passed
// unchecked.
const ExpressMixStyleLook& look(std::uint8_t style) {
    return k_express_mix_style_looks[std::min<std::size_t>(style, k_express_mix_style_looks.size() - 1)];
}

// Writes the style with its preset depth, and the preset ambience and width only on request; the
// intensity and the other doses keep their values. `style` indexes the preset table without a cap,
// so it must be a valid index: both callers pass one taken from a loop over the looks.
void choose_style(ExpressMixSettings& s, std::uint8_t style, bool ambience, bool wide) {
    s.style = style;
    const StylePresets& p = k_express_mix_style_presets[style];
    s.depth = p.depth;
    if (ambience)
        s.ambience = p.ambience;
    if (wide)
        s.wide = p.wide;
}

// Merges one dose into the flags of the frame without clearing what an earlier control set. A dose
// that does not shape the proposals still reports `settled`: letting go of Space leads to no
// rebuild of the proposals, but its coming to rest is passed on.
void add(SettingsFlags& into, const DoseOutcome& d, bool shapes_proposals) {
    into.changed = into.changed || (shapes_proposals && d.changed);
    into.settled = into.settled || d.settled;
}

/** The intensity row: a change shapes the proposals; it settles when the
    slider is not dragged or its drag let go. */
void intensity_row(editors::Ui& ui, const Palette& palette, ExpressMixSettings& s, std::string_view key,
                   SettingsFlags& flags) {
    // The slider works in percent, the setting in 0 to 1: 0.35 is shown as 35. The value is
    // written back only on a change, so an untouched setting is not altered by rounding on the way
    // through percent.
    float percent = s.intensity * 100.0f;
    const Response r = intensity_slider(ui, palette, tr("Intensity"), key, percent, look(s.style).colour);
    if (r.changed) {
        s.intensity = percent / 100.0f;
        flags.changed = true;
        // A change without a drag has no later release to wait for, so it settles at once. During
        // a drag the flag waits for the frame of the release.
        flags.settled = flags.settled || !r.dragged || r.drag_stopped;
    } else if (r.drag_stopped) {
        // The release often comes in a frame where the value did not move; without this branch
        // such a drag would never settle.
        flags.settled = true;
    }
}

} // namespace

bool band_shows_ambience(const ExpressMixState& state) noexcept { return state.baseline_space_buses.empty(); }

// Gives 1 for CleanUp, 2 or 3 for BringOut and 3 or 4 for Both, the larger number with Ambience
// shown. It must agree with the columns settings_band lists, since their left edge is computed
// from this count.
int band_knob_count(const ExpressMixState& state, ExpressMixMode mode) noexcept {
    return (mode == ExpressMixMode::CleanUp ? 0 : 2 + (band_shows_ambience(state) ? 1 : 0)) +
           (mode == ExpressMixMode::BringOut ? 0 : 1);
}

std::string ambience_description(float value) { return std::string(tr(k_ambience_descriptions[ambience_index(value)])); }

// The result points into `s`, which therefore has to outlive it. `band` changes the key of the
// doses that occur in both places, so the page and the band use different keys for the same
// setting; Balance and Width have one key, as the band does not show them.
DoseDefinition dose_definition(Dose dose, ExpressMixSettings& s, const Palette& palette, bool band) {
    switch (dose) {
    case Dose::Clean:
        return { tr("Clean up"), band ? "band-clean" : "clean", k_gain_dot, 0.5f, dose_amount_text,
                 std::string(tr("Rumble, resonances, plosives, sibilance, bleed")), &s.clean };
    case Dose::Bring:
        return { tr("Bring out"), band ? "band-bring" : "bring", palette.accent, 0.5f, dose_amount_text,
                 std::string(tr("Each instrument's tone, an even level")), &s.bring };
    case Dose::Balance:
        return { tr("Balance"), "balance", Rgba::rgb(108, 192, 138), 0.0f, balance_amount_text,
                 std::string(tr("The faders, toward a balanced mix")), &s.balance_dose };
    case Dose::Space:
        return { tr("Space"), band ? "band-depth" : "depth", k_space_dot, 0.3f, space_amount_text,
                 std::string(tr("How much reverb each instrument gets")), &s.depth };
    // The fourth value follows the chosen style here instead of being a constant. The cap at 4
    // keeps the preset lookup in range for a larger style number.
    case Dose::Ambience:
        return { tr("Ambience"), band ? "band-ambience" : "ambience", k_echo_dot,
                 k_express_mix_style_presets[std::min<std::size_t>(s.style, 4)].ambience, ambience_text,
                 ambience_description(s.ambience), &s.ambience };
    case Dose::Width:
        break;
    }
    // Width is returned after the switch so that each path through the function ends in a
    // definition.
    return { tr("Width"), "wide", k_pan_dot, 0.4f, width_amount_text, std::string(tr("Pairs spread around the center")),
             &s.wide };
}

// Must not return an empty list, because settings_page divides its width by the number of doses.
std::vector<Dose> page_doses(ExpressMixMode mode) {
    switch (mode) {
    case ExpressMixMode::CleanUp:
        return { Dose::Clean };
    case ExpressMixMode::BringOut:
        return { Dose::Bring, Dose::Balance, Dose::Space, Dose::Ambience, Dose::Width };
    case ExpressMixMode::Both:
        break;
    }
    return { Dose::Clean, Dose::Bring, Dose::Balance, Dose::Space, Dose::Ambience, Dose::Width };
}

void section_header(editors::Ui& ui, const Palette& palette, std::string_view title, std::string_view subtitle) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float height = ui.fonts().text_size(title, k_section_title).y;
    // Reserves the height in the layout before painting, since the painter draws at given
    // positions and does not move the cursor. The zero width keeps a long title from widening the
    // surrounding group.
    ImGui::ItemSize(ImVec2(0.0f, height));
    Painter painter = ui.painter();
    const Rect drawn = painter.text({ at.x, at.y + height / 2.0f }, { editors::Align::Min, editors::Align::Center },
                                    title, k_section_title, palette.text);
    // Placed from the drawn end of the title, so it follows the length of the translation; both
    // texts are centered on the same height despite their different sizes.
    painter.text({ drawn.max.x + 10.0f, at.y + height / 2.0f }, { editors::Align::Min, editors::Align::Center },
                 subtitle, k_section_subtitle, palette.text_weak);
    ImGui::Dummy({ 0.0f, 2.0f });
}

// Does not change the settings: the caller applies the result with choose_style. A `style` past
// the table leaves all cards unselected, and a click on the selected card gives nothing, so it
// does not reset doses adjusted since.
std::optional<std::uint8_t> style_cards(editors::Ui& ui, const Palette& palette, std::uint8_t style,
                                        float card_width) {
    std::optional<std::uint8_t> chosen;
    for (std::uint8_t i = 0; i < k_express_mix_style_looks.size(); ++i) {
        const ExpressMixStyleLook& s = k_express_mix_style_looks[i];
        if (i > 0)
            editors::same_line(8.0f);
        // The index in the id keeps the cards apart; the scopes are needed only while the item is
        // allocated.
        ImGui::PushID("style-card");
        ImGui::PushID(i);
        Response r = ui.allocate({ card_width, k_card_height }, editors::Sense::Click);
        ImGui::PopID();
        ImGui::PopID();
        const std::string description(tr(s.description));
        editors::attach_tooltip(r, description);
        if (r.hovered)
            ui.set_cursor(editors::CursorIcon::PointingHand);
        const bool selected = i == style;
        const Rect c = r.rect;
        Painter painter = ui.painter();
        const float radius = static_cast<float>(palette.corner_radius) + 2.0f;
        if (selected)
            painter.rect(c, radius, editors::mix(palette.widget_fill, s.colour, 0.22f), editors::Stroke{ 1.5f, s.colour });
        else
            painter.rect(c, radius, r.hovered ? palette.widget_hover_fill : card_colours(palette).fill,
                         editors::Stroke{ 1.0f, soft_border(palette) });
        painter.circle_filled({ c.min.x + 15.0f, c.min.y + 16.0f }, 5.0f, s.colour);
        painter.text({ c.min.x + 27.0f, c.min.y + 16.0f }, { editors::Align::Min, editors::Align::Center }, tr(s.name),
                     k_card_name, palette.text);
        (void)paint_wrapped(painter, ui.fonts(), { c.min.x + 12.0f, c.min.y + 27.0f }, description,
                            std::max(0.0f, card_width - 24.0f), k_card_text, palette.text_weak);
        painter.text({ c.min.x + 12.0f, c.max.y - 10.0f }, { editors::Align::Min, editors::Align::Center },
                     tr(s.console), k_card_console, s.colour);
        if (r.clicked && !selected)
            chosen = i;
    }
    return chosen;
}

SettingsFlags style_chips(editors::Ui& ui, const Palette& palette, ExpressMixSettings& settings, bool ambience_shown) {
    SettingsFlags flags;
    for (std::uint8_t i = 0; i < k_express_mix_style_looks.size(); ++i) {
        const ExpressMixStyleLook& s = k_express_mix_style_looks[i];
        if (i > 0)
            editors::same_line(6.0f);
        const std::string_view name = tr(s.name);
        const float width = ui.fonts().text_size(name, editors::FontId{ editors::semibold_family, 12.0f }).x + 26.0f;
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const Rect rect = Rect::from_min_size({ at.x, at.y }, { width, 28.0f });
        // Advances the layout by hand, as the segment below is drawn into an explicit rectangle;
        // the next same_line continues from this item.
        ImGui::ItemSize(ImVec2(width, 28.0f));
        ImGui::PushID("band-style");
        ImGui::PushID(static_cast<int>(i));
        // Taken inside both id scopes, so the same word "chip" gives a different id for each
        // style.
        const ImGuiID id = ImGui::GetID("chip");
        ImGui::PopID();
        ImGui::PopID();
        const bool selected = i == settings.style;
        const SegmentFill fill = selected ? SegmentFill::of_color(editors::mix(palette.widget_fill, s.colour, 0.55f))
                                          : SegmentFill::plain();
        Response r = segmented_control_segment(ui, rect, id, name, fill, CornerRadii::all(palette.corner_radius + 2));
        editors::attach_tooltip(r, tr(s.description));
        if (r.clicked && !selected) {
            // The width stays as it is because the band has no Width knob that would show the
            // change; the ambience follows the same rule through `ambience_shown`.
            choose_style(settings, i, ambience_shown, false);
            flags.changed = flags.settled = true;
        }
    }
    return flags;
}

SettingsFlags settings_page(editors::Ui& ui, const Palette& palette, ExpressMixState& state, ExpressMixMode mode) {
    SettingsFlags flags;
    ExpressMixSettings& s = state.settings;
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    if (mode != ExpressMixMode::CleanUp) {
        section_header(ui, palette, tr("Style"), tr("What the mix should sound like: its tone, its dynamics, its console color"));
        // The 32 are the four gaps of 8 between five cards: a width of 832 gives cards of 160.
        if (const std::optional<std::uint8_t> chosen = style_cards(ui, palette, s.style, (width - 32.0f) / 5.0f)) {
            choose_style(s, *chosen, true, true);
            flags.changed = flags.settled = true;
        }
        ImGui::Dummy({ 0.0f, 4.0f });
        intensity_row(ui, palette, s, "style-amount", flags);
        ImGui::Dummy({ 0.0f, 14.0f });
    }
    section_header(ui, palette, tr("Processing"), tr("For every track at once: each one can then be adjusted in Tracks."));
    const std::vector<Dose> doses = page_doses(mode);
    const float n = static_cast<float>(doses.size());
    // Shares the width left after the gaps: at 880, six doses get (880 - 40) / 6 = 140 each, and
    // the single dose of CleanUp gets the full 880. The 8 must match the same_line below.
    const float column = (width - 8.0f * (n - 1.0f)) / n;
    for (std::size_t i = 0; i < doses.size(); ++i) {
        if (i > 0)
            editors::same_line(8.0f);
        ImGui::BeginGroup();
        const DoseDefinition d = dose_definition(doses[i], s, palette, false);
        // Only Clean and Bring count as shaping the proposals; the other doses pass on just their
        // `settled`.
        add(flags, dose_cell(ui, palette, d, column), doses[i] == Dose::Clean || doses[i] == Dose::Bring);
        ImGui::EndGroup();
    }
    if (state.room_offered && mode != ExpressMixMode::CleanUp) {
        ImGui::Dummy({ 0.0f, 10.0f });
        const std::string label(tr("Keep room on the master"));
        // This switch sets neither flag; its change is carried by `guard_pending` alone.
        if (editors::check_box(label.c_str(), &s.room))
            state.guard_pending = true;
        // Has to come directly after the check box, since it reads the last item drawn.
        Response r = editors::last_item_response();
        editors::attach_tooltip(
            r, tr("With a Kesto-Master, a maximizer or a limiter on the master: the mix is lowered at the master's "
                  "input down to -6 dBFS and the effect raised as much, the loudness staying the same. Without one: "
                  "the mix is only lowered when it would clip, to -1 dBFS."));
    }
    ImGui::PopStyleVar();
    // The proposals are rebuilt first, so that the state passed on below already matches the
    // settings. The call below is made in each frame, also when nothing settled.
    if (flags.changed)
        refresh_proposals(state, mode);
    note_settings_change(state, ui, flags.settled);
    return flags;
}

SettingsFlags settings_band(editors::Ui& ui, const Palette& palette, ExpressMixState& state, ExpressMixMode mode) {
    SettingsFlags flags;
    ExpressMixSettings& s = state.settings;
    const float width = std::max(0.0f, ImGui::GetContentRegionAvail().x);
    const int knobs = band_knob_count(state, mode);
    const bool ambience = band_shows_ambience(state);
    // Kept before the group moves the cursor, so the columns can start at the same top edge as the
    // style title.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // Counts a gap of 8 with each column: four knobs take 4 * 112 = 448.
    const float knobs_width = (k_band_column + 8.0f) * static_cast<float>(knobs);
    if (mode != ExpressMixMode::CleanUp) {
        const float left_width = std::max(0.0f, width - knobs_width - 16.0f);
        ImGui::BeginGroup();
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(6.0f, 6.0f));
        ImGui::PushItemWidth(left_width);
        editors::label(ui, tr("Style"), k_band_title, palette.text);
        const SettingsFlags chips = style_chips(ui, palette, s, ambience);
        flags.changed = flags.changed || chips.changed;
        flags.settled = flags.settled || chips.settled;
        // The child window confines the intensity row to the left part, so that it does not reach
        // under the columns.
        ImGui::BeginChild("band-intensity-row", { left_width, 26.0f }, false, ImGuiWindowFlags_NoScrollbar);
        intensity_row(ui, palette, s, "band-intensity", flags);
        ImGui::EndChild();
        ImGui::PopItemWidth();
        ImGui::PopStyleVar();
        ImGui::EndGroup();
    }
    // Read left to right: clean up, bring out, space, ambience, laid from the right end.
    std::vector<Dose> columns;
    if (mode != ExpressMixMode::BringOut)
        columns.push_back(Dose::Clean);
    if (mode != ExpressMixMode::CleanUp) {
        columns.push_back(Dose::Bring);
        columns.push_back(Dose::Space);
        if (ambience)
            columns.push_back(Dose::Ambience);
    }
    // The added 8 drops the gap of the last column, so the row ends flush right: at width 1000
    // with four knobs the columns start at 560, 672, 784 and 896, and the last ends at 1000.
    float x = at.x + width - knobs_width + 8.0f;
    for (const Dose dose : columns) {
        ImGui::SetCursorScreenPos({ x, at.y });
        const DoseDefinition d = dose_definition(dose, s, palette, true);
        add(flags, dose_column(ui, palette, d, k_band_column), dose == Dose::Clean || dose == Dose::Bring);
        x += k_band_column + 8.0f;
    }
    return flags;
}

} // namespace orvella::ui
