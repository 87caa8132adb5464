// Synthesises the built-in kick and snare recordings of the drum trigger and
// encodes them as FLAC, so that every sound the program ships is our own and
// rebuilds bit for bit from this file. Run by the build:
//
//   orvella_trigger_recordings <output folder>
//
// writes set_00.flac .. set_12.flac and trigger_recordings.cpp, which embeds
// the streams with the assembler's .incbin and holds the table of hit lengths.
//
// Each set holds ten hits: five velocity layers 6 dB apart, softest first,
// with two alternates per layer drawn from different seeds. Channel 0 is the
// dry ("close") drum, channel 1 the same drum heard through a small room.

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double k_rate = 48000.0;
constexpr double k_pi = 3.14159265358979323846;

struct Recipe {
    const char* name;
    bool snare;
    double pitch_hz;    // fundamental the drum settles on (drum size)
    double sweep;       // how far above it the kick starts
    double body_decay;  // -60 dB time of the shell modes (damping)
    double noise;       // snare wires or beater noise, relative to the body
    double noise_decay; // -60 dB time of that noise
    double click;       // beater or stick transient
    double drive;       // 0 clean; above 0 a rough, saturated drum
    double dull;        // 0 bright; up to 1 a darker, older sound
    double rim;         // rimshot ring
    double room;        // room level in channel 1
    double hit_s;       // nominal hit length in seconds
    bool equal_lengths; // every hit exactly hit_s long
};

// clang-format off
constexpr std::array<Recipe, 13> k_recipes { {
    // kicks
    { "Studio",  false, 55, 1.6, 0.45, 0.05, 0.02, 0.35, 0.0, 0.0, 0.0, 0.35, 0.70, false },
    { "Garage",  false, 58, 1.4, 0.35, 0.08, 0.03, 0.30, 2.5, 0.1, 0.0, 0.45, 0.60, false },
    { "Deep",    false, 46, 1.8, 0.30, 0.04, 0.02, 0.25, 0.0, 0.2, 0.0, 0.30, 0.60, false },
    { "Boom",    false, 44, 1.9, 0.95, 0.03, 0.02, 0.20, 0.0, 0.1, 0.0, 0.40, 1.20, true  },
    { "Vintage", false, 60, 1.2, 0.40, 0.06, 0.03, 0.20, 0.8, 0.7, 0.0, 0.60, 0.60, false },
    { "Rock",    false, 62, 1.5, 0.28, 0.08, 0.02, 0.50, 0.4, 0.0, 0.0, 0.70, 0.50, false },
    // snares
    { "Crisp",   true, 215, 0.10, 0.22, 0.70, 0.28, 0.40, 0.0, 0.0, 0.0, 0.35, 0.50, false },
    { "Studio",  true, 190, 0.10, 0.25, 0.60, 0.30, 0.30, 0.0, 0.1, 0.0, 0.35, 0.55, false },
    { "Rimshot", true, 195, 0.10, 0.25, 0.55, 0.25, 0.90, 0.3, 0.0, 0.8, 0.40, 0.55, false },
    { "Vintage", true, 205, 0.05, 0.10, 0.50, 0.10, 0.25, 0.6, 0.7, 0.0, 0.25, 0.25, false },
    { "Ringing", true, 185, 0.10, 0.90, 0.45, 0.40, 0.30, 0.0, 0.0, 0.3, 0.40, 1.00, false },
    { "Rock",    true, 180, 0.10, 0.30, 0.75, 0.35, 0.45, 0.3, 0.0, 0.0, 0.70, 0.60, false },
    { "Session", true, 200, 0.10, 0.22, 0.60, 0.25, 0.35, 0.0, 0.2, 0.0, 0.50, 0.45, false },
} };
// clang-format on

struct Random {
    std::uint32_t state;
    double next() { // [-1, 1)
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return 2.0 * state / 4294967296.0 - 1.0;
    }
};

// Ratios of a struck membrane's first modes; the shell and wires do the rest.
constexpr std::array<double, 6> k_membrane_modes { 1.0, 1.594, 2.136, 2.296, 2.653, 2.918 };

double decay_factor(double t60) { return std::exp(-6.9 / (t60 * k_rate)); }

