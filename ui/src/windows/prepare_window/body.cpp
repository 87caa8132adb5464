/*
 * Lays out one frame of the window's body and writes the user's input straight into the shared
 * state. express_mix_body picks the layout: the check page while the view is Check, a single page
 * when exactly one row is a track, the Mix and Tracks tabs otherwise. A change that affects the
 * preview ends in preview_dirty being set; the preview itself is not built here. In the one-track
 * layout a settings change first rebuilds the moves through refresh_proposals, then
 * note_settings_change decides whether to ask for the preview. Most positions are absolute,
 * computed from a cursor saved before a child area is opened.
 */
#include "windows/prepare_window/body.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/bus_grouping.hpp"
#include "windows/prepare_window/check_list.hpp"
#include "windows/prepare_window/families.hpp"
#include "windows/prepare_window/row_page.hpp"
#include "windows/prepare_window/settings_page.hpp"
#include "windows/prepare_window/track_rows.hpp"

#include "dialogs/segmented_control.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

namespace orvella::ui {

using editors::Painter;
using editors::Palette;
using editors::Rect;
using editors::Response;
using editors::tr;

namespace {

// In seconds, compared with the toolkit's clock: at most six or seven preview requests a second
// during a drag.
constexpr double k_refresh_every_s = 0.15;
constexpr editors::FontId k_title_font{ editors::semibold_family, 15.0f };
constexpr editors::FontId k_text_font{ editors::proportional_family, 11.0f };
constexpr editors::FontId k_note_font{ editors::proportional_family, 11.5f };
constexpr editors::FontId k_heading_font{ editors::semibold_family, 11.0f };
constexpr editors::FontId k_count_font{ editors::proportional_family, 10.5f };

// The values whose change counts in note_settings_change; a setting left out of this array does
// not count there. The size must match that of last_settings, which is assigned from it and read
// with the same index.
std::array<float, 7> settings_values(const ExpressMixSettings& s) {
    return { s.clean, s.bring, s.depth, s.ambience, s.wide, s.balance_dose, s.intensity };
}

// Failed counts as done too, so a track that could not be read does not keep the window in its
// listening state for good.
bool done(RowStatus status) { return status == RowStatus::Ready || status == RowStatus::Failed; }

/** A child area of `size` at the layout cursor inset by the four margins. */
bool begin_inset(const char* id, editors::Vec2 size, float left, float top, float right, float bottom) {
    // The caller must call EndChild whatever this returns, as Dear ImGui requires for BeginChild;
    // the callers here ignore the result and do so. The cursor is moved, so a caller that needs
    // the outer corner later has to save it first.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos({ at.x + left, at.y + top });
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    // Dear ImGui reads a size of zero or less as "fill the remaining space", hence the floor of 1:
    // a width of 40 with margins of 24 and 24 would give -8 and spread the child instead of
    // shrinking it.
    const bool open = ImGui::BeginChild(id, { std::max(1.0f, size.x - left - right), std::max(1.0f, size.y - top - bottom) },
                                        false);
    // The padding is taken when the child begins, so it can be popped here without touching the
    // child, and areas opened inside it do not inherit the zero.
    ImGui::PopStyleVar();
    return open;
}

void check_page(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
                ExpressMixMode mode, editors::Vec2 size) {
    begin_inset("check-page", size, 24.0f, 16.0f, 24.0f, 16.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(8.0f, 6.0f));
    check_page_heading(ui, tr("Check the tracks"),
                       tr("Each instrument is found from the track's name: correct those that are wrong, leave out "
                          "those to keep as they are."),
                       palette);
    ImGui::Dummy({ 0.0f, 4.0f });
    // Keeps 118 points under the list for the grouping card and the Continue bar. The list never
    // goes below 120, so in a short window the page grows past its child area instead: with 200
    // left, 82 becomes 120.
    const float list_height = std::max(120.0f, ImGui::GetContentRegionAvail().y - 118.0f);
    bool changed = false;
    ImGui::BeginChild("check-list", { 0.0f, list_height }, false);
    changed = check_list(ui, state.rows, palette, document.history, mode, state.settings);
    ImGui::EndChild();
    ImGui::Dummy({ 0.0f, 8.0f });
    // The card stands first in the expression so that it is drawn in each frame; with the operands
    // swapped, a change in the list would short-circuit it away for that frame.
    changed = bus_grouping_framed_card(ui, palette, ImGui::GetContentRegionAvail().x, state) || changed;

    const bool listening = std::any_of(state.rows.begin(), state.rows.end(),
                                       [](const ExpressMixRow& r) { return !r.bus && !done(r.status); });
    // Only included rows that are Ready and whose proposal found no instrument count for the note;
    // a row left out or still being listened to does not.
    const auto without = static_cast<std::size_t>(std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) {
        return r.include && r.status == RowStatus::Ready && r.proposal && r.proposal->found_by == FoundBy::NotFound;
    }));
    // A click here changes the view, but the layout for this frame is already chosen, so the next
    // page appears on the next call.
    continue_bar(ui, listening, palette, state.view, without);
    ImGui::PopStyleVar();
    ImGui::EndChild();
    if (changed)
        state.preview_dirty = true;
}

