/*
 * Builds the filter's four parameter cards: filter, LFO, envelope and output. filter_sections
 * opens one card row and gives each card a body function, which places its knobs, tiles and
 * switches from left to right. Values are read from ParamAccess while drawing and edits go back
 * through it, so no card keeps a copy of a parameter. The LFO card's layout depends on a value:
 * the sync switch decides which rate parameter its first knob edits.
 */
#include "effects/filter/filter_editor.hpp"

#include "effects/kit/section_cards.hpp"
#include "effects/kit/section_kit.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/knob.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <array>
#include <cmath>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

constexpr float knob_diameter = 44.0f;
// A choice parameter's knob is a drop-down; left alone it would take most of
// the window's width and push the cards apart.
constexpr float choice_width = 76.0f;
constexpr float knob_gap = 4.0f;
constexpr float tile_gap = 3.0f;
constexpr Vec2 tile_size{30.0f, 20.0f};
constexpr float tile_radius = 5.0f;
// 32 steps over the two cycles drawn give 16 per cycle, so a square or saw edge is a steep line
// one step wide, about 0.56 units on a tile.
constexpr std::size_t wave_points = 33;

// The position is the value written to `lfo_shape` and the index wave_value switches on, so a new
// shape has to be added in both places.
constexpr std::array<std::string_view, 6> shape_names{"Sine", "Triangle", "Saw up", "Saw down", "Square", "Random"};
// Fixed levels, so that the picture of the random shape stays the same from frame to frame.
constexpr std::array<float, 4> random_steps{0.6f, -0.3f, 0.9f, -0.8f};

// The knobs whose parameter names are too long for a 44 px knob.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> short_captions{{{"note", "Note"},
                                                                                        {"lfo_rate", "Rate"},
                                                                                        {"envelope", "Amount"},
                                                                                        {"lfo_depth", "Depth"},
                                                                                        {"lfo_phase", "Stereo phase"}}};

// The id scope keeps knobs apart even when their captions match, and the item width is popped
// again so that it does not reach later widgets.
void knob(Ui& ui, ParamAccess& params, std::string_view id, std::string_view caption, Rgba colour) {
    ImGui::PushID(id.data(), id.data() + id.size());
    ImGui::PushItemWidth(choice_width);
    param_knob(ui, params, id, caption, knob_diameter, colour);
    ImGui::PopItemWidth();
    ImGui::PopID();
}

// The captions in the table are untranslated and go through tr here. An id that is not in it, such
// as `resonance`, gets the caption knob_caption finds.
void captioned_knob(Ui& ui, ParamAccess& params, std::string_view id, Rgba colour) {
    std::string_view caption;
    bool fixed = false;
    for (const auto& [known, text] : short_captions) {
        if (known == id) {
            caption = tr(text);
            fixed = true;
        }
    }
    if (!fixed) {
        caption = knob_caption(params, id);
    }
    knob(ui, params, id, caption, colour);
}

// Height of the wave, from -1 to 1, at `t` from 0 to 1 across the tile. The periodic shapes show
// two cycles; the random one shows four held levels instead.
float wave_value(std::size_t shape, float t) noexcept {
    // The fractional part of 2t is the phase within a cycle: t = 0.75 gives 0.5. At t = 1 it is
    // back at 0, so the drawing ends on the value a cycle starts with.
    const float p = 2.0f * t - std::trunc(2.0f * t);
    switch (shape) {
    case 0:
        return std::sin(2.0f * std::numbers::pi_v<float> * p);
    case 1:
        // Starts at -1, reaches 1 at half a cycle and returns; a phase of 0.25 gives 0.
        return 1.0f - 4.0f * std::fabs(p - 0.5f);
    case 2:
        return 2.0f * p - 1.0f;
    case 3:
        return 1.0f - 2.0f * p;
    case 4:
        return p < 0.5f ? 1.0f : -1.0f;
    default:
        // t = 0.3 picks step 1. At t = 1 the product is 4, one past the last step, so the index is
        // held at 3.
        return random_steps[std::min(static_cast<std::size_t>(4.0f * t), std::size_t{3})];
    }
}

