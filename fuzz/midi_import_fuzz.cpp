// MIDI file import: any bytes give tracks or an error; the notes and
// controller points are within MIDI's ranges at finite, non-negative times,
// and what was imported exports to a file that imports again.
#include "invariant.hpp"

#include "orvella/midi/midi_file.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orvella;
    using fuzzing::broken;
    const auto tracks = midi::import_midi_file(std::span(data, size));
    if (!tracks) {
        if (tracks.error().message.empty())
            broken("midi import", "a refusal without a reason");
        return 0;
    }
    const auto at_time = [](double t) { return std::isfinite(t) && t >= 0.0; };
    for (const auto& track : *tracks) {
        for (const auto& note : track.notes)
            if (!at_time(note.start) || !at_time(note.length) || note.key > 127 || note.velocity > 127
                || note.channel > 15)
                broken("midi import", "a note out of range");
        for (const auto& control : track.controls)
            if (!at_time(control.time) || control.data1 > 127 || control.data2 > 127
                || (control.status & 0xF0) < 0xB0 || (control.status & 0xF0) == 0xC0 || (control.status & 0xF0) > 0xE0)
                broken("midi import", "a controller point out of range");
    }
    // Seconds at 60 beats a minute are beats.
    const auto exported = midi::export_midi_file(*tracks, 60.0);
    if (!exported)
        broken("midi import", "imported tracks do not export");
    if (!midi::import_midi_file(*exported))
        broken("midi import", "an exported file does not import");
    return 0;
}
