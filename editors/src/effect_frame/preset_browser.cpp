// The preset browser: the popup's frame, its keys, listening while the
// user browses and what the lists asked for (favourites, renaming,
// deleting, choosing).

#include "effect_frame/preset_browser.hpp"

#include <orvella/editors/controls/buttons.hpp>
#include <orvella/editors/controls/keycap.hpp>
#include <orvella/editors/presets/preset_store.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace orvella::editors::frame_detail {
namespace {

constexpr Anchor left_middle{Align::Min, Align::Center};
constexpr FontId hint_font{proportional_family, 11.5f};

// The pointer leads into `presets` and is valid only as long as that list is. The first match
// wins; null means that no preset has the name.
const Preset* find_named(const std::vector<Preset>& presets, std::string_view name) {
    const auto found = std::find_if(presets.begin(), presets.end(), [&](const Preset& p) { return p.name == name; });
    return found != presets.end() ? &*found : nullptr;
}

// Indices into `presets`, in grouped order. A query replaces the filter instead of narrowing it,
// so a search reaches presets outside the selected category. The query must arrive in lower case,
// since only the preset's name is lowered here: "pad" finds "Warm Pad".
std::vector<std::size_t> visible_presets(const std::vector<Preset>& presets, const std::string& lowered_query,
                                         const PresetFilter& filter, const std::set<std::string>& favourites) {
    std::vector<std::size_t> visible;
    for (const std::size_t index : group_presets(presets)) {
        const Preset& preset = presets[index];
        const bool passes = lowered_query.empty() ? preset_matches_filter(preset, filter, favourites)
                                                  : lower_case(preset.name).find(lowered_query) != std::string::npos;
        if (passes) {
            visible.push_back(index);
        }
    }
    return visible;
}

// Moves the highlight by one and stops at the ends, unlike the header's stepping, which wraps. Of
// 5 visible presets, forward from 4 stays at 4 and back from 0 stays at 0. `visible` must not be
// empty, because n - 1 would wrap around and index outside it.
void step(PresetBrowserState& b, const std::vector<Preset>& presets, const std::vector<std::size_t>& visible,
          bool forward) {
    const std::size_t n = visible.size();
    const auto at = std::find_if(visible.begin(), visible.end(),
                                 [&](std::size_t i) { return b.highlighted == presets[i].name; });
    std::size_t to = 0;
    // The highlight may be unset or hidden by the current query or filter; browsing then enters
    // the list from the end the key comes from.
    if (at == visible.end()) {
        to = forward ? 0 : n - 1;
    } else {
        const auto i = static_cast<std::size_t>(at - visible.begin());
        to = forward ? std::min(i + 1, n - 1) : (i == 0 ? 0 : i - 1);
    }
    b.highlighted = presets[visible[to]].name;
    // An ear choice takes precedence over the highlight when picking what to hear, so it has to go
    // for the newly highlighted preset to sound.
    b.ear_choice.reset();
}

/** A soft shadow as rings of rounded rectangles, each band as dark as
    the layers over it would make it, fading out over `blur` across the
    edge. Only the rings are painted: what lies inside the innermost one
    is under the popup. */
void paint_shadow(Painter& painter, Rect rect, float blur, float alpha) {
    constexpr int layers = 10;
    // The opacity of one layer such that ten over each other give `alpha`. For an alpha of 0.235
    // one layer is about 0.026.
    const float each = 1.0f - std::pow(1.0f - alpha, 1.0f / layers);
    const float step = blur / layers;
    const float radius = std::min(10.0f, std::min(rect.width(), rect.height()) / 2.0f);
    for (int i = 0; i < layers; ++i) {
        // Each ring is drawn as a line as wide as the step, so neighbouring rings meet without a
        // gap. With a blur of 50 the step is 5 and the rings sit from 22.5 outside the edge to
        // 22.5 inside it.
        const float grow = blur / 2.0f - step * (static_cast<float>(i) + 0.5f);
        const Rect ring{{rect.min.x - grow, rect.min.y - grow}, {rect.max.x + grow, rect.max.y + grow}};
        // Rings only get smaller from here, so once one is too small for its own line the rest are
        // as well.
        if (ring.width() <= step || ring.height() <= step) {
            break;
        }
        const float covered = 1.0f - std::pow(1.0f - each, static_cast<float>(i + 1));
        painter.rect(ring, std::max(radius + grow, 0.0f), transparent, {step, at_opacity(black, covered)});
    }
}

/** Words laid into lines of at most `width`, centred as a block on `cy`. */
void paint_wrapped(Painter& painter, const FontTable& fonts, std::string_view text, float left, float cy, float width,
                   FontId font, Rgba colour) {
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(start, end - start);
        std::string longer = line.empty() ? std::string(word) : line + " " + std::string(word);
        // A word wider than `width` gets a line to itself and is not broken, since an empty line
        // accepts a first word of any length.
        if (!line.empty() && fonts.text_size(longer, font).x > width) {
            lines.push_back(std::move(line));
            line = std::string(word);
        } else {
            line = std::move(longer);
        }
        start = end + 1;
    }
    if (!line.empty()) {
        lines.push_back(std::move(line));
    }
    const float height = fonts.text_size("Ag", font).y;
    float y = cy - height * static_cast<float>(lines.size()) / 2.0f;
    for (const std::string& l : lines) {
        painter.text({left, y}, Anchor{Align::Min, Align::Min}, l, font, colour);
        y += height;
    }
}

