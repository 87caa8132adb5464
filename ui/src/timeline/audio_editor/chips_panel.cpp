/*
 * Draws a strip of chips, one per kind of finding in the clip, and runs their menus. On each call
 * chips_panel takes its numbers from chip_counts, lays the chips out from left to right and passes
 * an open menu to retouch_chip_menu. A click on a chip's body toggles its kind in editor.shown. A
 * menu choice is carried out of the loop and ends either in the hit sensitivity or in
 * editor.request, which canvas_input later hands to run_editor_request, so the project is not
 * edited here.
 */
#include "orvella/ui/timeline/audio_editor/chips_panel.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/menus/menu_rows.hpp"
#include "orvella/ui/timeline/audio_editor/retouch.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/painter.hpp>
#include <orvella/editors/text/shown_numbers.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace orvella::ui {

namespace {

// Both texts are kept in English and go through editors::tr when they are shown, since the table
// is constexpr.
struct ChipTexts {
    const char* label;
    const char* hover;
};

// Indexed by the numeric value of ChipKind, so the rows have to follow the order of the enum.
constexpr std::array<ChipTexts, k_chip_kind_count> k_texts{ {
    { "Phrases",
      "Each phrase with its level line: pull one up or down, or bring them all to the same level from the menu" },
    { "Background", "What lies between the sounds: noise, leaking headphones, another instrument, the room. Pull "
                    "its line down to lower or remove it, up to bring it out; squeeze a pause by its handle" },
    { "Breaths", "The breath before each phrase. Pull a line down to soften them" },
    { "Sibilants", "Each S too sharp. Pull a line down: only its highs soften" },
    { "Clicks", "Mouth or cable clicks. Click a mark to repair it" },
    { "Clipping", "Peaks cut flat by a level too high. Click a mark to redraw it" },
    { "Hits", "Each note or hit by its attack. Slide one sideways to move it in time: it snaps to the hits of the "
              "track under the clip" },
} };

// A value beyond the last kind falls back to 0, which keeps the table lookups within bounds.
std::size_t kind_index(ChipKind kind) {
    const auto i = static_cast<std::size_t>(kind);
    return i < k_chip_kind_count ? i : 0;
}

// Alpha is scaled along with the colours: 200, 100, 50, 255 at 0.4 becomes 80, 40, 20, 102.
editors::Rgba rounded_scaled(editors::Rgba c, float f) {
    const auto ch = [f](std::uint8_t v) {
        return static_cast<std::uint8_t>(std::clamp(std::lround(static_cast<float>(v) * f), 0L, 255L));
    };
    return { ch(c.r), ch(c.g), ch(c.b), ch(c.a) };
}

editors::Rgba chip_kind_rgba(ChipKind kind) {
    const auto c = chip_kind_color(kind);
    return { c[0], c[1], c[2], c[3] };
}

bool row(editors::Ui& ui, const char* english) { return menu_row(ui, editors::tr(english), {}, false, true); }

// An entry belongs to a kind when its repair holds the variant alternative that chip_edit_kind
// names; the first match wins. The pointer leads into `entries`, so it holds only while that
// vector lives unchanged.
const AudioEdits::Entry* first_entry(const std::vector<AudioEdits::Entry>& entries, ChipKind kind) {
    const std::size_t index = chip_edit_kind(kind);
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const AudioEdits::Entry& e) { return e.repair.index() == index; });
    return found == entries.end() ? nullptr : &*found;
}

} // namespace

std::string_view chip_kind_name(ChipKind kind) { return editors::tr(k_texts[kind_index(kind)].label); }

