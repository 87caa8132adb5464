/*
 * Chooses and supplies the audio that presets are measured on. A preset's name and processor are
 * mapped to a sound name by ordered keyword rules; the library turns that name into a buffer, from
 * its cache, from a WAV file, or for two names by playing chords on the built-in synthesizer. The
 * test tone is computed separately and needs no file. Callers get pointers into the cache, so the
 * library has to outlive their use.
 */
#include "preset_report/test_sounds.hpp"

#include "orvella/dsp/processor_factory.hpp"
#include "orvella/dsp/processor_registry.hpp"
#include "orvella/editors/presets/preset_lookups.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "orvella/media/resample.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace orvella::app {

namespace {

// 12 s in all at 48000 Hz, in slots of half a second, with a new chord every 2 s. That makes 24
// slots and 6 chords: the four in turn, then the first two again.
constexpr std::size_t k_synth_frames = 576000;
constexpr std::size_t k_slot_frames = 24000;
constexpr std::size_t k_chord_frames = 96000;

// Matches inside longer words too, so "key" also finds "keyboard" and "string" finds "strings".
bool holds_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::ranges::any_of(words, [&](std::string_view word) { return text.find(word) != std::string_view::npos; });
}

} // namespace

StereoBuffer test_tone() {
    StereoBuffer tone;
    tone.left.resize(k_test_tone_frames);
    // Computed once and copied to the right, so both sides are identical and a plain pass-through
    // has no pan movement.
    for (std::size_t n = 0; n < k_test_tone_frames; ++n)
        tone.left[n] = 0.25f * std::sin(static_cast<float>(n) * 2764.6016f / 48000.0f);
    tone.right = tone.left;
    return tone;
}

// The first matching rule wins, so the order is part of the behaviour: "acoustic guitar" gives
// "acoustic" and "bass guitar" gives "bass". Moving a rule changes which sound presets play on.
std::optional<std::string> sound_kind_for(std::string_view processor_id, std::string_view lowered) {
    if (holds_any(lowered, { "backing" }))
        return "backing";
    if (holds_any(lowered, { "vocal", "voice", "voix", "podcast" }))
        return "vocal";
    // Before "bass": a ducker of the bass under the kick plays on the kick.
    if (holds_any(lowered, { "kick" }))
        return "kick";
    if (holds_any(lowered, { "snare" }))
        return "snare";
    if (holds_any(lowered, { "tom" }))
        return "toms";
    if (holds_any(lowered, { "overhead", "cymbal", "hi-hat" }))
        return "overheads";
    if (holds_any(lowered, { "drum", "room", "parallel" }))
        return "drums";
    if (holds_any(lowered, { "bass" }))
        return "bass";
    if (holds_any(lowered, { "acoustic" }))
        return "acoustic";
    if (holds_any(lowered, { "guitar" }))
        return processor_id == "drive" || processor_id == "amp_rig" ? "guitar_di" : "guitar";
    if (holds_any(lowered, { "pad", "string", "ambient" }))
        return "pad";
    if (holds_any(lowered, { "key", "piano", "synth", "organ" }))
        return "keys";
    return std::nullopt;
}

std::string sound_name_for_preset(std::string_view processor_id, std::string_view preset_name,
                                  const std::optional<std::string>& source) {
    if (source)
        return *source;
    // Without a colon this is the whole name. The head goes first so that a category beats words
    // after it: "Bass: Under Kick" plays on the bass, though the whole name would match "kick".
    const std::string_view head = preset_name.substr(0, preset_name.find(':'));
    if (auto kind = sound_kind_for(processor_id, editors::lower_case(head)))
        return *kind;
    if (auto kind = sound_kind_for(processor_id, editors::lower_case(preset_name)))
        return *kind;
    // Reached only when the name says nothing about the instrument, so the processor decides.
    if (processor_id == "vocals" || processor_id == "pitch_correct" || processor_id == "deesser" ||
        processor_id == "doubler")
        return "vocal";
    if (processor_id == "amp_rig")
        return "guitar_di";
    return "mix";
}

Result<StereoBuffer, ModeError> render_synth_sound(std::string_view preset_name, bool sustained) {
    const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("synth");
    if (descriptor == nullptr)
        return fail(ModeError("no synth"));
    const auto table = editors::factory_preset_table("synth");
    // The iterator points into `table`, which therefore has to stay alive until the parameters are
    // set.
    const auto preset = std::ranges::find(table, preset_name, &editors::FactoryPresetEntry::first);
    if (preset == table.end())
        return fail(ModeError("no synth sound '" + std::string(preset_name) + "'"));
    std::unique_ptr<dsp::Processor> synth = dsp::create_processor("synth");
    if (synth == nullptr)
        return fail(ModeError("no synth"));
    synth->prepare(k_render_rate, k_render_block);
    // Parameters are set by their position in the descriptor. Those the preset leaves out get
    // their default, so the result depends on no earlier state.
    for (std::size_t i = 0; i < descriptor->params.size(); ++i) {
        const dsp::ParamSpec& spec = descriptor->params[i];
        const auto given = preset->second.find(spec.id);
        synth->set_param(i, given != preset->second.end() ? given->second : spec.default_value);
    }
    synth->set_tempo(k_render_tempo_bpm);

    return play_synth_chords(*synth, sustained);
}