// Lays the hints out from left to right, each starting where the label before it ended, so
// translated labels of other lengths still line up.
void paint_footer(Painter& painter, const Palette& p, const FontTable& fonts, Rect popup) {
    const float cy = popup.max.y - 19.0f;
    float x = popup.min.x + 12.0f;
    const auto keys_then_label = [&](std::initializer_list<std::string_view> keys, std::string_view label) {
        for (const std::string_view key : keys) {
            x += paint_keycap(painter, p, key, {x, cy}) + 4.0f;
        }
        x += 2.0f;
        return painter.text({x, cy}, left_middle, label, hint_font, p.text_weak).max.x;
    };
    x = keys_then_label({"\xE2\x86\x90", "\xE2\x86\x92"}, tr("previous, next")) + 16.0f;
    x = keys_then_label({"\xE2\x86\x91", "\xE2\x86\x93"}, tr("browse")) + 16.0f;
    x = keys_then_label({tr("Enter")}, tr("keep")) + 16.0f;
    const float end = keys_then_label({tr("Esc")}, tr("cancel"));
    const std::string_view more = tr("right-click: rename, delete");
    const float right = popup.max.x - 12.0f;
    // The mouse hint is the one that may be dropped: it appears only if it keeps a distance of 16
    // from the last key hint.
    if (end + 16.0f + fonts.text_size(more, hint_font).x < right) {
        painter.text({right, cy}, Anchor{Align::Max, Align::Center}, more, hint_font, p.text_weak);
    }
}

struct PopupOutcome {
    bool save_as = false;
};

