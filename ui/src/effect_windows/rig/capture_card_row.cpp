/*
 * Draws a row of capture cards and carries out what the user does to them. For each card the row
 * function claims its place, registers card and star for the pointer, paints, and reduces clicks
 * and menu picks to one `CardAction`, which `apply_card_action` then executes. Favourites,
 * categories and hiding go into the saved notes and the cached entry; choosing and renaming are
 * only handed to the caller through the outputs. Removing deletes files only for entries of the
 * library's own folder. Ids and notes go by the capture's path, not by its place in the row.
 */
#include "effect_windows/rig/capture_card_row.hpp"

#include "effect_windows/rig/amp_section.hpp"
#include "effect_windows/rig/builtin_amp_grid.hpp"
#include "effect_windows/rig/cabinet_section.hpp"
#include "effect_windows/rig/capture_card_menu.hpp"

#include <orvella/core/file_path.hpp>
#include <orvella/core/project_file/project_file_error.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <system_error>

namespace orvella::ui {

namespace fs = std::filesystem;
using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

constexpr std::string_view k_ellipsis = "\xE2\x80\xA6";
constexpr Rgba k_gold = Rgba::rgb(240, 196, 60);
constexpr editors::FontId k_subtitle_font{ editors::proportional_family, 10.5f };
constexpr editors::FontId k_badge_font{ editors::proportional_family, 9.5f };
constexpr editors::FontId k_star_font{ editors::proportional_family, 17.0f };

// An identity of `word` and the path by its components, within the id
// stack, so that two spellings of one path are one card.
ImGuiID path_id(std::string_view word, const fs::path& path) {
    // The word seeds the hash and the runs of the path continue it, so "card", "star" and
    // "card-menu" give one path three different ids.
    ImGuiID id = ImGui::GetID(word.data(), word.data() + word.size());
    hash_path(path.native(), [&id](std::string_view run) { id = ImHashData(run.data(), run.size(), id); });
    // Made by hand, the id is not kept alive by the toolkit's own id calls:
    // a card held down for more than a frame would lose its press.
    ImGui::KeepAliveID(id);
    return id;
}

CaptureNotes::iterator note_of(CaptureNotes& notes, const fs::path& path) {
    // `try_emplace` leaves an existing note as it is and creates a default one for a path that has
    // none, so the caller always gets a note to change.
    return notes.try_emplace(path).first;
}

// Loads the notes afresh, changes one and writes them all back, so the other captures' notes and
// the other fields of this one survive. The cached entry is then updated from the same note, which
// lets the cards follow without a new scan of the library.
void change_note(const fs::path& path, const std::function<void(CaptureMeta&)>& change) {
    CaptureNotes notes = load_capture_meta();
    CaptureMeta& note = note_of(notes, path)->second;
    change(note);
    save_capture_meta(notes);
    update_cached_capture(path, note);
}

void paint_rows(editors::Painter& painter, Vec2 at, const std::vector<std::string>& rows, editors::FontId font,
                Rgba colour) {
    for (const std::string& row : rows) {
        painter.text(at, editors::left_top, row, font, colour);
        at.y += font.size;
    }
}

} // namespace

// A count of 1 has its own text so that translations can use a singular; any other count, 0
// included, fills the plural one.
std::string capture_badge_text(const CaptureEntry& entry) {
    const std::string count = entry.count == 1
                                  ? std::string(editors::tr("1 capture"))
                                  : editors::fill_placeholders(editors::tr("{n} captures"),
                                                               { { "n", std::to_string(entry.count) } });
    return capture_category_name(entry.category) + " \xC2\xB7 " + count;
}

Rgba capture_card_fill(const editors::Palette& palette, bool hovered) noexcept {
    if (hovered)
        return editors::scale_opacity(palette.accent, 0.18f);
    return palette.dark ? palette.well : editors::move_toward(palette.well, editors::white, 0.82);
}

