// The App's devices: the audio and MIDI ports that come and go, and dropouts while recording.
#include "orvella/ui/frame/app.hpp"

namespace orvella::ui {

void App::watch_devices() {
    std::vector<std::string> notices;
    if (audio_host_) {
        if (auto changes = audio_host_->poll())
            notices = audio_host_notices(*changes);
    }
    if (device_probe_ && device_watch_) {
        const FrameClock::time_point now = clock_ ? clock_() : FrameClock::now();
        DeviceCheck check = device_watch_->check(now, *device_probe_);
        for (auto& text : check.notices)
            notices.push_back(std::move(text));
        // The sender keeps its connections to ports that may be gone or
        // renamed: the routes are handed again and it connects afresh.
        if (check.outputs_changed)
            midi_routing_.forget();
        if (check.inputs_changed)
            connect_midi_inputs();
    }
    if (!document_)
        return;
    Document& d = *document_;
    for (auto& text : notices)
        d.push_notice(std::move(text), NoticeKind::Info);

    if (!d.recording || !audio_host_)
        return;
    // The counter only says that a dropout happened since the last frame:
    // the playhead now is the nearest place the take can show it.
    if (const auto dropouts = audio_host_->dropouts())
        note_recording_dropouts(*d.recording, *dropouts,
                                playhead_at_project_rate(d.engine->transport(), d.project().sample_rate));
}

} // namespace orvella::ui
