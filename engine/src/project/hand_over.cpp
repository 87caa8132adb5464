// The project-wide settings the update hands to the running engine: the
// reference track's audio, the metronome cells, the loop and the tempo map.
// What is recorded as sent is only what a ring took (or what a processor
// built later starts with), so a message a full ring dropped is sent again.

#include "graph_update.hpp"

#include "orvella/core/midi_edits.hpp"
#include "orvella/core/project_paths.hpp"

#include <cmath>

namespace orvella::engine::detail {

void hand_over_reference(GraphUpdate& u) {
    Engine& e = u.engine;
    SharedAudio audio;
    if (const auto& reference = u.project.reference) {
        const std::filesystem::path path
            = e.project_file ? resolve_media_path(*e.project_file, reference->path.fs()) : reference->path.fs();
        audio = u.pool.playback_audio(path.native());
    }
    if (audio == e.reference_audio)
        return;
    if (e.reference.set(audio))
        e.reference_audio = std::move(audio);
}

void set_metronome_cells(GraphUpdate& u) {
    Engine& e = u.engine;
    const Project& p = u.project;
    const MetronomeSettings& m = p.metronome;
    e.metronome_on = m.enabled && !e.offline;
    e.metronome_recording_only = m.recording_only;
    e.update_metronome_enabled();
    store(e.metronome.gain, std::pow(10.0f, m.gain_db / 20.0f));
    store(e.metronome.sound, static_cast<float>(m.sound));
    store(e.metronome.subdivision, static_cast<float>(m.subdivision));
    store(e.metronome.accent, m.accent ? 1.0f : 0.0f);
    store(e.metronome.compound, m.compound ? 1.0f : 0.0f);

    // The accents follow the signature in force at the playhead; the
    // engine's project rate is still the one of the previous update here.
    const std::uint64_t stream = e.commands ? e.transport->position.load() : e.position;
    const std::uint64_t playhead = convert_frames(stream, e.project_rate, e.stream_rate);
    const double beat = p.tempo.sample_to_beat(playhead, p.sample_rate);
    const std::uint32_t numerator = p.tempo.signature_at(beat).numerator;
    store(e.metronome.groups, static_cast<float>(parse_beat_groups(m.groups, numerator)));
}

void hand_over_loop(GraphUpdate& u) {
    Engine& e = u.engine;
    const Project& p = u.project;
    std::optional<LoopRange> wanted;
    if (p.loop_range && !p.loop_off)
        wanted = LoopRange { convert_frames(p.loop_range->first, e.stream_rate, e.project_rate),
                             convert_frames(p.loop_range->second, e.stream_rate, e.project_rate) };
    if (wanted == e.sent_loop)
        return;
    e.loop_range = wanted;
    // Without a processor the next one starts with `loop_range`.
    if (!e.commands || e.send(EngineCommand::set_loop(wanted)))
        e.sent_loop = wanted;
}

void hand_over_tempo(GraphUpdate& u) {
    Engine& e = u.engine;
    if (e.sent_tempo && *e.sent_tempo == u.project.tempo)
        return;
    e.tempo_map = std::make_shared<const TempoMap>(u.project.tempo);
    if (!e.commands || e.send(EngineCommand::set_tempo_map(e.tempo_map)))
        e.sent_tempo = u.project.tempo;
}

} // namespace orvella::engine::detail
