/*
 * Draws a synth card's row of controls from constant tables, in which each column has a caption, a
 * parameter id, a kind of control and a diameter. knob_row asks knob_table_columns how many
 * columns show, knob_columns splits the available width evenly and runs each column in its own
 * child window, and column_of supplies the entry whose kind decides what is drawn there.
 * knob_table_param does the same lookup without drawing, so counts and entries must agree.
 * Parameter values stay in the host; what this code itself keeps between frames is each child's
 * measured height, in ImGui's state storage, so a changed height takes effect one frame later.
 */
#include "effect_windows/synth/synth_cards.hpp"

#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace orvella::ui {
namespace {

// Decides who draws the column: Modulated goes to synth_knob, Plain to param_knob in the card's
// colour, Macro to macro_knob by column number, and Big to big_knob, which also does its own
// centring.
enum class Kind : std::uint8_t { Modulated, Plain, Macro, Big };

// A default-built Column, with its empty id, stands for "no such column".
struct Column {
    std::string_view caption;
    std::string_view id;
    Kind kind = Kind::Modulated;
    float diameter = 38.0f;
};

// The first `count` columns show in the plain view and the first `expert_count` in the expert
// view, so columns meant for experts alone must come last.
struct Table {
    std::array<Column, 6> columns{};
    std::size_t count = 0;
    std::size_t expert_count = 0;
    float drop_down_width = 0.0f;  // 0: the column's width
};

constexpr editors::FontId k_caption_font{editors::proportional_family, 10.5f};
constexpr editors::FontId k_big_caption_font{editors::proportional_family, 12.5f};
constexpr editors::FontId k_big_value_font{editors::proportional_family, 11.0f};
constexpr editors::FontId k_macro_name_font{editors::proportional_family, 14.0f};
constexpr float k_big_diameter = 50.0f;
// The least width a macro is centred by; a longer name widens it.
constexpr float k_macro_column = 68.0f;

constexpr Column modulated(std::string_view caption, std::string_view id, float diameter = 38.0f) {
    return {caption, id, Kind::Modulated, diameter};
}
constexpr Column plain(std::string_view caption, std::string_view id, float diameter = 38.0f) {
    return {caption, id, Kind::Plain, diameter};
}

// Key track is the fifth column, past the plain count of 4, so it shows in the expert view alone.
constexpr Table k_filter{{modulated("Cutoff", "cutoff"), modulated("Resonance", "resonance"),
                          modulated("Envelope", "env_amount"), modulated("Drive", "drive"),
                          modulated("Key track", "key_track")},
                         4, 5};
constexpr Table k_output{{modulated("Volume", "volume"), modulated("Velocity", "velocity")}, 2, 2};
constexpr Table k_envelope{{modulated("Attack", "attack"), modulated("Decay", "decay"),
                            modulated("Sustain", "sustain"), modulated("Release", "release")},
                           4, 4};
constexpr Table k_bend{{modulated("Bend", "bend_range")}, 1, 1};
constexpr Table k_effects{{plain("Chorus", "fx_chorus"), plain("Delay", "fx_delay"), plain("Reverb", "fx_reverb")},
                          3, 3};
// Chorus, Delay and Reverb use the same parameters as in k_effects, but as modulated knobs. The
// closing 72 is the item width for this table's columns.
constexpr Table k_effects_expert{{modulated("Chorus", "fx_chorus"), modulated("Delay", "fx_delay"),
                                  modulated("Time", "fx_delay_note"), modulated("Feedback", "fx_delay_feedback"),
                                  modulated("Reverb", "fx_reverb"), modulated("Decay", "fx_reverb_decay")},
                                 6, 6, 72.0f};
constexpr Table k_sub_noise{{modulated("Sub", "sub_level"), modulated("Noise", "noise")}, 2, 2};
constexpr Table k_fm_ring{{modulated("FM", "fm"), modulated("Ring", "ring")}, 2, 2};
constexpr Table k_envelope2{{plain("A", "env2_attack", 30.0f), plain("D", "env2_decay", 30.0f),
                             plain("S", "env2_sustain", 30.0f), plain("R", "env2_release", 30.0f),
                             modulated("Depth", "env2_depth", 30.0f)},
                            4, 5};
constexpr Table k_sub_noise_big{{Column{"Sub", "sub_level", Kind::Big, k_big_diameter},
                                 Column{"Noise", "noise", Kind::Big, k_big_diameter}},
                                2, 2};
// The arpeggiator's gate is how long each note lasts, not a noise gate.
constexpr Table k_arpeggiator{{plain("Order", "arp_mode"), plain("Rate", "arp_note"), plain("Range", "arp_octaves"),
                               plain("Gate##note length", "arp_gate")},
                              4, 4, 80.0f};
// Macros have no parameter id here: the column number is the macro number, and knob_table_param
// gives an empty id for them.
constexpr Table k_macros{{Column{{}, {}, Kind::Macro, 0.0f}, Column{{}, {}, Kind::Macro, 0.0f},
                          Column{{}, {}, Kind::Macro, 0.0f}, Column{{}, {}, Kind::Macro, 0.0f}},
                         4, 4};

/** The six places of an oscillator's knob row, and which show. */
constexpr std::array<std::string_view, 6> k_oscillator_captions{"Octave", "Semi", "Fine", "Unison", "Detune", "Level"};
// One row per oscillator, each in the order of k_oscillator_captions. The first oscillator's
// detune id has no "osc1_" prefix, so these ids can't be built from the number.
constexpr std::array<std::array<std::string_view, 6>, 2> k_oscillator_params{{
    {"osc1_octave", "osc1_semi", "osc1_fine", "osc1_voices", "detune", "osc1_level"},
    {"osc2_octave", "osc2_semi", "osc2_fine", "osc2_voices", "osc2_detune", "osc2_level"},
}};
// Semi and Fine, places 1 and 2, are left out of the plain view. Plain column 1 is therefore place
// 3: Unison, "osc1_voices" for the first oscillator.
constexpr std::array<std::size_t, 4> k_oscillator_plain_places{0, 3, 4, 5};

/** The column of a table, the oscillator's and the playing card's
    depending on the inputs. */
Column column_of(KnobTable table, std::size_t i, const KnobRowInputs& in) {
    // Bounded by expert_count and not by the view: filter column 4 gives Key track even when
    // `in.expert` is false. Callers limit the index with knob_table_columns first.
    const auto from = [i](const Table& t) { return i < t.expert_count ? t.columns[i] : Column{}; };
    switch (table) {
    case KnobTable::Filter: return from(k_filter);
    case KnobTable::Output: return from(k_output);
    case KnobTable::Envelope: return from(k_envelope);
    case KnobTable::Bend: return from(k_bend);
    case KnobTable::Playing:
        // One place shared by two parameters: Glide when mono, Release otherwise. The column count
        // stays 2 either way.
        if (i == 0)
            return in.mono ? plain("Glide", "glide") : plain("Release", "release");
        return i == 1 ? plain("Volume", "volume") : Column{};
    case KnobTable::Effects: return from(k_effects);
    case KnobTable::EffectsExpert: return from(k_effects_expert);
    case KnobTable::SubNoise: return from(k_sub_noise);
    case KnobTable::FmRing: return from(k_fm_ring);
    case KnobTable::Envelope2: return from(k_envelope2);
    case KnobTable::Oscillator: {
        // The expert view uses the column number as the place; the plain view goes through
        // k_oscillator_plain_places. A plain column past its end becomes 6, which the next test
        // turns into an empty column.
        const std::size_t place = in.expert ? i : i < k_oscillator_plain_places.size() ? k_oscillator_plain_places[i] : 6;
        if (place >= 6)
            return {};
        // Any oscillator number other than 2 takes the first row.
        return modulated(k_oscillator_captions[place], k_oscillator_params[in.oscillator == 2 ? 1 : 0][place]);
    }
    case KnobTable::Macros: return from(k_macros);
    case KnobTable::SubNoiseBig: return from(k_sub_noise_big);
    case KnobTable::Arpeggiator: return from(k_arpeggiator);
    }
    return {};
}

// 0 means the column's own width. The tables' drop_down_width is read nowhere else, so another
// table that sets one needs its own branch here.
float drop_down_width(KnobTable table) noexcept {
    if (table == KnobTable::EffectsExpert)
        return k_effects_expert.drop_down_width;
    if (table == KnobTable::Arpeggiator)
        return k_arpeggiator.drop_down_width;
    return 0.0f;
}

/** The value text of the big knobs: the value rounded, then " %". */
std::string percent_text(float value) {
    // The value is not scaled, so it must already be in percent: 37.4 gives "37 %". snprintf cuts
    // a text too long for the buffer but still ends it.
    char text[32];
    std::snprintf(text, sizeof text, "%.0f %%", static_cast<double>(value));
    return text;
}

/** Centres a piece `width` wide in a column `column` wide at the cursor. */
void centre_in(float column, float width) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // A piece wider than its column starts at the left edge instead of spilling out on both sides.
    // With a column of 68 and a width of 38 it starts 15 in.
    ImGui::SetCursorScreenPos(ImVec2(at.x + std::max(0.0f, (column - width) / 2.0f), at.y));
}

