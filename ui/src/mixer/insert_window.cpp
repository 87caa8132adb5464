#include "mixer/insert_window.hpp"

#include "mixer/effect_editing_area.hpp"

#include "effect_windows/editor_sizes.hpp"
#include "effect_windows/effect_shot.hpp"
#include "effect_windows/instrument_editor.hpp"
#include "effect_windows/sidechain_menu.hpp"
#include "keys/keyboard_filters.hpp"
#include "mixer/insert_slot_menu.hpp"
#include "mixer/insert_window_parts.hpp"
#include "mixer/plugin_params.hpp"
#include "mixer/song_overview.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/effect_window_host.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/effect_frame/effect_bottom_panel.hpp>
#include <orvella/editors/window/secondary_windows.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;

namespace {

// The editor in a scroll area from the cursor's height down to `below`
// points above the area's bottom, and what it measured this frame.
template <typename Draw>
std::optional<EditorMeasure> insert_editor_area(Rect area, float below, Draw&& draw) {
    std::optional<EditorMeasure> measure;
    const float top = ImGui::GetCursorScreenPos().y;
    const float editor_height = std::max(1.0f, area.max.y - below - top);
    ImGui::SetCursorScreenPos({ area.min.x, top });
    if (ImGui::BeginChild("insert-editor-area", { area.max.x - area.min.x, editor_height }, false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        draw();
        const ImGuiWindow* child = ImGui::GetCurrentWindowRead();
        // This frame's extent of what the editor drew, whatever the scroll.
        const ImVec2 content{ child->DC.CursorMaxPos.x - child->DC.CursorStartPos.x,
                              child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y };
        measure = EditorMeasure{ { content.x, content.y },
                                 { child->InnerRect.GetWidth(), child->InnerRect.GetHeight() } };
    }
    ImGui::EndChild();
    return measure;
}

// The room under the editor: the bottom panel over the song strip.
float room_below(const InsertWindowParts& parts) {
    return (parts.song_strip ? k_song_strip_height : 0.0f) + (parts.bottom_panel ? k_bottom_panel_height : 0.0f);
}

// The bottom panel and the song strip under the editor, each a panel of its
// own at the area's bottom. A key-input choice only a top-level insert can
// keep: a branch insert gets no Sidechain button.
void lower_parts(editors::SecondaryFrame& frame, Document& document, ChainOwner owner, InsertWindowHost& host,
                 InsertWindowParts& parts, bool* match) {
    editors::Ui& ui = frame.ui();
    const Rect area = frame.area();
    parts.sidechain = parts.sidechain && sidechain_choice_reachable(document.project(), owner, host.insert_id());
    if (parts.bottom_panel) {
        ImGui::SetCursorScreenPos({ area.min.x, area.max.y - room_below(parts) });
        bool off = false;
        editors::effect_bottom_panel(ui, host, match != nullptr ? *match : off, parts.sidechain);
        frame.request_repaint_after(std::chrono::milliseconds(50));
    }
    if (parts.song_strip) {
        ImGui::SetCursorScreenPos({ area.min.x, area.max.y - k_song_strip_height });
        effect_window_song_area(ui, document, owner, host.insert_id());
    }
}

// Steps after the editor: the embedded height, the picture, the fitting.
void finish_window(editors::SecondaryFrame& frame, std::uint64_t viewport, editors::Vec2 preferred,
                   std::optional<Vec2> monitor, const std::optional<EditorMeasure>& measure,
                   InsertWindowOutcome& out) {
    const Rect area = frame.area();
    if (frame.embedded() && measure) {
        // The size asked for is the window's inner size, which holds the
        // window's padding around the area.
        const ImVec2 pad = ImGui::GetCurrentWindowRead()->WindowPadding;
        const Vec2 inner{ area.max.x - area.min.x + 2.0f * pad.x, area.max.y - area.min.y + 2.0f * pad.y };
        if (const auto size = embedded_fit_size(inner, *measure)) {
            frame.request_inner_size(*size);
            frame.request_repaint();
        }
    }
    screenshot_effect_window(frame.ui(), viewport, area);
    out.by_hand = fit_insert_window(frame, { current_fit_window(), preferred, monitor }, measure);
}

InsertWindowOutcome opened_outcome(const editors::SecondaryFrame& frame) {
    InsertWindowOutcome out;
    out.keep_open = !frame.close_requested();
    if (frame.placement())
        out.position = frame.placement()->position;
    return out;
}

} // namespace

InsertWindowOutcome builtin_insert_window(editors::SecondaryFrame& frame, const BuiltinInsertWindow& window) {
    editors::Ui& ui = frame.ui();
    Document& document = *window.document;
    InsertWindowOutcome out = opened_outcome(frame);

    const Insert* found = document.project().insert(window.owner, window.insert_id);
    const dsp::ProcessorDescriptor* descriptor = found ? dsp::find_descriptor(found->effect) : nullptr;
    if (found == nullptr || descriptor == nullptr) {
        computer_piano(ui);
        return out;
    }
    const Insert insert = *found; // the header's edits replace the record

    editors::EffectFrameState& state = effect_frame_states(document).of(insert.id);
    const std::vector<editors::Key> keys = insert_window_keys(insert.effect, state);
    const std::vector<editors::Key> pressed = take_plain_key_presses(ui, keys);
    computer_piano(ui);

    InsertWindowHost host(document, window.owner, insert);
    const editors::EffectHeaderResult header =
        editors::effect_top_panel(ui, pressed, host, state, builtin_header_info(*descriptor));
    apply_header_bypass(document, window.owner, insert.id, header.bypass);

    const Rect area = frame.area();
    InsertWindowParts parts = builtin_window_parts(*descriptor);
    // A window of its own has the keyboard only while focused.
    window.editor->window_has_keyboard = true;
    if (const editors::SecondaryWindows* layer = editors::SecondaryWindows::of(ui))
        if (const editors::NativeWindow* native = layer->native_window(insert_window_name(insert.id)))
            window.editor->window_has_keyboard = native->focused();
    const std::optional<EditorMeasure> measure = insert_editor_area(area, room_below(parts), [&] {
        if (auto params = InsertParamHost::of(document, window.owner, insert.id)) {
            // The editor gets no frame of its own: its delayed frames (a
            // running download) are asked of the window here.
            if (const auto due = insert_editor_body(ui, *params, window.meters, *window.editor, window.dialogs))
                frame.request_repaint_after(*due);
        }
    });
    // An editor's display that moves at a rate of its own asks its context
    // for a later frame; the window is what keeps that wish.
    if (const auto delay = ui.repaint_after())
        frame.request_repaint_after(*delay);
    lower_parts(frame, document, window.owner, host, parts, window.match);
    out.parts = parts;
    finish_window(frame, window.viewport, preferred_editor_size(insert.effect), window.monitor, measure, out);
    return out;
}

InsertWindowOutcome plugin_insert_window(editors::SecondaryFrame& frame, const PluginInsertWindow& window) {
    editors::Ui& ui = frame.ui();
    const PluginParamsInputs& params = window.params;
    Document& document = *params.document;
    InsertWindowOutcome out = opened_outcome(frame);

    const Insert* found = document.project().insert(params.owner, params.insert_id);
    if (found == nullptr) {
        computer_piano(ui);
        return out;
    }
    const Insert insert = *found; // the header's edits replace the record
    const bool loaded = !params.load_failure;

    editors::EffectFrameState& state = effect_frame_states(document).of(insert.id);
    // A plug-in that failed to load has no presets to step.
    const std::vector<editors::Key> keys = loaded ? insert_window_keys(insert.effect, state) : std::vector<editors::Key>{};
    const std::vector<editors::Key> pressed = take_plain_key_presses(ui, keys);
    computer_piano(ui);

    PluginWindowFacts facts = window.facts;
    facts.loaded = loaded;
    InsertWindowHost host(document, params.owner, insert);
    const editors::EffectHeaderResult header = editors::effect_top_panel(ui, pressed, host, state, plugin_header_info(facts));
    apply_header_bypass(document, params.owner, insert.id, header.bypass);
    out.toggle_plugin_window = header.toggle_plugin_window;

    const Rect area = frame.area();
    InsertWindowParts parts =
        plugin_window_parts(loaded, loaded && insert_takes_sidechain(document, params.owner, insert.id));
    const std::optional<EditorMeasure> measure =
        insert_editor_area(area, room_below(parts), [&] { plugin_params_view(ui, params); });
    lower_parts(frame, document, params.owner, host, parts, window.match);
    out.parts = parts;
    finish_window(frame, window.viewport, k_plugin_window_size, window.monitor, measure, out);
    return out;
}

} // namespace orvella::ui