/** One dry hit of `frames` frames at layer gain `gain`. */
std::vector<double> synthesise_hit(const Recipe& r, double gain, std::size_t frames,
                                   std::uint32_t seed) {
    Random rng { seed };
    const double detune = 1.0 + 0.01 * rng.next();
    const double decay_jitter = 1.0 + 0.05 * rng.next();
    // A little silence before the stroke, more than the 1 ms blocks of the
    // hit finder, so that a hit on its own is found too.
    const std::size_t lead_in = 72 + static_cast<std::size_t>(12 + 12 * rng.next());
    // Harder hits are brighter: the transient and the noise grow faster than the body.
    const double bright = std::pow(gain, 0.3);

    std::vector<double> out(frames, 0.0);
    double body_env = 1.0, noise_env = 1.0, click_env = 1.0, rim_env = 1.0;
    const double body_f = decay_factor(r.body_decay * decay_jitter);
    const double noise_f = decay_factor(r.noise_decay * decay_jitter);
    const double click_f = decay_factor(0.004);
    const double rim_f = decay_factor(0.08);
    std::array<double, k_membrane_modes.size()> phase {};
    double hp_x = 0, hp_y = 0, lp = 0, tone_lp = 0;
    const double hp_a = std::exp(-2 * k_pi * (r.snare ? 1800.0 : 600.0) / k_rate);
    const double lp_a = std::exp(-2 * k_pi * (r.snare ? 9000.0 : 5000.0) / k_rate);
    const double dull_a = std::exp(-2 * k_pi * (3000.0 - 2200.0 * r.dull) / k_rate);
    for (std::size_t i = lead_in; i < frames; ++i) {
        const double t = static_cast<double>(i - lead_in) / k_rate;
        double body = 0;
        if (r.snare) {
            for (std::size_t m = 0; m < k_membrane_modes.size(); ++m) {
                const double f = r.pitch_hz * detune * k_membrane_modes[m] *
                                 (1.0 + r.sweep * std::exp(-t / 0.004));
                phase[m] += 2 * k_pi * f / k_rate;
                body += std::sin(phase[m]) / (1.0 + 0.8 * m) * std::pow(body_env, 1.0 + 0.4 * m);
            }
        } else {
            const double f = r.pitch_hz * detune * (1.0 + r.sweep * std::exp(-t / 0.006));
            phase[0] += 2 * k_pi * f / k_rate;
            phase[1] += 2 * k_pi * f * 1.5 / k_rate;
            body = (std::sin(phase[0]) + 0.15 * std::sin(phase[1]) * body_env) * body_env;
        }
        const double white = rng.next();
        const double hp = hp_a * (hp_y + white - hp_x);
        hp_x = white;
        hp_y = hp;
        lp = (1 - lp_a) * hp + lp_a * lp;
        double x = body + r.noise * bright * lp * 2.5 * noise_env +
                   r.click * bright * white * click_env;
        if (r.rim > 0) {
            x += r.rim * bright * std::sin(2 * k_pi * 910.0 * detune * t) * rim_env;
        }
        if (r.drive > 0) {
            x = std::tanh(r.drive * x) / std::tanh(r.drive);
        }
        tone_lp = (1 - dull_a) * x + dull_a * tone_lp;
        x = x + (tone_lp - x) * r.dull;
        const double attack = std::min(1.0, t / 0.0005);
        out[i] = x * gain * attack;
        body_env *= body_f;
        noise_env *= noise_f;
        click_env *= click_f;
        rim_env *= rim_f;
    }
    // A short fade keeps the cut at the end of the hit silent.
    const std::size_t fade = std::min<std::size_t>(frames, 240);
    for (std::size_t k = 0; k < fade; ++k) {
        out[frames - 1 - k] *= static_cast<double>(k) / static_cast<double>(fade);
    }
    return out;
}

/** A small room of our own: four damped feedback combs into two all-passes,
    with the direct sound arriving a little later than at the close microphone. */
std::vector<double> through_room(const std::vector<double>& dry, double level) {
    constexpr std::array<std::size_t, 4> comb_len { 1117, 1277, 1433, 1601 };
    constexpr std::array<std::size_t, 2> ap_len { 227, 557 };
    std::array<std::vector<double>, 4> comb;
    std::array<std::size_t, 4> comb_pos {};
    std::array<double, 4> comb_lp {};
    for (std::size_t c = 0; c < 4; ++c) comb[c].assign(comb_len[c], 0.0);
    std::array<std::vector<double>, 2> ap;
    std::array<std::size_t, 2> ap_pos {};
    for (std::size_t a = 0; a < 2; ++a) ap[a].assign(ap_len[a], 0.0);
    constexpr std::size_t direct_delay = 150;
    std::vector<double> out(dry.size(), 0.0);
    for (std::size_t i = 0; i < dry.size(); ++i) {
        const double x = i >= direct_delay ? dry[i - direct_delay] : 0.0;
        double wet = 0;
        for (std::size_t c = 0; c < 4; ++c) {
            const double y = comb[c][comb_pos[c]];
            comb_lp[c] = 0.6 * y + 0.4 * comb_lp[c];
            comb[c][comb_pos[c]] = x + 0.72 * comb_lp[c];
            comb_pos[c] = (comb_pos[c] + 1) % comb_len[c];
            wet += y;
        }
        for (std::size_t a = 0; a < 2; ++a) {
            const double d = ap[a][ap_pos[a]];
            const double v = wet + 0.5 * d;
            ap[a][ap_pos[a]] = v;
            ap_pos[a] = (ap_pos[a] + 1) % ap_len[a];
            wet = d - 0.5 * v;
        }
        out[i] = 0.6 * x + level * 0.5 * wet;
    }
    return out;
}

