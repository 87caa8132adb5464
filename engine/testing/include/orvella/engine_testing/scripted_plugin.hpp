/*
 * Instances, processors and the loader hold the same script through shared pointers, so what a
 * test sets in it is read at the next call, and what the engine does can still be read once the
 * plug-in is gone. The loader's `add` pairs a descriptor with a fresh script; `find_plugin` turns
 * a key into that descriptor, `load_plugin` turns the descriptor into an instance, and `activate`
 * makes the processor. The processor has to be destroyed before `deactivate` can succeed.
 */
#pragma once
// A plug-in whose every answer comes from a script the test holds: state,
// latency, sidechain, activation errors, notices and the values it reports
// while processing; it records what the engine asked of it. A loader hands
// such plug-ins out by key, behind the same door the program's hosts use.

#include "orvella/engine/plugin_loader.hpp"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvella::engine::testing {

// The atomic member makes this neither copyable nor movable, so it is passed on by shared pointer.
struct PluginScript {
    // What the plug-in answers.
    std::uint32_t latency = 0;
    bool sidechain = false;
    std::optional<std::vector<std::uint8_t>> state;
    std::optional<std::string> activate_error;
    std::vector<plugins::PluginRequest> requests;  // handed out by the next poll
    bool holds_on = false;  // deactivation never succeeds, as if its processor still ran
    float gain = 1.0f;
    std::vector<plugins::ParamDesc> params;
    bool has_window = true;
    std::optional<std::string> window_error;
    // What the engine did.
    std::vector<std::vector<std::uint8_t>> loaded_states;
    std::vector<bool> sidechain_choices;
    std::vector<plugins::ParamChange> set_params;
    int activations = 0;
    int deactivate_calls = 0;
    int closed_windows = 0;
    std::vector<std::string> opened_windows; // their titles
    bool window_open = false;
    int raised_windows = 0;
    // Set when the instance is destroyed; the next flag tells whether a processor was still alive
    // at that moment.
    bool destroyed = false;
    bool destroyed_while_processing = false;
    // True for the processor's whole life, from constructor to destructor, not just during a call
    // to `process`.
    std::atomic<bool> processing { false };
    // Changes the processor received, in order (room kept so that the audio
    // side never grows it).
    std::vector<plugins::ParamChange> received;
    PluginScript() { received.reserve(4096); }
};

class ScriptedProcessor final : public plugins::PluginProcessor {
public:
    explicit ScriptedProcessor(std::shared_ptr<PluginScript> s) : script_(std::move(s)) { script_->processing = true; }
    ~ScriptedProcessor() override { script_->processing = false; }
    std::string debug_description() const override { return "scripted"; }
    void set_transport(const plugins::PluginTransport&) noexcept override {}
    void process(std::span<float> left, std::span<float> right, std::span<const plugins::ParamChange> changes,
                 std::span<const dsp::MidiEvent>, plugins::ParamOut) noexcept override {
        // Pushing only while there is spare capacity means the vector never reallocates here; once
        // it is full, further changes are dropped, so a test that counts them has to stay within
        // the reserved room.
        for (const auto& c : changes)
            if (script_->received.size() < script_->received.capacity())
                script_->received.push_back(c);
        // The gain is read again for each block, so a value set between two blocks applies from
        // the second: with 0.5, a sample of 0.25 leaves as 0.125.
        for (float& v : left)
            v *= script_->gain;
        for (float& v : right)
            v *= script_->gain;
    }
    // The sidechain buffers are ignored, so the output is the same as without a sidechain.
    void process_sidechain(std::span<float> left, std::span<float> right, plugins::SidechainBuffers,
                           std::span<const plugins::ParamChange> changes, std::span<const dsp::MidiEvent> events,
                           plugins::ParamOut out) noexcept override {
        process(left, right, changes, events, out);
    }

private:
    std::shared_ptr<PluginScript> script_;
};

