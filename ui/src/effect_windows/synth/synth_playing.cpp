/*
 * Draws the synthesizer editor's tab row, its keyboard row and its on-screen piano, and turns
 * mouse and letter playing into live MIDI messages for the track that owns the insert. The drawing
 * functions run once a frame and keep what must last between frames in `SynthEditorState`: the
 * lowest note of the piano, the notes the letters hold and the one note the mouse holds. A note
 * that starts is recorded there, and the record is what its note-off is later made from, so a
 * record must not be dropped before its note-off is sent. `view_bar` hosts `playing_controls` in a
 * child window at its right end. `release_synth_notes` ends whatever is still recorded without
 * needing the insert's host.
 */
#include "effect_windows/synth/synth_playing.hpp"

#include "keys/piano_notes.hpp"

#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/midi/midi_queue.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

constexpr Rgba k_arm_red = Rgba::rgb(232, 72, 72);
constexpr editors::FontId k_tab_font{editors::proportional_family, 12.5f};
constexpr editors::FontId k_pill_font{editors::proportional_family, 12.0f};
constexpr editors::FontId k_playing_caption_font{editors::proportional_family, 9.5f};
constexpr editors::FontId k_range_font{editors::monospace_family, 11.0f};
constexpr editors::FontId k_c_font{editors::proportional_family, 9.0f};
constexpr editors::FontId k_letter_font{editors::proportional_family, 10.0f};
constexpr float k_tab_height = 24.0f;
// Also the height of the child window in `view_bar`, and `place` centres pills by it, so the three
// stay aligned only while they share this value.
constexpr float k_pill_height = 26.0f;
// The piano never gets narrower than this, even when the editor does. From a C it shows 22 white
// keys, so each is at least about 19 points wide.
constexpr float k_piano_least = 420.0f;
constexpr float k_piano_height = 84.0f;

// Both texts are looked up in the translation when drawn. The untranslated label is also the tab's
// ImGui ID, so two tabs must not share one.
struct Tab {
    std::string_view label;
    std::string_view hover;
};
// The order is a contract with `SynthView`: `view_bar` casts the index of a tab to the view and
// back. Moving an entry without the enumeration opens the wrong view, and also shifts which tabs
// offer the Expert toggle.
constexpr std::array<Tab, 6> k_tabs{{
    {"Simple", "The sound, its macros and its effects"},
    {"Oscillators", "The two oscillators, their wavetables, the sub and the noise"},
    {"Filter and envelope", "The filter, the envelope, how the notes follow each other and the output"},
    {"Modulation", "The LFOs, the second envelope, and what they and the playing modulate"},
    {"Arpeggiator and effects", "The arpeggiator, the chorus, the delay and the reverb"},
    {"Macros", "The four macros of the simple view: their names and what each one moves"},
}};

/** The letters lettered on the piano, and the semitone each plays. */
struct Letter {
    editors::Key key;
    char text;
    std::int32_t semitone;
};
// Read only by `synth_piano` to paint the letters. The notes themselves come from
// `piano_editor_frame`, so a changed semitone here moves a letter on the picture and not the note
// it plays.
constexpr std::array<Letter, 13> k_letters{{{editors::Key::A, 'A', 0},
                                            {editors::Key::W, 'W', 1},
                                            {editors::Key::S, 'S', 2},
                                            {editors::Key::E, 'E', 3},
                                            {editors::Key::D, 'D', 4},
                                            {editors::Key::F, 'F', 5},
                                            {editors::Key::T, 'T', 6},
                                            {editors::Key::G, 'G', 7},
                                            {editors::Key::Y, 'Y', 8},
                                            {editors::Key::H, 'H', 9},
                                            {editors::Key::U, 'U', 10},
                                            {editors::Key::J, 'J', 11},
                                            {editors::Key::K, 'K', 12}}};

editors::Palette palette_of(editors::Ui& ui) { return editors::theme_palette(ui.dark_mode()); }

