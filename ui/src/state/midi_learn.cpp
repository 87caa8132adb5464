/*
 * Keeps the list of which MIDI channel and controller drives which effect parameter, and stores it
 * as JSON. The cell reads the stored text on first use and then answers from memory; learning and
 * forgetting edit that list and write the whole of it back. Reading is all or nothing: one faulty
 * entry gives an empty list.
 */
#include "orvella/ui/state/midi_learn.hpp"

#include "orvella/core/json/json_writer.hpp"
#include "state/state_file.hpp"
#include "state/state_json.hpp"

#include <cmath>

namespace orvella::ui {

using namespace state_json;

std::vector<Learned> parse_midi_learn(std::string_view text) {
    try {
        const Value root = parse(text);
        const Record top(root, { "learned" });
        std::vector<Learned> out;
        const Value* list = top.find("learned");
        if (list == nullptr)
            return out;
        for (const auto& item : read_array(*list)) {
            const Record r(item, { "channel", "controller", "effect", "param", "min", "max" });
            out.push_back(Learned{ read_u8(r.require("channel")), read_u8(r.require("controller")),
                                   read_string(r.require("effect")), read_string(r.require("param")),
                                   read_f32(r.require("min")), read_f32(r.require("max")) });
        }
        return out;
    } catch (const StateFault&) {
        // Entries read before the fault go with the rest, so a caller never gets part of a list.
        return {};
    }
}

std::string midi_learn_text(const std::vector<Learned>& learned) {
    // JSON has no number for infinity or NaN, so such a bound is written as 0.
    const auto finite = [](float x) { return std::isfinite(x) ? x : 0.0f; };
    project_file::JsonWriter w;
    w.begin_object();
    w.key("learned");
    w.begin_array();
    for (const auto& l : learned) {
        w.begin_object();
        w.key("channel");
        w.u64(l.channel);
        w.key("controller");
        w.u64(l.controller);
        w.key("effect");
        w.string(l.effect);
        w.key("param");
        w.string(l.param);
        w.key("min");
        w.f32(finite(l.min));
        w.key("max");
        w.f32(finite(l.max));
        w.end_object();
    }
    w.end_array();
    w.end_object();
    return w.take();
}

std::optional<std::filesystem::path> midi_learn_path() { return state_file_path("midi_learn.json"); }

std::vector<Learned>& MidiLearnCell::load() {
    // No value means not read yet. A missing text still sets an empty list, so the file is read
    // once.
    if (!learned_) {
        auto text = read_state_text(path_);
        learned_ = text ? parse_midi_learn(*text) : std::vector<Learned>{};
    }
    return *learned_;
}

// Going through load() makes a save before any lookup write the stored entries back, not an empty
// list.
void MidiLearnCell::save() { store_state_text(path_, midi_learn_text(load())); }

// One controller drives one parameter and one parameter has one controller, so both kinds of older
// entry go first. With controller 7 on A and 10 on B, same channel, learning 7 for B leaves one
// entry.
void MidiLearnCell::learn(Learned entry) {
    auto& list = load();
    std::erase_if(list, [&](const Learned& l) {
        return l.channel == entry.channel && l.controller == entry.controller;
    });
    std::erase_if(list, [&](const Learned& l) {
        return l.effect == entry.effect && l.param == entry.param;
    });
    list.push_back(std::move(entry));
    save();
}

void MidiLearnCell::forget(std::string_view effect, std::string_view param) {
    std::erase_if(load(), [&](const Learned& l) { return l.effect == effect && l.param == param; });
    save();
}

void MidiLearnCell::forget_controller(std::uint8_t channel, std::uint8_t controller) {
    std::erase_if(load(), [&](const Learned& l) { return l.channel == channel && l.controller == controller; });
    save();
}

std::shared_ptr<MidiLearnCell> run_midi_learn_cell() {
    static const auto cell = std::make_shared<MidiLearnCell>(midi_learn_path());
    return cell;
}

std::optional<std::pair<std::uint8_t, std::uint8_t>> MidiLearnCell::find(std::string_view effect,
                                                                         std::string_view param) {
    for (const auto& l : load())
        if (l.effect == effect && l.param == param)
            return std::pair(l.channel, l.controller);
    return std::nullopt;
}

} // namespace orvella::ui