class ScriptedInstance final : public plugins::PluginInstance {
public:
    ScriptedInstance(plugins::PluginDescriptor d, std::shared_ptr<PluginScript> s)
        : descriptor_(std::move(d)), script_(std::move(s)) {}
    ~ScriptedInstance() override {
        script_->destroyed = true;
        script_->destroyed_while_processing = script_->processing;
    }
    std::string debug_description() const override { return "scripted " + descriptor_.id; }
    const plugins::PluginDescriptor& descriptor() const override { return descriptor_; }
    Result<std::unique_ptr<plugins::PluginProcessor>> activate(std::uint32_t, std::size_t) override {
        // Counted before the error check, so refused activations count too.
        ++script_->activations;
        if (script_->activate_error)
            return fail(*script_->activate_error);
        return std::unique_ptr<plugins::PluginProcessor>(std::make_unique<ScriptedProcessor>(script_));
    }
    // Each attempt counts, including those that return false because a processor is still alive or
    // `holds_on` is set.
    bool deactivate() override {
        ++script_->deactivate_calls;
        return !script_->processing && !script_->holds_on;
    }
    std::vector<plugins::ParamDesc> params() override { return script_->params; }
    std::optional<double> param_value(std::uint32_t) override { return std::nullopt; }
    std::optional<std::string> value_text(std::uint32_t, double) override { return std::nullopt; }
    void set_param(std::uint32_t id, double value) override { script_->set_params.push_back({ id, value }); }
    std::uint32_t latency() override { return script_->latency; }
    std::optional<std::vector<std::uint8_t>> save_state() override { return script_->state; }
    // Keeps a copy of the bytes and accepts anything; `state` is untouched, so `save_state` goes
    // on answering what the test put there.
    bool load_state(std::span<const std::uint8_t> state) override {
        script_->loaded_states.emplace_back(state.begin(), state.end());
        return true;
    }
    // The exchange empties the list, so each request is delivered once.
    std::vector<plugins::PluginRequest> poll() override { return std::exchange(script_->requests, {}); }
    bool has_gui() override { return script_->has_window; }
    Status<> open_gui(const std::string& title) override {
        // A refused window leaves no title behind and does not change `window_open`.
        if (script_->window_error)
            return fail(*script_->window_error);
        script_->opened_windows.push_back(title);
        script_->window_open = true;
        return k_ok;
    }
    void close_gui() override {
        // Counts every call, even when no window is open.
        ++script_->closed_windows;
        script_->window_open = false;
    }
    bool is_gui_open() override { return script_->window_open; }
    void raise_gui() override { ++script_->raised_windows; }
    bool has_sidechain() override { return script_->sidechain; }
    void set_sidechain_active(bool active) override { script_->sidechain_choices.push_back(active); }

private:
    plugins::PluginDescriptor descriptor_;
    std::shared_ptr<PluginScript> script_;
};

/** Knows the keys it was given scripts for; its "database" is ignored.
    Each load writes the crash-guard marker into `marker` and records
    whether it was still there when the load ran. */
class ScriptedLoader final : public PluginLoader {
public:
    std::shared_ptr<PluginScript> add(const std::string& key, std::string name, bool instrument = false) {
        plugins::PluginDescriptor d;
        d.format = plugins::Format::Clap;
        // The id is what follows the first colon: "clap:org.example.gain" gives
        // "org.example.gain". Without a colon, `npos + 1` wraps to 0 and the whole key is kept.
        d.id = key.substr(key.find(':') + 1);
        d.name = std::move(name);
        d.instrument = instrument;
        auto script = std::make_shared<PluginScript>();
        // Adding a key again replaces its entry; instances loaded earlier keep their old script.
        entries[key] = { d, script };
        return script;
    }
    std::optional<plugins::PluginDescriptor> find_plugin(const plugins::Database&, std::string_view key) override {
        // Lookups that find nothing count as well.
        ++finds;
        auto it = entries.find(std::string(key));
        if (it == entries.end())
            return std::nullopt;
        return it->second.first;
    }
    std::optional<plugins::LoadGuard> guard_plugin_load(const plugins::PluginDescriptor&) override {
        if (marker.empty())
            return std::nullopt;
        // The temporary stream closes at the end of this statement, so the file is written before
        // the guard is made.
        std::ofstream(marker) << "loading";
        return plugins::LoadGuard(marker);
    }
    Result<std::unique_ptr<plugins::PluginInstance>> load_plugin(const plugins::PluginDescriptor& d) override {
        ++loads;
        // Recorded ahead of any failure, so there is one entry per load; it is false when no
        // marker path is set.
        marker_seen.push_back(!marker.empty() && std::filesystem::exists(marker));
        if (load_error)
            return fail(*load_error);
        // The match is on the id alone, first in key order, so keys that differ only before the
        // colon would share the first one's script. Loading one plug-in twice gives two instances
        // whose counts add up in one script.
        for (auto& [key, entry] : entries)
            if (entry.first.id == d.id)
                return std::unique_ptr<plugins::PluginInstance>(std::make_unique<ScriptedInstance>(d, entry.second));
        return fail("no script");
    }

    std::map<std::string, std::pair<plugins::PluginDescriptor, std::shared_ptr<PluginScript>>> entries;
    // While set, every load fails with this text, though lookups still succeed.
    std::optional<std::string> load_error;
    std::filesystem::path marker;
    std::vector<bool> marker_seen;
    int finds = 0;
    int loads = 0;
};

} // namespace orvella::engine::testing