void one_track(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
               ExpressMixMode mode, editors::Vec2 size) {
    // Continue leaves the view at Proposal, which this layout has no page for, so any view other
    // than a row becomes row 0.
    if (state.view.kind != ExpressMixView::Kind::Row)
        state.view = { ExpressMixView::Kind::Row, 0 };
    const ImVec2 at = ImGui::GetCursorScreenPos();
    begin_inset("settings-band", { size.x, 128.0f }, 22.0f, 12.0f, 22.0f, 12.0f);
    const SettingsFlags flags = settings_band(ui, palette, state, mode);
    ImGui::EndChild();
    // The moves are rebuilt before the page below is drawn, so it shows those of the new settings
    // in the same frame.
    if (flags.changed)
        refresh_proposals(state, mode);
    note_settings_change(state, ui, flags.settled);
    // The band takes 128 points and the separator sits on its lower edge; the page starts at 129
    // and its height is reduced by the same 129.
    ui.painter().line_segment({ at.x, at.y + 128.0f }, { at.x + size.x, at.y + 128.0f },
                              editors::Stroke{ 1.0f, soft_border(palette) });
    ImGui::SetCursorScreenPos({ at.x, at.y + 129.0f });
    begin_inset("one-track-page", { size.x, size.y - 129.0f }, 22.0f, 16.0f, 16.0f, 0.0f);
    express_mix_page(ui, state, palette, document, mode, state.view.row);
    ImGui::EndChild();
}

// Shows progress until each track is Ready or Failed, then the included count. With 5 tracks, 3
// Ready and 1 Failed it reads "4 of 5" while listening; when the last becomes Ready and all are
// included, it reads "4 of 5 included", since the failed one is not counted as included.
std::string status_text(const ExpressMixState& state) {
    const std::size_t total = track_rows(state);
    std::size_t finished = 0, included = 0;
    for (const ExpressMixRow& r : state.rows)
        if (!r.bus_key) {
            finished += done(r.status) ? 1 : 0;
            included += r.include && r.status == RowStatus::Ready ? 1 : 0;
        }
    if (finished < total)
        return editors::fill_placeholders(tr("Listening to the tracks: {done} of {total}"),
                                          { { "done", std::to_string(finished) }, { "total", std::to_string(total) } });
    std::string text = editors::fill_placeholders(
        tr("{count} of {total} included"), { { "count", std::to_string(included) }, { "total", std::to_string(total) } });
    if (!state.buses.empty())
        text += " \xC2\xB7 " + editors::fill_placeholders(tr("{count} bus(es)"),
                                                          { { "count", std::to_string(state.buses.size()) } });
    return text;
}

