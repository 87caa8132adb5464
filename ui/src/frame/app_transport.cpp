// The App's transport: the audio figures of the frame and the transport bar's panel.
#include "orvella/ui/frame/app.hpp"

#include "transport/transport_bar.hpp"

#include <orvella/engine/engine.hpp>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <utility>

namespace orvella::ui {

// Gathers the frame's figures from the host, the document and the engine into one input struct.
// Whatever is absent keeps its default, so the bar works without a stream, a document or an
// engine.
void App::update_transport_status() {
    StatusInputs in;
    const FrameClock::time_point now = clock_now();
    in.now = std::chrono::duration<double>(now.time_since_epoch()).count();
    if (audio_host_) {
        if (const auto stream = audio_host_->stream()) {
            in.sample_rate = stream->sample_rate;
            in.buffer_size = stream->buffer_size;
        }
        if (const auto health = audio_host_->stream_status()) {
            // The only reader of the load peak: it is reset by this take.
            in.stream = StreamLoad{ health->xruns, health->load, audio_host_->take_load_peak() };
        }
    }
    engine::Engine* engine = nullptr;
    if (document_) {
        Document& d = *document_;
        in.project = &d.project();
        in.recording = d.recording.has_value() && !d.recording->stopping;
        // Without an engine the document's own transport flag tells whether it plays.
        in.playing = d.engine ? d.engine->playing_now() : d.transport.playing;
        // An untitled project without a recordings folder has nowhere to
        // measure: its space is unknown.
        if (d.path || d.folders.recordings)
            in.recording_folder = recordings_folder(d);
        engine = d.engine ? d.engine->handle() : nullptr;
    }
    // Negative offsets become 0 before the cast; -5 would otherwise turn into
    // 18446744073709551611.
    in.record_offset = static_cast<std::uint64_t>(std::max<std::int64_t>(prefs_.record_offset, 0));
    if (engine != nullptr) {
        in.engine_rate = engine->built_rate;
        // Captures a raw engine pointer, so the function must not be called after that engine is
        // gone. An insert whose latency is bypassed counts as 0 and not as its reported latency.
        in.insert_latency = [engine](ChainOwner owner, const Insert& insert) -> std::uint32_t {
            const auto& bypassed = engine->plugins.latency_bypassed;
            if (std::find(bypassed.begin(), bypassed.end(), insert.id) != bypassed.end())
                return 0;
            return engine->insert_latency(owner, insert.id);
        };
    }
    transport_status_.update(in);
}

void App::transport_panel(editors::Ui& ui, FrameActions& actions) {
    // Reset first, so that without a document the panel takes up no height; the real height is set
    // once it has been drawn.
    transport_height_ = 0.0f;
    if (!document_)
        return;
    const float scale = prefs_.transport_large ? 1.4f : 1.0f;
    const float height = transport_panel_height(scale);
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // At the bottom the panel ends at the display's edge: a display 1080 high and a panel of 50
    // give a top of 1030. Otherwise it starts right under the menu.
    const float top = prefs_.transport_bottom ? display.y - height : menu_height_;
    // The bar edits this copy through a pointer. Comparing it with the preference afterwards shows
    // whether there is anything to save.
    Counter counter = prefs_.counter;
    TransportStatus& status = transport_status_.status();
    // A missing audio host is passed on like a running stream; only a host without a stream reads
    // as having no audio.
    const TransportBarInputs inputs{ document_.get(), &prefs_.keymap.bindings, false, &actions, &status, &counter,
                                     scale, !audio_host_ || audio_host_->stream().has_value(),
                                     file_dialogs_.get(), document_, &windows_.express_mix_state,
                                     &windows_.express_mix };

    ImGui::SetNextWindowPos({ 0.0f, top });
    ImGui::SetNextWindowSize({ display.x, height });
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(8.0f, 0.0f));
    // ImGui enforces a minimum window size, which could make a thin panel taller than the height
    // computed above.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    if (ImGui::Begin("##transport", nullptr,
                     ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                         ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse))
        transport_bar(ui, inputs);
    // ImGui needs End even when Begin returns false, so it stands outside the if. The pop below
    // matches the two pushes above.
    ImGui::End();
    ImGui::PopStyleVar(2);
    transport_height_ = height;

    // The exchange clears the request, so it opens the preferences once and does not reopen them
    // every frame.
    if (std::exchange(status.audio_settings_request, false)) {
        preferences_.open = true;
        preferences_.page = PreferencesPage::Audio;
    }
    if (!(counter == prefs_.counter)) {
        prefs_.counter = counter;
        if (hooks_.save_ui)
            hooks_.save_ui(prefs_);
    }
}

} // namespace orvella::ui