// Draws the rows inside a popup the caller has already begun. When nothing is picked the choice
// keeps its default, which chips_panel recognises by the action -1.
ChipChoice retouch_chip_menu(editors::Ui& ui, ChipKind kind, const ChipMenuArgs& args) {
    ChipChoice choice;
    // The action numbers: 0 level in dB, 1 repair all, 2 same level, 3 shorten pauses to a number
    // of seconds, 4 pauses back, 5 hits onto the track, 6 hits onto the grid, 7 hits back, 8
    // sensitivity, 9 switch on or off, 10 take back. The request carries them on unchanged, and
    // k_words in canvas_input.cpp uses the same ones.
    const auto pick = [&](std::int32_t action, float value) { choice = { action, value }; };
    switch (kind) {
    case ChipKind::Phrases:
        if (row(ui, "Bring them all to the same level"))
            pick(2, 0.0f);
        break;
    case ChipKind::Background:
        if (row(ui, "Lower by 12 dB"))
            pick(0, -12.0f);
        // Removing has no action of its own: it is a level of -80 dB, an amplitude factor of
        // 0.0001.
        if (row(ui, "Remove"))
            pick(0, -80.0f);
        if (row(ui, "Bring out by 6 dB"))
            pick(0, 6.0f);
        ImGui::Separator();
        // The formatted seconds serve only the label; the choice carries the float itself.
        for (const float s : { 0.3f, 0.5f, 0.8f }) {
            char seconds[16];
            std::snprintf(seconds, sizeof seconds, "%.1f", static_cast<double>(s));
            const std::string text =
                editors::fill_placeholders(editors::tr("Shorten every pause to {s} s"), { { "s", editors::shown_decimals(seconds) } });
            if (menu_row(ui, text, {}, false, true))
                pick(3, s);
        }
        // The flag is tested before row(), because the call draws the row: the other way round it
        // would appear even with nothing to undo.
        if (args.has_shorten && row(ui, "Pauses back to their length"))
            pick(4, 0.0f);
        break;
    case ChipKind::Breaths:
        if (row(ui, "Lower by 9 dB"))
            pick(0, -9.0f);
        if (row(ui, "Remove"))
            pick(0, -80.0f);
        break;
    case ChipKind::Sibilants:
        if (row(ui, "Soften by 6 dB"))
            pick(0, -6.0f);
        break;
    case ChipKind::Clicks:
        if (row(ui, "Repair them all"))
            pick(1, 0.0f);
        break;
    case ChipKind::Clipping:
        if (row(ui, "Redraw them all"))
            pick(1, 0.0f);
        break;
    case ChipKind::Hits: {
        ImGui::TextUnformatted(editors::tr("Sensitivity: fewer or more hits").data());
        // The slider works on a copy because args is const. It reports each change while it is
        // dragged, so action 8 can come on many frames in a row.
        float value = args.hits_sensitivity;
        if (editors::decimal_slider("##hit-sensitivity", &value, 0.0f, 1.0f, "%.2f", ImGuiSliderFlags_AlwaysClamp))
            pick(8, value);
        ImGui::Separator();
        // Without a track under the clip there is nothing to name, and the row is left out.
        if (args.under_track_name) {
            const std::string text = editors::fill_placeholders(editors::tr("Every hit onto {track}"),
                                                                { { "track", *args.under_track_name } });
            if (menu_row(ui, text, {}, false, true))
                pick(5, 0.0f);
        }
        if (row(ui, "Every hit onto the grid"))
            pick(6, 0.0f);
        if (args.entry_state != 2 && row(ui, "Hits back in place"))
            pick(7, 0.0f);
        break;
    }
    }
    // entry_state is 0 for an entry switched off, 1 for one switched on and 2 for no entry, in
    // which case there is nothing to switch or take back.
    if (args.entry_state != 2) {
        ImGui::Separator();
        if (row(ui, args.entry_state == 1 ? "Switch off" : "Switch on"))
            pick(9, 0.0f);
        // Hits are excluded because they have their own row above, with action 7.
        if (kind != ChipKind::Hits && row(ui, "Take back"))
            pick(10, 0.0f);
    }
    return choice;
}

// Gives each kind the number its chip shows. Without an analysis the counts stay at their
// defaults, and the panel draws an ellipsis for a count that has no value.
std::array<ChipCount, k_chip_kind_count> chip_counts(const TimelineView& view, const Document& document,
                                                     const Clip& clip, AudioEditor& editor) {
    std::array<ChipCount, k_chip_kind_count> counts{};
    const ClipAnalysis* analysis = editor.analysis_result.get();
    if (analysis == nullptr)
        return counts;
    const Project& project = document.project();
    const PositionMapping mapping = PositionMapping::of(project, clip);
    const EditorSpan span = mapping.used_span();
    const std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
    const Detections detections = AudioEditor::detected_regions(editor, *analysis);
    const auto hits = AudioEditor::clip_hits(document, clip.source, editor);
    // Ten milliseconds of the file's own frames, whatever the project's rate.
    const std::size_t placements = hit_targets(*hits, entries, span.start, span.end, analysis->frames.rate / 100).size();
    for (const ChipKind kind : k_chip_kinds) {
        std::size_t count = 0;
        const AudioEdits::Entry* entry = first_entry(entries, kind);
        // For these four kinds an existing entry holds its own regions, so those are counted
        // instead of the detected ones. Clicks and clipping are counted from the detection even
        // when they have an entry.
        const bool counts_entry = kind == ChipKind::Phrases || kind == ChipKind::Background ||
                                  kind == ChipKind::Breaths || kind == ChipKind::Sibilants;
        // Hits come from the placements worked out above, which already take the entries into
        // account.
        if (kind == ChipKind::Hits)
            count = placements;
        else if (entry != nullptr && counts_entry)
            count = entry_regions(*entry).size();
        else
            count = detected_regions(*analysis, kind, detections, span.start, span.end, editor.aside_regions).size();
        // A kind that is shown is not dimmed even at a count of 0, so an active chip stays
        // readable.
        const bool shown = std::find(editor.shown.begin(), editor.shown.end(), kind) != editor.shown.end();
        counts[kind_index(kind)] = { count, count == 0 && !shown };
    }
    return counts;
}

