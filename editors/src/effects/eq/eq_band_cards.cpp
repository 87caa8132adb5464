/*
 * Draws the contents of the equaliser's cards: one band's type, slope, placement and switches, its
 * shape knobs, its dynamics, and the output gain. The band cards read from a `dsp::EqBand` that
 * the caller supplies and write through `ParamAccess`, so a change shows once the caller decodes
 * the parameters again. Solo is held apart from the stored parameters, as a live value paired with
 * the `solo` of the editor state, and the two must change together.
 */
#include <orvella/editors/effects/eq/eq_band_panel.hpp>
#include "effects/eq/eq_selectors.hpp"

#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdio>

namespace orvella::editors {
namespace {

constexpr FontId title_font{proportional_family, 11.5f};
constexpr FontId reading_font{proportional_family, 10.5f};
constexpr float knob_diameter = 44.0f;

// `snprintf` cuts the text to the 32 bytes here, end mark included, so a huge value is shortened
// rather than written past the buffer.
std::string one_decimal(const char* format, float v) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), format, static_cast<double>(v));
    return shown_decimals(text.data());
}

void card_title(Ui& ui, std::string_view title, Rgba colour) {
    label(ui, title, title_font, colour);
    add_space(2.0f);
}

// The parameter id is pushed so that knobs with the same caption, such as the gain of a band and
// of the output, keep separate ImGui ids.
void knob(Ui& ui, ParamAccess& params, const std::string& id, std::string_view caption, Rgba colour) {
    ImGui::PushID(id.c_str());
    param_knob(ui, params, id, caption, knob_diameter, colour);
    ImGui::PopID();
}

bool is_cut(dsp::EqBandKind k) noexcept { return k == dsp::EqBandKind::low_cut || k == dsp::EqBandKind::high_cut; }

// Compares the numeric value of the kind, so the order of the enumerators matters: the values 0 to
// 2 pass. The band menu makes the same test for its Dynamic entry.
bool can_be_dynamic(dsp::EqBandKind k) noexcept { return static_cast<std::uint8_t>(k) <= 2; }

// A lit pill that writes one band parameter as a step of its own.
Response band_switch(Ui& ui, std::string_view id, bool lit, std::string_view text, std::string_view tooltip) {
    // The end is passed as well, because a `string_view` need not end in a null.
    ImGui::PushID(id.data(), id.data() + id.size());
    Response r = led_toggle(ui, lit, text);
    ImGui::PopID();
    if (!tooltip.empty()) {
        attach_tooltip(r, tr(tooltip));
    }
    return r;
}

} // namespace

void eq_slope_selector(Ui& ui, std::uint32_t slope, std::size_t band, ParamAccess& params) {
    static constexpr std::array<std::string_view, 6> labels{"6", "12", "18", "24", "36", "48"};
    static constexpr std::array<std::string_view, 6> tips{"6 dB/oct",  "12 dB/oct", "18 dB/oct",
                                                          "24 dB/oct", "36 dB/oct", "48 dB/oct"};
    ImGui::PushID("slope");
    // The value written is the position in the list, not the slope itself: choosing "24" stores 3.
    // The order of `labels` must therefore match the meaning of the stored values.
    if (const auto k = segmented_selector(ui, labels, tips, true, slope)) {
        params.set_many(tr("EQ band slope"), {{dsp::eq_band_param_id(band, "slope"), static_cast<float>(*k)}});
    }
    ImGui::PopID();
}

void eq_placement_selector(Ui& ui, std::uint8_t place, std::size_t band, ParamAccess& params) {
    static constexpr std::array<std::string_view, 5> labels{"St", "L", "R", "M", "S"};
    static constexpr std::array<std::string_view, 5> tips{"Both channels", "Left channel only", "Right channel only",
                                                          "Mid only: what both channels share",
                                                          "Sides only: what differs between the channels"};
    ImGui::PushID("place");
    // Stored by position as well, so "M" writes 3, and reordering the labels would change what a
    // stored value means.
    if (const auto k = segmented_selector(ui, labels, tips, true, place)) {
        params.set_many(tr("EQ band placement"), {{dsp::eq_band_param_id(band, "place"), static_cast<float>(*k)}});
    }
    ImGui::PopID();
}