/** The popup's frame and its search row; the lists go in `lists`. */
template <class Lists>
PopupOutcome draw_popup(HeaderFrame& f, PresetBrowserState& b, Rect popup, Rect screen, Lists&& lists) {
    const Palette& p = f.palette;
    const float x = popup.min.x;
    const float y = popup.min.y;
    const float w = popup.width();
    const float h = popup.height();
    PopupOutcome outcome;
    // Position and size apply to the next Begin and are set again each frame, so the popup follows
    // its anchor and the window's size.
    ImGui::SetNextWindowPos(ImVec2(x, y));
    ImGui::SetNextWindowSize(ImVec2(w, h));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    // The header draws without spacing; the lists' rows have the toolkit's.
    const Vec2 spacing = f.ui.style().spacing.item_spacing;
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(spacing.x, spacing.y));
    // The header's id keeps the popups of two effects apart, as ImGui identifies a window by its
    // name.
    const std::string name = "##preset-browser-" + std::to_string(f.id);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoCollapse |
                                   ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                                   ImGuiWindowFlags_NoBackground;
    if (ImGui::Begin(name.c_str(), nullptr, flags)) {
        // Above the window, but under a row's context menu.
        if (!ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId)) {
            // Repeated each frame, because a click on the window below could otherwise bring that
            // one in front of the popup.
            ImGui::BringWindowToDisplayFront(ImGui::GetCurrentWindow());
        }
        Painter window_painter = f.ui.painter();
        // The shadow reaches past the popup's own area.
        Painter painter(window_painter.draw_list(), window_painter.fonts(), screen, window_painter.recording());
        painter.set_ui(&f.ui);
        paint_shadow(painter, {{x, y + 18.0f}, {x + w, y + h + 18.0f}}, 50.0f, (p.dark ? 140.0f : 60.0f) / 255.0f);
        const Rgba fill = p.dark ? mix(p.surface, p.widget_fill, 0.35f) : white;
        const Rgba line = p.dark ? p.line : mix(p.line, white, 0.5f);
        painter.rect(popup, 10.0f, fill, {1.0f, line});
        // Presses on the popup's background reach nothing underneath.
        f.ui.interact_under(popup, f.ui.make_id("popup"), Sense::Click);

        painter.line_segment({x, y + 52.0f}, {x + w, y + 52.0f}, {1.0f, line});
        const std::string_view save_label = tr("Save as\xE2\x80\xA6");
        const FontId button_font{proportional_family, 12.0f};
        const float save_w = f.ui.fonts().text_size(save_label, button_font).x + 24.0f;
        // The save button is measured first, since the search field takes the width that its
        // translated label leaves.
        const Rect save{{x + w - 10.0f - save_w, y + 10.0f}, {x + w - 10.0f, y + 42.0f}};
        const Response saving = f.ui.interact(save, f.ui.make_id("save-as"), Sense::Click);
        paint_button_frame(f.ui, save, saving, ButtonLook::plain(), f.radius);
        painter.text(save.center(), Anchor{Align::Center, Align::Center}, save_label, button_font, p.text);
        // Only reported here. preset_browser first takes back a preset on trial and then prepares
        // the save dialog.
        outcome.save_as = saving.clicked;

        const Rect search{{x + 10.0f, y + 10.0f}, {save.min.x - 8.0f, y + 42.0f}};
        painter.rect(search, f.radius, p.dark ? mix(p.well, black, 0.25f) : white,
                     {1.0f, p.dark ? p.line : mix(p.line, white, 0.3f)});
        const float search_cy = search.center().y;
        paint_icon(painter, {{x + 20.0f, search_cy - 7.0f}, {x + 34.0f, search_cy + 7.0f}}, IconKind::Search,
                   p.text_weak);
        ImGui::SetCursorScreenPos(ImVec2(x + 40.0f, y + 11.0f));
        // Kept at 1 or more, because ImGui reads zero and negative widths as special requests
        // rather than sizes.
        ImGui::SetNextItemWidth(std::max(search.max.x - 8.0f - (x + 40.0f), 1.0f));
        // Centres the text in a field 30 high: with a font size of 16 there are 7 above and below.
        ImGui::PushStyleVar(ImGuiStyleVar_FramePadding,
                            ImVec2(0.0f, std::max((30.0f - ImGui::GetFontSize()) / 2.0f, 0.0f)));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
        ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
        // Asks for the focus once, directly before the field it is meant for. Left set, it would
        // pull the focus back in each frame, also from the field of a rename.
        if (b.focus_search) {
            ImGui::SetKeyboardFocusHere();
            b.focus_search = false;
        }
        // The copy provides the zero-terminated text that ImGui's parameter needs.
        const std::string hint(tr("Search presets"));
        // Edits the query after this frame's visible list was made, so a typed letter narrows the
        // list from the next frame on.
        ImGui::InputTextWithHint("##search", hint.c_str(), &b.query);
        ImGui::PopStyleColor();
        // Takes back only the two styles of the search field; the three pushed before Begin stay
        // in force for the lists and are popped after End.
        ImGui::PopStyleVar(2);

        const Rect band{{x + 1.0f, y + h - 37.0f}, {x + w - 1.0f, y + h - 1.0f}};
        painter.rect(band, 9.0f, Corners::bottom, p.dark ? mix(fill, black, 0.12f) : mix(white, p.surface, 0.25f), {});
        painter.line_segment({x, y + h - 38.0f}, {x + w, y + h - 38.0f}, {1.0f, line});
        paint_footer(painter, p, f.ui.fonts(), popup);
        // The filter column takes 35 percent of the width up to 180: a popup of 628 gives 180, one
        // of 400 gives 140.
        const float s = std::min(0.35f * w, 180.0f);
        painter.line_segment({x + s, y + 52.0f}, {x + s, y + h - 38.0f}, {1.0f, line});

        // The listening hint appears only in popups higher than 336. At 430 the list ends at 322
        // and the hint fills 330 to 384; a lower popup gives that room to the list, which then
        // ends 46 above the bottom.
        const bool tall = h - 106.0f > 230.0f;
        const float b_edge = tall ? y + h - 108.0f : y + h - 46.0f;
        // Called between Begin and End, so the lists' child windows belong to this popup.
        lists(Rect{{x + 8.0f, y + 60.0f}, {x + s - 8.0f, y + h - 46.0f}},
              Rect{{x + s + 8.0f, y + 60.0f}, {x + w - 8.0f, b_edge}});
        if (tall) {
            const Rect hint_box{{x + s + 8.0f, b_edge + 8.0f}, {x + w - 8.0f, y + h - 46.0f}};
            const Rgba hint_fill = p.dark ? mix(fill, black, 0.18f) : mix(white, p.surface, 0.3f);
            Painter inside = f.ui.painter();
            inside.rect_filled(hint_box, 8.0f, hint_fill);
            paint_wrapped(inside, f.ui.fonts(),
                          tr("Click a preset's ear or browse with the keyboard to hear it; Esc goes back to the "
                             "settings before, Enter keeps it."),
                          hint_box.min.x + 10.0f, hint_box.center().y, hint_box.width() - 20.0f, hint_font,
                          p.text_weak);
        }
    }
    // End and the style pops are needed even when Begin returned false.
    ImGui::End();
    ImGui::PopStyleVar(3);
    return outcome;
}