bool black_note(std::int32_t note) noexcept {
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again: -2 gives -2, then 10, which is a black key.
    const std::int32_t s = ((note % 12) + 12) % 12;
    return s == 1 || s == 3 || s == 6 || s == 8 || s == 10;
}

/** Sends one live message to the editor's track; a note above 127 is
    never sent, and the engine drops what its queue cannot take.  [ui] */
void send(InsertParamHost& host, std::array<std::uint8_t, 3> bytes) {
    Document& document = host.document();
    // Only an insert on a track has a track id to address; for another kind of owner the id would
    // mean something else, so the message is dropped.
    if (!document.engine || host.owner().kind != ChainOwner::Kind::Track || bytes[1] > 127)
        return;
    document.engine->send_midi(host.owner().id,
                               static_cast<std::uint32_t>(midi::pack_midi_word(bytes[0], bytes[1], bytes[2])));
}

// Copies the editor's state into the form `piano_editor_frame` works on; `store_notes` is the way
// back. The base is held to 0 to 96. At 96 the piano reaches up to 132, so its last five notes,
// 128 to 132, are drawn but silent.
PianoNotes notes_of(const editors::SynthEditorState& state) {
    PianoNotes notes;
    notes.base_note = static_cast<std::uint32_t>(std::clamp(state.keyboard_base, 0, 96));
    for (const auto& [key, note] : state.held_keys)
        notes.held.emplace_back(static_cast<editors::Key>(key), note);
    return notes;
}

// Replaces the whole list instead of merging, so a letter released during the frame disappears
// from the state. The key is narrowed to one byte, which requires key values that fit in it.
void store_notes(editors::SynthEditorState& state, const PianoNotes& notes) {
    state.keyboard_base = static_cast<std::int32_t>(notes.base_note);
    state.held_keys.clear();
    for (const auto& [key, note] : notes.held)
        state.held_keys.emplace_back(static_cast<std::uint8_t>(key), note);
}

/** Ends the notes the letters hold.  [ui] */
void release_held_keys(InsertParamHost& host, editors::SynthEditorState& state) {
    // The note-offs must go out before the list is cleared, because the list is the only record of
    // which notes the letters started.
    for (const auto& [key, note] : state.held_keys)
        send(host, {0x80, note, 0});
    state.held_keys.clear();
}

/** One tab: its label in a box as wide as the text, highlighted while on. */
editors::Response view_tab(editors::Ui& ui, const Tab& tab, bool on) {
    const std::string label(editors::tr(tab.label));
    const ImVec2 size = ui.fonts().text_size(label, k_tab_font);
    // The ID comes from the untranslated label, so it stays the same when the language, and with
    // it the drawn text, changes.
    ImGui::PushID(tab.label.data(), tab.label.data() + tab.label.size());
    // The space is allocated before anything is painted, since the fill depends on the hover that
    // the allocation reports. The 20 extra points leave 10 on each side of the text.
    editors::Response r = ui.allocate({size.x + 20.0f, k_tab_height}, editors::Sense::Click);
    ImGui::PopID();
    const editors::Palette palette = palette_of(ui);
    editors::Painter painter = ui.painter();
    if (on || r.hovered)
        painter.rect_filled(r.rect, palette.corner_radius, on ? palette.widget_active_fill : palette.widget_hover_fill);
    painter.text(r.rect.center(), editors::center_center, label, k_tab_font, on ? palette.text : palette.text_weak);
    editors::attach_tooltip(r, editors::tr(tab.hover));
    return r;
}

/** A pill of `size` at the cursor, sensing clicks, with the pointing hand. */
editors::Response pill(editors::Ui& ui, std::string_view id, Vec2 size) {
    // Only reserves the space and reports the mouse; the caller paints the pill into the returned
    // rectangle.
    ImGui::PushID(id.data(), id.data() + id.size());
    editors::Response r = ui.allocate(size, editors::Sense::Click);
    ImGui::PopID();
    if (r.hovered)
        ui.set_cursor(editors::CursorIcon::PointingHand);
    return r;
}

