#pragma once
/** What the window's device watch reads of the system: the sound cards as
    the kernel lists them, the running stream's figures and the sequencer's
    MIDI ports.  [ui] */

#include "audio/window_audio_host.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace orvella::app {

/** The sound cards and their PCM devices under `proc` ("asound/cards", then
    "asound/pcm"), compared as a whole between looks; a file that cannot be
    read adds nothing.  [ui] */
std::string alsa_devices(const std::filesystem::path& proc = "/proc");

class SystemDeviceProbe final : public ui::DeviceProbe {
public:
    /** Reads the stream of `host` (none: all figures 0) and the cards
        under `proc`.  [ui] */
    explicit SystemDeviceProbe(std::shared_ptr<const WindowAudioHost> host, std::filesystem::path proc = "/proc")
        : host_(std::move(host)), proc_(std::move(proc)) {}

    std::string sound_cards() override { return alsa_devices(proc_); }
    ui::StreamFigures stream() override { return host_ ? host_->stream_figures() : ui::StreamFigures{}; }
    std::vector<std::string> midi_inputs() override;
    std::vector<std::string> midi_outputs() override;

private:
    std::shared_ptr<const WindowAudioHost> host_;
    std::filesystem::path proc_;
};

} // namespace orvella::app