void eq_dynamic_knobs(Ui& ui, bool dynamic, ParamAccess& params, std::size_t band) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> knobs{
        {{"thresh", "Threshold"}, {"range", "Range"}, {"attack", "Attack"}, {"release", "Release"}}};
    // The knobs are still drawn for a band that is not dynamic, but disabled. The scope has to
    // outlive them, so it is declared before the group and ends with the function.
    const DisabledScope scope(ui, !dynamic);
    ImGui::BeginGroup();
    bool first = true;
    for (const auto& [field, caption] : knobs) {
        if (!first) {
            same_line(4.0f);
        }
        first = false;
        knob(ui, params, dsp::eq_band_param_id(band, field), tr(caption), signal_amber);
    }
    ImGui::EndGroup();
}

// `b` is read right through the card, in between writes to the same band, so the caller should
// pass a copy that those writes cannot change.
void eq_band_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b, std::string_view title) {
    const Rgba colour = eq_band_colour(band);
    card_title(ui, title, colour);
    if (const auto t = eq_type_picker(ui, static_cast<std::uint8_t>(b.kind), colour)) {
        c.params.set_many(tr("EQ band type"), {{dsp::eq_band_param_id(band, "type"), static_cast<float>(*t)}});
    }
    if (is_cut(b.kind)) {
        add_space(2.0f);
        eq_slope_selector(ui, b.slope, band, c.params);
    }
    add_space(2.0f);
    eq_placement_selector(ui, static_cast<std::uint8_t>(b.placement), band, c.params);
    add_space(2.0f);

    // The switch shows the opposite of the stored parameter: it is lit while `bypass` is off, and
    // a click on the lit switch writes 1 to `bypass`.
    const Response on = band_switch(ui, "on", !b.bypass, tr("On"), {});
    if (on.changed) {
        c.params.set_many(tr("Bypass EQ band"), {{dsp::eq_band_param_id(band, "bypass"), b.bypass ? 0.0f : 1.0f}});
    }
    same_line(4.0f);
    // An empty `solo` compares unequal to any band number, band 0 included.
    const bool soloed = c.state.solo == band;
    // `soloed` still holds the state from before the click, so it decides both writes below. The
    // live value counts from one: soloing band 0 sends 1, and ending the solo sends no value.
    if (band_switch(ui, "solo", soloed, tr("Solo"), "Hear only the frequencies this band works on").changed) {
        if (soloed) {
            c.state.solo.reset();
        } else {
            c.state.solo = band;
        }
        // Held, the processor plays only this band; released, it returns to
        // the stored value: soloing never reaches the project.
        c.params.set_live("solo", soloed ? std::nullopt : std::optional<float>(static_cast<float>(band + 1)));
    }
    same_line(4.0f);
    // The interface fonts hold no "✕": the cross is drawn over a blank button.
    Response remove = plain_text_button(ui, "    ");
    {
        // This `c` hides the panel context inside the braces; the context is visible again for the
        // removal below.
        const Vec2 c = remove.rect.center();
        // The arms reach 22% of the shorter side from the centre, so on a button whose shorter
        // side is 20 the cross is 8.8 across.
        const float r = std::min(remove.rect.width(), remove.rect.height()) * 0.22f;
        const Stroke stroke{1.5f, ui_palette(ui).text};
        Painter p = ui.painter();
        p.line_segment({c.x - r, c.y - r}, {c.x + r, c.y + r}, stroke);
        p.line_segment({c.x - r, c.y + r}, {c.x + r, c.y - r}, stroke);
    }
    attach_tooltip(remove, tr("Remove"));
    // Removal comes last, once nothing more of the band is to be drawn in this card.
    if (remove.clicked) {
        remove_eq_band(c.params, c.state, band);
    }
}

