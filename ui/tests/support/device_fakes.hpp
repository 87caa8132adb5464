/*
 * Stands in for audio and MIDI hardware by plain public fields: the test sets what a device
 * reports and reads back counters of how often it was asked. The MIDI fakes share one
 * `ScriptedSources` through shared pointers: the layer opens clients on it, a client listening to
 * a port puts its callback there, and `play` calls that callback directly on the test's thread.
 */
#pragma once
// An audio host, a device probe, MIDI source ports and a recorder whose
// behaviour the test scripts, for the frame's device duties.

#include "orvella/midi/midi_inputs.hpp"
#include "orvella/ui/document/document.hpp"
#include "orvella/ui/frame/app_services.hpp"
#include "orvella/ui/frame/frame_logic.hpp"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::ui::test {

/** A stream whose device changes and dropout counter the test scripts. */
class ScriptedHost final : public AudioHost {
public:
    void replace_processor(Document&) override {}
    // Only records the settings. Whether a stream is open stays with `counter`, which the test
    // sets.
    void open_stream(const AudioPrefs& config) override { audio = config; }
    const AudioPrefs& prefs() const override { return audio; }
    std::optional<StreamInfo> stream() const override {
        // One field decides both answers: a `counter` of 0 means an open stream without dropouts,
        // an empty one means neither a stream nor a dropout count.
        return counter ? std::optional<StreamInfo>(StreamInfo{ 48000, 256, 2, 2 }) : std::nullopt;
    }
    std::optional<AudioHostChanges> poll() override {
        ++polls;
        // Hands a scripted change over once; the next poll finds none until the test sets another.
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
    // Count the reads, so a test can tell whether the cards or ports were looked at again.
    int card_reads = 0;
    int port_reads = 0;
};

/** Source ports whose listeners the test plays messages into. */
struct ScriptedSources {
    std::vector<std::string> ports{};
    std::map<std::string, midi::MidiInputCallback> listeners{};
    // Clients opened so far; closing one does not lower it.
    int clients = 0;

    // `at` throws when nobody listens to the port, so a message cannot get lost unnoticed.
    void play(const std::string& port, std::vector<std::uint8_t> bytes) { listeners.at(port)(bytes); }
    // In name order, as the map keeps them, not in the order the listening began.
    std::vector<std::string> listened() const {
        std::vector<std::string> names;
        for (const auto& [name, deliver] : listeners)
            names.push_back(name);
        return names;
    }
};

class ScriptedInputClient final : public midi::MidiClient {
public:
    explicit ScriptedInputClient(std::shared_ptr<ScriptedSources> sources) : sources_(std::move(sources)) {}
    ~ScriptedInputClient() override {
        // Destroying the client is what ends its listening; one that never listened leaves the map
        // alone.
        if (listening_)
            sources_->listeners.erase(*listening_);
    }
    std::vector<std::optional<std::string>> ports() override {
        return { sources_->ports.begin(), sources_->ports.end() };
    }
    bool connect(std::size_t, std::string_view) override { return false; }
    void send(std::span<const std::uint8_t>) override {}
    Status<> listen(std::size_t index, std::string_view, midi::MidiInputCallback deliver) override {
        // The index counts into `ports` as it is now, and one past its end throws. The name is
        // kept because the list may change before the client goes.
        listening_ = sources_->ports.at(index);
        sources_->listeners[*listening_] = std::move(deliver);
        return k_ok;
    }

private:
    std::shared_ptr<ScriptedSources> sources_;
    std::optional<std::string> listening_{};
};

class ScriptedInputLayer final : public midi::MidiPortLayer {
public:
    explicit ScriptedInputLayer(std::shared_ptr<ScriptedSources> sources) : sources_(std::move(sources)) {}
    std::unique_ptr<midi::MidiClient> open_client(std::string_view, midi::PortSide) override {
        ++sources_->clients;
        return std::make_unique<ScriptedInputClient>(sources_);
    }

private:
    std::shared_ptr<ScriptedSources> sources_;
};

/** A recorder whose buffers the audio thread still holds: a stopping
    recording waits for it. */
struct HeldRecorder final : RecorderLink {
    // Stays false however often it is asked, so code waiting for the release keeps waiting for as
    // long as the test runs it.
    bool released() const override { return false; }
    RecorderOutcome stop() override { return {}; }
};

} // namespace orvella::ui::test