/** The sub and noise knobs of the Simple view's panel: caption, a big
    knob with its value ring, and the value, centred in the column.  [ui] */
void big_knob(editors::Ui& ui, InsertParamHost& host, const Column& c, float column, editors::Rgba colour) {
    const dsp::ParamSpec* spec = editors::find_param(host, c.id);
    if (spec == nullptr)
        return;
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    // The left edge is taken once, so that caption, knob and value are all centred from it; only
    // the height follows the cursor.
    const float x0 = ImGui::GetCursorScreenPos().x;
    const auto centred = [&](float width) {
        ImGui::SetCursorScreenPos(ImVec2(x0 + std::max(0.0f, (column - width) / 2.0f), ImGui::GetCursorScreenPos().y));
    };
    ImGui::Dummy(ImVec2(0.0f, 18.0f));
    const std::string caption(editors::tr_sense(c.caption));
    centred(ui.fonts().text_size(caption, k_big_caption_font).x);
    (void)editors::label(ui, caption, k_big_caption_font, palette.text);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    const float value = host.get(c.id);
    centred(k_big_diameter);
    const float p = editors::param_to_normalized(*spec, value);
    const float p_default = editors::param_to_normalized(*spec, spec->default_value);
    // The id is pushed as a begin and end pair because a string_view need not end in a zero.
    ImGui::PushID(c.id.data(), c.id.data() + c.id.size());
    editors::KnobResponse k = editors::knob_core(ui, false, colour, p, 0.0f, 1.0f, p_default, k_big_diameter);
    ImGui::PopID();
    // The arc, the value text and the tooltip use the new value in the very frame of the change,
    // before it is handed to the host below.
    const float after = k.changed ? editors::param_from_normalized(*spec, k.value) : value;
    paint_value_arc(ui, colour, k.response.rect.center(), k_big_diameter,
                    std::clamp(editors::param_to_normalized(*spec, after), 0.0f, 1.0f));
    const std::string shown = percent_text(after);
    editors::attach_tooltip(k.response,
                            editors::fill_placeholders(editors::tr("{name}: {value}. Right-click to assign a MIDI controller"),
                                                       {{"name", std::string(editors::tr(spec->name))}, {"value", shown}}));
    // Called on every frame with the knob's response, not just after a change.
    insert_param_knob(host, c.id, editors::changed_value(k.changed, after), k.response);
    ImGui::Dummy(ImVec2(0.0f, 8.0f));
    centred(ui.fonts().text_size(shown, k_big_value_font).x);
    (void)editors::label(ui, shown, k_big_value_font, palette.text_weak);
}