void eq_shape_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b, std::string_view title) {
    card_title(ui, title, c.title_colour);
    const Rgba colour = eq_band_colour(band);
    ImGui::BeginGroup();
    knob(ui, c.params, dsp::eq_band_param_id(band, "freq"), tr("Frequency"), colour);
    // Kinds without a gain leave the knob out altogether, so Q moves up beside the frequency.
    if (eq_takes_gain(b.kind)) {
        same_line(4.0f);
        knob(ui, c.params, dsp::eq_band_param_id(band, "gain"), tr("Gain"), colour);
    }
    same_line(4.0f);
    knob(ui, c.params, dsp::eq_band_param_id(band, "q"), "Q", colour);
    ImGui::EndGroup();
}

// The sign of the range picks the sentence and is then dropped: -6 reads as cuts of up to 6 dB. A
// range of exactly 0 takes the "Boosts" wording. The reading at the end keeps its own sign.
std::string eq_dynamic_text(float range_db, float reading_db) {
    const std::string text =
        range_db < 0.0f
            ? fill_placeholders(tr("Cuts up to {db} dB while these frequencies pass the threshold"),
                                {{"db", one_decimal("%.1f", -range_db)}})
            : fill_placeholders(tr("Boosts up to {db} dB while these frequencies pass the threshold"),
                                {{"db", one_decimal("%.1f", range_db)}});
    return text + " · " + one_decimal("%.1f", reading_db) + " dB";
}

void eq_dynamics_card(Ui& ui, const EqPanelContext& c, std::size_t band, const dsp::EqBand& b,
                      std::string_view title) {
    card_title(ui, title, c.title_colour);
    // For the other kinds the knobs and the switch are left out, not just disabled.
    if (!can_be_dynamic(b.kind)) {
        label(ui, tr("Bells and shelves can be dynamic"), ui.style().font(TextStyle::Body),
              ui_palette(ui).text_weak);
        return;
    }
    const bool dynamic = b.dynamic.has_value();
    eq_dynamic_knobs(ui, dynamic, c.params, band);
    add_space(4.0f);
    if (band_switch(ui, "dyn", dynamic, tr("Dynamic"),
                    "The gain moves by up to the range while these frequencies are above the threshold")
            .changed) {
        c.params.set_many(tr("Dynamic EQ band"), {{dsp::eq_band_param_id(band, "dyn"), dynamic ? 0.0f : 1.0f}});
    }
    // `b.dynamic` may be dereferenced only in here, since it is empty for a band that is not
    // dynamic.
    if (dynamic) {
        add_space(2.0f);
        // The span may hold fewer readings than there are bands; a band without one shows 0.
        const float reading = band < c.dynamic_gains.size() ? c.dynamic_gains[band] : 0.0f;
        label(ui, eq_dynamic_text(b.dynamic->range_db, reading), reading_font, c.title_colour);
    }
}

// A plus sign is printed too, so 2.34 shows as +2.3. With the switch off the number is not used.
std::string eq_auto_gain_text(bool on, float compensation_db) {
    if (!on) {
        return std::string(tr("Auto gain"));
    }
    return std::string(tr("Auto")) + " " + one_decimal("%+.1f", compensation_db) + " dB";
}

void eq_output_card(Ui& ui, const EqPanelContext& c, std::string_view title) {
    card_title(ui, title, c.title_colour);
    knob(ui, c.params, "output", tr("Gain"), c.accent);
    add_space(4.0f);
    // The compensation is worked out anew on each draw from the values read here, so the label
    // follows edits to the bands.
    const std::vector<float> values = eq_param_values(c.params);
    const std::uint32_t rate = c.params.sample_rate();
    const bool on = c.params.get("auto_gain") >= 0.5f;
    // A rate of 0 is replaced by 1, so that a zero never reaches the calculation.
    const float compensation = dsp::eq_auto_gain(values, rate == 0 ? 1.0 : static_cast<double>(rate));
    Response r = band_switch(ui, "auto_gain", on, eq_auto_gain_text(on, compensation),
                             "Makes up for the boosts and cuts, so the level stays about the same");
    // Runs on each draw, not just on a click: whether the switch changed is passed on through
    // `changed_value`, and the response goes with it.
    c.params.edit_widget("auto_gain", changed_value(r.changed, on ? 0.0f : 1.0f), r, no_extra_menu());
}

} // namespace orvella::editors