/** A small octave button with a drawn triangle pointing `left` or right. */
editors::Response octave_button(editors::Ui& ui, bool left, std::string_view hover) {
    ImGui::PushID(left ? "octave-down" : "octave-up");
    editors::Response r = ui.allocate({20.0f, 18.0f}, editors::Sense::Click);
    ImGui::PopID();
    const editors::Palette palette = palette_of(ui);
    editors::Painter painter = ui.painter();
    painter.rect_filled(r.rect, 3.0f, r.hovered ? palette.widget_hover_fill : palette.widget_fill);
    const Vec2 c = r.rect.center();
    // The sign of `dx` mirrors the triangle: for the left button the tip lies 3.5 points left of
    // the centre and the upright edge 3.5 points right of it.
    const float dx = left ? -3.5f : 3.5f;
    const std::array<Vec2, 3> triangle{Vec2{c.x + dx, c.y}, Vec2{c.x - dx, c.y - 4.0f}, Vec2{c.x - dx, c.y + 4.0f}};
    painter.path(triangle, true, palette.text, editors::Stroke{});
    editors::attach_tooltip(r, hover);
    return r;
}

/** The piano's keys: white ones in order, then black ones. */
struct PianoKeyRect {
    Rect rect;
    std::int32_t note = 0;
    bool black = false;
};

// Lays out 37 notes, three octaves and the closing one, over `area`. From a C that makes 22 white
// and 15 black keys. The white keys must come first and in order, because `key_under` uses a white
// key's position as its index in this list.
std::vector<PianoKeyRect> piano_keys(Rect area, std::int32_t base) {
    std::vector<std::int32_t> whites;
    for (std::int32_t n = base; n <= base + 36; ++n)
        if (!black_note(n))
            whites.push_back(n);
    std::vector<PianoKeyRect> keys;
    if (whites.empty())
        return keys;
    const float ww = area.width() / static_cast<float>(whites.size());
    for (std::size_t i = 0; i < whites.size(); ++i)
        keys.push_back({Rect{{area.min.x + static_cast<float>(i) * ww, area.min.y},
                             {area.min.x + static_cast<float>(i + 1) * ww, area.max.y}},
                        whites[i], false});
    // A black key sits across the border between two white ones, from 0.3 of a white key's width
    // before it to 0.3 after. With white keys 20 wide, the first border is at 20 and the black key
    // spans 14 to 26. The second condition stops a black key from being added above the last note.
    for (std::size_t i = 0; i < whites.size(); ++i)
        if (black_note(whites[i] + 1) && whites[i] < base + 36) {
            const float x = area.min.x + static_cast<float>(i + 1) * ww - 0.3f * ww;
            keys.push_back({Rect{{x, area.min.y}, {x + 0.6f * ww, area.min.y + 0.6f * area.height()}},
                            whites[i] + 1, true});
        }
    return keys;
}

/** The note and velocity under `p` while the mouse holds the piano: black
    keys first, else the white key at its x (the lowest one left of the
    piano, none right of it, whatever the height).  */
std::optional<std::pair<std::int32_t, std::uint8_t>> key_under(const std::vector<PianoKeyRect>& keys, Rect area,
                                                               Vec2 p) {
    // Black keys lie on top of the white ones, so they are tested first; otherwise the white key
    // beneath would take the click.
    for (const PianoKeyRect& k : keys)
        if (k.black && p.x >= k.rect.min.x && p.x <= k.rect.max.x && p.y >= k.rect.min.y && p.y <= k.rect.max.y)
            return std::pair{k.note, piano_velocity((p.y - k.rect.min.y) / k.rect.height())};
    const auto whites = static_cast<std::size_t>(std::count_if(keys.begin(), keys.end(), [](const auto& k) { return !k.black; }));
    if (whites == 0)
        return std::nullopt;
    // The white key is computed from x instead of searched for: with keys 20 wide, 45 points from
    // the left gives 2.25, so index 2, the third white key. A point exactly on the right edge
    // gives the number of white keys and therefore no note.
    const float ww = area.width() / static_cast<float>(whites);
    const float at = std::floor((p.x - area.min.x) / ww);
    const std::size_t index = at < 0.0f ? 0 : static_cast<std::size_t>(at);
    if (index >= whites)
        return std::nullopt;
    return std::pair{keys[index].note, piano_velocity((p.y - area.min.y) / area.height())};
}

} // namespace

