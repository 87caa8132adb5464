/*
 * Runs the Express Mix window frame by frame and lays out its content. Buttons do not change the
 * run while the window is being drawn: they set flags in an ExpressMixActions, which merge into a
 * shared record. The driver empties that record twice in a frame, at its start and after showing
 * the window, so native and embedded bodies take the same path. In between it takes a waiting
 * request, steps the analysis and hands the window a body that can outlive the call.
 */
#include "windows/prepare_window/express_mix_window.hpp"

#include "windows/prepare_window/apply.hpp"
#include "windows/prepare_window/apply_footer.hpp"
#include "windows/prepare_window/body.hpp"
#include "windows/prepare_window/preview_band.hpp"

#include "dialogs/segmented_control.hpp"
#include "keys/keyboard_filters.hpp"
#include "orvella/ui/dialogs/dialog_window.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/windows/prepare_window/analysis_run.hpp"

#include <orvella/editors/paint/painting.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;

namespace {

// The header and footer heights are also terms of k_express_mix_bands in the header file. Both
// places have to change together, or the body height no longer fits the bands stacked around it.
constexpr float k_header_height = 58.0f;
constexpr float k_footer_height = 54.0f;
constexpr float k_footer_inset = 16.0f;
constexpr editors::FontId k_subtitle_font{ editors::proportional_family, 11.5f };

using SharedActions = std::shared_ptr<ExpressMixActions>;

// The record a native body fills after the main frame; it lives in the
// main window's memory so that the next frame finds it.
SharedActions carried_actions(editors::Ui& ui) {
    const ImGuiID key = ui.make_id("express-mix-carried-actions");
    // The first call makes the record and later calls return the same one, so a body still holding
    // the pointer from an earlier frame writes where the driver reads.
    if (const SharedActions* kept = ui.find_memory<SharedActions>(key))
        return *kept;
    SharedActions made = std::make_shared<ExpressMixActions>();
    ui.store_memory(key, made);
    return made;
}

// Flags are only ever added, so a click is kept if the body runs again, without a click, before
// the driver has emptied the record.
void merge(ExpressMixActions& into, const ExpressMixActions& from) {
    into.apply = into.apply || from.apply;
    into.close = into.close || from.close;
    into.play_pause = into.play_pause || from.play_pause;
}

bool screenshot_embeds() {
    const char* value = std::getenv("ORVELLA_SCREENSHOT_ACTION");
    return value != nullptr && std::string_view(value) == "PrepareTracks";
}

// Without a layer of secondary windows the answer is false, and the window is then not kept on
// top.
bool main_window_focused(editors::SecondaryWindows* layer) {
    return layer != nullptr && layer->main_window().reported().focused;
}

} // namespace

void carry_out_express_mix_actions(ExpressMixState& state, Document& document, const ExpressMixActions& actions,
                                   std::vector<Action>& queued) {
    // A closed run ignores apply and close, so a request that arrives late changes nothing. With
    // both flags set only apply is carried out. Play and pause goes to the queue in either case.
    if (state.is_open()) {
        if (actions.apply)
            apply_express_mix(state, document, static_cast<ExpressMixMode>(state.mode));
        else if (actions.close)
            close_express_mix(state, document.history);
    }
    if (actions.play_pause)
        queued.push_back(Action::PlayPause);
}

std::string_view express_mix_mode_name(std::uint8_t mode) noexcept {
    switch (mode) {
    case static_cast<std::uint8_t>(ExpressMixMode::CleanUp):
        return "Clean up";
    case static_cast<std::uint8_t>(ExpressMixMode::BringOut):
        return "Bring out";
    case static_cast<std::uint8_t>(ExpressMixMode::Both):
        return "Clean up and bring out";
    default:
        return {};
    }
}