// Breaks between characters, not words, so a long file name without spaces still fits. Suppose
// each character and the ellipsis are 8 wide, `room` is 30 and `max_rows` is 2: "abcdefgh" gives
// "abc" and "def", since a fourth character would need 32. "gh" is left over, so the last row is
// shortened to "de…". Empty text gives no rows.
std::vector<std::string> wrap_rows_anywhere(const editors::FontTable& fonts, std::string_view text,
                                            editors::FontId font, float room, std::size_t max_rows) {
    std::vector<std::string> rows;
    ImFont* im_font = fonts.find(font);
    // Character advances are stored for the size the font was loaded at; a font loaded at 26 and
    // asked for at 13 has them halved. A font that is not found counts every character as 0 wide,
    // so only line breaks end a row.
    const float scale = im_font != nullptr && im_font->FontSize > 0.0f ? font.size / im_font->FontSize : 1.0f;
    const auto advance = [&](std::string_view piece) {
        if (im_font == nullptr)
            return 0.0f;
        unsigned int c = 0;
        ImTextCharFromUtf8(&c, piece.data(), piece.data() + piece.size());
        return im_font->GetCharAdvance(static_cast<ImWchar>(c)) * scale;
    };
    std::size_t at = 0;
    while (at < text.size() && rows.size() < max_rows) {
        std::size_t end = at;
        float width = 0.0f;
        while (end < text.size() && text[end] != '\n') {
            // Takes whole UTF-8 characters, and no more bytes than are left when the text ends in
            // the middle of one.
            const std::size_t n = std::min(utf8_lead_length(static_cast<unsigned char>(text[end])), text.size() - end);
            const float w = advance(text.substr(end, n));
            // Every row takes at least one character, so a narrow room still ends.
            if (end > at && width + w > room)
                break;
            width += w;
            end += n;
        }
        rows.emplace_back(text.substr(at, end - at));
        // A line break that ended the row is skipped, so it does not start the next one; a row
        // that ended for lack of room goes on at the same character. "a\n\nb" gives "a", an empty
        // row and "b".
        at = end < text.size() && text[end] == '\n' ? end + 1 : end;
    }
    // Text is left over only when the row limit stopped the loop. The check for rows matters when
    // `max_rows` is 0, as there is then no last row to shorten.
    if (at < text.size() && !rows.empty()) {
        std::string last = rows.back();
        const float dots = fonts.text_size(k_ellipsis, font).x;
        // Ends even when the ellipsis alone is wider than the room: each pass removes at least one
        // byte, and an emptied row stops the loop.
        while (!last.empty() && fonts.text_size(last, font).x + dots > room) {
            std::size_t cut = last.size() - 1;
            // Steps back over UTF-8 continuation bytes to the start of the character. For an "é"
            // stored as C3 A9 the cut moves from A9 to C3, so both bytes go and no half character
            // is left.
            while (cut > 0 && (static_cast<unsigned char>(last[cut]) & 0xC0) == 0x80)
                --cut;
            last.resize(cut);
        }
        rows.back() = last + std::string(k_ellipsis);
    }
    return rows;
}