void set_track_armed(Document& document, std::uint64_t track, bool armed) {
    // `armed` is the wanted state, not a toggle; the caller does the inverting.
    document.history.change_without_step([&](Project& p) { p.set_grouped_flag(track, GroupProperty::Arm, armed); });
}

// Places the pills from right to left: the arm pill at the right end, then Panic to its left. The
// origin and the width are read before the first pill, because each placement moves the cursor
// they are measured from.
void playing_controls(editors::Ui& ui, InsertParamHost& host) {
    Document& document = host.document();
    const editors::Palette palette = palette_of(ui);
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    float right = origin.x + ui.available_width();
    const float middle = origin.y + ImGui::GetContentRegionAvail().y / 2.0f;
    // Takes `width` off the free space and puts the cursor at the new left end, so it must run
    // just before the pill it is for and with the same width. With the right end at 800, a pill of
    // 120 starts at 680; after the gap of 4, one of 60 starts at 616.
    const auto place = [&](float width) {
        right -= width;
        ImGui::SetCursorScreenPos(ImVec2(right, middle - k_pill_height / 2.0f));
    };

    // Null when the insert's owner is not a track or the project has no track of that id; the arm
    // pill is then left out.
    const Track* track = host.owner().kind == ChainOwner::Kind::Track ? document.project().track(host.owner().id) : nullptr;
    if (track != nullptr) {
        const bool armed = track->armed;
        const std::string text(editors::tr(armed ? "Track armed" : "Arm the track"));
        // The 40 points are the 27 before the text, where the dot sits, and 13 after it.
        const float width = ui.fonts().text_size(text, k_pill_font).x + 40.0f;
        place(width);
        editors::Response r = pill(ui, "arm", {width, k_pill_height});
        editors::Painter painter = ui.painter();
        const Rgba fill = armed ? editors::scale_opacity(k_arm_red, r.hovered ? 0.3f : 0.22f)
                                : (r.hovered ? palette.widget_hover_fill : palette.widget_fill);
        painter.rect(r.rect, 13.0f, fill, editors::Stroke{1.0f, armed ? k_arm_red : palette.line});
        const Vec2 dot{r.rect.min.x + 15.0f, r.rect.center().y};
        if (armed) {
            painter.circle_filled(dot, 9.0f, Rgba{116, 36, 36, 128});
            painter.circle_filled(dot, 5.0f, k_arm_red);
        } else {
            painter.circle_stroke(dot, 4.5f, editors::Stroke{1.5f, r.hovered ? k_arm_red : Rgba{162, 50, 50, 179}});
        }
        painter.text({r.rect.min.x + 27.0f, r.rect.center().y}, editors::Anchor{editors::Align::Min, editors::Align::Center},
                     text, k_pill_font, armed ? palette.text : palette.text_weak);
        editors::attach_tooltip(r, editors::tr("Armed, the track plays what your MIDI keyboard sends, and records it"));
        if (r.clicked)
            set_track_armed(document, track->id, !armed);
    }
    // Taken off even without an arm pill, so Panic then ends 4 points before the right end.
    right -= 4.0f;

    const std::string panic(editors::tr("Panic"));
    const float width = ui.fonts().text_size(panic, k_pill_font).x + 24.0f;
    place(width);
    editors::Response r = pill(ui, "panic", {width, k_pill_height});
    editors::Painter painter = ui.painter();
    const Rgba fill = r.pressed ? palette.widget_active_fill : r.hovered ? palette.widget_hover_fill : palette.widget_fill;
    painter.rect(r.rect, 13.0f, fill, editors::Stroke{1.0f, palette.line});
    painter.text(r.rect.center(), editors::center_center, panic, k_pill_font, r.hovered ? palette.text : palette.text_weak);
    editors::attach_tooltip(r, editors::tr("Every note off, the held arpeggio's too, on every instrument"));
    // Goes to the engine without a track id, so unlike `send` it also works when the insert is not
    // on a track.
    if (r.clicked && document.engine)
        document.engine->panic();
}