void tracks_column(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
                   ExpressMixMode mode, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    Painter painter = ui.painter();
    editors::paint_panel(painter, palette, Rect::from_min_size({ at.x, at.y }, { 320.0f, height }));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(12, 8));
    // A child without a border ignores the window padding unless this flag is given, and the 12 by
    // 8 margin pushed above would have no effect.
    ImGui::BeginChild("tracks-column", { 320.0f, height }, false, ImGuiWindowFlags_AlwaysUseWindowPadding);
    ImGui::PopStyleVar();
    if (mode != ExpressMixMode::CleanUp) {
        bus_grouping_line(ui, palette, state);
        ImGui::Dummy({ 0.0f, 12.0f });
    }
    const ImVec2 line = ImGui::GetCursorScreenPos();
    const float w = ImGui::GetContentRegionAvail().x;
    // Reserves the heading row in the layout; the two texts are then painted over it, centred at
    // half its 18 points, and take no layout space themselves.
    ImGui::Dummy({ w, 18.0f });
    const std::size_t total = track_rows(state);
    // Counts included tracks whatever their status, unlike status_text, which also asks for Ready.
    const auto included = static_cast<std::size_t>(std::count_if(state.rows.begin(), state.rows.end(),
                                                                 [](const ExpressMixRow& r) { return !r.bus_key && r.include; }));
    Painter heading = ui.painter();
    heading.text({ line.x, line.y + 9.0f }, { editors::Align::Min, editors::Align::Center }, tr("Tracks"),
                 k_heading_font, palette.text);
    heading.text({ line.x + w, line.y + 9.0f }, { editors::Align::Max, editors::Align::Center },
                 editors::fill_placeholders(tr("{count} of {total} included"),
                                            { { "count", std::to_string(included) }, { "total", std::to_string(total) } }),
                 k_count_font, palette.text_weak);
    ImGui::BeginChild("tracks-list", { 0.0f, 0.0f }, false);
    // The members of all planned buses in one flat list, rebuilt each frame from the plan.
    std::vector<std::uint64_t> grouped;
    for (const PlannedBus& bus : state.buses)
        grouped.insert(grouped.end(), bus.members.begin(), bus.members.end());
    const TracksListOutcome out = tracks_list(ui, state.rows, state.buses, state.bus_order, grouped, state.view,
                                              palette, document.history, mode, state.settings);
    // Closes the list, then the column around it. The outcome is applied only after both, so the
    // view and the bus order do not change while the rows are being drawn.
    ImGui::EndChild();
    ImGui::EndChild();
    if (out.clicked_row)
        state.view = { ExpressMixView::Kind::Row, *out.clicked_row };
    // reorder_buses sets preview_dirty itself when it moves something, so its result is not
    // needed.
    if (out.reorder)
        (void)reorder_buses(state, out.reorder->first, out.reorder->second);
    if (out.changed)
        state.preview_dirty = true;
}