/** The width the control of a column takes, to centre it in its column:
    the knob column's, or the drop-down's under its caption.  */
float content_width(editors::Ui& ui, const InsertParamHost& host, const Column& c, float item_width,
                    std::size_t macro) {
    // Must come before the lookup, since a macro's id is empty.
    if (c.kind == Kind::Macro)
        return std::max(k_macro_column, ui.fonts().text_size(macro_label(host, macro), k_macro_name_font).x);
    const dsp::ParamSpec* spec = editors::find_param(host, c.id);
    // An id the host lacks measures 0, which leaves the cursor at the middle of the column.
    if (spec == nullptr)
        return 0.0f;
    const std::string caption(editors::tr_sense(c.caption));
    // A parameter with choices is measured as a drop-down: the item width, or the caption's if
    // that is wider.
    if (!spec->choices.empty())
        return std::max(item_width, ui.fonts().text_size(caption, k_caption_font).x);
    return editors::knob_column_width(ui, *spec, host.get(c.id), caption, c.diameter);
}

} // namespace

// Filter, Envelope2 and Oscillator are the tables that differ by view; the effects have a separate
// table for experts instead. A count must not exceed what column_of can supply, or knob_row would
// draw empty columns.
std::size_t knob_table_columns(KnobTable table, bool expert) noexcept {
    switch (table) {
    case KnobTable::Filter: return expert ? k_filter.expert_count : k_filter.count;
    case KnobTable::Output: return k_output.count;
    case KnobTable::Envelope: return k_envelope.count;
    case KnobTable::Bend: return k_bend.count;
    case KnobTable::Playing: return 2;
    case KnobTable::Effects: return k_effects.count;
    case KnobTable::EffectsExpert: return k_effects_expert.count;
    case KnobTable::SubNoise: return k_sub_noise.count;
    case KnobTable::FmRing: return k_fm_ring.count;
    case KnobTable::Envelope2: return expert ? k_envelope2.expert_count : k_envelope2.count;
    case KnobTable::Oscillator: return expert ? 6 : k_oscillator_plain_places.size();
    case KnobTable::Macros: return k_macros.count;
    case KnobTable::SubNoiseBig: return k_sub_noise_big.count;
    case KnobTable::Arpeggiator: return k_arpeggiator.count;
    }
    return 0;
}