bool encode(const std::string& path, const std::vector<double>& close,
            const std::vector<double>& room, const char* name) {
    FLAC__StreamEncoder* enc = FLAC__stream_encoder_new();
    if (!enc) return false;
    FLAC__stream_encoder_set_channels(enc, 2);
    FLAC__stream_encoder_set_bits_per_sample(enc, 16);
    FLAC__stream_encoder_set_sample_rate(enc, 48000);
    FLAC__stream_encoder_set_compression_level(enc, 5);
    FLAC__stream_encoder_set_blocksize(enc, 4608);
    FLAC__stream_encoder_set_total_samples_estimate(enc, close.size());

    FLAC__StreamMetadata* meta[2] = {
        FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT),
        FLAC__metadata_object_new(FLAC__METADATA_TYPE_PADDING),
    };
    const std::string title = std::string("TITLE=") + name;
    FLAC__StreamMetadata_VorbisComment_Entry entry {};
    FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, "TITLE", name);
    FLAC__metadata_object_vorbiscomment_append_comment(meta[0], entry, false);
    meta[1]->length = 1024;
    FLAC__stream_encoder_set_metadata(enc, meta, 2);

    // [in place] a build tool writing its own output.
    bool ok = FLAC__stream_encoder_init_file(enc, path.c_str(), nullptr, nullptr) ==
              FLAC__STREAM_ENCODER_INIT_STATUS_OK;
    std::vector<FLAC__int32> interleaved;
    interleaved.reserve(close.size() * 2);
    for (std::size_t i = 0; i < close.size(); ++i) {
        for (double v : { close[i], room[i] }) {
            const double s = std::clamp(std::round(v * 32768.0), -32768.0, 32767.0);
            interleaved.push_back(static_cast<FLAC__int32>(s));
        }
    }
    ok = ok && FLAC__stream_encoder_process_interleaved(
                   enc, interleaved.data(), static_cast<unsigned>(close.size()));
    ok = FLAC__stream_encoder_finish(enc) && ok;
    FLAC__stream_encoder_delete(enc);
    FLAC__metadata_object_delete(meta[0]);
    FLAC__metadata_object_delete(meta[1]);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::string table;
    std::string blobs;
    for (std::size_t set = 0; set < k_recipes.size(); ++set) {
        const Recipe& r = k_recipes[set];
        std::vector<double> close, room;
        std::array<std::size_t, 10> lengths {};
        for (std::size_t hit = 0; hit < 10; ++hit) {
            const std::size_t layer = hit / 2;
            const double gain = std::pow(10.0, -6.0 * static_cast<double>(4 - layer) / 20.0);
            Random jitter { static_cast<std::uint32_t>(0x9E3779B9u ^ (set * 7919 + hit * 104729 + 1)) };
            const double scale = r.equal_lengths ? 1.0 : 0.85 + 0.03 * static_cast<double>(layer) + 0.02 * jitter.next();
            const auto frames = static_cast<std::size_t>(std::round(r.hit_s * scale * k_rate));
            const auto dry = synthesise_hit(r, gain, frames, jitter.state);
            const auto wet = through_room(dry, r.room);
            close.insert(close.end(), dry.begin(), dry.end());
            room.insert(room.end(), wet.begin(), wet.end());
            lengths[hit] = frames;
        }
        double peak = 1e-9;
        for (std::size_t i = 0; i < close.size(); ++i) {
            peak = std::max({ peak, std::abs(close[i]), std::abs(room[i]) });
        }
        const double norm = 0.89 / peak; // -1 dBFS
        for (std::size_t i = 0; i < close.size(); ++i) {
            close[i] *= norm;
            room[i] *= norm;
        }
        char file[32];
        std::snprintf(file, sizeof file, "set_%02zu.flac", set);
        if (!encode(dir + "/" + file, close, room, r.name)) {
            std::fprintf(stderr, "cannot encode %s/%s\n", dir.c_str(), file);
            return 1;
        }
        const std::string sym = "orvella_trigger_recording_" + std::to_string(set);
        blobs += "__asm__(\".section .rodata\\n.balign 16\\n.globl " + sym + "\\n.type " + sym +
                 ", @object\\n" + sym + ":\\n.incbin \\\"" + dir + "/" + file + "\\\"\\n.globl " +
                 sym + "_end\\n" + sym + "_end:\\n.previous\\n\");\n";
        blobs += "extern \"C\" const unsigned char " + sym + "[];\n";
        blobs += "extern \"C\" const unsigned char " + sym + "_end[];\n";
        table += "    { " + sym + ", " + sym + "_end, {";
        for (std::size_t hit = 0; hit < 10; ++hit) {
            table += (hit ? ", " : " ") + std::to_string(lengths[hit]);
        }
        table += " } },\n";
    }
    // [in place] a build tool writing its own output.
    std::ofstream out(dir + "/trigger_recordings.cpp");
    out << "// Generated by orvella_trigger_recordings; do not edit.\n"
        << "#include \"trigger/trigger_recordings.hpp\"\n\n"
        << blobs << "\nnamespace orvella::dsp {\n\n"
        << "const std::array<TriggerRecording, 13> k_trigger_recordings { {\n"
        << table << "} };\n\n} // namespace orvella::dsp\n";
    return out ? 0 : 1;
}