ExpressMixHeading express_mix_heading(const ExpressMixState& state) {
    const std::string mode(editors::tr(express_mix_mode_name(state.mode)));
    // One row is named; any other number, zero included, is counted. The count comes from
    // track_rows, not from the size of rows.
    if (state.rows.size() == 1)
        return { std::string(editors::tr("Express Mix")), mode + " \xC2\xB7 " + state.rows.front().name };
    return { editors::fill_placeholders(editors::tr("Express Mix: {count} tracks"),
                                        { { "count", std::to_string(track_rows(state)) } }),
             mode };
}

editors::Rgba express_mix_strip_colour(const ExpressMixState& state, const editors::Palette& palette) noexcept {
    // The row index is checked here as well, because the view can point past the rows and this
    // function does not correct it.
    if (state.tab == ExpressMixTab::Tracks && state.view.kind == ExpressMixView::Kind::Row &&
        state.view.row < state.rows.size())
        return state.rows[state.view.row].colour;
    return palette.accent;
}

Vec2 express_mix_body_size(bool embedded, Vec2 available) noexcept {
    if (embedded)
        return { k_express_mix_size.x, k_express_mix_size.y - k_express_mix_bands };
    // The bands take 164, so a height of 820 leaves 656 and the minimum of 540 leaves 376. Below
    // 464 the floor of 300 applies, and the stacked content becomes taller than the area.
    return { available.x, std::max(300.0f, available.y - k_express_mix_bands) };
}

bool express_mix_on_top(bool main_focused, std::uint64_t open_dialogs, bool modal_shown) noexcept {
    return main_focused && open_dialogs == 0 && !modal_shown;
}

void express_mix_window(editors::Ui& ui, Rect area, bool embedded, ExpressMixState& state,
                        const editors::Palette& palette, const ExpressMixFrame& frame, ExpressMixActions& actions) {
    const Vec2 body = express_mix_body_size(embedded, area.size());
    const float left = area.min.x;
    const float right = left + body.x;
    // y is the lower edge of what has been placed so far. Each band starts there and moves it on,
    // so the order of these blocks is the order on screen.
    float y = area.min.y;
    editors::Painter painter = ui.painter();

    Rect header{ { left, y }, { right, y + k_header_height } };
    y = header.max.y;
    const Rect content = editors::paint_header_band(painter, palette, header, express_mix_strip_colour(state, palette));
    const ExpressMixHeading heading = express_mix_heading(state);
    editors::title_row(painter, palette, content, heading.title, body.x - 40.0f,
                       [&](editors::Painter& p, Vec2 at) {
                           p.text(at, editors::left_top, heading.subtitle, k_subtitle_font, palette.text_weak);
                       },
                       false);

    const Rect body_area{ { left, y }, { right, y + body.y } };
    y = body_area.max.y;

    const Rect band{ { left, y }, { right, y + k_preview_band_height } };
    y = band.max.y;
    const Rect footer{ { left, y }, { right, y + k_footer_height } };
    editors::paint_panel(painter, palette, footer);

    // The body is laid out from the ImGui cursor, unlike the bands, which get rectangles. Without
    // a document an empty item of the same size takes its place.
    ImGui::SetCursorScreenPos({ body_area.min.x, body_area.min.y });
    if (frame.document)
        express_mix_body(ui, state, palette, *frame.document, static_cast<ExpressMixMode>(state.mode), body.x,
                         body.y);
    else
        ImGui::Dummy({ body.x, body.y });
    preview_band(ui, band, footer, state, palette, { frame.document.get(), frame.playing, frame.playhead }, actions);
    const Rect buttons{ { footer.min.x + k_footer_inset, footer.min.y }, { footer.max.x - k_footer_inset, footer.max.y } };
    apply_footer(ui, buttons, state, applicable_track_rows(state), palette, actions);
    // ImGui extends a window's content by submitted items, not by moving the cursor, so an item of
    // no height marks the lower edge of the footer.
    ImGui::SetCursorScreenPos({ left, footer.max.y });
    ImGui::Dummy({ body.x, 0.0f });
}