Status<> delete_capture_path(const fs::path& path) {
    std::error_code error;
    // The entry's own kind: a link to a folder of the user's is removed as
    // a link, never emptied through it.
    const fs::file_status own = fs::symlink_status(path, error);
    if (!error && fs::is_directory(own))
        fs::remove_all(path, error);
    else {
        // Drops any error left by the status query, so that the outcome of `remove` alone decides.
        error.clear();
        // `remove` reports a missing file by returning false without an error. That is turned into
        // an error here, so the user hears that nothing was deleted.
        if (!fs::remove(path, error) && !error)
            error = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (error)
        return fail(ProjectFileError::io(error.value()).display());
    return k_ok;
}

void apply_card_action(const CaptureEntry& entry, const CardAction& action, const CardRowOutputs& out) {
    switch (action.kind) {
    case CardActionKind::None: return;
    case CardActionKind::Choose:
        out.chosen = PickedCapture{ entry.path, entry.category == CaptureCategory::FullRig };
        return;
    case CardActionKind::ToggleFavorite:
        // Sets the opposite of what the card showed rather than flipping the stored value, so a
        // click has the effect the star promised even if the note on disk differs.
        change_note(entry.path, [shown = entry.favorite](CaptureMeta& note) { note.favorite = !shown; });
        return;
    case CardActionKind::Rename: out.rename = CaptureRename{ entry.path, entry.name }; return;
    case CardActionKind::SetCategory:
        change_note(entry.path, [category = action.category](CaptureMeta& note) { note.category = category; });
        return;
    case CardActionKind::Remove:
        // An entry from outside the library keeps its files; it is only marked hidden in its note.
        if (!entry.in_library) {
            change_note(entry.path, [](CaptureMeta& note) { note.hidden = true; });
            return;
        }
        // The library is invalidated only after a successful deletion. A failure puts its message
        // in `error_line` and leaves the library as it was.
        if (auto removed = delete_capture_path(entry.path); !removed)
            out.error_line = removed.error().message;
        else
            invalidate_capture_library();
        return;
    }
}

// The pointers in `entries` must not be null. The whole span goes on one line, so the caller
// decides how many cards of `card_width` fit.
void capture_card_row(editors::Ui& ui, std::span<const CaptureEntry* const> entries, float card_width,
                      const CardRowOutputs& out) {
    const editors::Palette palette = editors::ui_palette(ui);
    const editors::FontTable& fonts = ui.fonts();
    const editors::FontId title_font = editors::semibold_font(13.0f);
    bool first = true;
    for (const CaptureEntry* entry_ptr : entries) {
        const CaptureEntry& entry = *entry_ptr;
        if (!first)
            ImGui::SameLine();
        first = false;
        ImGuiWindow* window = ImGui::GetCurrentWindow();
        const Rect r = Rect::from_min_size(window->DC.CursorPos, { card_width, k_capture_card_height });
        // Claims the space before the visibility test below, so cards that are scrolled away still
        // count in the layout and the scroll range stays the same.
        ImGui::ItemSize(ImVec2(card_width, k_capture_card_height));
        // The star, registered after the card and inside it, takes the pointer from it.
        editors::Response card = ui.interact_under(r, path_id("card", entry.path), editors::Sense::Click);
        const Rect star_rect{ { r.max.x - 26.0f, r.min.y + 4.0f }, { r.max.x - 4.0f, r.min.y + 26.0f } };
        editors::Response star = ui.interact(star_rect, path_id("star", entry.path), editors::Sense::Click);
        if (!ImGui::IsRectVisible(r.min, r.max)) {
            // Off screen: nothing to paint, and nothing can have been clicked.
            continue;
        }

        editors::Painter painter = ui.painter();
        // The star takes the pointer from the card, so its hover is counted in; otherwise the card
        // would lose its highlight while the pointer is on the star.
        painter.rect_filled(r, 6.0f, capture_card_fill(palette, card.hovered || star.hovered));
        const Rect figure{ { r.min.x + 8.0f, r.min.y + 10.0f }, { r.min.x + 88.0f, r.min.y + 74.0f } };
        if (entry.category == CaptureCategory::Cab)
            paint_di_box(painter, figure, 0);
        else
            paint_card_figure(painter, figure, entry.category == CaptureCategory::Effect,
                              amp_style_from_text(entry.name + " " + entry.subtitle, entry.gain));

        const float x = r.min.x + 98.0f;
        // The text begins 98 points in and ends 30 before the right edge, 4 short of the star: a
        // card 300 wide leaves 172 for the title. The subtitle lies lower and may run to 8 points
        // from the edge.
        const std::vector<std::string> title = wrap_rows_anywhere(fonts, entry.name, title_font, card_width - 128.0f, 2);
        paint_rows(painter, { x, r.min.y + 10.0f }, title, title_font, palette.text);
        // The subtitle follows the title's real height: two rows of 13 make 26, so it starts 40
        // points below the card's top, and a one-row title brings it up to 27.
        const float title_height = static_cast<float>(title.size()) * title_font.size;
        paint_rows(painter, { x, r.min.y + 14.0f + title_height },
                   wrap_rows_anywhere(fonts, entry.subtitle, k_subtitle_font, card_width - 106.0f, 2), k_subtitle_font,
                   palette.text_weak);
        painter.text({ r.max.x - 10.0f, r.max.y - 8.0f }, { editors::Align::Max, editors::Align::Max },
                     capture_badge_text(entry), k_badge_font, palette.accent);
        painter.text(star_rect.center(), editors::center_center, entry.favorite ? "\xE2\x98\x85" : "\xE2\x98\x86",
                     k_star_font, entry.favorite || star.hovered ? k_gold : palette.text_weak);

        CardAction action;
        editors::attach_tooltip(star, editors::tr(entry.favorite ? "Remove from favorites"
                                                                 : "Add to favorites: favourite amps come after the "
                                                                   "built-in ones under the amp arrows"));
        // A click on the star settles the action for this frame; the menu and the card's own click
        // are not looked at.
        if (star.clicked) {
            action = { CardActionKind::ToggleFavorite };
        } else {
            // Opening and drawing the popup must use the same id. As it comes from the path, the
            // menu stays with its capture even if the cards change places while it is open.
            const ImGuiID menu = path_id("card-menu", entry.path);
            if (card.secondary_clicked)
                ImGui::OpenPopupEx(menu);
            if (ImGui::BeginPopupEx(menu, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                              ImGuiWindowFlags_NoSavedSettings)) {
                capture_card_menu(ui, entry, action);
                ImGui::EndPopup();
            }
            // A pick from the menu goes before a click on the card, so choosing a row cannot also
            // choose the capture. The tooltip is left out in that frame as well.
            if (action.kind == CardActionKind::None) {
                editors::attach_tooltip(
                    card, editors::fill_placeholders(editors::tr("{path}\nRight-click to rename, recategorize or remove"),
                                                     { { "path", utf8_lossy(entry.path.native()) } }));
                if (card.clicked)
                    action = { CardActionKind::Choose };
            }
        }
        if (card.hovered || star.hovered)
            ui.set_cursor(editors::CursorIcon::PointingHand);
        // Carried out last, when painting and the menu are done reading the entry, because an
        // action may change the cached entry or delete its files. With nothing picked the kind is
        // `None` and the call does nothing.
        apply_card_action(entry, action, out);
    }
}

} // namespace orvella::ui