/** One of the popup's scrolling areas at `rect`, under a fixed id. */
template <class Body>
void scrolling_area(const char* id, Rect rect, Body&& body) {
    ImGui::SetCursorScreenPos(ImVec2(rect.min.x, rect.min.y));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(0, 0, 0, 0));
    // At least 1 in both directions, because BeginChild takes zero as the remaining space and
    // negative sizes as a distance from the far edge.
    if (ImGui::BeginChild(id, ImVec2(std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)), false)) {
        body();
    }
    ImGui::EndChild();
    ImGui::PopStyleColor();
}

// Renames by storing a copy under the new name and then removing the old preset. In that order a
// failed store leaves the old one in place, and a failed removal leaves both, with the error shown
// to the user.
void rename_preset(HeaderFrame& f, PresetBrowserState& b, const std::set<std::string>& favourites,
                   const PresetRename& rename) {
    EffectFrameState& s = f.state;
    const std::string& old_name = rename.old_name;
    const std::string new_name = trimmed(rename.text);
    // Compared after trimming, so adding only white space at the ends changes nothing.
    if (new_name == old_name) {
        return;
    }
    const Preset* named = find_named(*f.presets, old_name);
    if (named == nullptr) {
        return;
    }
    Preset renamed = *named;
    renamed.name = new_name;
    Status<> done = f.host.store_preset(renamed);
    // Two names that give one file name: removing the old one would delete
    // the file just written.
    if (done && preset_file_name(old_name) != preset_file_name(new_name)) {
        done = f.host.remove_preset(old_name);
    }
    if (done) {
        // The host keeps favourites by name, so the star has to be moved by hand. `favourites` is
        // the set read at the start of the frame and does not change with these toggles.
        if (favourites.contains(old_name)) {
            f.host.toggle_favorite_preset(old_name);
            // A second toggle would unstar a name that is starred already.
            if (!favourites.contains(new_name)) {
                f.host.toggle_favorite_preset(new_name);
            }
        }
        // Names held elsewhere follow the preset. As highlighted and applied change together, a
        // preset heard because it is highlighted is not applied again under its new name.
        for (std::optional<std::string>* name : {&s.loaded_name, &b.highlighted, &b.applied}) {
            if (*name == old_name) {
                *name = new_name;
            }
        }
    } else {
        f.host.post_message(fill_placeholders(tr("Cannot rename the preset: {error}"), {{"error", done.error().message}}));
    }
    // Reset after a failure too, since the copy may have been stored even though removing the old
    // preset failed. The next call of cached_presets reads the list anew.
    s.preset_cache.reset();
}

