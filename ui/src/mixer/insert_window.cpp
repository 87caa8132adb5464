#include "mixer/insert_window.hpp"

#include "effect_editors/editor_sizes.hpp"
#include "effect_editors/effect_shot.hpp"
#include "effect_editors/instrument_editor.hpp"
#include "keys/keyboard_filters.hpp"
#include "mixer/insert_window_parts.hpp"
#include "mixer/song_overview.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_editors/effect_window_host.hpp"
#include "orvella/ui/effect_editors/insert_param_host.hpp"

#include <orvella/dsp/processor_registry.hpp>
#include <orvella/editors/secondary_windows.hpp>

#include <imgui.h>
#include <imgui_internal.h>

namespace orvella::ui {

using editors::Rect;
using editors::Vec2;

InsertWindowOutcome builtin_insert_window(editors::SecondaryFrame& frame, const BuiltinInsertWindow& window) {
    editors::Ui& ui = frame.ui();
    Document& document = *window.document;
    InsertWindowOutcome out;
    out.keep_open = !frame.close_requested();
    if (frame.placement())
        out.position = frame.placement()->position;

    const Insert* found = document.project().insert(window.owner, window.insert_id);
    const dsp::ProcessorDescriptor* descriptor = found ? dsp::find_descriptor(found->effect) : nullptr;
    if (found == nullptr || descriptor == nullptr) {
        computer_piano(ui);
        return out;
    }
    const Insert insert = *found; // the header's edits replace the record

    editors::EffectFrameState& state = interface_frame_states().of(insert.id);
    const std::vector<editors::Key> keys = insert_window_keys(insert.effect, state);
    const std::vector<editors::Key> pressed = take_plain_key_presses(ui, keys);
    computer_piano(ui);

    InsertWindowHost host(document, window.owner, insert);
    const editors::EffectHeaderResult header =
        editors::effect_top_panel(ui, pressed, host, state, builtin_header_info(*descriptor));
    apply_header_bypass(document, window.owner, insert.id, header.bypass);

    const Rect area = frame.area();
    const InsertWindowParts parts = builtin_window_parts(*descriptor);
    float below = parts.song_strip ? k_song_strip_height : 0.0f;
    // The bottom panel's room stays free until its panel comes.
    if (parts.bottom_panel)
        below += k_bottom_panel_height;

    std::optional<EditorMeasure> measure;
    const Vec2 top{ ImGui::GetCursorScreenPos().x, ImGui::GetCursorScreenPos().y };
    const float editor_height = std::max(1.0f, area.max.y - below - top.y);
    ImGui::SetCursorScreenPos({ area.min.x, top.y });
    if (ImGui::BeginChild("insert-editor-area", { area.max.x - area.min.x, editor_height }, false,
                          ImGuiWindowFlags_HorizontalScrollbar)) {
        if (auto params = InsertParamHost::of(document, window.owner, insert.id))
            insert_editor_body(ui, *params, window.meters, *window.editor, window.dialogs);
        const ImGuiWindow* child = ImGui::GetCurrentWindowRead();
        // This frame's extent of what the editor drew, whatever the scroll.
        const ImVec2 content{ child->DC.CursorMaxPos.x - child->DC.CursorStartPos.x,
                              child->DC.CursorMaxPos.y - child->DC.CursorStartPos.y };
        measure = EditorMeasure{ { content.x, content.y },
                                 { child->InnerRect.GetWidth(), child->InnerRect.GetHeight() } };
    }
    ImGui::EndChild();

    if (parts.song_strip)
        plugin_window_transport(ui, document, window.owner,
                                Rect{ { area.min.x, area.max.y - k_song_strip_height }, area.max });

    if (frame.embedded() && measure)
        if (const auto size = embedded_fit_size({ area.max.x - area.min.x, area.max.y - area.min.y }, *measure)) {
            frame.request_inner_size(*size);
            frame.request_repaint();
        }
    screenshot_effect_window(ui, window.viewport, area);
    out.by_hand = fit_insert_window(frame, { current_fit_window(), preferred_editor_size(insert.effect), window.monitor },
                                    measure);
    return out;
}

} // namespace orvella::ui
