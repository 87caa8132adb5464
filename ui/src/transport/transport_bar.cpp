/*
 * Assembles one frame of the transport bar. transport_bar turns its inputs into a
 * TransportContext, hands that to transport_display for the row and then to transport_windows for
 * the separate windows. Both can add actions to the context's list, so transport_bar copies that
 * list to the frame's list twice, once after the row and once after the windows, and empties it in
 * between. The two size functions give the spaces drawn around the row and the panel height that
 * goes with them.
 */
#include "transport/transport_bar.hpp"

#include "transport/metronome_window.hpp"
#include "transport/reference_window.hpp"
#include "transport/transport_display.hpp"
#include "transport/versions_window.hpp"

#include "windows/prepare_window/express_mix_window.hpp"

#include "orvella/ui/dialogs/file_dialogs.hpp"
#include "orvella/ui/document/document.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace orvella::ui {

float transport_side_space(float scale) noexcept { return std::round(5.0f * scale * 32.0f) / 32.0f; }

float transport_panel_height(float scale) noexcept {
    // The floor takes over only below a scale of about 0.4, since the sum comes to some 50 points
    // times the scale: 5 + 40 + 5 = 50 at scale 1 and 7 + 56 + 7 = 70 at 1.4.
    return std::max(20.0f, 2 * transport_side_space(scale) + 40.0f * scale);
}

TransportContext make_transport_context(const editors::Ui& ui, const TransportBarInputs& in) {
    TransportContext context;
    context.scale = in.scale;
    context.bindings = in.bindings;
    context.symbols = in.symbols;
    const editors::Palette palette = editors::ui_palette(ui);
    context.well = palette.well;
    context.deepest = palette.line;
    context.accent = palette.accent;
    context.counter = in.counter;
    context.status = in.status;
    context.dialogs = in.dialogs;
    // The Express Mix fields are filled only when the shared owner holds this very document.
    // Otherwise they stay null and transport_windows leaves that window alone, so it can't be
    // driven with a different document.
    if (in.document_owner.get() == in.document) {
        context.document_owner = in.document_owner;
        context.express_mix = in.express_mix;
        context.express_mix_request = in.express_mix_request;
    }
    // in.document must not be null here; transport_bar returns before calling when it is.
    Document& document = *in.document;
    context.document = &document;
    context.history = &document.history;
    const Project& project = document.project();
    if (document.engine != nullptr) {
        const TransportView seen = document.engine->transport();
        context.playing = document.engine->playing_now() && in.stream_running;
        context.playhead = playhead_at_project_rate(seen, project.sample_rate);
    } else {
        context.playing = document.transport.playing;
        context.playhead = playhead_at_project_rate(document.transport, project.sample_rate);
    }
    context.recording = document.recording.has_value() && !document.recording->stopping;
    context.loop_active = project.loop_range.has_value() && !project.loop_off;
    context.tempo_map = project.tempo;
    context.low_latency = document.latency_threshold.has_value();
    // Without an engine handle the bypass count and the reference level keep their zero defaults.
    if (engine::Engine* engine = document.engine ? document.engine->handle() : nullptr) {
        context.bypassed_effects = static_cast<std::uint32_t>(engine->plugins.latency_bypassed.size());
        if (engine->reference.on)
            context.reference_level = engine::load(engine->reference.on);
    }
    return context;
}

void transport_windows(editors::Ui& ui, TransportContext& context) {
    if (context.document == nullptr)
        return;
    if (window_flag(ui, k_metronome_window_open))
        metronome_window_host(ui, context.document->history, context.playhead);
    if (window_flag(ui, k_versions_window_open)) {
        static const VersionFiles system_files{};
        versions_window_host(ui, *context.document, system_files);
    }
    if (context.express_mix != nullptr && context.express_mix_request != nullptr && context.document_owner) {
        const std::uint64_t dialogs = context.dialogs != nullptr ? context.dialogs->open_dialog_count() : open_dialog_count();
        const ExpressMixFrame frame{ context.document_owner, context.playing, context.playhead, dialogs };
        show_express_mix_window(ui, *context.express_mix, *context.express_mix_request, frame, context.actions);
    }
    if (window_flag(ui, k_reference_window_open))
        reference_window_host(ui, *context.document, context.dialogs);
}

void transport_bar(editors::Ui& ui, const TransportBarInputs& in) {
    if (in.document == nullptr)
        return;
    TransportContext context = make_transport_context(ui, in);
    const float space = transport_side_space(in.scale);
    // Vertical item spacing is set to zero so that no extra gap adds to the stack of space, row
    // and space, which transport_panel_height counts without one.
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, { ImGui::GetStyle().ItemSpacing.x, 0.0f });
    ImGui::Dummy({ 0.0f, space });
    // The row is the display's own 40-point one, which is taller than the
    // toolkit's interactive height: centring leaves it where it is.
    transport_display(ui, context);
    ImGui::Dummy({ 0.0f, space });
    ImGui::PopStyleVar();
    if (in.actions != nullptr)
        in.actions->insert(in.actions->end(), context.actions.begin(), context.actions.end());
    // The second insertion copies the whole list again, so without this clear the row's actions
    // would reach the frame twice.
    context.actions.clear();
    transport_windows(ui, context);
    // The windows' actions (the Express Mix window's "Listen") run after
    // the bar's own.
    if (in.actions != nullptr)
        in.actions->insert(in.actions->end(), context.actions.begin(), context.actions.end());
}

} // namespace orvella::ui