void delete_preset_named(HeaderFrame& f, const std::string& name) {
    EffectFrameState& s = f.state;
    const Status<> removed = f.host.remove_preset(name);
    if (removed) {
        // Deleting the loaded preset only makes the header forget it; the settings in use stay
        // with the host.
        if (s.loaded_name == name) {
            s.loaded_name.reset();
            s.loaded_params.reset();
        }
    } else {
        f.host.post_message(
            fill_placeholders(tr("Cannot delete the preset: {error}"), {{"error", removed.error().message}}));
    }
    s.preset_cache.reset();
}

} // namespace

// Decides for one preset when no search is running. In a category filter the source has to agree
// first, so equally named categories of two sources stay apart. A filter without a category takes
// just the presets whose names have none.
bool preset_matches_filter(const Preset& preset, const PresetFilter& filter, const std::set<std::string>& favourites) {
    switch (filter.kind) {
    case PresetFilter::Kind::All: return true;
    case PresetFilter::Kind::OnlyFavorites: return favourites.contains(preset.name);
    case PresetFilter::Kind::Category: {
        if (preset.source != filter.source) {
            return false;
        }
        const auto parts = split_preset_name(preset.name);
        return parts ? filter.category == parts->category : !filter.category.has_value();
    }
    }
    return false;
}

// Centres the popup under `anchor`. In a window of 1200 by 800 with an anchor from 500 to 700 that
// ends at 70 down, the width is 628, x is 286, the height is 430 and y is 80.
Rect preset_browser_rect(Rect screen, Rect anchor) {
    const float w = std::min(screen.width() - 24.0f, 628.0f);
    const float centred = (anchor.min.x + anchor.max.x) / 2.0f - w / 2.0f;
    // Kept 12 points inside the window; a window too narrow for that keeps the left margin.
    const float x = std::max(std::min(centred, screen.max.x - 12.0f - w), screen.min.x + 12.0f);
    const float h = std::clamp(screen.max.y - anchor.max.y - 20.0f, 160.0f, 430.0f);
    // Where the least height does not fit below the box, it moves up over it.
    const float y = std::max(std::min(anchor.max.y + 10.0f, screen.max.y - 10.0f - h), screen.min.y);
    return {{x, y}, {x + w, y + h}};
}

