/*
 * Draws one oscillator's wavetable card, or a plain help card, in dark colours. The oscillator's
 * wave parameter decides the body: when it selects the wavetable wave, the card shows the table
 * choice, the file row, a description and a stacked picture of the table's frames with a position
 * knob; otherwise it shows the help text and a button that switches the wave over. Parameters are
 * read from the insert host on each draw, so a click writes there and the next draw shows the new
 * body.
 */
#include "effect_windows/synth/synth_cards.hpp"

#include "dialogs/dialog_controls.hpp"
#include "effect_windows/effect_files.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/editors/controls/choices.hpp"
#include "orvella/editors/controls/widgets.hpp"
#include "orvella/editors/effects/synth/synth_values.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/editors/theme/palette.hpp"
#include "orvella/editors/toolkit/painter.hpp"
#include "orvella/engine/engine.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"
#include "orvella/ui/effect_windows/synth_editor.hpp"
#include "orvella/ui/effect_windows/synth_controls.hpp"
#include "orvella/ui/effect_windows/synth_routings.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace orvella::ui {
namespace {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

// Table choices below this are built in; this one and any above it mean the oscillator's own file
// slot.
constexpr std::uint64_t k_loaded_file = 8;
constexpr Rgba k_picture_fill = Rgba::rgb(20, 26, 34);
constexpr Rgba k_error_red = Rgba::rgb(220, 70, 60);
constexpr editors::FontId k_title_font{editors::proportional_family, 12.5f};
constexpr editors::FontId k_note_font{editors::proportional_family, 11.0f};
constexpr editors::FontId k_empty_font{editors::proportional_family, 10.0f};
constexpr std::size_t k_curves = 10;
constexpr std::size_t k_frame_curve_points = 49;
constexpr float k_table_choice_width = 110.0f;

constexpr std::string_view k_help =
    "A wavetable is a row of waves: the position glides from one to the next, so the sound changes as it plays. "
    "Move it with an LFO or an envelope.";

constexpr std::array<std::string_view, 9> k_descriptions{
    "Sine, triangle, saw then square: from soft to bright",
    "A saw built up harmonic by harmonic: opens like a filter",
    "A square narrowing to a thin pulse: hollow, nasal sweeps",
    "A voice going through the vowels a, e, i, o, u: talking pads and basses",
    "Partials climbing the spectrum: bells first, then harsh metal",
    "A saw restarted every cycle, rising in pitch: the screaming sync lead",
    "A sine folded back harder and harder: growling, gritty basses",
    "Drawbars pulled out one by one: from a flute to the full organ",
    "Your own WAV file, cut into frames of 2048 samples as Serum and Vital save them",
};

// The text is translated with its {n} still in place and filled in afterwards, so one translation
// serves both oscillators and can put the number where its grammar needs it.
std::string numbered(std::string_view text, int n) {
    return editors::fill_placeholders(editors::tr(text), {{"n", std::to_string(n)}});
}

/** The dark look over the card's area, whatever the theme: the toolkit's
    own dark colours (the theme's selection colours kept) for its widgets,
    and the dark palette for the controls painted here, so that a drop-down
    or a button never shows dark text on a dark frame. Undone when it ends. */
class DarkCardStyle {
public:
    explicit DarkCardStyle(editors::Ui& ui) : ui_(ui), preference_(ui.theme_preference()) {
        ImGuiStyle dark;
        ImGui::StyleColorsDark(&dark);
        for (int c = 0; c < ImGuiCol_COUNT; ++c) {
            if (c == ImGuiCol_TextSelectedBg || c == ImGuiCol_Header || c == ImGuiCol_HeaderHovered ||
                c == ImGuiCol_HeaderActive)
                continue;
            ImGui::PushStyleColor(c, dark.Colors[c]);
            // Four colours are skipped, so the pushes are counted; popping more or fewer would
            // upset colours pushed outside the card.
            ++pushed_;
        }
        ui_.set_theme_preference(editors::ThemePreference::Dark);
    }
    // The colour stack is last in, first out: whatever is pushed during this object's life has to
    // be popped before it ends.
    ~DarkCardStyle() {
        ui_.set_theme_preference(preference_);
        ImGui::PopStyleColor(pushed_);
    }
    DarkCardStyle(const DarkCardStyle&) = delete;
    DarkCardStyle& operator=(const DarkCardStyle&) = delete;

private:
    editors::Ui& ui_;
    editors::ThemePreference preference_;
    int pushed_ = 0;
};

/** A dimmed note wrapped at the area's right edge. */
void dimmed_note(editors::Ui& ui, std::string_view text) {
    ImGui::PushTextWrapPos(0.0f);
    (void)dialog_wrapped_text(ui, text, k_note_font, editors::theme_palette(ui.dark_mode()).text_weak);
    ImGui::PopTextWrapPos();
}

/** A child area over `size` at the cursor, with an id of its own. */
template <class Content>
void child_area(const char* id, Vec2 size, Content&& content) {
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // Sizes are lifted to at least 1 since the toolkit reads 0 as all the space left and a
    // negative size as a distance from the far edge. EndChild has to follow whatever BeginChild
    // returns; only the content is skipped when the area is hidden.
    if (ImGui::BeginChild(id, ImVec2(std::max(size.x, 1.0f), std::max(size.y, 1.0f)), false,
                          ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse))
        content();
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

/** The table oscillator `n` plays with the table choice `choice`: a
    built-in one below 8, else the one of its file slot.  */
dsp::SharedWavetable table_of(const InsertParamHost& host, int n, std::uint64_t choice) {
    // File slots are counted from 1 like the oscillators, so n is passed as it is. Null comes back
    // for a slot without a usable file, or for a choice beyond the built-in list.
    if (choice >= k_loaded_file)
        return wavetable_for_slot(host, static_cast<std::size_t>(n));
    const auto& builtin = dsp::builtin_wavetables();
    return choice < builtin.size() ? builtin[choice] : nullptr;
}

/** From the right edge leftwards: "Remove" with a file, "Load…", then the
    engine's error for the slot and the file's name, or "No file loaded".  */
void wavetable_file_row(editors::Ui& ui, const std::optional<std::string>& stored, InsertParamHost& host,
                        const dsp::FileSlot& slot, std::string_view table_id, FileDialogs* dialogs) {
    Document& document = host.document();
    const ChainOwner owner = host.owner();
    const std::uint64_t insert_id = host.id();
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    const float height = std::max(ImGui::GetContentRegionAvail().y, k_dialog_button_height);
    float right = origin.x + ui.available_width();
    // Takes the next item's place: right is the free edge, and the 6 taken off afterwards is the
    // gap to the item on the left. With right at 500, a button 70 wide starts at 430 and the next
    // item ends at 424.
    const auto place = [&](float width, float item_height) {
        right -= width;
        ImGui::SetCursorScreenPos(ImVec2(right, origin.y + (height - item_height) / 2.0f));
        right -= 6.0f;
    };
    const auto text_at = [&](std::string_view text, Rgba colour) {
        place(ui.fonts().text_size(text, k_note_font).x, ui.fonts().text_size(text, k_note_font).y);
        return editors::label(ui, text, k_note_font, colour);
    };

    // The path is a copy taken before the row, so after a click on Remove the old name is still
    // drawn for the rest of this frame.
    if (stored) {
        const std::string remove(editors::tr("Remove"));
        place(dialog_button_width(ui, remove), k_dialog_button_height);
        ImGui::PushID(slot.id.c_str());
        const editors::Response r = dialog_button_fill(ui, remove, std::nullopt);
        ImGui::PopID();
        if (r.clicked)
            (void)load_sound_file(document, owner, insert_id, slot.id, std::nullopt);  // clearing cannot fail
    }
    if (dialogs != nullptr) {
        place(dialog_button_width(ui, editors::tr("Load…")), k_dialog_button_height);
        if (effect_file_row(ui, document, *dialogs, owner, insert_id, slot)) {
            // Plays the new file at once.
            editors::Response write;
            // No control was moved here, so an empty response marked as changed carries the write,
            // and edit_done follows at once.
            write.changed = true;
            insert_param_knob(host, table_id, static_cast<float>(k_loaded_file), write);
            host.edit_done();
        }
    }
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    if (!stored) {
        (void)text_at(editors::tr("No file loaded"), palette.text_weak);
        return;
    }
    const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    const Result<std::string>* status = engine != nullptr ? engine->file_slot_status(insert_id, slot.id) : nullptr;
    // A missing engine or status shows nothing. The error is placed before the name and so stands
    // to its right.
    if (status != nullptr && !*status)
        (void)text_at(status->error().message, k_error_red);
    const FilePath path(*stored);
    const std::string_view name = path.file_name();
    editors::Response shown = text_at(name == ".." ? name : file_stem(name), palette.text);
    editors::attach_tooltip(shown, *stored);
}

void wavetable_header(editors::Ui& ui, int n, Rgba title_colour, bool plays, InsertParamHost& host,
                      std::string_view table_id, FileDialogs* dialogs) {
    editors::Response title = editors::label(ui, numbered("Wavetable {n}", n), k_title_font, title_colour);
    editors::attach_tooltip(title, editors::tr(k_help));
    if (!plays)
        return;
    ImGui::SameLine();
    ImGui::PushItemWidth(k_table_choice_width);
    editors::choice_param(ui, host, table_id);
    ImGui::PopItemWidth();

    const auto& files = host.info().files;
    // Slots are counted from 1: oscillator 2 with a single file slot stops here and gets no file
    // row.
    if (static_cast<std::size_t>(n) > files.size())
        return;
    const dsp::FileSlot& slot = files[static_cast<std::size_t>(n) - 1];
    // A copy of the path: a load or a removal in the row replaces the
    // insert's record.
    std::optional<std::string> stored;
    if (const Insert* insert = host.document().project().insert(host.owner(), host.id()); insert != nullptr)
        if (const auto found = insert->files.find(slot.id); found != insert->files.end())
            stored = found->second.str();
    ImGui::SameLine();
    child_area("wavetable-file", {ui.available_width(), k_dialog_button_height},
               [&] { wavetable_file_row(ui, stored, host, slot, table_id, dialogs); });
}

void wavetable_picture(editors::Ui& ui, int n, InsertParamHost& host, editors::SynthEditorState& state,
                       const OscillatorIds& ids) {
    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    const editors::Response area =
        ui.allocate({std::max(ui.available_width() - 90.0f, 120.0f), 54.0f}, editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    painter.rect_filled(area.rect, 6.0f, k_picture_fill);
    const dsp::SharedWavetable table = table_of(host, n, editors::stored_choice(param_or_zero(host, ids.table)));
    // An empty table has to be turned away here, as frames() - 1 below would wrap round.
    if (!table || table->frames() == 0) {
        painter.text(area.rect.center(), editors::center_center, editors::tr("Loaded file"), k_empty_font,
                     palette.text_weak);
    } else {
        float offset = 0.0f;
        // The live offset of the position is at place 12 for oscillator 1 and 13 for oscillator 2.
        // With no list, a short one or a value that isn't finite, the offset stays 0 and the
        // picture follows the knob alone.
        const std::size_t target = n == 2 ? 13 : 12;
        if (const auto* offsets = ui.find_memory<std::vector<float>>(live_offsets_key());
            offsets != nullptr && target < offsets->size() && std::isfinite((*offsets)[target]))
            offset = (*offsets)[target];
        // The knob runs in percent and the offset in fractions: 90 with an offset of 0.25 makes
        // 1.15, held at 1.
        const float p = std::clamp(param_or_zero(host, ids.position) / 100.0f + offset, 0.0f, 1.0f);
        const Rect inner{{area.rect.min.x + 6.0f, area.rect.min.y + 6.0f}, {area.rect.max.x - 6.0f, area.rect.max.y - 6.0f}};
        const float r = inner.width();
        const float h = inner.height();
        const float last = static_cast<float>(table->frames() - 1);
        std::array<Vec2, k_frame_curve_points> curve{};
        // Counts down from 9 to 0 so that the front curve is painted last, over those behind;
        // testing before the decrement suits an unsigned index.
        for (std::size_t k = k_curves; k-- > 0;) {
            const float v = static_cast<float>(k) / 9.0f;
            // Ten curves are spread over the table whatever its length. With 5 frames, curve 5 has
            // v = 0.556 and shows frame round(2.22) = 2; a single frame is drawn ten times.
            const auto frame = static_cast<std::size_t>(std::lround(std::min(v, 1.0f) * last));
            const std::span<const float> samples = table->frame(0, frame);
            for (std::size_t i = 0; i < k_frame_curve_points; ++i) {
                // Picks 49 of the 2048 samples, both ends included: point 24 reads sample 1023,
                // point 48 sample 2047.
                const std::size_t index = i + 1 < k_frame_curve_points ? i * 2047 / 48 : 2047;
                // Depth moves a curve right by up to 0.3 of the width and up by 0.45 of the
                // height. Each curve is 0.7 wide and swings 0.275 about its middle, so the back
                // one at sample 1 reaches 0.275 + 0.45 + 0.275 = 1, the top, and the front one at
                // -1 the bottom.
                const float x = inner.min.x + v * 0.3f * r + static_cast<float>(i) / 48.0f * 0.7f * r;
                const float y = inner.max.y - 0.55f * h / 2.0f - v * 0.45f * h - samples[index] * 0.55f * h / 2.0f;
                curve[i] = {x, y};
            }
            // Curves are 1/9 apart, so half of that picks the nearest: a position of 0.4 lights
            // curve 4 at 0.444 and not curve 3 at 0.333.
            const bool highlighted = std::abs(v - p) < 1.0f / 18.0f;
            const editors::Stroke stroke = highlighted
                                               ? editors::Stroke{1.8f, palette.accent}
                                               : editors::Stroke{1.0f, editors::scale_opacity(palette.accent,
                                                                                              0.18f + 0.2f * (1.0f - v))};
            painter.path(curve, false, editors::transparent, stroke);
        }
    }
    ImGui::SameLine();
    synth_knob(ui, host, state, ids.position, editors::tr("Position"), 38.0f);
}

void wavetable_offer(editors::Ui& ui, int n, InsertParamHost& host, std::string_view wave_id) {
    const float width = ui.available_width();
    const float x0 = ImGui::GetCursorScreenPos().x;
    const auto centred = [&](float w) {
        ImGui::SetCursorScreenPos(ImVec2(x0 + std::max(0.0f, (width - w) / 2.0f), ImGui::GetCursorScreenPos().y));
    };
    const std::string note = numbered("Oscillator {n} plays another wave.", n);
    centred(ui.fonts().text_size(note, k_note_font).x);
    (void)editors::label(ui, note, k_note_font, editors::theme_palette(ui.dark_mode()).text_weak);
    const std::string offer = numbered("Play it on oscillator {n}", n);
    centred(dialog_button_width(ui, offer));
    editors::Response r = dialog_button_fill(ui, offer, std::nullopt);
    if (r.clicked) {
        r.changed = true;
        insert_param_knob(host, wave_id, static_cast<float>(k_wavetable_wave), r);
        host.edit_done();
    }
}

} // namespace

void wavetable_card(editors::Ui& ui, int column, InsertParamHost& host, editors::SynthEditorState& state,
                    FileDialogs* dialogs) {
    // Column 1 belongs to oscillator 2; any other column falls to oscillator 1.
    const int n = column == 1 ? 2 : 1;
    // Has to be made before theme_palette is asked for below, and it lasts to the end of the card.
    const DarkCardStyle dark(ui);
    const OscillatorIds ids = oscillator_ids(n);
    const bool plays = editors::stored_choice(param_or_zero(host, ids.wave)) == k_wavetable_wave;
    ImGui::BeginGroup();
    wavetable_header(ui, n, editors::theme_palette(ui.dark_mode()).accent, plays, host, ids.table, dialogs);
    ImGui::EndGroup();
    if (plays) {
        // Held to the last description, the one for a loaded file, so a stored 11 reads entry 8
        // and not past the array.
        const std::uint64_t choice = std::min<std::uint64_t>(editors::stored_choice(param_or_zero(host, ids.table)),
                                                             k_descriptions.size() - 1);
        dimmed_note(ui, editors::tr(k_descriptions[choice]));
        ImGui::Dummy(ImVec2(0.0f, 4.0f));
        ImGui::BeginGroup();
        wavetable_picture(ui, n, host, state, ids);
        ImGui::EndGroup();
    } else {
        dimmed_note(ui, editors::tr(k_help));
        ImGui::Dummy(ImVec2(0.0f, 12.0f));
        child_area("wavetable-offer", {ui.available_width(), ImGui::GetContentRegionAvail().y},
                   [&] { wavetable_offer(ui, n, host, ids.wave); });
    }
}

void wavetable_help_card(editors::Ui& ui) {
    const DarkCardStyle dark(ui);
    dimmed_note(ui, editors::tr(k_help));
}

} // namespace orvella::ui