StereoBuffer play_synth_chords(dsp::Processor& synth, bool sustained) {
    StereoBuffer out;
    out.left.assign(k_synth_frames, 0.0f);
    out.right.assign(k_synth_frames, 0.0f);
    const auto send = [&](std::uint8_t status, std::uint8_t key, std::uint8_t velocity) {
        // The leading 0 puts each event at the start of the block processed next, so notes must be
        // sent before that block's process call.
        synth.note_event(dsp::MidiEvent{ 0, status, key, velocity });
    };
    for (std::size_t p = 0; p < k_synth_frames; p += k_render_block) {
        const std::size_t n = std::min(k_render_block, k_synth_frames - p);
        const std::size_t slot = p / k_slot_frames;
        // The first block that starts at or after the half second's start.
        if (p - slot * k_slot_frames < k_render_block) {
            const auto& chord = k_synth_chords[(p / k_chord_frames) % 4];
            // The slot before slot 0 wraps to the fourth chord.
            const auto& previous = k_synth_chords[slot == 0 ? 3 : ((slot - 1) / 4) % 4];
            if (sustained) {
                if (slot % 4 == 0) {
                    for (const std::uint8_t key : previous)
                        send(0x80, key, 0);
                    for (const std::uint8_t key : chord)
                        send(0x90, key, 90);
                }
            } else {
                // All releases come before the new notes. Neighbouring chords share keys, such as
                // 60 and 64 in the first two, and a later note-off would silence a key just
                // struck.
                for (const std::uint8_t key : previous)
                    send(0x80, key, 0);
                for (const std::uint8_t key : chord)
                    send(0x80, key, 0);
                const auto velocity = static_cast<std::uint8_t>(80 + 15 * (slot % 3));
                for (std::size_t i = slot % 2; i < 4; ++i)
                    send(0x90, chord[i], velocity);
            }
        }
        // The synthesizer works in place on the zeroed part of the output that belongs to this
        // block.
        synth.process(std::span(out.left).subspan(p, n), std::span(out.right).subspan(p, n));
    }
    float peak = 0.0f;
    for (const auto* channel : { &out.left, &out.right })
        for (const float x : *channel)
            if (!std::isnan(x))
                peak = std::max(peak, std::fabs(x));
    // One factor for both channels keeps the stereo balance. The floor avoids dividing by zero,
    // and silence stays silent.
    const float scale = 0.5f / std::max(peak, 1e-6f);
    for (auto* channel : { &out.left, &out.right })
        for (float& x : *channel)
            x *= scale;
    return out;
}

Result<const StereoBuffer*, ModeError> SoundLibrary::get(const std::string& name) {
    // Map entries do not move when others are added, so pointers handed out earlier stay valid.
    if (const auto cached = cache_.find(name); cached != cache_.end())
        return &cached->second;
    const std::filesystem::path path = folder_ / (name + ".wav");
    std::error_code unreachable;
    const std::filesystem::file_status status = std::filesystem::status(path, unreachable);
    StereoBuffer sound;
    // An unreachable path is treated like a missing file. A file that exists but cannot be read as
    // audio fails below instead, even for "pad" and "keys".
    if (unreachable || status.type() == std::filesystem::file_type::not_found) {
        if (name != "pad" && name != "keys")
            return fail(ModeError("no " + path.string()));
        auto made = name == "pad" ? render_synth_sound("Pad: Warm", true) : render_synth_sound("Keys: Electric", false);
        if (!made)
            return fail(std::move(made).error());
        sound = std::move(made).value();
    } else {
        auto loaded = media::load_audio_file(path, k_render_rate);
        if (!loaded)
            return fail(ModeError(loaded.error().text()).within(path.string()));
        std::vector<std::vector<float>> channels = std::move(loaded).value().take_channels();
        if (channels.empty())
            return fail(ModeError("no audio channel").within(path.string()));
        // Left is moved out first, so a mono file copies from sound.left and not from the emptied
        // channel. Channels past the second are dropped.
        sound.left = std::move(channels[0]);
        sound.right = channels.size() > 1 ? std::move(channels[1]) : sound.left;
    }
    return &cache_.emplace(name, std::move(sound)).first->second;
}

} // namespace orvella::app
