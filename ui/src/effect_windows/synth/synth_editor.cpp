/*
 * Draws one frame of the synth editor per call and runs again in full on the next. synth_editor
 * takes in the display values, lets the view bar change the shared view and Expert choice, draws
 * the picture of the sound, and then has view_content lay out the cards of the chosen view through
 * column_row. The keyboard follows for a track's synth, and the drop step runs after all of it.
 * Heights are measured rather than computed: the room used below the picture in one frame decides
 * how tall the picture is in the next. What must last between frames lives in SynthEditorState,
 * the shared choices, or the toolkit's memory under hashed keys.
 */
#include "orvella/ui/effect_windows/synth_editor.hpp"

#include "effect_windows/synth/synth_cards.hpp"
#include "effect_windows/synth/synth_picture.hpp"
#include "effect_windows/synth/synth_playing.hpp"

#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/synth/synth_presets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::SynthView;
using editors::Vec2;

// Separates columns and also follows each row. The full row width in view_content adds two of
// these gaps, so it has to match the step column_row takes between columns.
constexpr float k_gap = 8.0f;
constexpr Rgba k_macro_colour = Rgba::rgb(235, 200, 80);

// Hands out a reference so that screenshot_step and reset_synth_screenshot_count work on the same
// counter. Each thread has its own.
int& screenshot_count() {
    thread_local int count = 0;
    return count;
}

void add_space(float height) { ImGui::Dummy(ImVec2(0.0f, height)); }

/** Puts the next item `gap` points below `bottom`, the toolkit's own item
    spacing included. */
void continue_below(float bottom, float gap) {
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, bottom));
    // The toolkit adds its item spacing after this spacer, so that part is taken off first. With a
    // gap of 8 and a spacing of 4 the spacer is 4 high and the next item starts 8 below; a spacing
    // larger than the gap wins, because the spacer cannot go below zero.
    ImGui::Dummy(ImVec2(0.0f, std::max(0.0f, gap - ImGui::GetStyle().ItemSpacing.y)));
}

editors::Palette palette_of(editors::Ui& ui) { return editors::theme_palette(ui.dark_mode()); }