void shape_tile(Ui& ui, ParamAccess& params, std::size_t shape, bool selected, const FilterCardColours& c) {
    // The six tiles edit the same parameter, so the index is what tells their ids apart.
    ImGui::PushID(static_cast<int>(shape));
    Response r = ui.allocate(tile_size, Sense::Click);
    ImGui::PopID();
    Painter p = ui.painter();
    p.rect(r.rect, tile_radius, selected ? scale_opacity(c.accent, 0.3f) : c.surface,
           {1.0f, selected ? c.accent : c.deepest});
    // The insets leave 18 by 10 of the 30 by 20 tile for the wave, which then swings 5 above and
    // below the centre and stays clear of the border.
    const float left = r.rect.min.x + 6.0f;
    const float w = r.rect.width() - 12.0f;
    const float h = r.rect.height() - 10.0f;
    const float yc = (r.rect.min.y + r.rect.max.y) / 2.0f;
    std::array<Vec2, wave_points> points;
    for (std::size_t i = 0; i < wave_points; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(wave_points - 1);
        // Subtracted because screen y grows downwards; a value of 1 has to be at the top.
        points[i] = {left + t * w, yc - wave_value(shape, t) * h / 2.0f};
    }
    p.path(points, false, transparent, {1.2f, selected ? c.text : c.text_weak});
    attach_tooltip(r, tr(shape_names[shape]));
    // Without a click the call still gives the tile the parameter's menu (MIDI learn).
    params.edit_widget("lfo_shape", changed_value(r.clicked, static_cast<float>(shape)), r, no_extra_menu());
    if (r.clicked) {
        // Closes the edit at once, so that picking a shape and a later knob drag do not end up as
        // one undo step.
        params.edit_done();
    }
}

void filter_card(Ui& ui, ParamAccess& params, const CardBody& card, const FilterCardColours& c) {
    card_body_title(ui, card);
    knob(ui, params, "cutoff", knob_caption(params, "cutoff"), c.accent);
    same_line(knob_gap);
    captioned_knob(ui, params, "resonance", c.accent);
    same_line(knob_gap);
    knob(ui, params, "drive", knob_caption(params, "drive"), c.accent);
    choice_buttons(ui, params, "slope", {});
}

void lfo_card(Ui& ui, ParamAccess& params, const CardBody& card, const FilterCardColours& c) {
    card_body_title(ui, card);
    // Worked out once, before the tiles, so a click on one of them does not move the highlight
    // until the next frame.
    const std::size_t selected = choice_index(params.get("lfo_shape"), shape_names.size());
    for (std::size_t j = 0; j < shape_names.size(); ++j) {
        if (j > 0) {
            same_line(tile_gap);
        }
        shape_tile(ui, params, j, j == selected, c);
    }
    same_line(tile_gap + 6.0f);
    // A click is a finished step of its own, so that it and the next knob
    // drag undo apart.
    stored_switch(ui, params, "sync", "Sync", "A note value at the project's tempo");
    add_space(2.0f);
    // One place serves two parameters. With sync on, the knob edits `note`, otherwise `lfo_rate`;
    // each keeps its own id and value, so switching over changes neither.
    captioned_knob(ui, params, params.get("sync") >= 0.5f ? "note" : "lfo_rate", c.accent);
    same_line(knob_gap);
    captioned_knob(ui, params, "lfo_depth", c.accent);
    same_line(knob_gap);
    captioned_knob(ui, params, "lfo_phase", c.accent);
}

// Takes no card colours because its knobs are amber, which sets the envelope apart from the accent
// of the other cards. Attack and release get literal captions instead of the parameter names.
void envelope_card(Ui& ui, ParamAccess& params, const CardBody& card) {
    card_body_title(ui, card);
    captioned_knob(ui, params, "envelope", signal_amber);
    same_line(knob_gap);
    knob(ui, params, "env_attack", tr("Attack"), signal_amber);
    same_line(knob_gap);
    knob(ui, params, "env_release", tr("Release"), signal_amber);
}

void output_card(Ui& ui, ParamAccess& params, const CardBody& card, const FilterCardColours& c) {
    card_body_title(ui, card);
    knob(ui, params, "mix", knob_caption(params, "mix"), c.accent);
    same_line(knob_gap);
    knob(ui, params, "output", knob_caption(params, "output"), c.accent);
}

} // namespace

void filter_sections(Ui& ui, ParamAccess& params, const FilterCardColours& colours) {
    // The id is made from `params`, so two filter editors open at once do not share one layout.
    CardLayout row(ui, access_widget_id(ui, "filter-cards", params), CardFlow::row, 8.0f);
    // The body functions capture by reference, so they may run only while the arguments of this
    // call are alive. The cards appear in the order they are added.
    section_card(row, "Filter", knob_card_min_height,
                 [&](const CardBody& card) { filter_card(ui, params, card, colours); });
    section_card(row, "LFO", knob_card_min_height, [&](const CardBody& card) { lfo_card(ui, params, card, colours); });
    section_card(row, "Envelope", knob_card_min_height,
                 [&](const CardBody& card) { envelope_card(ui, params, card); });
    section_card(row, "Output", knob_card_min_height,
                 [&](const CardBody& card) { output_card(ui, params, card, colours); });
}

} // namespace orvella::editors
