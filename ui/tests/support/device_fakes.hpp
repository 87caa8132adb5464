#pragma once
// An audio host, a device probe and a recorder whose behaviour the test
// scripts, for the frame's device duties.

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui::test {

/** A stream whose device changes and dropout counter the test scripts. */
class ScriptedHost final : public AudioHost {
public:
    void replace_processor(Document&) override {}
    void open_stream(const AudioPrefs& config) override { audio = config; }
    const AudioPrefs& prefs() const override { return audio; }
    std::optional<StreamInfo> stream() const override {
        return counter ? std::optional<StreamInfo>(StreamInfo{ 48000, 256, 2, 2 }) : std::nullopt;
    }
    std::optional<AudioHostChanges> poll() override {
        ++polls;
        return std::exchange(changes, std::nullopt);
    }
    std::optional<std::uint64_t> dropouts() const override { return counter; }

    AudioPrefs audio{};
    std::optional<AudioHostChanges> changes{};
    /** None: no stream is open. */
    std::optional<std::uint64_t> counter = 0;
    int polls = 0;
};

class ScriptedProbe final : public DeviceProbe {
public:
    std::string sound_cards() override {
        ++card_reads;
        return " 0 [PCH ]: HDA-Intel";
    }
    StreamFigures stream() override { return { 48000, 256, 0 }; }
    std::vector<std::string> midi_inputs() override {
        ++port_reads;
        return inputs;
    }
    std::vector<std::string> midi_outputs() override { return outputs; }

    std::vector<std::string> inputs{ "Keys" };
    std::vector<std::string> outputs{};
    int card_reads = 0;
    int port_reads = 0;
};

/** A recorder whose buffers the audio thread still holds: a stopping
    recording waits for it. */
struct HeldRecorder final : RecorderLink {
    bool released() const override { return false; }
    RecorderOutcome stop() override { return {}; }
};

} // namespace orvella::ui::test