// Runs one frame of the open browser: keys, drawing, listening, then the lists' requests, and last
// whether it stays open. A trial reaches the host without an undo step, and b.before holds the
// settings to return to.
void preset_browser(HeaderFrame& f, Rect anchor) {
    EffectFrameState& s = f.state;
    if (!s.browser) {
        return;
    }
    // The browser is taken out of the state at the start. It stays open only if it is put back at
    // the end, so any other way out of this function closes it.
    PresetBrowserState b = std::move(*s.browser);
    s.browser.reset();
    // f.presets must be set by now. It is this frame's own share, so the list stays valid, with
    // its old names, after a rename or deletion resets the cache.
    const std::vector<Preset>& presets = *f.presets;
    const std::set<std::string> favourites = f.host.favorite_presets();
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    const Rect screen{{viewport->Pos.x, viewport->Pos.y},
                      {viewport->Pos.x + viewport->Size.x, viewport->Pos.y + viewport->Size.y}};
    const Rect popup = preset_browser_rect(screen, anchor);
    const std::string lowered = lower_case(b.query);
    const std::vector<std::size_t> visible = visible_presets(presets, lowered, b.selected_filter, favourites);

    bool cancel = false;
    std::optional<PresetRename> rename_now;
    BrowserRequests requests;
    for (const Key key : f.keys) {
        switch (key) {
        case Key::Down:
        case Key::Right:
        case Key::Up:
        case Key::Left:
            // During a rename the arrow keys leave the highlight alone, as they belong to the text
            // being edited.
            if (!visible.empty() && !b.rename) {
                step(b, presets, visible, key == Key::Down || key == Key::Right);
            }
            break;
        case Key::Escape:
            // The first Escape ends a rename; only without one does it cancel the browser.
            if (b.rename) {
                b.rename.reset();
            } else {
                cancel = true;
            }
            break;
        case Key::Enter:
            if (b.rename) {
                rename_now = std::move(b.rename);
                // Moving from an optional leaves it engaged, so without the reset the rename would
                // still count as running.
                b.rename.reset();
            } else if (b.applied || b.highlighted) {
                // What is being heard is kept in preference to what is highlighted.
                requests.chosen = b.applied ? b.applied : b.highlighted;
            }
            break;
        default: break;
        }
    }

    PresetListContext context{f.ui,    f.palette, f.radius,      presets,       favourites,
                              b,       visible,   lowered,       s.loaded_name, requests};
    const PopupOutcome outcome = draw_popup(f, b, popup, screen, [&](Rect filters, Rect list) {
        scrolling_area("filters", filters, [&] { preset_filter_list(context); });
        scrolling_area("presets", list, [&] { preset_list_view(context); });
    });

    if (requests.ear) {
        // A second click on the same ear switches it off, and listening falls back to the
        // highlighted preset, if there is one.
        if (b.ear_choice == requests.ear) {
            b.ear_choice.reset();
        } else {
            b.ear_choice = requests.ear;
        }
    }
    // No new trial starts in a frame that chooses or cancels, as it would be replaced at once, nor
    // while a name is being edited.
    if (!requests.chosen && !cancel && !b.rename) {
        const std::optional<std::string>& target = b.ear_choice ? b.ear_choice : b.highlighted;
        // Nothing is left to hear, so the settings from before the trial return.
        if (!target && b.applied) {
            f.host.apply_settings(b.before, std::nullopt);
            b.applied.reset();
        } else if (target && target != b.applied) {
            const Preset* heard = find_named(presets, *target);
            f.host.apply_settings(heard != nullptr ? preset_settings(*heard) : b.before, std::nullopt);
            // Recorded even if the name was not found and the earlier settings came back, so the
            // search is not repeated in the next frame.
            b.applied = target;
        }
    }

    bool outside = false;
    for (const InputEvent& event : f.ui.input().events) {
        if (event.kind == InputEvent::Kind::Button && event.pressed) {
            // A press closes the browser only outside popup and anchor, and only after the frame
            // it was opened in, so the press that opened it cannot close it. During a rename or
            // with a context menu open, such a press is left to those.
            outside = !popup.contains(event.pos) && !anchor.contains(event.pos) &&
                      static_cast<std::uint64_t>(ImGui::GetFrameCount()) > b.opened_frame && !b.rename &&
                      !ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId);
            // The frame's first press decides; later ones are ignored.
            break;
        }
    }

    if (requests.favorite) {
        f.host.toggle_favorite_preset(*requests.favorite);
    }
    if (rename_now) {
        rename_preset(f, b, favourites, *rename_now);
    }
    if (requests.deletion) {
        delete_preset_named(f, *requests.deletion);
    }
    if (requests.chosen) {
        if (const Preset* chosen = find_named(presets, *requests.chosen)) {
            if (b.applied) {
                // Goes back to the earlier settings first, so the labelled change made by
                // apply_preset leads from those to the chosen preset and not from a trial.
                f.host.apply_settings(b.before, std::nullopt);
            }
            apply_preset(f.host, s, *chosen);
            // Returns without putting the browser back, which closes it. If the chosen name was
            // not found, the checks below decide instead.
            return;
        }
    }
    if (!cancel && !outside && !outcome.save_as) {
        s.browser = std::move(b);
        return;
    }
    // The same restore as in cancel_preset_browser, which would find no browser here because the
    // state was emptied at the start.
    if (b.applied) {
        f.host.apply_settings(b.before, std::nullopt);
    }
    if (outcome.save_as) {
        // The dialog is prepared after the trial is undone and suggests the loaded preset's name,
        // or an empty text without one.
        s.save_text = s.loaded_name.value_or(std::string());
        s.save_focus = true;
    }
}

} // namespace orvella::editors::frame_detail