void proposal_pages(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
                    ExpressMixMode mode, editors::Vec2 size) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    // The tab strip is 46 points high. A 28 point button centred in a 30 point line that starts at
    // 8 begins at 9, which puts its middle at 23, the height used for the status text.
    ImGui::SetCursorScreenPos({ at.x + 22.0f, at.y + 8.0f + (30.0f - 28.0f) / 2.0f });
    const std::string mix(tr("Mix")), tracks(tr("Tracks"));
    const editors::Rgba selected = editors::mix(palette.widget_fill, palette.accent, 0.6f);
    const CornerRadii left{ static_cast<std::uint8_t>(palette.corner_radius + 2), 0,
                            static_cast<std::uint8_t>(palette.corner_radius + 2), 0 };
    const CornerRadii right{ 0, static_cast<std::uint8_t>(palette.corner_radius + 2), 0,
                             static_cast<std::uint8_t>(palette.corner_radius + 2) };
    ImGui::PushID("tab");
    // Read once before either button, so both are painted from the same tab in the frame of a
    // click. The page below reads state.tab again and switches in that same frame.
    const bool on_mix = state.tab == ExpressMixTab::Mix;
    if (segment_button_in_row(ui, ui.make_id("mix"), mix, on_mix ? SegmentFill::of_color(selected) : SegmentFill::plain(),
                              left)
            .clicked)
        state.tab = ExpressMixTab::Mix;
    // Zero spacing makes the two buttons touch and look like one control.
    ImGui::SameLine(0.0f, 0.0f);
    if (segment_button_in_row(ui, ui.make_id("tracks"), tracks,
                              !on_mix ? SegmentFill::of_color(selected) : SegmentFill::plain(), right)
            .clicked)
        state.tab = ExpressMixTab::Tracks;
    ImGui::PopID();
    // Must follow the Tracks button with no other item between them, because it reads the
    // rectangle of the last item submitted.
    const float tabs_end = ImGui::GetItemRectMax().x;
    ui.painter().text({ tabs_end + 16.0f, at.y + 23.0f }, { editors::Align::Min, editors::Align::Center },
                      status_text(state), k_note_font, palette.text_weak);
    ImGui::SetCursorScreenPos({ at.x, at.y + 46.0f });
    const editors::Vec2 rest{ size.x, size.y - 46.0f };

    if (state.tab == ExpressMixTab::Mix) {
        begin_inset("mix-page", rest, 22.0f, 12.0f, 22.0f, 12.0f);
        (void)settings_page(ui, palette, state, mode);
        ImGui::EndChild();
        return;
    }
    const ImVec2 below = ImGui::GetCursorScreenPos();
    float page_left = 0.0f;
    // With a single row there is nothing to choose from, so the column is left out and the page
    // takes the full width.
    if (state.rows.size() >= 2) {
        tracks_column(ui, state, palette, document, mode, rest.y);
        page_left = 320.0f;
    }
    // Runs after the column so that a row clicked there is kept. With no rows at all the view
    // stays as it is, and unless it already is a row the page area below remains empty.
    if (state.view.kind != ExpressMixView::Kind::Row && !state.rows.empty())
        state.view = { ExpressMixView::Kind::Row, 0 };
    ImGui::SetCursorScreenPos({ below.x + page_left, below.y });
    begin_inset("row-page", { rest.x - page_left, rest.y }, 22.0f, 16.0f, 16.0f, 0.0f);
    if (state.view.kind == ExpressMixView::Kind::Row)
        express_mix_page(ui, state, palette, document, mode, state.view.row);
    ImGui::EndChild();
}

} // namespace

std::size_t track_rows(const ExpressMixState& state) {
    return static_cast<std::size_t>(
        std::count_if(state.rows.begin(), state.rows.end(), [](const ExpressMixRow& r) { return !r.bus_key; }));
}

void check_page_heading(editors::Ui& ui, std::string_view title, std::string_view text, const Palette& palette) {
    editors::label(ui, title, k_title_font, palette.text);
    // Takes back the item spacing and leaves 2 points between title and text: with the check
    // page's spacing of 6 the cursor moves by -6 + 2 = -4.
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y + 2.0f);
    editors::label(ui, text, k_text_font, palette.text_weak);
}

void continue_bar(editors::Ui& ui, bool listening, const Palette& palette, ExpressMixView& view,
                  std::size_t without_instrument) {
    const std::string label(tr("Continue"));
    const float width = ui.fonts().text_size(label, editors::FontId{ editors::semibold_family, k_segment_font_size }).x + 26.0f;
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const float right = at.x + ImGui::GetContentRegionAvail().x;
    ImGui::SetCursorScreenPos({ right - width, at.y });
    const SegmentFill fill = listening ? SegmentFill::plain() : SegmentFill::of_color(palette.accent);
    // While listening the button is drawn plain and its click is dropped here. Otherwise the view
    // leaves Check, and express_mix_body picks another layout from then on.
    if (segment_button(ui, "continue", label, fill).clicked && !listening)
        view = { ExpressMixView::Kind::Proposal, 0 };
    std::string note;
    editors::Rgba colour = palette.text_weak;
    if (listening) {
        note = tr("Listening to the tracks\xE2\x80\xA6");
    } else if (without_instrument > 0) {
        // The amber note only informs; a missing instrument does not stop Continue.
        note = editors::fill_placeholders(tr("{count} tracks without an instrument will be prepared as something else"),
                                          { { "count", std::to_string(without_instrument) } });
        colour = k_not_found_amber;
    } else {
        note = tr("Every instrument is known.");
    }
    ui.painter().text({ right - width - 10.0f, at.y + 14.0f }, { editors::Align::Max, editors::Align::Center }, note,
                      k_note_font, colour);
}