void show_express_mix_window(editors::Ui& ui, ExpressMixState& state, std::optional<ExpressMixRequest>& request,
                             const ExpressMixFrame& frame, std::vector<Action>& queued) {
    // Without a document nothing is consumed: the waiting request and the carried flags stay for a
    // later frame.
    if (!frame.document)
        return;
    Document& document = *frame.document;
    const SharedActions carried = carried_actions(ui);
    // What a native body asked after the last frame.
    carry_out_express_mix_actions(state, document, std::exchange(*carried, ExpressMixActions{}), queued);

    // Taking the request empties it, so it opens one run only. The flags above were carried out
    // first and thus applied to the run they were clicked in. The old run is closed before
    // opening, so that its preview is reverted before new baselines are recorded.
    if (std::optional<ExpressMixRequest> taken = std::exchange(request, std::nullopt)) {
        if (state.is_open())
            close_express_mix(state, document.history);
        // The string must live until open_express_mix returns, since only a view of it is passed
        // on.
        const std::optional<std::string> view = express_mix_screenshot_view();
        open_express_mix(state, document.project(), std::move(taken->tracks), taken->mode,
                         view ? std::optional<std::string_view>(*view) : std::nullopt);
    }
    if (!state.is_open())
        return;
    const auto mode = static_cast<ExpressMixMode>(state.mode);
    if (finish_express_mix_analysis(state, document, mode))
        ui.request_repaint_after(std::chrono::milliseconds(state.rebuild_countdown != 0 ? 16 : 100));
    // Row 0 is also out of range when a single requested track yielded no row; the proposal is
    // shown then.
    if (state.view.kind == ExpressMixView::Kind::Row && state.view.row >= state.rows.size())
        state.view = ExpressMixView{ ExpressMixView::Kind::Proposal, 0 };

    editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui);
    // Embedding is set before the layer is asked below whether it draws the window natively.
    if (layer != nullptr && screenshot_embeds())
        layer->set_embedded(true);
    // The flag is cleared as it is read, so focus is taken once for each opening and not in every
    // frame.
    if (std::exchange(state.bring_to_front, false)) {
        editors::NativeWindow* window = layer != nullptr && layer->draws_natively(k_express_mix_window_id)
                                            ? layer->native_window(k_express_mix_window_id)
                                            : nullptr;
        if (window != nullptr) {
            window->focus();
            window->raise_host_window();
        } else {
            ImGui::SetNextWindowFocus();
        }
    }

    editors::SecondaryWindowDescription description;
    description.title = std::string(editors::tr("Express Mix")) + " \xE2\x80\x94 Orvella";
    description.inner_size = k_express_mix_size;
    description.min_inner_size = k_express_mix_min_size;
    description.always_on_top =
        express_mix_on_top(main_window_focused(layer), frame.open_dialogs, modal_shown_last_frame(ui.context()));

    // The body may run after this frame: it holds the state (the App's, kept
    // for the program's life), the document by its shared pointer and the
    // shared record, never this frame's stack.
    ExpressMixState* kept_state = &state;
    editors::secondary_window(ui, k_express_mix_window_id, description,
                              [kept_state, frame, carried](editors::SecondaryFrame& window) {
                                  editors::Ui& body_ui = window.ui();
                                  computer_piano(body_ui);
                                  ExpressMixActions actions;
                                  if (window.close_requested())
                                      actions.close = true;
                                  // The run may have ended by the time this body is called. It
                                  // then draws nothing but still passes on a request to close.
                                  if (!kept_state->is_open()) {
                                      merge(*carried, actions);
                                      return;
                                  }
                                  const editors::Palette palette = editors::ui_palette(body_ui);
                                  body_ui.painter().rect_filled(window.area(), 0.0f, palette.surface);
                                  express_mix_window(body_ui, window.area(), window.embedded(), *kept_state, palette,
                                                     frame, actions);
                                  merge(*carried, actions);
                              });
    // Playback asks for about 25 frames a second so that the playhead keeps moving without input.
    if (frame.playing)
        ui.request_repaint_after(std::chrono::milliseconds(40));
    // An embedded body ran just now.
    carry_out_express_mix_actions(state, document, std::exchange(*carried, ExpressMixActions{}), queued);
}

} // namespace orvella::ui