void chips_panel(TimelineView& view, editors::Ui& ui, const Document& document, const Clip& clip,
                 AudioEditor& editor, editors::Rect strip) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::Visuals& visuals = ui.style().visuals;
    editors::Painter painter = ui.painter().with_clip_rect(strip);
    painter.rect_filled(strip, 0.0f, visuals.window_fill);

    const std::array<ChipCount, k_chip_kind_count> counts = chip_counts(view, document, clip, editor);
    const std::vector<AudioEdits::Entry> entries = edits_in_force(view, clip.id, &clip);
    const Project& project = document.project();
    // Shared by all the chips' menus. Only entry_state differs from chip to chip, and it is set in
    // the loop before a menu is drawn.
    ChipMenuArgs args;
    // The id may no longer lead to a track; the name then stays empty and the menu drops its row.
    if (editor.under_track)
        if (const Track* track = project.track(*editor.under_track))
            args.under_track_name = track->name;
    args.hits_sensitivity = editor.hits_sensitivity;
    args.has_shorten = std::any_of(entries.begin(), entries.end(), [](const AudioEdits::Entry& e) {
        return std::holds_alternative<AudioEdits::Shorten>(e.repair);
    });

    const editors::Rgba dim_text = rounded_scaled(palette.text_weak, 0.6f);
    const editors::FontId label_font{ editors::semibold_family, 12.0f };
    const editors::FontId count_font{ editors::proportional_family, 11.5f };
    const editors::FontId glyph_font{ editors::proportional_family, 11.0f };
    const ImGuiID panel = ui.make_id("audio-chips");
    const float cy = strip.center().y;
    float x = strip.min.x + 10.0f;
    // Filled by whichever menu is open and acted on after the loop, so that no chip is drawn from
    // a state that changed halfway through the strip.
    ChipChoice choice;
    ChipKind chosen_kind = ChipKind::Phrases;
    for (const ChipKind kind : k_chip_kinds) {
        const std::size_t index = kind_index(kind);
        // A thin line sets the hits apart from the other kinds and moves their chip 12 px further
        // right.
        if (kind == ChipKind::Hits) {
            painter.line_segment({ x + 6.0f, cy - 9.0f }, { x + 6.0f, cy + 9.0f }, { 1.0f, palette.well });
            x += 12.0f;
        }
        const AudioEdits::Entry* entry = first_entry(entries, kind);
        const bool shown = std::find(editor.shown.begin(), editor.shown.end(), kind) != editor.shown.end();
        const bool on = entry != nullptr && entry->on;
        const ChipCount& count = counts[index];
        const std::string label(chip_kind_name(kind));
        const std::string count_text = count.count ? std::to_string(*count.count) : std::string("\u2026");
        const ImVec2 label_size = ui.fonts().text_size(label, label_font);
        const ImVec2 count_size = ui.fonts().text_size(count_text, count_font);
        // The 55 px are 26 before the label, 7 between label and count, and 22 after the count, of
        // which the last 20 are the menu's zone. A label of 50 and a count of 10 give a chip of
        // 115, with a body of 95.
        const float w = label_size.x + count_size.x + 55.0f;
        const editors::Rect chip{ { x, cy - 9.0f }, { x + w, cy + 9.0f } };
        const editors::Rect body{ chip.min, { x + w - 20.0f, chip.max.y } };
        const editors::Rect menu_zone{ { x + w - 20.0f, chip.min.y }, chip.max };
        // The id is hashed from the index and not from the label, so a change of language does not
        // alter it. The menu and both popups derive their ids from this one, which keeps them
        // distinct for each chip.
        const ImGuiID body_id = ImHashData(&index, sizeof index, ImHashStr("audio-chip", 0, panel));
        const ImGuiID menu_id = ImHashStr("menu", 0, body_id);
        editors::Response body_r = ui.interact(body, body_id, editors::Sense::Click);
        editors::Response menu_r = ui.interact(menu_zone, menu_id, editors::Sense::Click);
        const bool hovered = body_r.hovered || menu_r.hovered;

        // The fill of a shown kind replaces the hover fill; it is stronger when the kind's entry
        // is switched on.
        editors::Rgba fill = hovered ? palette.widget_hover_fill : palette.surface;
        if (shown)
            fill = rounded_scaled(chip_kind_rgba(kind), on ? 0.3f : 0.14f);
        painter.rect_filled(chip, 12.0f, fill);
        painter.rect_stroke(chip.shrink(0.5f), 12.0f, { 1.0f, shown ? chip_kind_rgba(kind) : palette.well });
        const editors::Rgba dot = count.dimmed ? rounded_scaled(chip_kind_rgba(kind), 0.4f) : chip_kind_rgba(kind);
        // A filled dot means that an entry is in force; a ring stands both for no entry and for
        // one switched off.
        if (on)
            painter.circle_filled({ x + 13.0f, cy }, 4.5f, dot);
        else
            painter.circle_stroke({ x + 13.0f, cy }, 4.0f, { 1.5f, dot });
        const editors::Rgba label_color = shown ? palette.text : count.dimmed ? dim_text : palette.text_weak;
        const float top = cy - label_size.y / 2.0f;
        painter.text({ x + 26.0f, top }, editors::left_top, label, label_font, label_color);
        painter.text({ x + 26.0f + label_size.x + 7.0f, top }, editors::left_top, count_text, count_font,
                     palette.text_weak);
        painter.text({ x + w - 12.0f, cy }, editors::center_center, "\u25be", glyph_font,
                     menu_r.hovered ? palette.text : palette.text_weak);
        // The text is passed through "%s" so that a percent sign in a translation is not read as a
        // format.
        if (hovered) {
            ui.set_cursor(editors::CursorIcon::PointingHand);
            ImGui::SetTooltip("%s", body_r.hovered ? editors::tr(k_texts[index].hover).data()
                                                   : editors::tr("What applies to all of them").data());
        }
        // `shown` was read before the drawing, so the chip takes its new look on the next frame.
        if (body_r.clicked) {
            if (shown)
                std::erase(editor.shown, kind);
            else
                editor.shown.push_back(kind);
        }
        args.entry_state = entry == nullptr ? 2 : entry->on ? 1 : 0;
        const ImGuiID popup = ImHashStr("popup", 0, menu_id);
        const ImGuiID context = ImHashStr("context", 0, body_id);
        // A second click on the arrow closes the menu instead of opening it again. The position is
        // meant for the next window begun, which puts the menu right below the arrow.
        if (menu_r.clicked) {
            if (ImGui::IsPopupOpen(popup, ImGuiPopupFlags_None))
                ImGui::ClosePopupToLevel(ImGui::GetCurrentContext()->BeginPopupStack.Size, true);
            else
                ImGui::OpenPopupEx(popup);
            ImGui::SetNextWindowPos({ menu_zone.min.x, menu_zone.max.y });
        }
        // A right click on the body offers the same menu under a second id, which opens at the
        // pointer and not below the arrow.
        if (body_r.secondary_clicked)
            ImGui::OpenPopupEx(context);
        const ImGuiWindowFlags flags =
            ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoSavedSettings;
        // EndPopup belongs only to a BeginPopupEx that returned true, so it stays inside the
        // condition.
        for (const ImGuiID id : { popup, context })
            if (ImGui::IsPopupOpen(id, ImGuiPopupFlags_None) && ImGui::BeginPopupEx(id, flags)) {
                const ChipChoice c = retouch_chip_menu(ui, kind, args);
                // Only a real pick is copied out; otherwise a later menu without one would wipe
                // the choice.
                if (c.action != -1) {
                    choice = c;
                    chosen_kind = kind;
                }
                ImGui::EndPopup();
            }
        x += w + 6.0f;
    }
    // The sensitivity is a setting of the editor and takes effect directly, without a request.
    // That suits a slider that reports on many frames.
    if (choice.action == 8) {
        editor.hits_sensitivity = choice.value;
    } else if (choice.action != -1) {
        // Acting on a hidden kind also shows it, so that the result can be seen on the canvas. The
        // single request slot is then overwritten, so the latest choice replaces one still
        // waiting.
        if (std::find(editor.shown.begin(), editor.shown.end(), chosen_kind) == editor.shown.end())
            editor.shown.push_back(chosen_kind);
        editor.request = { chosen_kind, choice.action, choice.value };
    }
}

} // namespace orvella::ui