// Call it once a frame after the settings controls have run. The stored values are replaced on
// every call, so a change is measured against the previous call and not against the last preview
// request.
void note_settings_change(ExpressMixState& state, editors::Ui& ui, bool force) {
    const std::array<float, 7> now = settings_values(state.settings);
    bool changed = false;
    // A NaN on either side counts as a change, so a setting that stays NaN asks again at each
    // interval while a button is held.
    for (std::size_t i = 0; i < now.size(); ++i)
        changed = changed || std::isnan(now[i]) || std::isnan(state.last_settings[i]) || now[i] != state.last_settings[i];
    state.last_settings = now;
    const ImGuiContext& g = *ui.context();
    state.pointer_held = std::any_of(std::begin(g.IO.MouseDown), std::end(g.IO.MouseDown), [](bool d) { return d; });
    // Skips both the comparison result and the interval, so the final value of a drag reaches the
    // preview even when its last steps were held back. It leaves last_refresh alone.
    if (force) {
        state.preview_dirty = true;
        return;
    }
    if (changed && state.pointer_held) {
        const double t = g.Time;
        // With last_refresh at 10.00, a change at 10.10 is stored but asks for nothing, and one at
        // 10.16 asks and restarts the interval. A change held back is not queued: it waits for a
        // later change or for a forced call.
        if (t - state.last_refresh >= k_refresh_every_s) {
            state.last_refresh = t;
            state.preview_dirty = true;
        }
    }
}

bool reorder_buses(ExpressMixState& state, std::size_t from, std::size_t to) {
    // An empty order is caught here too, since any index is then outside it.
    if (from == to || from >= state.bus_order.size())
        return false;
    std::string key = std::move(state.bus_order[from]);
    state.bus_order.erase(state.bus_order.begin() + static_cast<std::ptrdiff_t>(from));
    // The target index counts after the removal, so the bus ends up at that very index: in A B C
    // D, moving 0 to 2 leaves B C D and then gives B C A D. The clamp uses the shortened size,
    // which makes any larger target the end.
    const std::size_t at = std::min(to, state.bus_order.size());
    state.bus_order.insert(state.bus_order.begin() + static_cast<std::ptrdiff_t>(at), std::move(key));
    state.preview_dirty = true;
    return true;
}

// Does not ask for the preview; the caller has to do that, as one_track does through
// note_settings_change.
void refresh_proposals(ExpressMixState& state, ExpressMixMode mode) {
    for (ExpressMixRow& row : state.rows) {
        // Rows still being listened to, failed or without a proposal have no moves to rebuild and
        // are left untouched.
        if (row.status != RowStatus::Ready || !row.proposal)
            continue;
        // The old moves must be taken out before the rebuild, which writes the new ones to the
        // same proposal; the user's doses and switches survive only in this copy.
        std::vector<ProposedMove> old = std::move(row.proposal->moves);
        rebuild_row_moves(*row.proposal, row.bus ? &*row.bus : nullptr, row.kept_modules, mode, state.settings);
        // The n-th new move of a kind takes what the user set on the n-th old one.
        std::array<std::size_t, std::variant_size_v<dsp::MixMove::Kind>> seen{};
        for (ProposedMove& move : row.proposal->moves) {
            const std::uint8_t kind = move.step.tag();
            // The tag indexes an array with one counter for each alternative of the variant, so
            // each kind has its own ranking, starting at 0.
            std::size_t rank = seen[kind]++;
            for (const ProposedMove& before : old)
                if (before.step.tag() == kind && rank-- == 0) {
                    move.amount = before.amount;
                    move.on = before.on;
                    break;
                }
        }
    }
}

void express_mix_body(editors::Ui& ui, ExpressMixState& state, const Palette& palette, Document& document,
                      ExpressMixMode mode, float width, float height) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const editors::Vec2 size{ width, height };
    if (state.view.kind == ExpressMixView::Kind::Check)
        check_page(ui, state, palette, document, mode, size);
    else if (track_rows(state) == 1)
        one_track(ui, state, palette, document, mode, size);
    else
        proposal_pages(ui, state, palette, document, mode, size);
    // The pages leave the cursor wherever they ended. Going back and claiming the full size makes
    // the body one item of width by height for whatever the caller lays out next.
    ImGui::SetCursorScreenPos(at);
    ImGui::Dummy({ width, height });
}

} // namespace orvella::ui
