#pragma once
/** Learned MIDI controllers: a controller tied to a parameter of an effect,
    for every insert of that effect in every project, kept across runs in
    "midi_learn.json".

    Read at most once per run, on first use; a missing, unreadable or malformed
    file gives the empty list silently. Each learn or forget saves the whole
    list. The cell belongs to the interface thread.  [ui] */

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::ui {

struct Learned {
    std::uint8_t channel = 0;    ///< as carried in the status byte, 0 to 15
    std::uint8_t controller = 0; ///< 0 to 127
    std::string effect{};        ///< the effect key of the insert
    std::string param{};         ///< the parameter identifier
    float min = 0.0f;            ///< the control's range when it was learned
    float max = 1.0f;

    friend bool operator==(const Learned&, const Learned&) = default;
};

/** The list of a file's text, oldest first; empty for any fault (a missing
    member, a channel or controller that is not an integer below 256, a
    member twice, trailing text).  [any] */
std::vector<Learned> parse_midi_learn(std::string_view text);

/** The file text: {"learned": [...]} in two-space JSON, no final newline. A
    range end that is not finite is written as 0 so that the file reads back.  [any] */
std::string midi_learn_text(const std::vector<Learned>& learned);

/** config/orvella/midi_learn.json; none without a configuration folder.  [any] */
std::optional<std::filesystem::path> midi_learn_path();

class MidiLearnCell {
public:
    explicit MidiLearnCell(std::optional<std::filesystem::path> path) : path_(std::move(path)) {}

    /** The list, read from the file the first time.  [ui] */
    std::vector<Learned>& load();
    /** Writes the whole list (through a temporary file); failures are dropped.  [ui] */
    void save();

    /** Ties the controller to the parameter: drops every entry of the same
        controller and every entry of the same parameter, appends the new one
        and saves.  [ui] */
    void learn(Learned entry);
    /** Drops every entry of the parameter and saves.  [ui] */
    void forget(std::string_view effect, std::string_view param);
    /** Drops every entry of the controller and saves.  [ui] */
    void forget_controller(std::uint8_t channel, std::uint8_t controller);
    /** The channel and controller of the parameter's first entry.  [ui] */
    std::optional<std::pair<std::uint8_t, std::uint8_t>> find(std::string_view effect,
                                                               std::string_view param);

private:
    std::optional<std::filesystem::path> path_;
    std::optional<std::vector<Learned>> learned_{};
};

/** The run's one list, kept in "midi_learn.json" of the configuration
    folder and shared by every document.  [ui] */
std::shared_ptr<MidiLearnCell> run_midi_learn_cell();

} // namespace orvella::ui