void view_bar(editors::Ui& ui, editors::SynthView& view, bool& expert, InsertParamHost& host) {
    const float start = ImGui::GetCursorScreenPos().x;
    const float row_top = ImGui::GetCursorScreenPos().y;
    for (std::size_t i = 0; i < k_tabs.size(); ++i) {
        // The wider gaps after the first tab and before the last set Simple and Macros apart from
        // the four detailed views.
        if (i > 0)
            ImGui::SameLine(0.0f, i == 1 || i == 5 ? 10.0f : 2.0f);
        // A clicked tab has already been painted with the old view, so its highlight appears in
        // the next frame, while the Expert toggle below already follows the new view.
        if (view_tab(ui, k_tabs[i], static_cast<std::size_t>(view) == i).clicked)
            view = static_cast<editors::SynthView>(i);
    }
    const auto v = static_cast<std::uint8_t>(view);
    // Only the four detailed views offer the toggle. `expert` keeps its value while the toggle is
    // hidden.
    if (v >= 1 && v <= 4) {
        ImGui::SameLine(0.0f, 8.0f);
        editors::Response r = editors::led_toggle(ui, expert, editors::tr("Expert"));
        editors::attach_tooltip(r, editors::tr("Shows the controls few sounds need: fine tuning, FM, sync and ring, key "
                                               "tracking, drift, the depth of the LFOs, MPE"));
        if (r.clicked)
            expert = !expert;
    }
    ImGui::SameLine(0.0f, 8.0f);
    // The toolkit puts a child window on whole points, its corner and its
    // size floored: start it on a whole point and measure its width from
    // there, or its right end, and Panic with it, falls short of the bar's.
    const float left = std::floor(ImGui::GetCursorScreenPos().x);
    // At least 1, because ImGui reads a child width of zero or less as a request for the remaining
    // space. With the cursor at 100.6 and 300 points available, the child starts at 100 and asks
    // for 300.6, so its right end stays at 400.6 before flooring.
    const float width = std::max(ImGui::GetCursorScreenPos().x + ui.available_width() - left, 1.0f);
    (void)start;
    ImGui::SetCursorScreenPos(ImVec2(left, row_top));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    if (ImGui::BeginChild("playing-controls", ImVec2(width, k_pill_height), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        playing_controls(ui, host);
    // ImGui requires this call whatever `BeginChild` returned, so it stands outside the condition.
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// A base of 48 gives C3 to C6, and 0 starts at C-1. The letter is fixed, so the text is right only
// for a base that is a multiple of 12; the octave buttons keep it one, since they move by 12 and
// stop at 0 and 96.
std::string keyboard_range_text(std::int32_t base) {
    const auto octave = [](std::int32_t n) {
        return static_cast<std::int32_t>(std::floor(static_cast<double>(n) / 12.0)) - 1;
    };
    return "C" + std::to_string(octave(base)) + " \xE2\x80\x93 C" + std::to_string(octave(base + 36));
}

void keyboard_bar(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state) {
    const editors::Palette palette = palette_of(ui);
    (void)editors::label(ui, editors::tr("KEYBOARD"), k_playing_caption_font, palette.text_weak);
    ImGui::SameLine();
    // Moving the base leaves sounding notes alone. The state records note numbers, not positions
    // on the piano, so a later release still ends the note that was started.
    if (octave_button(ui, true, editors::tr("Octave down (Z)")).clicked)
        state.keyboard_base = std::max(state.keyboard_base - 12, 0);
    ImGui::SameLine();
    // After the buttons' clicks, so the label shows the new range at once.
    const editors::Response down_label = editors::label(ui, keyboard_range_text(state.keyboard_base), k_range_font, palette.text);
    (void)down_label;
    ImGui::SameLine();
    if (octave_button(ui, false, editors::tr("Octave up (X)")).clicked)
        state.keyboard_base = std::min(state.keyboard_base + 12, 96);
    ImGui::SameLine(0.0f, 8.0f);
    editors::Response toggle = editors::toggle_button(ui, editors::tr("Computer keyboard"), state.computer_keyboard);
    editors::attach_tooltip(toggle, editors::tr("Play with the letters: A S D F G H J K for the white keys, W E T Y U for "
                                                "the black ones, Z and X for the octave"));
    if (toggle.clicked) {
        state.computer_keyboard = !state.computer_keyboard;
        // The letters' releases no longer reach the editor once it is off:
        // end what they hold now rather than leave it sounding.
        if (!state.computer_keyboard)
            release_held_keys(host, state);
    }
}

// The lower on the key, the louder: the top gives 30, the middle 78 and the bottom edge 127. A
// fraction that is not finite counts as 0, and must be caught before the clamp, which lets NaN
// through. The result must not be 0, since MIDI takes a note-on of velocity 0 as a note-off.
std::uint8_t piano_velocity(float fraction) noexcept {
    const float f = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    return static_cast<std::uint8_t>(std::max(1.0f, std::floor(f * 97.0f + 30.0f)));
}

// Runs one frame of letter playing on a copy of the state and writes the copy back. Without the
// write-back, an octave moved by a letter or a note just started would be forgotten, and its
// release would have nothing to end. The callback holds `host` by reference, so it must not
// outlive this call.
void computer_keyboard_step(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state,
                            bool has_keyboard) {
    PianoNotes notes = notes_of(state);
    piano_editor_frame(ui, notes, state.computer_keyboard, has_keyboard,
                       [&host](std::array<std::uint8_t, 3> bytes) { send(host, bytes); });
    store_notes(state, notes);
}

// Handles the mouse first and paints afterwards, so a key lights up in the same frame in which its
// note starts. The mouse plays one note at a time.
void synth_piano(editors::Ui& ui, InsertParamHost& host, editors::SynthEditorState& state) {
    const editors::Response r =
        ui.allocate({std::max(ui.available_width(), k_piano_least), k_piano_height}, editors::Sense::ClickAndDrag);
    const Rect area = r.rect;
    const std::int32_t base = state.keyboard_base;
    const std::vector<PianoKeyRect> keys = piano_keys(area, base);

    std::optional<std::pair<std::int32_t, std::uint8_t>> chosen;
    const std::optional<Vec2> pointer = ui.input().pointer;
    if ((r.pressed || r.dragged) && pointer)
        chosen = key_under(keys, area, *pointer);
    // Clearing the choice here, before `send` would drop it, keeps the state from recording a note
    // that never started. Sliding onto such a key also ends the note before it, through the branch
    // below.
    if (chosen && chosen->first > 127)
        chosen.reset();  // drawn, but plays nothing
    if (chosen) {
        // Staying on the same key sends nothing, so the velocity is the one at which the key was
        // entered. Sliding from 60 to 62 sends the note-off for 60 first and then the note-on for
        // 62.
        if (!(state.mouse_note_on && state.mouse_note == chosen->first)) {
            if (state.mouse_note_on)
                send(host, {0x80, state.mouse_note, 0});
            const auto note = static_cast<std::uint8_t>(chosen->first);
            send(host, {0x90, note, chosen->second});
            state.mouse_note_on = true;
            state.mouse_note = note;
        }
    } else if (state.mouse_note_on) {
        // Reached when the button is let go, and also when the pointer is gone, slides past the
        // right end or lies on a key above 127.
        send(host, {0x80, state.mouse_note, 0});
        state.mouse_note_on = false;
    }

    const editors::Palette palette = palette_of(ui);
    // Compares note numbers, so after an octave change a held note lights its key at the new
    // place, or none if it is now outside the piano.
    const auto held = [&](std::int32_t note) {
        if (state.mouse_note_on && state.mouse_note == note)
            return true;
        return std::any_of(state.held_keys.begin(), state.held_keys.end(),
                           [note](const auto& h) { return h.second == note; });
    };
    editors::Painter painter = ui.painter();
    for (const PianoKeyRect& k : keys) {
        if (k.black)
            continue;
        // Half a point off each side leaves a gap of one point between neighbouring white keys.
        const Rect key{{k.rect.min.x + 0.5f, k.rect.min.y}, {k.rect.max.x - 0.5f, k.rect.max.y}};
        painter.rect(key, 3.0f, editors::Corners::bottom, held(k.note) ? palette.accent : Rgba::rgb(232, 232, 232),
                     editors::Stroke{});
        // Uses the same octave numbers as `keyboard_range_text`: note 60 is lettered C4.
        if (k.note % 12 == 0)
            painter.text({key.center().x, area.max.y - 4.0f}, editors::Anchor{editors::Align::Center, editors::Align::Max},
                         "C" + std::to_string(k.note / 12 - 1), k_c_font, Rgba::rgb(110, 110, 110));
    }
    // A second pass, because the black keys overlap the white ones and must be painted over them.
    for (const PianoKeyRect& k : keys)
        if (k.black)
            painter.rect(k.rect, 2.0f, editors::Corners::bottom, held(k.note) ? palette.accent : Rgba::rgb(28, 28, 28),
                         editors::Stroke{});
    if (state.computer_keyboard)
        for (const Letter& l : k_letters) {
            const std::int32_t note = base + l.semitone;
            const auto key = std::find_if(keys.begin(), keys.end(), [note](const auto& k) { return k.note == note; });
            if (key == keys.end())
                continue;
            // Measured from the key's own lower edge, so letters on black keys sit higher up; on a
            // white C the 16 points keep the letter above the octave name.
            painter.text({key->rect.center().x, key->rect.max.y - 16.0f},
                         editors::Anchor{editors::Align::Center, editors::Align::Max}, std::string(1, l.text),
                         k_letter_font, key->black ? Rgba::rgb(200, 200, 200) : Rgba::rgb(90, 90, 90));
        }
    // Asks for another frame while a note is held, so that its release is noticed even if nothing
    // else makes the interface redraw.
    if (state.mouse_note_on || !state.held_keys.empty())
        ui.request_repaint();
}

// Ends the letters' notes and the mouse's note through the track id stored in the state, so it
// needs no host. `keyboard_track` must be the track the notes were sent to, or their note-offs go
// elsewhere.
void release_synth_notes(Document& document, editors::SynthEditorState& state) {
    if (document.engine && state.keyboard_track) {
        for (const auto& [key, note] : state.held_keys)
            document.engine->send_midi(*state.keyboard_track,
                                       static_cast<std::uint32_t>(midi::pack_midi_word(0x80, note, 0)));
        if (state.mouse_note_on)
            document.engine->send_midi(*state.keyboard_track,
                                       static_cast<std::uint32_t>(midi::pack_midi_word(0x80, state.mouse_note, 0)));
    }
    // Cleared even when there was no engine or track to send to, so the records do not outlast
    // this call, and a second call sends nothing.
    state.held_keys.clear();
    state.mouse_note_on = false;
}

} // namespace orvella::ui