/** A child container covering exactly `rect`, with an identity of its own. */
template <class Content>
void child_area_at(const char* id, Rect rect, Content&& content) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    // The child's background is cleared so that the card fill painted in the parent window shows
    // through it.
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // ImGui reads a zero size as "use the remaining room" and a negative one as a distance from
    // the far edge, so a collapsed rectangle is held to one point.
    if (ImGui::BeginChild(id, ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        content();
    // ImGui needs EndChild even when BeginChild returned false, so it stays outside the condition.
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

/** How a column's card looks: a section card in the well colour, a
    screen card dark in every theme, or no card at all. */
enum class CardLook : std::uint8_t { Section, Screen, None };

// Pairs a look with the code that draws the content. The callables built in view_content hold
// references to its arguments, so a Card must not outlive the call that made it. A section or
// screen card with empty content still gets a fill of the offered height.
struct Card {
    CardLook look = CardLook::Section;
    std::function<void()> content;
};

Card section(std::function<void()> content) { return {CardLook::Section, std::move(content)}; }
Card screen(std::function<void()> content) { return {CardLook::Screen, std::move(content)}; }

/** A row of cards: each column is offered `height` and takes what its
    content needs, the row the tallest of them, then 8 points follow. A
    section card's content sits 10 points in from the sides and 8 from the
    top and bottom, a screen card's 12 and 8. */
void column_row(editors::Ui& ui, const char* row_id, std::span<const float> widths, float height,
                std::span<const Card> cards) {
    // Kept because drawing the contents moves the cursor; both the card positions and the final
    // reservation of the row start from here.
    const Vec2 origin{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
    ImGui::PushID(row_id);
    // The contents first, so that each card's fill knows its height; a
    // child area is drawn over its parent's window whatever the order.
    float x = origin.x;
    float row_height = height;
    std::vector<std::pair<Rect, const Card*>> fills;
    // Stops at the shorter of the two lists, so a width without a card, or a card without a width,
    // is left out.
    for (std::size_t i = 0; i < widths.size() && i < cards.size(); ++i) {
        const Card& card = cards[i];
        const float w = widths[i];
        const float margin = card.look == CardLook::Screen ? 12.0f : 10.0f;
        float h = height;
        if (card.look != CardLook::None && card.content) {
            ImGui::SetCursorScreenPos(ImVec2(x + margin, origin.y + 8.0f));
            // All cards use the child name "card", so the column index is what tells their
            // identities apart.
            ImGui::PushID(static_cast<int>(i));
            // The 8 points above and below are taken off the offer and added back to the result.
            // With a height of 100 the content is offered 84, and a result of 120 makes the card
            // 136 high.
            h = fitted_child(ui, "card", std::max(w - 2.0f * margin, 1.0f), height - 16.0f, card.content) + 16.0f;
            ImGui::PopID();
        }
        // A card with no look paints nothing but still takes up its column. The stored pointer
        // refers into the caller's cards, which live until this function returns.
        if (card.look != CardLook::None)
            fills.emplace_back(Rect::from_min_size({x, origin.y}, {w, h}), &card);
        // Starts from the offered height, so a row is at least that high even when each card in it
        // is shorter.
        row_height = std::max(row_height, h);
        x += w + k_gap;
    }
    for (const auto& [rect, card] : fills) {
        if (card->look == CardLook::Screen)
            ui.painter().rect_filled(rect, 8.0f, k_screen_card_fill);
        else
            ui.painter().rect_filled(rect, 8.0f, palette_of(ui).well);
    }
    ImGui::PopID();
    // Back at the origin, the whole row is claimed as a single item, which tells the parent's
    // layout its true height whatever the children did to the cursor.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y));
    const editors::Response row = ui.allocate({ui.available_width(), row_height}, editors::Sense::Hover);
    continue_below(row.rect.max.y, k_gap);
}

/** The colour of the sound's picture: the recognised preset's, else the
    knobs' accent. */
Rgba picture_colour(editors::Ui& ui, const editors::SynthEditorState& state) {
    return state.current_preset ? state.current_preset->colour : synth_knob_colour(ui.dark_mode());
}

// Unlike column_row, this panel has a fixed height, so its space can be claimed and its fill
// painted before the knobs are drawn on top.
void simple_panel(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state) {
    const float width = ui.available_width();
    const editors::Response panel = ui.allocate({width, k_synth_simple_panel_height}, editors::Sense::Hover);
    const editors::Palette palette = palette_of(ui);
    ui.painter().rect_filled(panel.rect, 10.0f, palette.well);
    // Read after the allocation and before the child areas, because those move the cursor away
    // from the start of the line.
    const float line_start = ImGui::GetCursorScreenPos().x;

    const float left = panel.rect.min.x + 16.0f;
    const float right = panel.rect.max.x - 16.0f;
    // Seven tenths of the inner width go to the macros. In a panel 1032 wide starting at 0, left
    // is 16, right is 1016 and the split falls at 716; the child areas then end at 704 and begin
    // at 728, 12 points either side of the divider.
    const float split = left + (right - left) * 0.7f;
    const float top = panel.rect.min.y + 12.0f;
    // Leaves 30 points below the knobs for the line of help text.
    const float bottom = panel.rect.max.y - 30.0f;
    KnobRowInputs inputs;
    inputs.card_colour = picture_colour(ui, state);
    child_area_at("synth-macros", Rect{{left, top}, {split - 12.0f, bottom}},
                  [&] { knob_row(ui, host, state, KnobTable::Macros, inputs); });
    child_area_at("synth-sub-noise", Rect{{split + 12.0f, top}, {right, bottom}},
                  [&] { knob_row(ui, host, state, KnobTable::SubNoiseBig, inputs); });

    editors::Painter painter = ui.painter();
    painter.line_segment({split, panel.rect.min.y + 20.0f}, {split, panel.rect.max.y - 38.0f},
                         editors::Stroke{1.0f, editors::mix(palette.well, palette.text_weak, 0.25f)});
    painter.text({(left + right) / 2.0f, panel.rect.max.y - 16.0f},
                 editors::Anchor{editors::Align::Center, editors::Align::Max},
                 editors::tr("Right-click a knob to assign it to a MIDI controller, or to automate it"),
                 editors::FontId{editors::proportional_family, 10.5f},
                 editors::mix(palette.text_weak, palette.well, 0.35f));

    // continue_below keeps the cursor's current x, so the line start has to be put back before it
    // is called.
    ImGui::SetCursorScreenPos(ImVec2(line_start, panel.rect.max.y));
    continue_below(panel.rect.max.y, k_gap);
}

/** One macro card's frame: a well with corner radius 8, its content 10
    points in from the sides and 8 from the top and bottom. */
template <class Content>
void macro_card_frame(editors::Ui& ui, const char* id, Rect rect, Content&& content) {
    // The rectangle is known beforehand here, so the fill can go first, without the two passes
    // column_row needs.
    ui.painter().rect_filled(rect, 8.0f, palette_of(ui).well);
    child_area_at(id, Rect{{rect.min.x + 10.0f, rect.min.y + 8.0f}, {rect.max.x - 10.0f, rect.max.y - 8.0f}},
                  std::forward<Content>(content));
}

void macro_row(editors::Ui& ui, InsertParamHost& host) {
    const float width = editors::macro_card_width(ui.available_width());
    const float height = editors::macro_card_height(host);
    // Read once, so the four cards of this frame show the same list of slots.
    const std::vector<ModSlot> slots = active_slots(host);
    const Vec2 origin{ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y};
    // The identities are fixed text because child_area_at takes only a name, and two areas with
    // the same name in one window would share their state.
    static constexpr std::array<const char*, editors::k_synth_macros> k_ids{"macro-card-1", "macro-card-2",
                                                                           "macro-card-3", "macro-card-4"};
    for (std::size_t m = 0; m < editors::k_synth_macros; ++m) {
        const Rect card = Rect::from_min_size({origin.x + static_cast<float>(m) * (width + k_gap), origin.y},
                                              {width, height});
        macro_card_frame(ui, k_ids[m], card, [&] {
            // Adding the index to Macro1 gives each card its source number, which relies on the
            // macro sources following one another without a gap in ModSource.
            macro_card(ui, host, m, k_macro_colour, slots, static_cast<std::uint64_t>(editors::ModSource::Macro1) + m);
        });
    }
    // As in column_row, the cards were placed by hand, so the row is claimed afterwards from its
    // origin.
    ImGui::SetCursorScreenPos(ImVec2(origin.x, origin.y));
    const editors::Response row = ui.allocate({ui.available_width(), height}, editors::Sense::Hover);
    continue_below(row.rect.max.y, k_gap);
}

/** Whether the voice mode is Mono or Legato; no such parameter is Poly. */
bool mono_of(const InsertParamHost& host) { return host.index_of("mode") && host.get("mode") >= 0.5f; }

// Describes each view as rows of callables and hands them to column_row, which runs them before it
// returns. That is why they may hold references to the arguments of this function. The numbers
// passed with the rows are the heights offered, not fixed ones.
void view_content(editors::Ui& ui, InsertParamHost& host, SynthView view, editors::SynthEditorState& state,
                  bool expert, FileDialogs* dialogs) {
    const std::array<float, 3> three = editors::synth_column_widths(ui.available_width());
    // Rows of two cards reuse the first two column widths, so their edges line up with the rows of
    // three and the third column stays empty.
    const std::span<const float> two(three.data(), 2);
    // Width of a single card across all three columns: three columns of 300 give 900 plus two gaps
    // of 8, which is 916.
    const float all = three[0] + three[1] + three[2] + 2.0f * k_gap;
    const editors::Palette palette = palette_of(ui);
    const editors::Rgba accent = palette.accent;
    KnobRowInputs inputs;
    inputs.expert = expert;
    inputs.mono = mono_of(host);
    inputs.card_colour = accent;
    /** A heading (or none), `space` points, then the knob row of `table`. */
    const auto headed = [&](std::string_view heading, float space, KnobTable table, KnobRowInputs in) {
        // The returned callable runs after this helper has ended, so the helper's own arguments
        // are captured by value and only those of view_content by reference.
        return [&ui, &host, &state, heading, space, table, in] {
            if (!heading.empty()) {
                section_heading(ui, heading);
                add_space(space);
            }
            knob_row(ui, host, state, table, in);
        };
    };
    /** A header row, `space` points, then the knob row of `table`. */
    const auto under = [&](void (*row)(editors::Ui&, InsertParamHost&), float space, KnobTable table) {
        return [&ui, &host, &state, row, space, table, inputs] {
            // Grouping turns the header's controls into one item, so the space and the knobs start
            // below the tallest of them.
            ImGui::BeginGroup();
            row(ui, host);
            ImGui::EndGroup();
            add_space(space);
            knob_row(ui, host, state, table, inputs);
        };
    };
    switch (view) {
    case SynthView::Simple: {
        simple_panel(ui, host, state);
        // A copy, so that the sound's colour tints the cards of this view while the other views
        // keep the theme's accent.
        KnobRowInputs tinted = inputs;
        tinted.card_colour = picture_colour(ui, state);
        const std::array<Card, 3> lower{
            section([&ui, &host, &state, tinted] { arpeggiator_card(ui, host, state, tinted.card_colour); }),
            section(headed("Effects", 4.0f, KnobTable::Effects, tinted)),
            section(headed("Playing", 4.0f, KnobTable::Playing, tinted))};
        column_row(ui, "simple-row", three, 100.0f, lower);
        break;
    }
    case SynthView::Oscillators: {
        const auto oscillator = [&](int n) {
            return [&ui, &host, &state, inputs, n] {
                const editors::Palette palette = palette_of(ui);
                ImGui::BeginGroup();
                oscillator_section(ui, n == 1 ? editors::tr("Oscillator 1") : editors::tr("Oscillator 2"),
                                   palette.text_weak, host, oscillator_ids(n));
                ImGui::EndGroup();
                add_space(2.0f);
                // The captured inputs are const inside this callable, so the oscillator number is
                // set on a fresh copy.
                KnobRowInputs in = inputs;
                in.oscillator = n;
                knob_row(ui, host, state, KnobTable::Oscillator, in);
            };
        };
        const std::array<Card, 3> first{section(oscillator(1)), section(oscillator(2)),
                                        section(under(sub_noise_header, 4.0f, KnobTable::SubNoise))};
        column_row(ui, "oscillator-row", three, 112.0f, first);
        // Columns count from 0 here, while the oscillators above count from 1.
        const auto table = [&](int column) {
            return [&ui, &host, &state, column, dialogs] { wavetable_card(ui, column, host, state, dialogs); };
        };
        // The third column depends on Expert: sync and the FM and ring knobs with it, a help card
        // in the screen look without it.
        const std::array<Card, 3> second{
            screen(table(0)), screen(table(1)),
            expert ? section(under(sync_header, 6.0f, KnobTable::FmRing)) : screen([&ui] { wavetable_help_card(ui); })};
        column_row(ui, "wavetable-row", three, 128.0f, second);
        break;
    }
    case SynthView::FilterEnvelope: {
        const editors::Rgba heading = palette.text_weak;
        const std::array<Card, 3> first{
            section([&ui, &host, &state, inputs, heading] {
                // The filter row and its knobs share one card; the group keeps the knobs below the
                // whole row, and live_cutoff supplies a value taken from the state rather than
                // from the host.
                ImGui::BeginGroup();
                synth_filter_row(ui, heading, host, live_cutoff(state));
                ImGui::EndGroup();
                knob_row(ui, host, state, KnobTable::Filter, inputs);
            }),
            section([&ui, &host, &state, inputs, heading] {
                ImGui::BeginGroup();
                synth_envelope_row(ui, heading, host, live_envelope(state));
                ImGui::EndGroup();
                knob_row(ui, host, state, KnobTable::Envelope, inputs);
            }),
            section(headed("Output", 6.0f, KnobTable::Output, inputs))};
        column_row(ui, "filter-row", three, 128.0f, first);
        const std::array<Card, 2> second{
            section([&ui, &host, &state, expert] {
                ImGui::BeginGroup();
                voice_mode_row(ui, host);
                ImGui::EndGroup();
                voice_knobs_row(ui, expert ? 3 : 1, host, state);
            }),
            // Without Expert the second column holds nothing, not even a card.
            expert ? section(under(controller_row, 0.0f, KnobTable::Bend)) : Card{CardLook::None, {}}};
        column_row(ui, "voice-row", two, 100.0f, second);
        break;
    }
    case SynthView::Modulation: {
        // Makes the same card for either LFO, with the picker and the controls in groups of their
        // own so that they stack instead of running together.
        const auto lfo = [&](int n) {
            return [&ui, &host, &state, accent, expert, n] {
                ImGui::BeginGroup();
                lfo_shape_picker(ui, n, host, state);
                ImGui::EndGroup();
                add_space(4.0f);
                ImGui::BeginGroup();
                lfo_controls(ui, n, host, state, accent, expert);
                ImGui::EndGroup();
            };
        };
        const std::array<Card, 3> first{
            section(lfo(1)), section(lfo(2)), section([&ui, &host, &state, inputs] {
                source_chip(ui, state, static_cast<std::uint64_t>(editors::ModSource::Envelope2));
                knob_row(ui, host, state, KnobTable::Envelope2, inputs);
            })};
        column_row(ui, "modulation-row", three, 100.0f, first);
        const std::array<Card, 1> routings{section([&ui, &host] { routing_list(ui, host); })};
        // The span covers the one local width, which column_row has finished reading by the time
        // it returns.
        column_row(ui, "routing-row", std::span<const float>(&all, 1), 64.0f, routings);
        break;
    }
    case SynthView::Effects: {
        const std::array<Card, 2> only{
            section([&ui, &host, &state, accent] { arpeggiator_card(ui, host, state, accent); }),
            section(headed("Effects", 0.0f, KnobTable::EffectsExpert, inputs))};
        column_row(ui, "effects-row", two, 104.0f, only);
        break;
    }
    case SynthView::Macros:
        macro_row(ui, host);
        break;
    }
}

// Compares a fingerprint of the present values with the catalogue on each frame, so a changed knob
// can drop the preset's name and colour and setting it back can restore them.
void recognise_preset(InsertParamHost& host, editors::SynthEditorState& state) {
    const std::uint64_t now = editors::synth_fingerprint(host.info(), host.values());
    // Built on the first call and then kept in the state, so the presets are not gone through
    // again on each frame.
    if (!state.catalog)
        state.catalog = editors::build_preset_catalog(host.info(), editors::synth_presets());
    const editors::CurrentPreset* match = editors::match_preset(*state.catalog, now);
    // No match clears the name. A match is copied only when it differs from the one held, which
    // avoids copying the same preset on each frame.
    if (match == nullptr)
        state.current_preset.reset();
    else if (!state.current_preset || *state.current_preset != *match)
        state.current_preset = *match;
}

// Does nothing unless its environment variable is set; otherwise it counts frames and acts on two
// of them.
void screenshot_step(editors::Ui& ui, InsertParamHost& host) {
    if (std::getenv("ORVELLA_SCREENSHOT_SYNTH") == nullptr)
        return;
    const int before = screenshot_count()++;
    // Asks for another frame so that the count goes on without any input from the user.
    ui.request_repaint();
    // The editor has already drawn when this runs, so the view and Expert set here show from the
    // next frame on. An unset view variable is passed on as an empty word.
    if (before == 0) {
        const char* word = std::getenv("ORVELLA_SCREENSHOT_VIEW");
        SynthSharedChoices& shared = synth_shared_choices();
        shared.view = static_cast<std::uint64_t>(editors::synth_view_of_word(word != nullptr ? word : ""));
        // The count before this call is 19, so this is the twentieth frame. The equality test
        // means the chord goes out once per run of the counter, and only if the track's engine
        // exists at that moment.
        shared.expert = std::getenv("ORVELLA_SCREENSHOT_EXPERT") != nullptr;
    } else if (before == 19 && host.owner().kind == ChainOwner::Kind::Track && host.document().engine) {
        // Notes 57, 60 and 64 form an A minor chord; 0x90 is a note-on on the first MIDI channel,
        // here with velocity 100.
        for (const std::uint8_t note : {57, 60, 64})
            host.document().engine->send_midi(host.owner().id,
                                              static_cast<std::uint32_t>(midi::pack_midi_word(0x90, note, 100)));
    }
}

} // namespace

// One object for the whole program, so a view or Expert chosen in one synth window is also what
// the others show.
SynthSharedChoices& synth_shared_choices() {
    static SynthSharedChoices choices;
    return choices;
}

// Seeds the hash with the root window, so code inside a child area gets the same key as code in
// the window around it, while two windows keep separate values. Text must not be empty, since
// ImHashStr takes a zero size to mean text ended by a null character.
ImGuiID window_memory_key(editors::Ui& ui, std::string_view text) {
    (void)ui;
    const ImGuiWindow* window = ImGui::GetCurrentWindowRead();
    const ImGuiID seed = window != nullptr && window->RootWindow != nullptr ? window->RootWindow->ID : 0;
    return ImHashStr(text.data(), text.size(), seed);
}

// Uses a seed of 0, so unlike window_memory_key the key is the same in every window. The size
// leaves out the terminating null, so 18 characters are hashed.
ImGuiID live_offsets_key() {
    static constexpr char k_word[] = "synth-live-offsets";
    return ImHashStr(k_word, sizeof k_word - 1, 0);
}

// Accepts a stamp from this frame or the one before, so the answer holds whether it is asked
// before or after the editor has drawn. A stamp from frame 100 counts in frames 100 and 101 and
// has lapsed by 102; no stamp at all gives false.
bool fit_keep_height(editors::Ui& ui) {
    const int* frame = ui.find_memory<int>(window_memory_key(ui, "fit-keep-height"));
    const int now = ImGui::GetFrameCount();
    return frame != nullptr && (*frame == now || *frame == now - 1);
}

// The next screenshot_step then counts as the first again and rereads the view and Expert
// variables.
void reset_synth_screenshot_count() { screenshot_count() = 0; }

void synth_editor(editors::Ui& ui, InsertParamHost& host, std::span<const float> display,
                  editors::SynthEditorState& state, FileDialogs* dialogs, bool has_keyboard) {
    // The targets belong to one frame's layout, so the list is emptied before anything is drawn;
    // modulation_drop_step runs once the layout is complete.
    state.drop_targets.clear();
    editors::read_display_values(state, display);
    // Stored before any control is drawn, so those that look it up find this editor's offsets. The
    // key is shared by all windows, so each editor has to store its own again on each frame.
    ui.store_memory(live_offsets_key(), state.live_offsets);

    SynthSharedChoices& shared = synth_shared_choices();
    SynthView view = editors::synth_view_of(shared.view);
    // Until a choice has been made Expert counts as off; writing it back below the bar makes the
    // choice definite from the first frame.
    bool expert = shared.expert.value_or(false);
    ImGui::BeginGroup();
    view_bar(ui, view, expert, host);
    ImGui::EndGroup();
    shared.view = static_cast<std::uint64_t>(view);
    shared.expert = expert;
    add_space(4.0f);

    // Has to come before the picture, which takes its title and colour from the recognised preset.
    recognise_preset(host, state);
    // The frame it was set in: a window whose editor is no longer drawn
    // fits its content again.
    ui.store_memory(window_memory_key(ui, "fit-keep-height"), ImGui::GetFrameCount());

    const bool simple = view == SynthView::Simple;
    // The whole-window setting counts only in the Simple view, so leaving that view changes the
    // layout even though the setting itself stays.
    const auto whole = static_cast<std::uint8_t>(simple && state.whole_window);
    if (static_cast<std::uint8_t>(view) != state.last_view || whole != state.last_whole_window) {
        state.last_view = static_cast<std::uint8_t>(view);
        state.last_whole_window = whole;
        // The old measurement belongs to another layout. Zero means "not measured", so the picture
        // takes its least height for one frame while the new rest is found.
        state.rest_height = 0.0f;
    }
    const float least = simple ? k_synth_simple_picture_min : k_synth_picture_min;
    const float room = ImGui::GetContentRegionAvail().y;
    // With 700 points of room and a rest of 400, the picture is 299 high and one point stays
    // spare, so rounding does not push the content past the window. If the room runs short, the
    // picture stays at its least height and the content runs longer.
    const float picture_height =
        state.rest_height == 0.0f ? least : std::max(least, std::floor(room - state.rest_height - 1.0f));
    const float picture_top = ImGui::GetCursorScreenPos().y;
    if (simple) {
        editors::Response picture = ui.allocate({ui.available_width(), picture_height}, editors::Sense::Click);
        editors::attach_tooltip(
            picture, editors::tr("Click for another picture of the sound, double-click to give it the whole window"));
        // The window, not the editor, decides when its next frame comes.
        if (tall_picture(ui, picture, display, state, picture_colour(ui, state)))
            ui.request_repaint_after(std::chrono::milliseconds(35));
        continue_below(picture.rect.max.y, k_gap);
    } else {
        // The smaller picture senses hovering only; changing the kind of picture and giving it the
        // whole window belong to the Simple view.
        const editors::Response picture = ui.allocate({ui.available_width(), picture_height}, editors::Sense::Hover);
        compact_picture(ui, picture.rect, display, state);
        continue_below(picture.rect.max.y, k_gap);
    }

    // A whole-window picture replaces the cards, but the keyboard below is still drawn for a
    // track.
    if (!(simple && state.whole_window))
        view_content(ui, host, view, state, expert, dialogs);

    if (host.owner().kind == ChainOwner::Kind::Track) {
        state.keyboard_track = host.owner().id;
        ImGui::BeginGroup();
        keyboard_bar(ui, host, state);
        ImGui::EndGroup();
        computer_keyboard_step(ui, host, state, has_keyboard);
        synth_piano(ui, host, state);
    } else {
        // An insert that is not on a track has no keyboard, so the state must not go on naming the
        // track of an earlier frame.
        state.keyboard_track.reset();
    }

    // The lowest point that any item in this window has reached, which covers the cards and the
    // keyboard alike.
    const float bottom = ImGui::GetCurrentWindowRead()->DC.CursorMaxPos.y;
    const float rest = std::max(0.0f, (bottom - picture_top) - picture_height);
    // The picture takes the new room on the next frame: ask for it, or the
    // window shows the old layout until its next input.
    if (rest != state.rest_height)
        ui.request_repaint();
    // The picture's own height is left out of the rest, so growing the picture does not change it.
    // Once the content below keeps its height, the two agree and the repaint requests stop.
    state.rest_height = rest;

    modulation_drop_step(ui, host, state);

    screenshot_step(ui, host);
}

} // namespace orvella::ui