std::string_view knob_table_param(KnobTable table, std::size_t column, const KnobRowInputs& inputs) noexcept {
    // The view's count is checked here because column_of would also answer for columns hidden in
    // the plain view.
    if (column >= knob_table_columns(table, inputs.expert))
        return {};
    return column_of(table, column, inputs).id;
}

// The columns and the gaps between them fill the width exactly: 300 wide with 4 columns and
// spacing 2 gives (300 - 6) / 4 = 73.5, so column 2 starts at 151 and column 3 ends at 300. A
// width smaller than the gaps gives a negative column, which fitted_child raises to 1.
ColumnSpan knob_column_span(float width, std::size_t count, float spacing, std::size_t index) noexcept {
    if (count == 0)
        return {};
    const float n = static_cast<float>(count);
    const float column = (width - spacing * (n - 1.0f)) / n;
    return {static_cast<float>(index) * (column + spacing), column};
}

// Shows content in a child window as tall as that content measured on the frame before. Returns
// the height used now, not the new measure, so the caller's layout matches what is on screen.
float fitted_child(editors::Ui& ui, const char* id, float width, float least_height,
                   const std::function<void()>& content) {
    ImGuiWindow* parent = ImGui::GetCurrentWindow();
    // Key and storage are taken before BeginChild, so both belong to the parent window, and ids
    // pushed by the caller keep equally named children apart.
    const ImGuiID key = parent->GetID(id);
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float before = storage->GetFloat(key, 0.0f);
    // ImGui reads a child size of 0 as "fill the remaining space", so the height, 0 before the
    // first measure, is kept at 1 or more. The width below is treated the same way.
    const float height = std::max({before, least_height, 1.0f});
    float used = before;
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (ImGui::BeginChild(id, ImVec2(std::max(width, 1.0f), height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                              ImGuiWindowFlags_NoBackground)) {
        content();
        const ImGuiWindow* child = ImGui::GetCurrentWindowRead();
        // The extent of what was laid out, rounded up so that a fraction of a pixel is not cut
        // off. If BeginChild returns false, the old measure stays.
        used = std::ceil(child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y);
    }
    // ImGui requires EndChild whatever BeginChild returned.
    ImGui::EndChild();
    ImGui::PopStyleColor();
    // Stored and repainted only on a difference; the extra frame shows the new height, and a
    // steady one asks for no more frames.
    if (used != before) {
        storage->SetFloat(key, used);
        ui.request_repaint();
    }
    return height;
}

void knob_columns(editors::Ui& ui, std::size_t count,
                  const std::function<void(std::size_t, float column_width)>& column) {
    if (count == 0)
        return;
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    // Each child moves the cursor, so every column is placed from this saved origin and all their
    // tops line up.
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float width = ui.available_width();
    float height = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
        const ColumnSpan span = knob_column_span(width, count, spacing, i);
        ImGui::SetCursorScreenPos(ImVec2(origin.x + span.x, origin.y));
        // A fresh id per column, so that the same control in two columns of
        // two cards never shares its state.
        ImGui::PushID(static_cast<int>(i));
        height = std::max(height, fitted_child(ui, "knob-column", span.width, 0.0f, [&] { column(i, span.width); }));
        ImGui::PopID();
    }
    // The columns were placed by hand. One item over the whole row, as tall as the tallest column,
    // makes the parent reserve the space and puts the next item below it.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(width, height));
}

void knob_row(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state, KnobTable table,
              const KnobRowInputs& inputs) {
    // Narrows the horizontal gap alone. It must be pushed before knob_columns, which reads the
    // spacing from the style.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(2.0f, ImGui::GetStyle().ItemSpacing.y));
    const std::size_t count = knob_table_columns(table, inputs.expert);
    knob_columns(ui, count, [&](std::size_t i, float width) {
        const Column c = column_of(table, i, inputs);
        const float fixed = drop_down_width(table);
        const float item_width = fixed > 0.0f ? fixed : width;
        // ImGui keeps the item width per window, so the push and its pop must both happen inside
        // this column's child.
        ImGui::PushItemWidth(item_width);
        // big_knob centres its pieces one by one and needs the cursor still at the column's left
        // edge.
        if (c.kind == Kind::Big) {
            big_knob(ui, host, c, width, inputs.card_colour);
        } else {
            centre_in(width, content_width(ui, host, c, item_width, i));
            const std::string caption(editors::tr_sense(c.caption));
            switch (c.kind) {
            case Kind::Modulated: synth_knob(ui, host, state, c.id, caption, c.diameter); break;
            case Kind::Plain: (void)editors::param_knob(ui, host, c.id, caption, c.diameter, inputs.card_colour); break;
            case Kind::Macro: (void)macro_knob(ui, host, i, inputs.card_colour, false); break;
            case Kind::Big: break;
            }
        }
        ImGui::PopItemWidth();
    });
    ImGui::PopStyleVar();
}

} // namespace orvella::ui
