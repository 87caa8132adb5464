// The factory preset tables, one function per processor, in table order.
// The chain processors' lists ("vocals", "mastering") are composed from
// these in chain_presets.cpp.

#include <orvella/editors/presets/factory_presets.hpp>

#include <orvella/editors/presets/chain_presets.hpp>

#include <orvella/editors/text/translation.hpp>

#include <array>
#include <utility>

namespace orvella::editors {

namespace {

// Band types of the equalizer, by their index.
constexpr float bell = 0.0f;
// A band type is stored as a float because it ends up in the same params map as frequencies and
// gains; eq_bands_preset copies it unchanged into "bN_type". These numbers are therefore part of
// what a preset carries and must not be reordered for tidiness.
constexpr float low_shelf = 1.0f;
// Shelf rows take a signed gain like bells do: "Master: Gentle smile" lifts both ends by 1 with a
// low shelf at 80 and a high shelf at 12000, while a bell at 800 dips by 0.5.
constexpr float high_shelf = 2.0f;
// The cut types have no use for a gain, so rows give 0 in that place. This constant has nothing to
// do with the string id "low_cut" of other processors, which is a frequency for the reverb and
// delay (200, 300) and an amount from 0 to 5 in the vintage EQ rows.
constexpr float low_cut = 3.0f;
// When a high cut is the third band of a row, its steepness is set by the pair "b3_slope", as in
// "FX: Telephone"; the EqBand itself holds no slope.
constexpr float high_cut = 4.0f;
// Notch rows give gain 0 and a high Q of 10. By the usual relation bandwidth = frequency / Q, that
// removes a strip about 5 Hz wide at 50 Hz and 15 Hz wide at 150 Hz, which leaves the notes
// between mostly alone.
constexpr float notch = 5.0f;
// The index jumps from 5 to 7: 6 has no constant here. Keep the gap, because the value goes
// straight into "bN_type" and closing it would select another band type.
constexpr float tilt = 7.0f;

// This is 1/sqrt(2), the Q at which a second-order filter has the flattest passband, with no bump
// at the corner. The cut, shelf and tilt bands in the equalizer rows use it, while bells and
// notches give a Q of their own, such as 0.8 for a wide bell or 10 for a narrow notch.
constexpr float butterworth = 0.707f;

// A table name in the interface language.
std::string n(std::string_view english) { return std::string(tr(english)); }

// Builds one table row from an English name and its parameter pairs. The name is the key handed to
// tr(), group prefix included, so rewording "Vocal: Presence 5 kHz" also changes the text that is
// looked up for translation. The ids in params stay as written. Pass plain English here: a name
// already wrapped in n() would be translated twice.
Preset p(std::string_view english, std::initializer_list<PresetParam> params) {
    // The pairs are forwarded untouched, so a row adds just the ids it lists. An initializer_list
    // is a view of a temporary array that lives until the end of the calling expression, which
    // covers this call.
    return Preset::make(n(english), params);
}

// The equalizer rows use the band helpers in place of p(), since numbered ids such as "b3_freq"
// would be long and error-prone by hand. Those helpers take a finished name, so each row calls n()
// itself; forgetting it would leave the name in English. Rows needing nothing beyond type,
// frequency, gain and Q use eq_bands_preset, and rows with slopes, dynamics, placement or output
// use eq_preset.
std::vector<Preset> eq_presets() {
    // The "bN_" ids in the extra pairs count bands by position in the row. In "FX: Old radio",
    // "b3_slope" belongs to the high cut because it stands third, so putting a band before it
    // means renumbering the pair. Rows with "bN_dyn" give that bell a gain of 0, as at 3200 in
    // "Vocal: Soften harsh notes": the fixed curve stays flat there and the band acts through its
    // threshold and range. The hum rows notch the mains frequency and its next two multiples, 50,
    // 100 and 150 or 60, 120 and 180.
    return {
        eq_preset(n("Vocal: Presence"),
                  { { low_cut, 90, 0, butterworth }, { bell, 300, -2.5f, 1 }, { bell, 3500, 2.5f, 0.8f },
                    { high_shelf, 10000, 2, butterworth } },
                  { { "output", -1.5f } }),
        eq_bands_preset(n("Vocal: Air 12 kHz"), { { low_cut, 80, 0, butterworth }, { high_shelf, 12000, 3, butterworth } }),
        eq_preset(n("Vocal: Less mud"), { { low_cut, 100, 0, butterworth }, { bell, 300, -3.5f, 1 } },
                  { { "b1_slope", 3 } }),
        eq_preset(n("Vocal: Soften harsh notes"), { { low_cut, 80, 0, butterworth }, { bell, 3200, 0, 2 } },
                  { { "b2_dyn", 1 }, { "b2_thresh", -30 }, { "b2_range", -5 }, { "output", 1.5f } }),
        eq_preset(n("Vocal: Backing, sit behind"),
                  { { low_cut, 150, 0, butterworth }, { bell, 350, -2, 1 }, { bell, 3000, -2, 0.8f },
                    { high_shelf, 12000, 2.5f, butterworth } },
                  { { "b1_slope", 3 }, { "output", 1 } }),
        eq_preset(n("Vocal: Voice-over, podcast"),
                  { { low_cut, 80, 0, butterworth }, { bell, 250, -2, 1 }, { bell, 4000, 2, 0.8f },
                    { high_shelf, 10000, 1.5f, butterworth } },
                  { { "b1_slope", 3 }, { "output", -1 } }),
        eq_bands_preset(n("Drums: Kick punch"), { { low_cut, 30, 0, butterworth }, { bell, 60, 3, 1 },
                                                  { bell, 350, -4, 1.5f }, { bell, 4000, 3, 1 } }),
        eq_bands_preset(n("Drums: Kick deep sub"),
                        { { low_cut, 25, 0, butterworth }, { low_shelf, 50, 4, butterworth }, { bell, 300, -3, 1.2f } }),
        eq_bands_preset(n("Drums: Snare crack"), { { low_cut, 80, 0, butterworth }, { bell, 200, 2, 1 },
                                                   { bell, 900, -2, 1.5f }, { bell, 5000, 3, 1 } }),
        eq_bands_preset(n("Drums: Toms, full and clear"), { { low_cut, 60, 0, butterworth }, { bell, 100, 2.5f, 1 },
                                                            { bell, 500, -3, 1.2f }, { bell, 4000, 2, 1 } }),
        eq_preset(n("Drums: Overheads, cymbal air"),
                  { { low_cut, 150, 0, butterworth }, { bell, 400, -2, 1 }, { high_shelf, 10000, 3, butterworth } },
                  { { "b1_slope", 3 } }),
        eq_bands_preset(n("Drums: Bus, weight and air"), { { low_shelf, 80, 2, butterworth }, { bell, 400, -1.5f, 0.8f },
                                                           { high_shelf, 10000, 2, butterworth } }),
        eq_bands_preset(n("Bass: Definition"), { { low_cut, 35, 0, butterworth }, { bell, 250, -2, 1 },
                                                 { bell, 800, 2, 1 }, { bell, 2500, 2.5f, 1 } }),
        eq_bands_preset(n("Bass: Sub weight"),
                        { { low_cut, 25, 0, butterworth }, { low_shelf, 60, 3, butterworth }, { bell, 250, -2, 1 } }),
        eq_bands_preset(n("Bass: Heard on small speakers"), { { low_cut, 30, 0, butterworth }, { bell, 100, 1, 1 },
                                                              { bell, 700, 3, 1 }, { bell, 1500, 2, 1 } }),
        eq_bands_preset(n("Guitar: Fit in the mix"), { { low_cut, 100, 0, butterworth }, { bell, 250, -2.5f, 1 },
                                                       { bell, 3000, 2, 0.8f }, { high_cut, 12000, 0, butterworth } }),
        eq_bands_preset(n("Guitar: Tame the fizz"),
                        { { low_cut, 80, 0, butterworth }, { bell, 4500, -3, 1.5f }, { high_cut, 9000, 0, butterworth } }),
        eq_bands_preset(n("Guitar: Acoustic, sparkle"),
                        { { low_cut, 80, 0, butterworth }, { bell, 200, -2, 1 }, { high_shelf, 8000, 3, butterworth } }),
        eq_bands_preset(n("Guitar: Acoustic, less boom"),
                        { { low_cut, 90, 0, butterworth }, { bell, 180, -4, 1.5f }, { bell, 5000, 1.5f, 1 } }),
        eq_bands_preset(n("Keys: Piano, clarity"), { { low_cut, 40, 0, butterworth }, { bell, 300, -2, 1 },
                                                     { bell, 3000, 2, 1 }, { high_shelf, 10000, 1.5f, butterworth } }),
        eq_bands_preset(n("Keys: Synth, make room for the vocal"),
                        { { low_cut, 120, 0, butterworth }, { bell, 400, -1.5f, 1 }, { bell, 2500, -3, 1 } }),
        eq_bands_preset(n("Keys: Pad, soft and dark"),
                        { { low_cut, 100, 0, butterworth }, { bell, 3000, -2, 0.8f }, { high_cut, 8000, 0, butterworth } }),
        eq_bands_preset(n("Master: Gentle smile"), { { low_shelf, 80, 1, butterworth }, { bell, 800, -0.5f, 0.7f },
                                                     { high_shelf, 12000, 1, butterworth } }),
        eq_preset(n("Master: Tilt brighter"), { { tilt, 1000, 2, butterworth } }, { { "output", 0.5f } }),
        eq_preset(n("Master: Tilt warmer"), { { tilt, 1000, -2, butterworth } }, { { "output", -1 } }),
        eq_preset(n("Master: Clear the low mids"),
                  { { low_cut, 25, 0, butterworth }, { bell, 250, -1.5f, 0.7f }, { high_shelf, 14000, 1, butterworth } },
                  { { "b1_slope", 3 }, { "output", 0.5f } }),
        eq_preset(n("Master: Mono lows below 120 Hz"), { { low_cut, 120, 0, butterworth } },
                  { { "b1_slope", 3 }, { "b1_place", 4 } }),
        eq_preset(n("Master: Wider air"), { { high_shelf, 12000, 1.5f, butterworth } }, { { "b1_place", 4 } }),
        eq_bands_preset(n("Fix: Low cut 100 Hz"), { { low_cut, 100, 0, butterworth } }),
        eq_preset(n("Fix: Rumble below 30 Hz"), { { low_cut, 30, 0, butterworth } }, { { "b1_slope", 5 } }),
        eq_bands_preset(n("Fix: Mains hum 50 Hz"), { { notch, 50, 0, 10 }, { notch, 100, 0, 10 }, { notch, 150, 0, 10 } }),
        eq_bands_preset(n("Fix: Mains hum 60 Hz"), { { notch, 60, 0, 10 }, { notch, 120, 0, 10 }, { notch, 180, 0, 10 } }),
        eq_preset(n("Fix: Harsh 3 kHz, only when loud"), { { bell, 3000, 0, 2.5f } },
                  { { "b1_dyn", 1 }, { "b1_thresh", -40 }, { "b1_range", -6 } }),
        eq_preset(n("FX: Telephone"),
                  { { low_cut, 400, 0, butterworth }, { bell, 1500, 6, 1 }, { high_cut, 3000, 0, butterworth } },
                  { { "b1_slope", 3 }, { "b3_slope", 3 } }),
        eq_preset(n("FX: Old radio"),
                  { { low_cut, 250, 0, butterworth }, { bell, 1200, 4, 0.8f }, { high_cut, 5000, 0, butterworth } },
                  { { "b1_slope", 3 }, { "b3_slope", 3 }, { "output", -0.5f } }),
        eq_preset(n("FX: Next room"),
                  { { low_cut, 150, 0, butterworth }, { bell, 800, 2, 0.8f }, { high_cut, 2500, 0, butterworth } },
                  { { "b3_slope", 3 }, { "output", -2 } }),
    };
}

// The frequency ids here take small whole numbers and not hertz: the row named 5 kHz sets
// "high_freq" to 2 and the one named 3 kHz sets it to 0. A value copied from the equalizer or
// channel tables, where frequencies are in hertz, would be far out of place.
std::vector<Preset> vintage_eq_presets() {
    // "low_boost" and "low_cut" are separate ids and may both be above zero in one row, as in the
    // low end trick rows (5 and 4 for the bass), so neither is the negative of the other. Some
    // rows write an explicit 0, for instance "Master: Sheen" for both low ids, which puts those
    // entries in the preset where other rows leave them out. Each row also sets "output", mostly
    // at or below 0 to offset the boosts.
    return {
        p("Drums: Kick, low end trick", { { "low_freq", 2 }, { "low_boost", 6 }, { "low_cut", 3 }, { "high_boost", 0 }, { "output", 1 } }),
        p("Drums: Snare snap", { { "low_freq", 3 }, { "low_boost", 2 }, { "high_freq", 2 }, { "high_boost", 4 }, { "bandwidth", 4 }, { "output", -1 } }),
        p("Drums: Bus, weight and silk", { { "low_freq", 2 }, { "low_boost", 3 }, { "low_cut", 1 }, { "high_freq", 5 }, { "high_boost", 3 }, { "bandwidth", 6 }, { "warmth", 35 }, { "output", -1 } }),
        p("Bass: Low end trick 60 Hz", { { "low_freq", 2 }, { "low_boost", 5 }, { "low_cut", 4 }, { "output", -1 } }),
        p("Bass: Round and warm", { { "low_freq", 1 }, { "low_boost", 4 }, { "low_cut", 1 }, { "cut_freq", 1 }, { "high_cut", 3 }, { "warmth", 50 }, { "output", -1 } }),
        p("Bass: Tight low end", { { "low_freq", 3 }, { "low_boost", 2 }, { "low_cut", 5 }, { "output", 0 } }),
        p("Vocal: Presence 5 kHz", { { "high_freq", 2 }, { "high_boost", 4 }, { "bandwidth", 5 }, { "output", -1 } }),
        p("Vocal: Air", { { "high_freq", 6 }, { "high_boost", 4 }, { "bandwidth", 7 }, { "output", -0.5f } }),
        p("Vocal: Body and air", { { "low_freq", 3 }, { "low_boost", 2 }, { "high_freq", 5 }, { "high_boost", 3 }, { "bandwidth", 7 }, { "output", -1 } }),
        p("Vocal: Smooth top", { { "high_freq", 0 }, { "high_boost", 2 }, { "bandwidth", 6 }, { "cut_freq", 1 }, { "high_cut", 3 }, { "warmth", 40 }, { "low_boost", 0 }, { "low_cut", 0 }, { "output", -1 } }),
        p("Guitar: Acoustic, sparkle", { { "low_freq", 3 }, { "low_cut", 2 }, { "high_freq", 4 }, { "high_boost", 4 }, { "bandwidth", 6 }, { "output", -1 } }),
        p("Guitar: Electric, bite 3 kHz", { { "high_freq", 0 }, { "high_boost", 3.5f }, { "bandwidth", 4 }, { "output", -1 } }),
        p("Guitar: Electric, dark and fat", { { "low_freq", 3 }, { "low_boost", 3 }, { "cut_freq", 0 }, { "high_cut", 4 }, { "warmth", 45 }, { "output", 0 } }),
        p("Master: Sheen", { { "low_boost", 0 }, { "low_cut", 0 }, { "high_freq", 6 }, { "high_boost", 2 }, { "bandwidth", 8 }, { "output", -0.5f } }),
        p("Master: Warm and dark", { { "low_freq", 1 }, { "low_boost", 1.5f }, { "cut_freq", 1 }, { "high_cut", 2 }, { "warmth", 45 }, { "output", 0 } }),
        p("Master: Tube glue", { { "low_boost", 1 }, { "low_cut", 0 }, { "high_boost", 1 }, { "warmth", 60 }, { "output", -1 } }),
        p("Master: Low end trick and air", { { "low_freq", 1 }, { "low_boost", 3 }, { "low_cut", 2 }, { "high_freq", 6 }, { "high_boost", 2.5f }, { "bandwidth", 8 }, { "output", -1 } }),
    };
}

// The "type" value follows the row names: low-pass rows use 0, high-pass rows 1 and band-pass rows
// 2. Movement comes from one of two sources: the "lfo_" ids in the Sweep and Rhythm rows, or
// "envelope" with its own attack and release in the Envelope rows. The Tone and DJ rows set
// neither.
std::vector<Preset> filter_presets() {
    // The "note" numbers differ from those of the other synced processors. Here the 1/16 rows use
    // 0, the 1/8 rows 1, the 1/4 row 2, one bar 4 and two bars 5, whereas the delay and modulator
    // tables use 2 for 1/16, 5 for 1/8 and 8 for 1/4. Do not copy note values between the tables.
    // The envelope depth is signed: the single negative one, -70, starts from a cutoff of 9000,
    // while the positive ones start between 300 and 700.
    return {
        p("Sweep: Slow low-pass, 2 bars", { { "type", 0 }, { "cutoff", 800 }, { "resonance", 50 }, { "lfo_depth", 70 }, { "sync", 1 }, { "note", 5 }, { "output", 1 } }),
        p("Sweep: High-pass, 1 bar", { { "type", 1 }, { "cutoff", 400 }, { "resonance", 40 }, { "lfo_depth", 60 }, { "sync", 1 }, { "note", 4 }, { "lfo_shape", 2 } }),
        p("Sweep: Stereo band-pass drift", { { "type", 2 }, { "cutoff", 1200 }, { "resonance", 45 }, { "lfo_rate", 0.2f }, { "lfo_depth", 60 }, { "lfo_phase", 180 }, { "output", 3 } }),
        p("Sweep: Random steps 1/16", { { "type", 0 }, { "cutoff", 1500 }, { "resonance", 55 }, { "lfo_depth", 60 }, { "sync", 1 }, { "note", 0 }, { "lfo_shape", 5 } }),
        p("Transition: High-pass build-up", { { "type", 1 }, { "cutoff", 600 }, { "resonance", 35 }, { "slope", 1 }, { "lfo_depth", 50 }, { "sync", 1 }, { "note", 5 }, { "lfo_shape", 2 } }),
        p("Transition: Low-pass breakdown", { { "type", 0 }, { "cutoff", 500 }, { "resonance", 30 }, { "slope", 1 }, { "output", 1 } }),
        p("Transition: Narrow band, far away", { { "type", 2 }, { "cutoff", 1500 }, { "resonance", 70 }, { "output", 4 } }),
        p("Rhythm: 1/16 filter gate", { { "type", 0 }, { "cutoff", 600 }, { "resonance", 20 }, { "lfo_depth", 90 }, { "sync", 1 }, { "note", 0 }, { "lfo_shape", 4 }, { "slope", 1 } }),
        p("Rhythm: Wobble 1/8", { { "type", 0 }, { "cutoff", 300 }, { "resonance", 60 }, { "drive", 6 }, { "lfo_depth", 80 }, { "sync", 1 }, { "note", 1 }, { "slope", 1 }, { "output", 0 } }),
        p("Rhythm: Pump 1/4", { { "type", 1 }, { "cutoff", 250 }, { "resonance", 20 }, { "lfo_depth", 70 }, { "sync", 1 }, { "note", 2 }, { "lfo_shape", 3 } }),
        p("Rhythm: High-pass chop 1/8", { { "type", 1 }, { "cutoff", 800 }, { "resonance", 30 }, { "lfo_depth", 80 }, { "sync", 1 }, { "note", 1 }, { "lfo_shape", 4 }, { "slope", 1 } }),
        p("Envelope: Guitar auto-wah", { { "type", 2 }, { "cutoff", 500 }, { "resonance", 65 }, { "envelope", 70 }, { "env_attack", 5 }, { "env_release", 120 }, { "output", 2 } }),
        p("Envelope: Bass funk", { { "type", 0 }, { "cutoff", 300 }, { "resonance", 60 }, { "drive", 3 }, { "envelope", 80 }, { "env_attack", 3 }, { "env_release", 150 } }),
        p("Envelope: Keys quack", { { "type", 2 }, { "cutoff", 700 }, { "resonance", 55 }, { "envelope", 60 }, { "env_attack", 2 }, { "env_release", 90 }, { "output", 2 } }),
        p("Envelope: Drums, ducking highs", { { "type", 0 }, { "cutoff", 9000 }, { "resonance", 15 }, { "envelope", -70 }, { "env_attack", 1 }, { "env_release", 200 }, { "output", 0.5f } }),
        p("Tone: Radio voice", { { "type", 2 }, { "cutoff", 1800 }, { "resonance", 25 }, { "drive", 6 }, { "output", 2 } }),
        p("Tone: Next room", { { "type", 0 }, { "cutoff", 900 }, { "resonance", 10 }, { "slope", 1 }, { "output", 1 } }),
        p("Tone: Warm low-pass", { { "type", 0 }, { "cutoff", 6000 }, { "resonance", 15 } }),
        p("Tone: Thin and distant", { { "type", 1 }, { "cutoff", 700 }, { "resonance", 15 }, { "slope", 1 }, { "mix", 80 }, { "output", 2 } }),
        p("DJ: Low-pass with drive", { { "type", 0 }, { "cutoff", 1000 }, { "resonance", 45 }, { "drive", 8 }, { "slope", 1 }, { "output", -2 } }),
        p("DJ: High-pass with drive", { { "type", 1 }, { "cutoff", 500 }, { "resonance", 45 }, { "drive", 8 }, { "slope", 1 }, { "output", -2 } }),
        p("DJ: Mids only", { { "type", 2 }, { "cutoff", 1000 }, { "resonance", 20 }, { "output", 3 } }),
    };
}

// A channel row covers several sections, and each has its own switch id: "filters", "gate",
// "comp", "eq" and "drive". Every row that gives values for a section also sets that switch to 1,
// so keep the two together when adding values. In "Drums: Toms, full and clear", for example,
// "gate", "filters" and "eq" are on, and there are no compressor ids at all.
std::vector<Preset> channel_presets() {
    // "drive" is an on/off switch in this table and "drive_amount" holds the strength; in the
    // drive, tape, delay and filter tables "drive" is itself the amount. "Drums: Parallel crush"
    // writes "filters" 0 and "eq" 0 outright, so the preset states that they are off. Each "_gain"
    // of an EQ band comes with its "_freq" in the same row, and rows with "comp_type" 2 give no
    // attack or release.
    return {
        p("Vocal: Pop lead", { { "character", 2 }, { "comp_type", 2 }, { "comp_ratio", 3 }, { "comp_makeup", 4 }, { "hpf", 90 }, { "lmf_freq", 300 }, { "lmf_gain", -2.5f }, { "lmf_q", 1 }, { "hmf_freq", 3500 }, { "hmf_gain", 2.5f }, { "hmf_q", 0.8f }, { "high_freq", 10000 }, { "high_gain", 2.5f }, { "eq", 1 }, { "filters", 1 }, { "comp", 1 }, { "comp_threshold", -21 }, { "output", 1 } }),
        p("Vocal: Warm ballad", { { "character", 1 }, { "filters", 1 }, { "hpf", 80 }, { "comp", 1 }, { "comp_type", 2 }, { "comp_threshold", -22 }, { "comp_ratio", 2.5f }, { "comp_makeup", 4 }, { "eq", 1 }, { "lmf_freq", 250 }, { "lmf_gain", 1 }, { "lmf_q", 0.8f }, { "hmf_freq", 3000 }, { "hmf_gain", -1 }, { "hmf_q", 1 }, { "high_freq", 12000 }, { "high_gain", 1.5f } }),
        p("Vocal: Rap, upfront", { { "character", 3 }, { "filters", 1 }, { "hpf", 100 }, { "comp", 1 }, { "comp_type", 3 }, { "comp_threshold", -22 }, { "comp_ratio", 6 }, { "comp_attack", 2 }, { "comp_release", 80 }, { "comp_makeup", 7 }, { "eq", 1 }, { "lmf_freq", 300 }, { "lmf_gain", -2 }, { "hmf_freq", 4000 }, { "hmf_gain", 3 } }),
        p("Vocal: Backing, tucked in", { { "character", 0 }, { "filters", 1 }, { "hpf", 150 }, { "lpf", 14000 }, { "comp", 1 }, { "comp_type", 2 }, { "comp_threshold", -25 }, { "comp_ratio", 4 }, { "comp_makeup", 5 }, { "eq", 1 }, { "hmf_freq", 3000 }, { "hmf_gain", -2 }, { "output", -2 } }),
        p("Vocal: Voice-over, podcast", { { "character", 0 }, { "filters", 1 }, { "hpf", 80 }, { "gate", 1 }, { "gate_threshold", -50 }, { "gate_range", -15 }, { "comp", 1 }, { "comp_type", 0 }, { "comp_threshold", -20 }, { "comp_ratio", 3 }, { "comp_makeup", 5 }, { "eq", 1 }, { "lmf_freq", 250 }, { "lmf_gain", -2 }, { "hmf_freq", 4000 }, { "hmf_gain", 2 } }),
        p("Drums: Kick punch", { { "character", 3 }, { "comp_type", 0 }, { "comp_ratio", 4 }, { "comp_attack", 25 }, { "comp_release", 80 }, { "comp_makeup", 3 }, { "gate", 1 }, { "gate_threshold", -30 }, { "gate_range", -30 }, { "gate_attack", 0.1f }, { "gate_release", 80 }, { "hpf", 30 }, { "low_freq", 60 }, { "low_gain", 3 }, { "lmf_freq", 350 }, { "lmf_gain", -4 }, { "lmf_q", 1.5f }, { "hmf_freq", 4000 }, { "hmf_gain", 3 }, { "eq", 1 }, { "filters", 1 }, { "comp", 1 }, { "comp_threshold", -20 } }),
        p("Drums: Snare crack", { { "character", 3 }, { "filters", 1 }, { "hpf", 80 }, { "gate", 1 }, { "gate_threshold", -30 }, { "gate_range", -25 }, { "gate_attack", 0.1f }, { "gate_release", 100 }, { "comp", 1 }, { "comp_type", 3 }, { "comp_threshold", -18 }, { "comp_ratio", 4 }, { "comp_attack", 10 }, { "comp_release", 100 }, { "comp_makeup", 3 }, { "eq", 1 }, { "lmf_freq", 200 }, { "lmf_gain", 2 }, { "hmf_freq", 5000 }, { "hmf_gain", 3 } }),
        p("Drums: Toms, full and clear", { { "character", 1 }, { "filters", 1 }, { "hpf", 60 }, { "gate", 1 }, { "gate_threshold", -35 }, { "gate_range", -25 }, { "gate_release", 200 }, { "eq", 1 }, { "low_freq", 100 }, { "low_gain", 2.5f }, { "lmf_freq", 500 }, { "lmf_gain", -3 }, { "lmf_q", 1.2f }, { "hmf_freq", 4000 }, { "hmf_gain", 2 } }),
        p("Drums: Overheads, open", { { "character", 2 }, { "filters", 1 }, { "hpf", 150 }, { "eq", 1 }, { "lmf_freq", 400 }, { "lmf_gain", -2 }, { "high_freq", 10000 }, { "high_gain", 3 }, { "comp", 1 }, { "comp_type", 1 }, { "comp_threshold", -20 }, { "comp_ratio", 2 }, { "comp_makeup", 2 } }),
        p("Drums: Bus, glue and weight", { { "character", 1 }, { "comp", 1 }, { "comp_type", 1 }, { "comp_threshold", -18 }, { "comp_ratio", 4 }, { "comp_attack", 30 }, { "comp_release", 200 }, { "comp_makeup", 3 }, { "eq", 1 }, { "low_freq", 80 }, { "low_gain", 2 }, { "high_freq", 10000 }, { "high_gain", 1.5f } }),
        p("Drums: Parallel crush", { { "character", 3 }, { "filters", 0 }, { "eq", 0 }, { "comp_type", 3 }, { "comp_ratio", 20 }, { "comp_attack", 0.5f }, { "comp_release", 150 }, { "comp_makeup", 10 }, { "comp_mix", 40 }, { "drive", 1 }, { "drive_amount", 40 }, { "comp", 1 }, { "comp_threshold", -25 }, { "output", 1 } }),
        p("Bass: DI, round and present", { { "character", 1 }, { "filters", 1 }, { "hpf", 35 }, { "comp", 1 }, { "comp_type", 2 }, { "comp_threshold", -20 }, { "comp_ratio", 4 }, { "comp_makeup", 4 }, { "eq", 1 }, { "low_freq", 80 }, { "low_gain", 2 }, { "lmf_freq", 250 }, { "lmf_gain", -2 }, { "hmf_freq", 900 }, { "hmf_gain", 2.5f } }),
        p("Bass: Pick, rock grit", { { "character", 3 }, { "filters", 1 }, { "hpf", 40 }, { "comp", 1 }, { "comp_type", 3 }, { "comp_threshold", -20 }, { "comp_ratio", 5 }, { "comp_attack", 5 }, { "comp_makeup", 4 }, { "eq", 1 }, { "hmf_freq", 1500 }, { "hmf_gain", 3 }, { "drive", 1 }, { "drive_amount", 45 } }),
        p("Bass: Sub, clean and deep", { { "character", 0 }, { "filters", 1 }, { "hpf", 25 }, { "lpf", 5000 }, { "comp", 1 }, { "comp_type", 0 }, { "comp_threshold", -18 }, { "comp_ratio", 3 }, { "comp_makeup", 3 }, { "eq", 1 }, { "low_freq", 50 }, { "low_gain", 3 } }),
        p("Guitar: Electric, in the mix", { { "character", 2 }, { "filters", 1 }, { "hpf", 100 }, { "lpf", 12000 }, { "eq", 1 }, { "lmf_freq", 300 }, { "lmf_gain", -2.5f }, { "hmf_freq", 3000 }, { "hmf_gain", 2 } }),
        p("Guitar: Clean, sparkle", { { "character", 2 }, { "filters", 1 }, { "hpf", 90 }, { "comp", 1 }, { "comp_type", 2 }, { "comp_threshold", -20 }, { "comp_ratio", 3 }, { "comp_makeup", 3 }, { "eq", 1 }, { "high_freq", 8000 }, { "high_gain", 3 } }),
        p("Guitar: Acoustic, strummed", { { "character", 4 }, { "filters", 1 }, { "hpf", 90 }, { "comp", 1 }, { "comp_type", 0 }, { "comp_threshold", -20 }, { "comp_ratio", 3 }, { "comp_attack", 15 }, { "comp_makeup", 3 }, { "eq", 1 }, { "lmf_freq", 200 }, { "lmf_gain", -3 }, { "high_freq", 10000 }, { "high_gain", 2.5f } }),
        p("Guitar: Acoustic, fingerpicked", { { "character", 4 }, { "filters", 1 }, { "hpf", 70 }, { "comp", 1 }, { "comp_type", 2 }, { "comp_threshold", -24 }, { "comp_ratio", 2.5f }, { "comp_makeup", 4 }, { "eq", 1 }, { "lmf_freq", 250 }, { "lmf_gain", -1.5f }, { "high_freq", 12000 }, { "high_gain", 2 } }),
        p("Keys: Piano, clear", { { "character", 0 }, { "filters", 1 }, { "hpf", 40 }, { "eq", 1 }, { "lmf_freq", 300 }, { "lmf_gain", -2 }, { "hmf_freq", 3000 }, { "hmf_gain", 1.5f }, { "high_freq", 10000 }, { "high_gain", 1.5f }, { "comp", 1 }, { "comp_type", 0 }, { "comp_threshold", -18 }, { "comp_ratio", 2 }, { "comp_makeup", 2 } }),
        p("Keys: Electric piano, warm", { { "character", 1 }, { "filters", 1 }, { "hpf", 50 }, { "lpf", 12000 }, { "eq", 1 }, { "low_freq", 120 }, { "low_gain", 1.5f }, { "hmf_freq", 2500 }, { "hmf_gain", -1.5f }, { "drive", 1 }, { "drive_amount", 25 } }),
        p("Keys: Synth, make room", { { "character", 0 }, { "filters", 1 }, { "hpf", 150 }, { "eq", 1 }, { "lmf_freq", 400 }, { "lmf_gain", -2 }, { "hmf_freq", 2500 }, { "hmf_gain", -3 }, { "hmf_q", 1 } }),
    };
}

// Which ids a row needs depends on "type". The rows with type 2 set neither "attack" nor
// "release", while the rows of the other types set both. When changing a row's type, revisit these
// times too. The "auto" id appears just with the value 0, in rows that fix their own release.
std::vector<Preset> compressor_presets() {
    // Every row sets "makeup" except the Sidechain group, where the level drop is the effect and
    // raising it again would work against that. Two of the Sidechain rows add "range" as a
    // positive number, 8 and 10; the gate table writes its ranges as negative numbers. Rows with
    // "mix" below 100, such as the parallel one at 35, blend a heavily compressed signal with the
    // dry one, so they can use deep thresholds and a large makeup.
    return {
        p("Vocal: Gentle", { { "type", 2 }, { "threshold", -18 }, { "ratio", 2 }, { "color", 20 }, { "sc_hpf", 80 }, { "makeup", 3 } }),
        p("Vocal: Smooth opto", { { "type", 2 }, { "ratio", 3 }, { "color", 30 }, { "sc_hpf", 80 }, { "threshold", -21 }, { "makeup", 6.5f } }),
        p("Vocal: Radio-ready", { { "type", 3 }, { "ratio", 4 }, { "attack", 4 }, { "release", 100 }, { "color", 35 }, { "sc_hpf", 100 }, { "threshold", -17 }, { "makeup", 8 } }),
        p("Vocal: Rap, upfront", { { "type", 3 }, { "ratio", 8 }, { "attack", 1.5f }, { "release", 70 }, { "color", 45 }, { "sc_hpf", 100 }, { "threshold", -20 }, { "makeup", 11 } }),
        p("Vocal: Backing, tucked in", { { "type", 2 }, { "ratio", 5 }, { "color", 25 }, { "sc_hpf", 120 }, { "threshold", -26 }, { "makeup", 8 } }),
        p("Vocal: Voice-over, steady", { { "type", 0 }, { "ratio", 3.5f }, { "attack", 5 }, { "release", 150 }, { "knee", 10 }, { "sc_hpf", 80 }, { "threshold", -17 }, { "makeup", 8 } }),
        p("Drums: Kick punch", { { "type", 3 }, { "threshold", -18 }, { "ratio", 4 }, { "attack", 25 }, { "release", 80 }, { "auto", 0 }, { "makeup", 4 } }),
        p("Drums: Snare crack", { { "type", 3 }, { "threshold", -20 }, { "ratio", 4 }, { "attack", 10 }, { "release", 100 }, { "auto", 0 }, { "color", 40 }, { "makeup", 5 } }),
        p("Drums: Toms, full", { { "type", 0 }, { "threshold", -20 }, { "ratio", 3 }, { "attack", 20 }, { "release", 200 }, { "auto", 0 }, { "makeup", 4 } }),
        p("Drums: Overheads, tamed", { { "type", 0 }, { "threshold", -22 }, { "ratio", 2.5f }, { "attack", 5 }, { "release", 150 }, { "knee", 10 }, { "makeup", 3 } }),
        p("Drums: Room, all buttons", { { "type", 3 }, { "threshold", -30 }, { "ratio", 20 }, { "attack", 0.5f }, { "release", 100 }, { "auto", 0 }, { "color", 70 }, { "makeup", 14 } }),
        p("Drums: Parallel crush", { { "type", 0 }, { "ratio", 10 }, { "attack", 1 }, { "release", 80 }, { "auto", 0 }, { "knee", 0 }, { "mix", 35 }, { "makeup", 12 }, { "threshold", -31 } }),
        p("Bass: Control", { { "type", 0 }, { "threshold", -20 }, { "ratio", 4 }, { "attack", 10 }, { "release", 120 }, { "makeup", 5 } }),
        p("Bass: Opto leveler", { { "type", 2 }, { "threshold", -22 }, { "ratio", 4 }, { "color", 35 }, { "makeup", 6 } }),
        p("Bass: Slap tamer", { { "type", 3 }, { "threshold", -16 }, { "ratio", 6 }, { "attack", 0.5f }, { "release", 80 }, { "auto", 0 }, { "makeup", 4 } }),
        p("Guitar: Sustain", { { "type", 2 }, { "threshold", -28 }, { "ratio", 6 }, { "color", 30 }, { "makeup", 9 } }),
        p("Guitar: Funk snap", { { "type", 3 }, { "threshold", -20 }, { "ratio", 5 }, { "attack", 15 }, { "release", 60 }, { "auto", 0 }, { "makeup", 5 } }),
        p("Guitar: Acoustic, even strumming", { { "type", 0 }, { "threshold", -20 }, { "ratio", 3 }, { "attack", 10 }, { "release", 150 }, { "knee", 8 }, { "sc_hpf", 100 }, { "makeup", 4 } }),
        p("Guitar: Acoustic, fingerpicking", { { "type", 2 }, { "threshold", -22 }, { "ratio", 2.5f }, { "sc_hpf", 80 }, { "makeup", 4 } }),
        p("Keys: Piano, gentle", { { "type", 0 }, { "threshold", -18 }, { "ratio", 2 }, { "attack", 20 }, { "release", 200 }, { "knee", 10 }, { "makeup", 2 } }),
        p("Keys: Piano, pop upfront", { { "type", 3 }, { "threshold", -22 }, { "ratio", 4 }, { "attack", 5 }, { "release", 100 }, { "color", 35 }, { "makeup", 6 } }),
        p("Keys: Electric piano, even", { { "type", 2 }, { "threshold", -20 }, { "ratio", 3 }, { "color", 30 }, { "makeup", 4 } }),
        p("Bus: Drum glue", { { "type", 1 }, { "threshold", -18 }, { "ratio", 4 }, { "attack", 10 }, { "release", 100 }, { "auto", 0 }, { "makeup", 3 } }),
        p("Bus: Drum smash", { { "type", 3 }, { "threshold", -28 }, { "ratio", 10 }, { "attack", 1 }, { "release", 60 }, { "auto", 0 }, { "color", 60 }, { "mix", 60 }, { "makeup", 8 } }),
        p("Bus: Mix glue", { { "type", 1 }, { "threshold", -14 }, { "ratio", 2 }, { "attack", 30 }, { "release", 300 }, { "auto", 0 }, { "knee", 6 }, { "sc_hpf", 90 }, { "makeup", 2 } }),
        p("Bus: Mix, light touch", { { "type", 1 }, { "threshold", -10 }, { "ratio", 1.5f }, { "attack", 30 }, { "release", 200 }, { "sc_hpf", 90 }, { "makeup", 1 } }),
        p("Bus: Vocals together", { { "type", 2 }, { "threshold", -18 }, { "ratio", 2.5f }, { "color", 25 }, { "sc_hpf", 100 }, { "makeup", 3 } }),
        p("Sidechain: Duck under the kick", { { "type", 0 }, { "threshold", -30 }, { "ratio", 6 }, { "attack", 1 }, { "release", 120 }, { "auto", 0 }, { "knee", 3 } }),
        p("Sidechain: Bass under the kick", { { "type", 0 }, { "threshold", -28 }, { "ratio", 4 }, { "attack", 2 }, { "release", 90 }, { "auto", 0 }, { "range", 8 } }),
        p("Sidechain: Pumping", { { "type", 0 }, { "threshold", -34 }, { "ratio", 10 }, { "attack", 1 }, { "release", 250 }, { "auto", 0 }, { "knee", 0 } }),
        p("Sidechain: Slow breathing", { { "type", 0 }, { "threshold", -34 }, { "ratio", 8 }, { "attack", 5 }, { "release", 450 }, { "auto", 0 }, { "knee", 6 }, { "range", 10 }, { "hold", 40 } }),
    };
}

// Each row sets the same five basics: threshold, range, attack, hold and release. "range" is
// negative throughout, from -8 to -80, and this sign is the opposite of the "range" in the
// de-esser and compressor tables, so a value moved between them needs its sign turned.
std::vector<Preset> gate_presets() {
    // Rows that leave "mode" out are the plain gates. The rows with mode 1 also give a "ratio",
    // and the Ducker rows use mode 2 without one. "sc_hpf" and "sc_lpf" shape what the detector
    // hears: the kick row keeps it below 1000 so that cymbals are less likely to open the gate,
    // and the snare row starts at 150 to ignore much of the kick.
    return {
        p("Drums: Kick, tight", { { "threshold", -22 }, { "range", -40 }, { "attack", 0.1f }, { "hold", 20 }, { "release", 60 }, { "lookahead", 1 }, { "sc_lpf", 1000 } }),
        p("Drums: Snare, bleed control", { { "threshold", -25 }, { "range", -30 }, { "attack", 0.2f }, { "hold", 30 }, { "release", 100 }, { "lookahead", 1 }, { "sc_hpf", 150 } }),
        p("Drums: Toms, hits only", { { "threshold", -28 }, { "range", -50 }, { "attack", 0.5f }, { "hold", 80 }, { "release", 250 }, { "lookahead", 2 }, { "sc_hpf", 60 }, { "sc_lpf", 4000 } }),
        p("Drums: Bus, tight", { { "threshold", -30 }, { "range", -12 }, { "attack", 0.5f }, { "hold", 20 }, { "release", 80 } }),
        p("Drums: 80s gated reverb", { { "threshold", -24 }, { "range", -80 }, { "attack", 0.1f }, { "hold", 250 }, { "release", 20 }, { "hysteresis", 2 } }),
        p("Vocal: Breath reducer", { { "threshold", -32 }, { "range", -10 }, { "attack", 2 }, { "hold", 50 }, { "release", 200 }, { "mode", 1 }, { "ratio", 2 } }),
        p("Vocal: Silence between phrases", { { "threshold", -45 }, { "range", -20 }, { "attack", 3 }, { "hold", 150 }, { "release", 300 }, { "hysteresis", 6 }, { "sc_hpf", 100 } }),
        p("Vocal: Voice-over, room noise", { { "threshold", -50 }, { "range", -15 }, { "attack", 2 }, { "hold", 100 }, { "release", 250 }, { "mode", 1 }, { "ratio", 3 } }),
        p("Guitar: High-gain silence", { { "threshold", -45 }, { "range", -60 }, { "attack", 0.5f }, { "hold", 30 }, { "release", 80 }, { "hysteresis", 8 } }),
        p("Guitar: Tight palm mutes", { { "threshold", -35 }, { "range", -40 }, { "attack", 0.1f }, { "hold", 5 }, { "release", 30 }, { "lookahead", 1 } }),
        p("Guitar: Amp hum between riffs", { { "threshold", -50 }, { "range", -25 }, { "attack", 1 }, { "hold", 80 }, { "release", 200 }, { "sc_hpf", 200 } }),
        p("Ducker: Music under the voice", { { "threshold", -35 }, { "range", -12 }, { "attack", 10 }, { "hold", 200 }, { "release", 500 }, { "mode", 2 } }),
        p("Ducker: Bass under the kick", { { "threshold", -30 }, { "range", -8 }, { "attack", 1 }, { "hold", 20 }, { "release", 120 }, { "mode", 2 }, { "sc_lpf", 1000 } }),
        p("Ducker: Reverb under the vocal", { { "threshold", -35 }, { "range", -10 }, { "attack", 10 }, { "hold", 100 }, { "release", 400 }, { "mode", 2 }, { "sc_hpf", 150 } }),
        p("Fix: Noise floor", { { "threshold", -60 }, { "range", -20 }, { "attack", 2 }, { "hold", 60 }, { "release", 250 }, { "mode", 1 }, { "ratio", 2 } }),
        p("Fix: Headphone bleed", { { "threshold", -45 }, { "range", -18 }, { "attack", 1 }, { "hold", 100 }, { "release", 300 }, { "sc_hpf", 120 } }),
        p("Fix: Hiss between notes", { { "threshold", -55 }, { "range", -15 }, { "attack", 1 }, { "hold", 80 }, { "release", 200 }, { "sc_lpf", 6000 }, { "mode", 1 }, { "ratio", 2 } }),
    };
}

// "attack" and "sustain" are signed amounts, with 0 for no change, and every row states both. They
// are not times, unlike "attack" in the compressor and gate tables, so -40 is a valid value here.
std::vector<Preset> transient_presets() {
    // "output" makes up for the change in level: the rows that soften the attack raise it by 1.5
    // to 2, and the rows that boost the attack mostly lower it, down to -5.5 for the kick. "Drums:
    // Toms, shorter ring" goes the other way, +1 with attack 10, because its sustain of -40 takes
    // away more than the attack adds. Adjust "output" along with the two amounts, or switching
    // presets will also jump in loudness.
    return {
        p("Drums: Kick punch", { { "attack", 22 }, { "sustain", -20 }, { "speed", 8 }, { "output", -5.5f } }),
        p("Drums: Snare crack", { { "attack", 30 }, { "sustain", -10 }, { "speed", 6 }, { "output", -4 } }),
        p("Drums: Snare, fat sustain", { { "attack", 5 }, { "sustain", 35 }, { "output", -3 } }),
        p("Drums: Toms, shorter ring", { { "attack", 10 }, { "sustain", -40 }, { "output", 1 } }),
        p("Drums: Bus, tight and punchy", { { "attack", 20 }, { "sustain", -15 }, { "speed", 10 }, { "output", -3 } }),
        p("Drums: Bus, more room", { { "attack", 0 }, { "sustain", 30 }, { "speed", 15 }, { "output", -3 } }),
        p("Guitar: Acoustic, pick attack", { { "attack", 20 }, { "sustain", 0 }, { "speed", 5 }, { "output", -2.5f } }),
        p("Guitar: Funk bite", { { "attack", 30 }, { "sustain", -20 }, { "speed", 5 }, { "output", -3 } }),
        p("Guitar: Softer strumming", { { "attack", -30 }, { "sustain", 5 }, { "output", 2 } }),
        p("Bass: Pluck definition", { { "attack", 25 }, { "sustain", -5 }, { "speed", 8 }, { "output", -3 } }),
        p("Bass: Longer notes", { { "attack", 0 }, { "sustain", 30 }, { "speed", 20 }, { "output", -3 } }),
        p("Bass: Slap, tamed", { { "attack", -35 }, { "sustain", 5 }, { "speed", 4 }, { "output", 2 } }),
        p("Keys: Piano, more hammer", { { "attack", 20 }, { "sustain", 0 }, { "speed", 6 }, { "output", -2 } }),
        p("Keys: Piano, softer touch", { { "attack", -25 }, { "sustain", 5 }, { "output", 1.5f } }),
        p("Keys: Plucks pop out", { { "attack", 30 }, { "sustain", -10 }, { "speed", 5 }, { "output", -3 } }),
        p("Fix: Soften attacks", { { "attack", -40 }, { "sustain", 10 }, { "output", 2 } }),
        p("Fix: Less room", { { "attack", 0 }, { "sustain", -40 }, { "speed", 15 }, { "output", 2 } }),
        p("Fix: Clicky kick, tamed", { { "attack", -30 }, { "sustain", 0 }, { "speed", 3 }, { "output", 1.5f } }),
    };
}

// "range" is a positive amount here, from 4 to 12, a limit on how far the sibilance is turned
// down. The gate table uses the same id with negative values.
std::vector<Preset> deesser_presets() {
    // The thresholds fall into two groups that go with "relative". The Vocal and Voice-over rows
    // set it to 1 and use thresholds from -2 to -14; the Instrument rows leave it out and use -25
    // to -46. Change the two together: a threshold of -6 taken into an Instrument row would sit
    // far above the values tuned there.
    return {
        p("Vocal: Female, standard", { { "frequency", 7500 }, { "range", 8 }, { "relative", 1 }, { "threshold", -6 } }),
        p("Vocal: Female, bright and harsh", { { "frequency", 8500 }, { "range", 10 }, { "relative", 1 }, { "lookahead", 1 }, { "threshold", -10 } }),
        p("Vocal: Male, standard", { { "frequency", 5500 }, { "range", 8 }, { "relative", 1 }, { "threshold", -6 } }),
        p("Vocal: Male, gentle", { { "frequency", 6000 }, { "range", 4 }, { "relative", 1 }, { "threshold", -2 } }),
        p("Vocal: Wide-band, natural", { { "frequency", 6500 }, { "mode", 1 }, { "range", 6 }, { "relative", 1 }, { "threshold", -3 } }),
        p("Vocal: Backing, strong", { { "frequency", 7000 }, { "range", 12 }, { "relative", 1 }, { "lookahead", 1 }, { "threshold", -11 } }),
        p("Voice-over: Broadcast", { { "frequency", 6000 }, { "range", 8 }, { "relative", 1 }, { "threshold", -7 } }),
        p("Voice-over: Podcast, close mic", { { "frequency", 5500 }, { "range", 10 }, { "relative", 1 }, { "detector", 1 }, { "lookahead", 1 }, { "threshold", -14 } }),
        p("Voice-over: Audiobook, gentle", { { "frequency", 6500 }, { "range", 5 }, { "relative", 1 }, { "release", 90 }, { "threshold", -3 } }),
        p("Instrument: Cymbals, harsh", { { "frequency", 9000 }, { "range", 6 }, { "threshold", -46 } }),
        p("Instrument: Hi-hat bleed", { { "frequency", 8000 }, { "range", 9 }, { "attack", 0.2f }, { "release", 40 }, { "threshold", -43 } }),
        p("Instrument: Acoustic guitar, string squeaks", { { "frequency", 4000 }, { "range", 8 }, { "detector", 1 }, { "threshold", -25 } }),
    };
}

// The number in a row's name is its ceiling, so "Master: Loud -0.3 dB" has "ceiling" -0.3, and the
// two must be edited together. Rows whose name says dBTP also set "true_peak" to 1, since that
// unit measures peaks between samples and a plain sample-peak ceiling would not honour the name.
std::vector<Preset> limiter_presets() {
    // "input" drives the signal into the ceiling and is the loudness control of a row; "Master:
    // Safety -1 dBTP" leaves it out because it is meant to catch peaks and not to add level. The
    // two clipper-like drum rows shorten both the release (5 and 10) and the lookahead (0.1 and
    // 0.5), so the gain moves fast enough to shave single hits.
    return {
        p("Master: Safety -1 dBTP", { { "auto", 1 }, { "ceiling", -1 }, { "true_peak", 1 } }),
        p("Master: Streaming -1 dBTP", { { "auto", 1 }, { "ceiling", -1 }, { "release", 100 }, { "true_peak", 1 }, { "input", 5 } }),
        p("Master: Broadcast -2 dBTP", { { "auto", 1 }, { "ceiling", -2 }, { "release", 200 }, { "true_peak", 1 }, { "input", 3 } }),
        p("Master: Loud -0.3 dB", { { "ceiling", -0.3f }, { "release", 80 }, { "input", 8 } }),
        p("Master: Wide, unlinked", { { "ceiling", -1 }, { "link", 50 }, { "release", 100 }, { "true_peak", 1 }, { "input", 5 } }),
        p("Track: Vocal, peak catcher", { { "ceiling", -6 }, { "release", 50 }, { "input", 3 } }),
        p("Track: Bass, even level", { { "ceiling", -6 }, { "release", 150 }, { "input", 4 } }),
        p("Track: Acoustic guitar, strum peaks", { { "ceiling", -6 }, { "release", 80 }, { "input", 4 } }),
        p("Drums: Bus, peak shave", { { "ceiling", -3 }, { "release", 20 }, { "input", 4 } }),
        p("Drums: Kick, clipper-style", { { "ceiling", -3 }, { "release", 5 }, { "lookahead", 0.1f }, { "input", 8 } }),
        p("Drums: Snare, shaved crack", { { "ceiling", -4 }, { "release", 10 }, { "lookahead", 0.5f }, { "input", 6 } }),
    };
}

// Although close to the limiter list, this table uses other ids: the push is called "gain" and not
// "input", and there is a "style" but no "true_peak" or "auto". Rows therefore cannot be moved
// between the two tables without renaming ids.
std::vector<Preset> maximizer_presets() {
    // Every row sets ceiling, release, style and gain. As in the limiter, a number in the name
    // repeats the ceiling, such as -2 for broadcast. Louder rows combine more gain with a shorter
    // release: the gentle acoustic row has gain 3 and release 500, the EDM row gain 9.5 and
    // release 60.
    return {
        p("Master: Acoustic, gentle", { { "ceiling", -1 }, { "release", 500 }, { "style", 0 }, { "gain", 3 } }),
        p("Master: Transparent -1 dBTP", { { "ceiling", -1 }, { "release", 250 }, { "style", 0 }, { "gain", 4 } }),
        p("Master: Streaming -1 dBTP", { { "ceiling", -1 }, { "release", 150 }, { "style", 0 }, { "gain", 5 } }),
        p("Master: Broadcast -2 dBTP", { { "ceiling", -2 }, { "release", 200 }, { "style", 0 }, { "gain", 3 } }),
        p("Master: CD -0.3 dBTP", { { "ceiling", -0.3f }, { "release", 100 }, { "style", 1 }, { "gain", 5 } }),
        p("Loud: Punchy pop", { { "ceiling", -1 }, { "release", 90 }, { "style", 1 }, { "gain", 6.5f } }),
        p("Loud: Dense rock", { { "ceiling", -1 }, { "release", 70 }, { "style", 2 }, { "link", 80 }, { "gain", 7.5f } }),
        p("Loud: EDM maximum", { { "ceiling", -0.5f }, { "release", 60 }, { "style", 2 }, { "gain", 9.5f } }),
        p("Bus: Drums, peak control", { { "ceiling", -3 }, { "release", 30 }, { "style", 1 }, { "gain", 3 } }),
        p("Bus: Instruments, firm", { { "ceiling", -3 }, { "release", 120 }, { "style", 0 }, { "gain", 3 } }),
        p("Bus: Vocals, upfront", { { "ceiling", -3 }, { "release", 80 }, { "style", 1 }, { "gain", 4 } }),
    };
}

// "count" is an index and not the number of bands. A row with count 0 sets one crossover and two
// bands, count 1 two crossovers and three bands, and count 2 three crossovers and four bands. So
// "Track: Bass, even" has count 0, "x1" at 200 and values for b1 and b2. When the count changes,
// add or remove the matching "x" and "b" ids as well.
std::vector<Preset> mb_comp_presets() {
    // Crossovers rise from x1 to x3 within a row, and b1 is the band below x1. A band that should
    // pass unchanged gets ratio 1, which compresses nothing whatever its threshold, as b1 and b2
    // in "Master: Tame harshness". The ids "bN_below" and "bN_up" come as a pair for lifting quiet
    // parts, and "below" lies under "thresh" in each of those bands: -42 against -30 for b1 in
    // "OTT: Full". That leaves a zone between the two where neither acts.
    return {
        p("Master: Gentle glue", { { "count", 1 }, { "x1", 120 }, { "x2", 3000 }, { "b1_ratio", 1.6f }, { "b1_attack", 30 }, { "b1_release", 250 }, { "b2_ratio", 1.5f }, { "b2_attack", 15 }, { "b2_release", 160 }, { "b3_ratio", 1.6f }, { "b3_attack", 6 }, { "b3_release", 90 }, { "b1_thresh", -23 }, { "b2_thresh", -19 }, { "b3_thresh", -30 }, { "output", 1 } }),
        p("Master: Tame harshness", { { "count", 2 }, { "x1", 120 }, { "x2", 2000 }, { "x3", 6000 }, { "b1_ratio", 1 }, { "b2_ratio", 1 }, { "b3_thresh", -26 }, { "b3_ratio", 3 }, { "b3_attack", 3 }, { "b3_release", 80 }, { "b4_ratio", 1.5f }, { "output", 0.5f } }),
        p("Master: Tight low end", { { "count", 1 }, { "x1", 120 }, { "x2", 3000 }, { "b1_ratio", 3 }, { "b1_attack", 25 }, { "b1_release", 120 }, { "b2_ratio", 1 }, { "b3_ratio", 1 }, { "b1_thresh", -23 }, { "output", 0 } }),
        p("Master: Bring out details", { { "count", 1 }, { "x1", 200 }, { "x2", 3000 }, { "b1_thresh", -6 }, { "b1_ratio", 2 }, { "b1_up", 1.4f }, { "b1_attack", 20 }, { "b1_release", 250 }, { "b2_thresh", -6 }, { "b2_ratio", 2 }, { "b2_up", 1.4f }, { "b2_attack", 10 }, { "b2_release", 200 }, { "b3_thresh", -6 }, { "b3_ratio", 2 }, { "b3_up", 1.4f }, { "b3_attack", 5 }, { "b3_release", 150 }, { "b1_below", -16 }, { "b2_below", -13.5f }, { "b3_below", -33 }, { "output", -0.5f } }),
        p("Master: Broadcast, loud and even", { { "count", 1 }, { "x1", 150 }, { "x2", 3000 }, { "time", 50 }, { "b1_thresh", -28 }, { "b1_ratio", 3 }, { "b2_thresh", -26 }, { "b2_ratio", 3 }, { "b3_thresh", -28 }, { "b3_ratio", 3 }, { "output", 4 } }),
        p("Bus: Mix glue", { { "count", 1 }, { "x1", 150 }, { "x2", 2500 }, { "b1_thresh", -20 }, { "b1_ratio", 1.5f }, { "b2_thresh", -18 }, { "b2_ratio", 1.5f }, { "b3_thresh", -20 }, { "b3_ratio", 1.5f }, { "output", 1 } }),
        p("Bus: Mix, clear the mud", { { "count", 2 }, { "x1", 100 }, { "x2", 500 }, { "x3", 5000 }, { "b1_ratio", 1 }, { "b2_thresh", -28 }, { "b2_ratio", 3 }, { "b2_attack", 10 }, { "b2_release", 150 }, { "b3_ratio", 1 }, { "b4_ratio", 1 }, { "output", 0.5f } }),
        p("Bus: Drum punch", { { "count", 1 }, { "x1", 120 }, { "x2", 4000 }, { "b1_thresh", -22 }, { "b1_ratio", 3 }, { "b1_attack", 30 }, { "b1_release", 150 }, { "b2_thresh", -20 }, { "b2_ratio", 2.5f }, { "b2_attack", 20 }, { "b3_thresh", -24 }, { "b3_ratio", 2 }, { "output", 1.5f } }),
        p("Bus: Drum smash", { { "count", 1 }, { "x1", 120 }, { "x2", 4000 }, { "mix", 60 }, { "b1_thresh", -32 }, { "b1_ratio", 8 }, { "b2_thresh", -32 }, { "b2_ratio", 8 }, { "b3_thresh", -34 }, { "b3_ratio", 8 }, { "output", 5 } }),
        p("Track: Vocal, control", { { "count", 1 }, { "x1", 200 }, { "x2", 3000 }, { "b1_thresh", -30 }, { "b1_ratio", 2 }, { "b2_thresh", -22 }, { "b2_ratio", 3 }, { "b3_thresh", -28 }, { "b3_ratio", 3 }, { "output", 2 } }),
        p("Track: Vocal, de-ess and smooth", { { "count", 2 }, { "x1", 200 }, { "x2", 2500 }, { "x3", 6000 }, { "b1_ratio", 1 }, { "b2_ratio", 1 }, { "b3_thresh", -28 }, { "b3_ratio", 2 }, { "b4_thresh", -32 }, { "b4_ratio", 6 }, { "b4_attack", 0.5f }, { "b4_release", 50 }, { "output", 0 } }),
        p("Track: Bass, even", { { "count", 0 }, { "x1", 200 }, { "b1_thresh", -26 }, { "b1_ratio", 4 }, { "b1_attack", 25 }, { "b1_release", 200 }, { "b2_thresh", -22 }, { "b2_ratio", 3 }, { "output", 3 } }),
        p("Track: Guitars, smooth", { { "count", 1 }, { "x1", 250 }, { "x2", 3500 }, { "b1_ratio", 1 }, { "b2_thresh", -24 }, { "b2_ratio", 2.5f }, { "b3_thresh", -28 }, { "b3_ratio", 3 }, { "output", 1 } }),
        p("OTT: Light", { { "count", 1 }, { "x1", 88 }, { "x2", 2500 }, { "mix", 40 }, { "b1_ratio", 10 }, { "b1_below", -40 }, { "b1_up", 2 }, { "b2_ratio", 10 }, { "b2_below", -40 }, { "b2_up", 2 }, { "b3_ratio", 10 }, { "b3_below", -40 }, { "b3_up", 2 }, { "b1_thresh", -30 }, { "b2_thresh", -24 }, { "b3_thresh", -36 }, { "output", 4 } }),
        p("OTT: Full", { { "count", 1 }, { "x1", 88 }, { "x2", 2500 }, { "mix", 100 }, { "b1_ratio", 20 }, { "b1_below", -42 }, { "b1_up", 4 }, { "b1_attack", 15 }, { "b1_release", 180 }, { "b2_ratio", 20 }, { "b2_below", -42 }, { "b2_up", 4 }, { "b2_attack", 8 }, { "b2_release", 110 }, { "b3_ratio", 20 }, { "b3_below", -42 }, { "b3_up", 4 }, { "b3_attack", 3 }, { "b3_release", 70 }, { "b1_thresh", -30 }, { "b2_thresh", -24 }, { "b3_thresh", -36 }, { "output", 8 } }),
        p("OTT: Synth, bright and dense", { { "count", 1 }, { "x1", 88 }, { "x2", 2500 }, { "mix", 70 }, { "b1_ratio", 20 }, { "b1_below", -42 }, { "b1_up", 4 }, { "b2_ratio", 20 }, { "b2_below", -42 }, { "b2_up", 4 }, { "b3_ratio", 20 }, { "b3_below", -42 }, { "b3_up", 5 }, { "b3_gain", 3 }, { "b1_thresh", -30 }, { "b2_thresh", -24 }, { "b3_thresh", -36 }, { "output", 6 } }),
        p("OTT: Drums, explosive", { { "count", 1 }, { "x1", 100 }, { "x2", 3000 }, { "mix", 60 }, { "b1_ratio", 20 }, { "b1_below", -40 }, { "b1_up", 4 }, { "b1_attack", 10 }, { "b2_ratio", 20 }, { "b2_below", -40 }, { "b2_up", 4 }, { "b3_ratio", 20 }, { "b3_below", -40 }, { "b3_up", 4 }, { "b1_thresh", -28 }, { "b2_thresh", -24 }, { "b3_thresh", -32 }, { "output", 6 } }),
    };
}

// "type" follows the names: rooms and ambiences use 0, halls 1, the vast spaces 2, plates 3,
// springs 4 and shimmers 5. "shimmer" is set just in the type 5 rows. The five rows with "color"
// stand after the Send group, so the Vocal, Guitar, Drums, Keys and Pads prefixes each come up a
// second time; code that groups rows by prefix cannot expect each group to be one unbroken run.
std::vector<Preset> reverb_presets() {
    // The Send rows set "mix" to 100 because on a send bus the dry signal already reaches the mix
    // by its own path; any dry part here would double it. The other rows are inserts and stay at
    // 50 or below. The two rows with a synced pre-delay give "predelay_sync" and "predelay_note"
    // in place of "predelay", with note 2 for 1/16 and 5 for 1/8.
    return {
        p("Vocal: Plate", { { "type", 3 }, { "decay", 2 }, { "predelay", 30 }, { "low_cut", 200 }, { "treble", 40 }, { "mix", 22 } }),
        p("Vocal: Plate, 1/16 pre-delay", { { "type", 3 }, { "decay", 2.2f }, { "predelay_sync", 1 }, { "predelay_note", 2 }, { "low_cut", 220 }, { "treble", 45 }, { "mix", 22 } }),
        p("Vocal: Ducked hall", { { "type", 1 }, { "decay", 2.2f }, { "predelay", 30 }, { "low_cut", 200 }, { "duck", 60 }, { "mix", 30 } }),
        p("Vocal: Ballad hall", { { "type", 1 }, { "decay", 3.2f }, { "predelay", 40 }, { "low_cut", 200 }, { "high_cut", 8000 }, { "mix", 28 } }),
        p("Vocal: Close ambience", { { "type", 0 }, { "decay", 0.4f }, { "predelay", 0 }, { "low_cut", 200 }, { "size", 25 }, { "early", 75 }, { "mix", 15 } }),
        p("Drums: Small room", { { "type", 0 }, { "decay", 0.6f }, { "predelay", 5 }, { "low_cut", 150 }, { "size", 30 }, { "early", 60 }, { "mix", 20 } }),
        p("Drums: Live room", { { "type", 0 }, { "decay", 1.1f }, { "predelay", 10 }, { "low_cut", 120 }, { "size", 60 }, { "early", 50 }, { "mix", 25 } }),
        p("Drums: Tight ambience", { { "type", 0 }, { "decay", 0.35f }, { "predelay", 0 }, { "low_cut", 200 }, { "size", 15 }, { "early", 80 }, { "mix", 15 } }),
        p("Drums: Snare, bright plate", { { "type", 3 }, { "decay", 1.5f }, { "predelay", 15 }, { "low_cut", 250 }, { "treble", 70 }, { "mix", 25 } }),
        p("Keys: Dark plate", { { "type", 3 }, { "decay", 2.2f }, { "predelay", 20 }, { "high_cut", 5000 }, { "treble", 25 }, { "mix", 25 } }),
        p("Keys: Piano hall", { { "type", 1 }, { "decay", 2.6f }, { "predelay", 25 }, { "low_cut", 120 }, { "size", 70 }, { "mix", 25 } }),
        p("Keys: Electric piano, soft room", { { "type", 0 }, { "decay", 0.9f }, { "predelay", 10 }, { "high_cut", 7000 }, { "size", 45 }, { "mix", 20 } }),
        p("Guitar: Amp spring", { { "type", 4 }, { "decay", 1.8f }, { "predelay", 0 }, { "low_cut", 200 }, { "high_cut", 6000 }, { "mix", 25 } }),
        p("Guitar: Surf spring", { { "type", 4 }, { "decay", 3 }, { "predelay", 0 }, { "low_cut", 150 }, { "treble", 70 }, { "mix", 40 } }),
        p("Guitar: Acoustic, wood room", { { "type", 0 }, { "decay", 0.8f }, { "predelay", 8 }, { "size", 40 }, { "early", 55 }, { "treble", 40 }, { "mix", 20 } }),
        p("Pads: Vast space", { { "type", 2 }, { "decay", 8 }, { "predelay", 40 }, { "size", 100 }, { "modulation", 60 }, { "mix", 40 } }),
        p("Pads: Strings, concert hall", { { "type", 1 }, { "decay", 3.5f }, { "predelay", 35 }, { "low_cut", 100 }, { "size", 90 }, { "mix", 30 } }),
        p("Pads: Shimmer", { { "type", 5 }, { "decay", 6 }, { "predelay", 40 }, { "shimmer", 50 }, { "mix", 35 } }),
        p("Pads: Endless shimmer", { { "type", 5 }, { "decay", 14 }, { "predelay", 60 }, { "high_cut", 12000 }, { "shimmer", 85 }, { "mix", 50 } }),
        p("Send: Vocal plate", { { "type", 3 }, { "decay", 2 }, { "predelay", 25 }, { "low_cut", 250 }, { "treble", 45 }, { "mix", 100 } }),
        p("Send: Drum room", { { "type", 0 }, { "decay", 0.8f }, { "predelay", 5 }, { "low_cut", 150 }, { "size", 45 }, { "mix", 100 } }),
        p("Send: Medium hall", { { "type", 1 }, { "decay", 2 }, { "predelay", 20 }, { "low_cut", 150 }, { "mix", 100 } }),
        p("Send: Large dark hall", { { "type", 1 }, { "decay", 4 }, { "predelay", 30 }, { "high_cut", 5000 }, { "treble", 25 }, { "size", 90 }, { "mix", 100 } }),
        p("Send: Plate, 1/8 pre-delay", { { "type", 3 }, { "decay", 1.8f }, { "predelay_sync", 1 }, { "predelay_note", 5 }, { "low_cut", 250 }, { "mix", 100 } }),
        p("Vocal: Eighties plate", { { "type", 3 }, { "color", 1 }, { "decay", 2.5f }, { "predelay", 30 }, { "low_cut", 200 }, { "mix", 25 } }),
        p("Guitar: Seventies plate", { { "type", 3 }, { "color", 2 }, { "decay", 2 }, { "predelay", 20 }, { "low_cut", 200 }, { "high_cut", 7000 }, { "mix", 25 } }),
        p("Drums: Seventies room", { { "type", 0 }, { "color", 2 }, { "decay", 0.9f }, { "predelay", 8 }, { "size", 50 }, { "mix", 22 } }),
        p("Keys: Eighties hall", { { "type", 1 }, { "color", 1 }, { "decay", 3 }, { "predelay", 30 }, { "mix", 28 } }),
        p("Pads: Eighties space", { { "type", 2 }, { "color", 1 }, { "decay", 6 }, { "predelay", 40 }, { "modulation", 60 }, { "mix", 40 } }),
    };
}

// A row sets its delay either by "time" in milliseconds or by "sync" 1 with a "note", never both.
// Names that quote milliseconds repeat "time", as in "Vocal: Slapback 90 ms", so edit the two
// together.
std::vector<Preset> delay_presets() {
    // By the row names, note 2 is 1/16, 4 an eighth triplet, 5 an eighth, 6 a dotted eighth and 8
    // a quarter. The Send rows have "mix" at 100 so that they return no dry signal, and the
    // inserts stay at 35 or below. Feedback is a share of each repeat that is fed back: at 80, as
    // in the dub row, ten repeats still leave about 0.8^10, or 11 percent, while at 30 almost
    // nothing is left after five.
    return {
        p("Vocal: Slapback 90 ms", { { "time", 90 }, { "feedback", 5 }, { "low_cut", 200 }, { "high_cut", 6000 }, { "mix", 18 } }),
        p("Vocal: Analog slap 110 ms", { { "model", 2 }, { "time", 110 }, { "feedback", 15 }, { "wow", 20 }, { "mix", 22 } }),
        p("Vocal: Dark 1/8 echo", { { "sync", 1 }, { "note", 5 }, { "feedback", 25 }, { "low_cut", 300 }, { "high_cut", 3500 }, { "mix", 15 } }),
        p("Vocal: 1/4 throw, ducked", { { "model", 1 }, { "sync", 1 }, { "note", 8 }, { "feedback", 30 }, { "low_cut", 300 }, { "high_cut", 5000 }, { "drive", 25 }, { "wow", 15 }, { "duck", 60 }, { "mix", 25 } }),
        p("Guitar: Slapback 120 ms", { { "model", 1 }, { "time", 120 }, { "feedback", 10 }, { "high_cut", 5000 }, { "mix", 25 } }),
        p("Guitar: Dotted eighth", { { "sync", 1 }, { "note", 6 }, { "feedback", 35 }, { "low_cut", 200 }, { "high_cut", 6000 }, { "mix", 30 } }),
        p("Guitar: Tape echo 330 ms", { { "model", 1 }, { "time", 330 }, { "feedback", 40 }, { "high_cut", 4500 }, { "drive", 35 }, { "wow", 30 }, { "mix", 30 } }),
        p("Guitar: Wide solo, 1/4 and offset", { { "sync", 1 }, { "note", 8 }, { "feedback", 30 }, { "pingpong", 1 }, { "offset", 20 }, { "mix", 28 } }),
        p("Synth: 1/4 ping-pong", { { "sync", 1 }, { "note", 8 }, { "feedback", 40 }, { "pingpong", 1 }, { "mix", 25 } }),
        p("Synth: 1/8 triplet ping-pong", { { "sync", 1 }, { "note", 4 }, { "feedback", 40 }, { "pingpong", 1 }, { "mix", 25 } }),
        p("Synth: Lead, analog 1/8", { { "model", 2 }, { "sync", 1 }, { "note", 5 }, { "feedback", 35 }, { "wow", 20 }, { "mix", 25 } }),
        p("FX: Drums, 1/16 ping-pong", { { "sync", 1 }, { "note", 2 }, { "feedback", 30 }, { "pingpong", 1 }, { "low_cut", 300 }, { "mix", 20 } }),
        p("FX: Dub, runaway tape", { { "model", 1 }, { "sync", 1 }, { "note", 6 }, { "feedback", 80 }, { "low_cut", 300 }, { "high_cut", 3000 }, { "drive", 60 }, { "wow", 40 }, { "mix", 35 } }),
        p("FX: Stereo widener 25 ms", { { "time", 25 }, { "feedback", 0 }, { "offset", 50 }, { "mix", 35 } }),
        p("FX: Worn tape slap", { { "model", 1 }, { "time", 140 }, { "feedback", 20 }, { "high_cut", 3500 }, { "drive", 50 }, { "wow", 60 }, { "mix", 30 } }),
        p("Send: 1/4 echo", { { "sync", 1 }, { "note", 8 }, { "feedback", 30 }, { "mix", 100 } }),
        p("Send: Dotted 1/8", { { "sync", 1 }, { "note", 6 }, { "feedback", 35 }, { "mix", 100 } }),
        p("Send: Slapback", { { "time", 100 }, { "feedback", 10 }, { "mix", 100 } }),
        p("Send: Tape echo", { { "model", 1 }, { "time", 300 }, { "feedback", 40 }, { "drive", 35 }, { "wow", 30 }, { "mix", 100 } }),
    };
}

// The three widths are percentages with 100 as the neutral point: "Master: Mono bass 150 Hz" holds
// all three at 100 so that nothing but "mono_bass" changes the image. Values below 100 narrow a
// band and 0 folds it to mono.
std::vector<Preset> imager_presets() {
    // "mono_bass" is a frequency in hertz and separate from "low_width". "Fix: Bass, mono lows"
    // uses both at the same border, with "low_split" and "mono_bass" at 250 and "low_width" at 0,
    // so the two ways of narrowing the lows agree. "Fix: Check in mono" sets all three widths to
    // 0, which covers the whole range without needing "mono_bass".
    return {
        p("Master: Mono bass 150 Hz", { { "low_width", 100 }, { "mid_width", 100 }, { "high_width", 100 }, { "mono_bass", 150 } }),
        p("Master: Wide top", { { "low_width", 100 }, { "mid_width", 115 }, { "high_width", 135 }, { "mono_bass", 120 } }),
        p("Master: Gentle widen", { { "low_width", 100 }, { "mid_width", 108 }, { "high_width", 118 }, { "mono_bass", 100 } }),
        p("Master: Focus the center", { { "low_width", 90 }, { "mid_width", 88 }, { "high_width", 100 }, { "mono_bass", 150 } }),
        p("Bus: Drums, wide overheads", { { "low_width", 100 }, { "mid_width", 110 }, { "high_width", 140 }, { "mono_bass", 100 } }),
        p("Bus: Guitars, wide doubles", { { "low_width", 100 }, { "mid_width", 130 }, { "high_width", 130 }, { "low_split", 200 }, { "mono_bass", 120 } }),
        p("Bus: Pads, super wide", { { "low_width", 120 }, { "mid_width", 160 }, { "high_width", 180 }, { "mono_bass", 200 } }),
        p("Bus: Backing vocals, spread", { { "low_width", 100 }, { "mid_width", 140 }, { "high_width", 150 }, { "low_split", 300 }, { "mono_bass", 180 } }),
        p("Fix: Mono source, stereoize", { { "mid_width", 100 }, { "high_width", 100 }, { "mono_bass", 150 }, { "stereoize", 60 }, { "stereoize_time", 12 } }),
        p("Fix: Bass, mono lows", { { "low_width", 0 }, { "mid_width", 100 }, { "high_width", 120 }, { "low_split", 250 }, { "mono_bass", 250 } }),
        p("Fix: Tame a too-wide source", { { "low_width", 70 }, { "mid_width", 70 }, { "high_width", 70 }, { "mono_bass", 120 } }),
        p("Fix: Check in mono", { { "low_width", 0 }, { "mid_width", 0 }, { "high_width", 0 } }),
    };
}

// These rows are single tools and most set one id. Where a name carries a number it is the value
// itself: gain -6, width 130, a right-channel delay of 12.
std::vector<Preset> utility_presets() {
    // The mono bass id is "bass_mono" here but "mono_bass" in the imager table; the ids are plain
    // strings, so the compiler will not catch a mix-up. Flipping both channels keeps their
    // relation to each other and matters against other tracks, while flipping one changes how left
    // and right add up, which is why there are separate rows for the left and the right.
    return {
        p("Fix: Flip polarity", { { "invert_left", 1 }, { "invert_right", 1 } }),
        p("Fix: Flip left polarity", { { "invert_left", 1 } }),
        p("Fix: Flip right polarity", { { "invert_right", 1 } }),
        p("Fix: Swap channels", { { "swap", 1 } }),
        p("Fix: Remove DC offset", { { "dc", 1 } }),
        p("Fix: Mono bass below 120 Hz", { { "bass_mono", 120 } }),
        p("Gain: -6 dB headroom", { { "gain", -6 } }),
        p("Gain: -12 dB before a hot plugin", { { "gain", -12 } }),
        p("Gain: +6 dB", { { "gain", 6 } }),
        p("Width: Mono check", { { "mono", 1 } }),
        p("Width: Narrow 50%", { { "width", 50 } }),
        p("Width: Wide 130%", { { "width", 130 } }),
        p("Width: Haas widener 12 ms", { { "delay_right", 12 } }),
    };
}

// A rig row picks an amplifier and a cabinet by index and may fill up to three effect slots, whose
// ids start with "p1_", "p2_" and "p3_". Slots are filled from the first onward with no gaps. The
// Bass rows keep to amps 12 and 13 and cabinets 6 to 8, which no other row uses.
std::vector<Preset> amp_rig_presets() {
    // What the knobs "k1" to "k3" do goes with the slot's "type": rows with type 11 set "k3" in
    // whichever slot it sits, and rows with type 5 set "k1". Changing a type therefore means
    // choosing its knob values again. "master" is negative in every row, from -3 to -14.5, to
    // bring the different amps and gains to a similar level, and "gate" appears just in the High
    // gain rows, where the amplified noise is strongest.
    return {
        p("Clean: Sparkle", { { "amp", 1 }, { "cab", 3 }, { "gain", 3 }, { "treble", 6 }, { "p1_type", 5 }, { "p1_k1", 4 }, { "p2_type", 6 }, { "p2_k1", 3 }, { "p2_k3", 4 }, { "p3_type", 11 }, { "p3_k3", 3 }, { "master", -3.5f } }),
        p("Clean: Edge of breakup", { { "amp", 3 }, { "cab", 5 }, { "gain", 5.5f }, { "bass", 5 }, { "mid", 6 }, { "treble", 6 }, { "master", -6 } }),
        p("Clean: Jangle", { { "amp", 6 }, { "cab", 2 }, { "gain", 3.5f }, { "treble", 7 }, { "presence", 6 }, { "p1_type", 5 }, { "p1_k1", 5 }, { "master", -4 } }),
        p("Clean: Warm jazz", { { "amp", 1 }, { "cab", 3 }, { "gain", 2.5f }, { "bass", 6 }, { "treble", 3 }, { "presence", 3 }, { "p1_type", 11 }, { "p1_k3", 2 }, { "master", -3 } }),
        p("Crunch: Blues", { { "amp", 7 }, { "cab", 1 }, { "gain", 5 }, { "mid", 6 }, { "p1_type", 2 }, { "p1_k1", 6 }, { "p1_k2", 5 }, { "p1_k3", 5 }, { "master", -8 } }),
        p("Crunch: Rock", { { "amp", 8 }, { "cab", 1 }, { "gain", 6.5f }, { "bass", 5 }, { "mid", 6 }, { "treble", 6 }, { "presence", 6 }, { "master", -10 } }),
        p("Crunch: Tweed bite", { { "amp", 4 }, { "cab", 5 }, { "gain", 6 }, { "treble", 6 }, { "master", -8 } }),
        p("Crunch: Boutique edge", { { "amp", 9 }, { "cab", 2 }, { "gain", 5 }, { "mid", 6 }, { "p1_type", 13 }, { "p1_k1", 3 }, { "master", -8 } }),
        p("Lead: Singing", { { "amp", 10 }, { "cab", 0 }, { "gain", 7 }, { "mid", 6 }, { "p1_type", 1 }, { "p1_k1", 6 }, { "p2_type", 10 }, { "p2_k3", 3 }, { "p3_type", 11 }, { "p3_k3", 3 }, { "master", -10 } }),
        p("Lead: Liquid", { { "amp", 10 }, { "cab", 0 }, { "gain", 8 }, { "bass", 5 }, { "mid", 7 }, { "treble", 5 }, { "p1_type", 5 }, { "p1_k1", 4 }, { "p2_type", 20 }, { "p2_k3", 4 }, { "master", -12 } }),
        p("Lead: Fuzz rock", { { "amp", 8 }, { "cab", 1 }, { "gain", 4 }, { "p1_type", 16 }, { "p1_k1", 7 }, { "p1_k2", 5 }, { "p1_k3", 6 }, { "master", -10 } }),
        p("High gain: Metal", { { "amp", 11 }, { "cab", 0 }, { "gain", 6 }, { "bass", 6 }, { "mid", 4 }, { "treble", 6 }, { "gate", -50 }, { "p1_type", 2 }, { "p1_k1", 0 }, { "p1_k2", 6 }, { "p1_k3", 8 }, { "master", -3 } }),
        p("High gain: Modern rhythm", { { "amp", 11 }, { "cab", 0 }, { "gain", 7 }, { "bass", 6 }, { "mid", 5 }, { "treble", 6 }, { "presence", 6 }, { "gate", -55 }, { "p1_type", 2 }, { "p1_k1", 0 }, { "p1_k2", 7 }, { "p1_k3", 7 }, { "master", -6 } }),
        p("High gain: Thrash scoop", { { "amp", 10 }, { "cab", 0 }, { "gain", 8 }, { "bass", 7 }, { "mid", 2 }, { "treble", 7 }, { "gate", -50 }, { "p1_type", 17 }, { "p1_k1", 4 }, { "master", -8 } }),
        p("Bass: Classic", { { "amp", 12 }, { "cab", 7 }, { "gain", 4 }, { "bass", 6.5f }, { "treble", 4 }, { "p1_type", 5 }, { "p1_k1", 6 }, { "master", -14.5f } }),
        p("Bass: Flip-top, round", { { "amp", 13 }, { "cab", 8 }, { "gain", 3 }, { "bass", 7 }, { "mid", 5 }, { "treble", 4 }, { "master", -10 } }),
        p("Bass: Driven rock", { { "amp", 12 }, { "cab", 6 }, { "gain", 7 }, { "bass", 6 }, { "mid", 6 }, { "treble", 5 }, { "p1_type", 3 }, { "p1_k1", 5 }, { "master", -12 } }),
    };
}

// The groups differ by "mode". The Vocal and FX rows leave it out, the Staircase rows use 1 with a
// "scale", and the Harmony rows use 2 with "harmony" and "harmony_level". A new row needs the ids
// that belong to its mode.
std::vector<Preset> pitch_correct_presets() {
    // "harmony" and "scale" are indexes, while "transpose" counts semitones. A fifth above is
    // therefore written in two ways: "harmony" 1 in the Harmony group, but "transpose" 7 in the FX
    // group. Smaller "speed" values correct faster, from 0 for the hard tune to 150 for the light
    // touch, and "humanize" rises from 0 to 70 between the hard and the natural row to leave long
    // notes their movement.
    return {
        p("Vocal: Hard tune", { { "speed", 0 }, { "humanize", 0 }, { "amount", 100 } }),
        p("Vocal: Pop, tight", { { "speed", 15 }, { "humanize", 20 }, { "amount", 100 } }),
        p("Vocal: Natural, keeps the vibrato", { { "speed", 60 }, { "humanize", 70 }, { "amount", 100 } }),
        p("Vocal: Ballad, long notes only", { { "speed", 80 }, { "humanize", 80 }, { "tolerance", 30 }, { "amount", 100 } }),
        p("Vocal: Light touch", { { "speed", 150 }, { "humanize", 60 }, { "amount", 60 } }),
        p("Vocal: Backing, locked", { { "speed", 5 }, { "humanize", 10 }, { "amount", 100 } }),
        p("Staircase: Every semitone", { { "mode", 1 }, { "scale", 0 } }),
        p("Staircase: Major scale", { { "mode", 1 }, { "scale", 1 } }),
        p("Staircase: Minor pentatonic", { { "mode", 1 }, { "scale", 6 } }),
        p("Staircase: Low and synthetic", { { "mode", 1 }, { "scale", 0 }, { "speed", 0 }, { "transpose", -12 } }),
        p("Harmony: Third above", { { "mode", 2 }, { "speed", 15 }, { "harmony", 0 }, { "harmony_level", 60 } }),
        p("Harmony: Fifth above, discreet", { { "mode", 2 }, { "speed", 15 }, { "harmony", 1 }, { "harmony_level", 35 } }),
        p("Harmony: Octave below, doubled", { { "mode", 2 }, { "speed", 15 }, { "harmony", 6 }, { "harmony_level", 70 } }),
        p("FX: Octave down", { { "speed", 20 }, { "humanize", 50 }, { "transpose", -12 } }),
        p("FX: Octave up", { { "speed", 20 }, { "humanize", 50 }, { "transpose", 12 } }),
        p("FX: A fifth above, tight", { { "speed", 5 }, { "humanize", 10 }, { "transpose", 7 } }),
    };
}

// "level" is negative in every row and falls as the drive grows, since distortion raises the
// average level: drive 25 goes with -2, 75 with -14 and 99 with -22. Change "drive" and "level"
// together to keep presets comparable in loudness.
std::vector<Preset> drive_presets() {
    // The parallel rows need less level correction than their drive suggests, because the dry
    // share stays as it was: "Bass: Parallel grit" has drive 60, mix 35 and level -6, while the
    // fully driven "Lo-fi: Transistor radio" at the same drive uses -10. "low_cut" in these rows
    // is in hertz, while "bass" and "mid" are signed amounts.
    return {
        p("Bass: Thick transformer", { { "mode", 5 }, { "drive", 50 }, { "tone", 9000 }, { "bass", 2 }, { "level", -4.5f } }),
        p("Bass: Parallel grit", { { "mode", 1 }, { "drive", 60 }, { "tone", 5000 }, { "low_cut", 150 }, { "mix", 35 }, { "level", -6 } }),
        p("Bass: Growl", { { "mode", 0 }, { "drive", 70 }, { "tone", 4000 }, { "mid", 4 }, { "level", -10 } }),
        p("Vocal: Parallel grit", { { "mode", 0 }, { "drive", 55 }, { "tone", 7000 }, { "low_cut", 200 }, { "mix", 25 }, { "level", -4 } }),
        p("Vocal: Tube sheen", { { "mode", 3 }, { "drive", 25 }, { "tone", 16000 }, { "mix", 60 }, { "level", -2 } }),
        p("Vocal: Megaphone", { { "mode", 1 }, { "drive", 70 }, { "tone", 3000 }, { "low_cut", 500 }, { "bass", -12 }, { "mid", 8 }, { "level", -12 } }),
        p("Drums: Parallel crunch", { { "mode", 1 }, { "drive", 65 }, { "tone", 8000 }, { "mix", 30 }, { "level", -6 } }),
        p("Drums: Warm tape", { { "mode", 4 }, { "drive", 35 }, { "tone", 12000 }, { "level", -3 } }),
        p("Drums: Snare bite", { { "mode", 0 }, { "drive", 50 }, { "tone", 9000 }, { "mid", 3 }, { "mix", 50 }, { "level", -6 } }),
        p("Guitar: Light crunch", { { "mode", 0 }, { "drive", 40 }, { "tone", 6000 }, { "mid", 2 }, { "level", -6 } }),
        p("Guitar: Lead", { { "mode", 1 }, { "drive", 75 }, { "tone", 5000 }, { "mid", 4 }, { "level", -14 } }),
        p("Guitar: Tight metal", { { "mode", 6 }, { "drive", 85 }, { "tone", 6000 }, { "low_cut", 120 }, { "bass", -2 }, { "mid", -3 }, { "level", -16 } }),
        p("Guitar: Fuzz", { { "mode", 2 }, { "drive", 99 }, { "tone", 2500 }, { "level", -22 } }),
        p("Guitar: Octave fuzz", { { "mode", 2 }, { "drive", 90 }, { "tone", 3500 }, { "bias", 40 }, { "level", -20 } }),
        p("Keys: Warm tube", { { "mode", 3 }, { "drive", 35 }, { "tone", 10000 }, { "level", -3 } }),
        p("Keys: Electric piano bark", { { "mode", 0 }, { "drive", 55 }, { "tone", 5000 }, { "mid", 3 }, { "level", -8 } }),
        p("Keys: Organ grind", { { "mode", 3 }, { "drive", 70 }, { "tone", 6000 }, { "level", -10 } }),
        p("Bus: Mix, tape warmth", { { "mode", 4 }, { "drive", 20 }, { "mix", 100 }, { "level", -1.5f } }),
        p("Bus: Mix, transformer weight", { { "mode", 5 }, { "drive", 25 }, { "bass", 1.5f }, { "level", -2 } }),
        p("Bus: Drums, tube glow", { { "mode", 3 }, { "drive", 30 }, { "mix", 60 }, { "level", -2 } }),
        p("Lo-fi: Blown speaker", { { "mode", 1 }, { "drive", 90 }, { "tone", 2500 }, { "low_cut", 300 }, { "bias", 30 }, { "level", -18 } }),
        p("Lo-fi: Transistor radio", { { "mode", 0 }, { "drive", 60 }, { "tone", 3000 }, { "low_cut", 500 }, { "bass", -8 }, { "level", -10 } }),
        p("Lo-fi: Dying battery", { { "mode", 2 }, { "drive", 83 }, { "tone", 3000 }, { "bias", 85 }, { "level", -17.5f } }),
    };
}

// "speed" is an index: rows named 7.5 ips use 0, rows named 15 ips use 1 and rows named 30 ips use
// 2. This is a different id from the transient and pitch correction "speed", which are direct
// values. The cassette rows share machine 3 and use speeds 1 and 0.
std::vector<Preset> tape_presets() {
    // "drive" runs from 0 to 18 here, a much smaller scale than the 20 to 99 of the drive table.
    // "output" goes down as the tape is pushed, to -8 at drive 18 in "Drums: Crushed room", but
    // "Drums: Parallel smash" needs just -3 at drive 15 since its mix is 40. "bump", "wow" and
    // "hiss" are listed where a row wants to set them, and the lo-fi rows have the highest hiss.
    return {
        p("Mix bus: Glue 30 ips", { { "machine", 1 }, { "speed", 2 }, { "tape", 0 }, { "drive", 2 }, { "bump", 1 }, { "wow", 4 }, { "output", -0.5f } }),
        p("Mix bus: Warm 15 ips", { { "machine", 0 }, { "speed", 1 }, { "tape", 1 }, { "drive", 4 }, { "bump", 2 }, { "wow", 5 }, { "output", -1 } }),
        p("Mix bus: Vintage", { { "machine", 2 }, { "speed", 1 }, { "tape", 1 }, { "drive", 5 }, { "bump", 2.5f }, { "wow", 10 }, { "hiss", 8 }, { "output", -1 } }),
        p("Mastering: Transparent 30 ips", { { "machine", 1 }, { "speed", 2 }, { "tape", 0 }, { "drive", 0 }, { "bump", 0.8f }, { "wow", 2 }, { "output", -0.5f } }),
        p("Mastering: Analog sheen", { { "machine", 1 }, { "speed", 2 }, { "tape", 1 }, { "drive", 3 }, { "bump", 1.2f }, { "wow", 3 }, { "bias", 10 }, { "output", -0.5f } }),
        p("Mastering: Round 15 ips", { { "machine", 1 }, { "speed", 1 }, { "tape", 1 }, { "drive", 2 }, { "bump", 1.8f }, { "wow", 3 }, { "output", -0.5f } }),
        p("Drums: Punchy 15 ips", { { "machine", 0 }, { "speed", 1 }, { "tape", 1 }, { "drive", 6 }, { "bump", 2 }, { "output", -2 } }),
        p("Drums: Crushed room", { { "machine", 2 }, { "speed", 0 }, { "tape", 2 }, { "drive", 18 }, { "bump", 3 }, { "wow", 10 }, { "output", -8 } }),
        p("Drums: Parallel smash", { { "machine", 0 }, { "speed", 1 }, { "tape", 2 }, { "drive", 15 }, { "mix", 40 }, { "output", -3 } }),
        p("Bass: Round 15 ips", { { "machine", 0 }, { "speed", 1 }, { "tape", 1 }, { "drive", 5 }, { "bump", 3 }, { "output", -2 } }),
        p("Bass: Thick 7.5 ips", { { "machine", 2 }, { "speed", 0 }, { "tape", 1 }, { "drive", 6 }, { "bump", 4 }, { "output", -3 } }),
        p("Bass: Tight 30 ips", { { "machine", 1 }, { "speed", 2 }, { "tape", 0 }, { "drive", 4 }, { "bump", 1 }, { "output", -1 } }),
        p("Vocal: Smooth 30 ips", { { "machine", 1 }, { "speed", 2 }, { "tape", 0 }, { "drive", 3 }, { "bump", 0.8f }, { "wow", 2 }, { "output", -1 } }),
        p("Vocal: Vintage warmth", { { "machine", 2 }, { "speed", 1 }, { "tape", 1 }, { "drive", 5 }, { "bump", 1.5f }, { "wow", 6 }, { "hiss", 5 }, { "output", -1.5f } }),
        p("Vocal: Pushed hard", { { "machine", 0 }, { "speed", 1 }, { "tape", 2 }, { "drive", 12 }, { "wow", 4 }, { "output", -5 } }),
        p("Instrument: Guitars, glue 15 ips", { { "machine", 0 }, { "speed", 1 }, { "tape", 1 }, { "drive", 5 }, { "bump", 1.5f }, { "output", -1.5f } }),
        p("Instrument: Keys, warm wobble", { { "machine", 2 }, { "speed", 1 }, { "tape", 1 }, { "drive", 4 }, { "wow", 30 }, { "hiss", 10 }, { "output", -1 } }),
        p("Instrument: Acoustic guitar, soft top", { { "machine", 0 }, { "speed", 1 }, { "tape", 1 }, { "drive", 2 }, { "bias", -20 }, { "output", -0.5f } }),
        p("Lo-fi: Cassette demo", { { "machine", 3 }, { "speed", 1 }, { "tape", 1 }, { "drive", 6 }, { "bump", 2 }, { "wow", 10 }, { "hiss", 35 }, { "output", -0.5f } }),
        p("Lo-fi: Worn cassette", { { "machine", 3 }, { "speed", 0 }, { "tape", 2 }, { "drive", 9 }, { "bump", 2.5f }, { "wow", 25 }, { "hiss", 55 }, { "bias", -30 }, { "output", 1 } }),
        p("Lo-fi: Warbly tape", { { "machine", 2 }, { "speed", 0 }, { "tape", 2 }, { "drive", 7 }, { "wow", 45 }, { "hiss", 25 }, { "output", 0 } }),
    };
}

// The speed of the movement is given by "rate" in hertz in all rows but the synced one, which uses
// "sync" 1 and note 11 for one bar and no rate. "voices" is an index with 1 and 2 for the denser
// rows; the others leave it out.
std::vector<Preset> chorus_presets() {
    // "FX: Vibrato" sets "mix" to 100 for a reason: chorus comes from adding the moving copy to
    // the dry sound, and with the dry part gone just the pitch wobble remains. At any lower mix
    // this row would turn back into a chorus. "FX: Resonant sweep" goes toward flanging by using
    // the shortest delay of the list, 3, with feedback 70.
    return {
        p("Vocal: Subtle thickening", { { "rate", 0.5f }, { "depth", 25 }, { "mix", 35 } }),
        p("Vocal: Backing, wide", { { "rate", 0.6f }, { "depth", 35 }, { "delay", 14 }, { "stereo", 180 }, { "mix", 40 } }),
        p("Vocal: Dreamy double", { { "rate", 0.3f }, { "depth", 50 }, { "delay", 20 }, { "voices", 1 }, { "stereo", 150 }, { "mix", 45 } }),
        p("Guitar: Clean 80s", { { "rate", 0.9f }, { "depth", 55 }, { "delay", 8 }, { "stereo", 120 }, { "mix", 50 } }),
        p("Guitar: Acoustic, 12-string", { { "rate", 0.4f }, { "depth", 20 }, { "delay", 6 }, { "voices", 1 }, { "mix", 40 } }),
        p("Guitar: Slow shimmer", { { "rate", 0.2f }, { "depth", 60 }, { "delay", 15 }, { "stereo", 160 }, { "tone", 12000 }, { "mix", 45 } }),
        p("Guitar: Bass, fretless shimmer", { { "rate", 0.5f }, { "depth", 40 }, { "delay", 10 }, { "tone", 6000 }, { "mix", 35 } }),
        p("Keys: Electric piano", { { "rate", 1 }, { "depth", 45 }, { "delay", 10 }, { "stereo", 140 }, { "mix", 45 } }),
        p("Keys: Organ, slow rotor", { { "rate", 0.8f }, { "depth", 70 }, { "delay", 5 }, { "stereo", 180 }, { "mix", 50 } }),
        p("Keys: Piano, honky-tonk", { { "rate", 0.15f }, { "depth", 25 }, { "delay", 4 }, { "voices", 1 }, { "mix", 50 } }),
        p("Synth: Lush ensemble", { { "rate", 0.6f }, { "depth", 60 }, { "delay", 15 }, { "voices", 2 }, { "stereo", 180 }, { "mix", 60 } }),
        p("Synth: 80s poly chorus", { { "rate", 0.5f }, { "depth", 50 }, { "delay", 7 }, { "voices", 1 }, { "stereo", 180 }, { "mix", 50 } }),
        p("Synth: String ensemble", { { "rate", 0.4f }, { "depth", 65 }, { "delay", 12 }, { "voices", 2 }, { "stereo", 180 }, { "mix", 70 } }),
        p("Synth: Wide pad", { { "rate", 0.25f }, { "depth", 55 }, { "delay", 18 }, { "voices", 1 }, { "stereo", 180 }, { "mix", 55 } }),
        p("FX: Vibrato", { { "rate", 5 }, { "depth", 60 }, { "delay", 5 }, { "mix", 100 } }),
        p("FX: Resonant sweep", { { "rate", 0.3f }, { "depth", 80 }, { "delay", 3 }, { "feedback", 70 }, { "mix", 50 } }),
        p("FX: Synced 1 bar swirl", { { "sync", 1 }, { "note", 11 }, { "depth", 70 }, { "delay", 10 }, { "feedback", 30 }, { "mix", 50 }, { "voices", 1 } }),
    };
}

// Delays are 0.5 to 4 here, mostly shorter than in the chorus rows, which puts the first comb
// notches high enough to be heard as a sweep. With a copy 1 ms late, mixed in phase, the notches
// lie at 500, 1500, 2500 Hz and so on; at 0.5 ms the first one is at 1000 Hz.
std::vector<Preset> flanger_presets() {
    // "feedback" is signed, and a negative value returns the signal inverted, which shifts the
    // resonant peaks: -80 in "Synth: Hollow drain". Very strong feedback raises the peaks, so the
    // rows at 85 lower "output" by 3 and the one at -80 by 2. Two rows set "through_zero"; the bus
    // one also fixes "stereo" at 0 so that both sides cross at the same moment.
    return {
        p("Guitar: Subtle motion", { { "rate", 0.2f }, { "depth", 40 }, { "delay", 1.5f }, { "feedback", 30 }, { "mix", 35 } }),
        p("Guitar: Jet", { { "rate", 0.15f }, { "depth", 90 }, { "delay", 0.8f }, { "feedback", 75 }, { "mix", 50 }, { "output", 0 } }),
        p("Guitar: Bass, slow flange", { { "rate", 0.08f }, { "depth", 60 }, { "delay", 2 }, { "feedback", 40 }, { "mix", 40 } }),
        p("Vocal: Psychedelic sweep", { { "rate", 0.12f }, { "depth", 85 }, { "delay", 1 }, { "feedback", 70 }, { "mix", 50 } }),
        p("Vocal: Soft doubling", { { "rate", 0.3f }, { "depth", 30 }, { "delay", 4 }, { "feedback", 10 }, { "mix", 30 } }),
        p("Vocal: Robot tube", { { "rate", 0.05f }, { "depth", 10 }, { "delay", 3 }, { "feedback", 85 }, { "mix", 50 }, { "output", -3 } }),
        p("Synth: Metallic", { { "rate", 0.5f }, { "depth", 50 }, { "delay", 0.5f }, { "feedback", 85 }, { "mix", 50 }, { "output", -3 } }),
        p("Synth: 1 bar sweep", { { "sync", 1 }, { "note", 11 }, { "depth", 80 }, { "delay", 1 }, { "feedback", 60 }, { "mix", 50 } }),
        p("Synth: Pad, wide motion", { { "rate", 0.1f }, { "depth", 70 }, { "delay", 2.5f }, { "feedback", 50 }, { "stereo", 180 }, { "mix", 45 } }),
        p("Synth: Hollow drain", { { "rate", 0.15f }, { "depth", 75 }, { "delay", 1.5f }, { "feedback", -80 }, { "mix", 50 }, { "output", -2 } }),
        p("Drums: Hi-hats, swirl", { { "rate", 0.3f }, { "depth", 70 }, { "delay", 0.8f }, { "feedback", 60 }, { "mix", 45 } }),
        p("Drums: Bus, through-zero", { { "rate", 0.1f }, { "depth", 100 }, { "delay", 1 }, { "feedback", -40 }, { "mix", 50 }, { "stereo", 0 }, { "through_zero", 1 }, { "output", -0.5f } }),
        p("Drums: Snare, tape flange", { { "rate", 0.2f }, { "depth", 90 }, { "delay", 0.5f }, { "feedback", 20 }, { "through_zero", 1 }, { "mix", 50 } }),
    };
}

// "stages" is an index and not the stage count: the row named 4-stage uses 0 and the one named
// 12-stage uses 3. Writing the count itself would give a value well outside the 0 to 3 used here.
std::vector<Preset> phaser_presets() {
    // "low" and "high" limit the sweep in hertz, come as a pair and keep low under high, as 300
    // and 5000. The synced rows drop "rate" and use note 10 for half a bar and 11 for a full bar,
    // the same numbers as in the chorus, flanger and modulator tables. "mix" stays at 50 or below
    // because a phaser's notches are deepest when the dry and shifted signals are equally loud.
    return {
        p("Guitar: Classic 4-stage", { { "rate", 0.5f }, { "feedback", 30 }, { "stages", 0 } }),
        p("Guitar: Funk rhythm", { { "rate", 1.5f }, { "depth", 70 }, { "feedback", 35 }, { "stages", 0 }, { "mix", 50 } }),
        p("Guitar: Fast vibe", { { "rate", 5 }, { "depth", 60 }, { "feedback", 20 }, { "stages", 0 }, { "mix", 50 } }),
        p("Keys: Electric piano swirl", { { "rate", 0.6f }, { "depth", 80 }, { "feedback", 45 }, { "stages", 1 }, { "stereo", 120 }, { "mix", 50 } }),
        p("Keys: Clav funk", { { "rate", 2 }, { "depth", 70 }, { "feedback", 55 }, { "stages", 1 }, { "mix", 50 } }),
        p("Keys: Organ, slow rotor", { { "rate", 0.7f }, { "depth", 60 }, { "feedback", 20 }, { "stages", 0 }, { "stereo", 180 }, { "mix", 50 } }),
        p("Synth: Deep swirl", { { "rate", 0.3f }, { "depth", 95 }, { "feedback", 70 }, { "stages", 3 }, { "mix", 50 } }),
        p("Synth: 1/2 synced sweep", { { "sync", 1 }, { "note", 10 }, { "depth", 85 }, { "feedback", 55 }, { "stages", 2 }, { "mix", 50 } }),
        p("Synth: Pad, slow 12-stage", { { "rate", 0.08f }, { "depth", 90 }, { "feedback", 50 }, { "stages", 3 }, { "stereo", 150 }, { "mix", 50 } }),
        p("Synth: Resonant 1 bar", { { "sync", 1 }, { "note", 11 }, { "depth", 95 }, { "feedback", 75 }, { "mix", 50 }, { "stages", 2 }, { "low", 300 }, { "high", 5000 } }),
        p("FX: Vocal, subtle movement", { { "rate", 0.3f }, { "depth", 40 }, { "feedback", 15 }, { "stages", 0 }, { "mix", 30 } }),
        p("FX: Drums, breakbeat sweep", { { "rate", 0.25f }, { "depth", 85 }, { "feedback", 50 }, { "stages", 2 }, { "low", 200 }, { "high", 6000 }, { "mix", 50 } }),
        p("FX: Hi-hats, jet stream", { { "rate", 0.4f }, { "depth", 90 }, { "feedback", 75 }, { "stages", 3 }, { "low", 1000 }, { "high", 10000 }, { "mix", 50 } }),
        p("FX: Whole mix, slow notch", { { "rate", 0.05f }, { "depth", 60 }, { "feedback", 10 }, { "stages", 0 }, { "mix", 35 } }),
    };
}

// "mode" picks the effect, and the name groups follow it: Tremolo and Pump are 0, Auto-pan 1,
// Cutter 2, Vibrato 3 and Ring 4. Pump rows are thus tremolos with shape 2. The Cutter rows alone
// go through step_pattern_preset, which takes a finished name, so they call n() themselves.
std::vector<Preset> modulator_presets() {
    // Sync is written the other way round from the delay table. Rows with a "note" set no "sync"
    // id, and rows with a free "rate" set "sync" to 0. A new free-running row must include that 0.
    // The Ring rows use "freq" in hertz and neither id. In the patterns each character is one
    // step, with "x" for on; all six are 16 characters long, so "..x...x...x...x." turns on steps
    // 3, 7, 11 and 15.
    return {
        p("Tremolo: Vintage amp", { { "mode", 0 }, { "note", 5 }, { "depth", 45 }, { "shape", 0 }, { "smooth", 10 } }),
        p("Tremolo: Surf", { { "mode", 0 }, { "sync", 0 }, { "rate", 6 }, { "depth", 60 }, { "shape", 0 } }),
        p("Tremolo: Choppy 1/16", { { "mode", 0 }, { "note", 2 }, { "depth", 90 }, { "shape", 4 }, { "smooth", 5 } }),
        p("Tremolo: Stereo shimmer", { { "mode", 0 }, { "note", 2 }, { "depth", 40 }, { "shape", 0 }, { "phase", 180 } }),
        p("Tremolo: Slow swell", { { "mode", 0 }, { "note", 10 }, { "depth", 70 }, { "shape", 1 }, { "smooth", 40 } }),
        p("Pump: Sidechain 1/4", { { "mode", 0 }, { "note", 8 }, { "depth", 80 }, { "shape", 2 }, { "smooth", 20 } }),
        p("Pump: Soft 1/8", { { "mode", 0 }, { "note", 5 }, { "depth", 50 }, { "shape", 2 }, { "smooth", 30 } }),
        p("Auto-pan: Gentle 1/2", { { "mode", 1 }, { "note", 10 }, { "depth", 40 }, { "shape", 0 } }),
        p("Auto-pan: Wide circle 1/8", { { "mode", 1 }, { "note", 5 }, { "depth", 90 }, { "shape", 0 } }),
        p("Auto-pan: Ping-pong 1/4", { { "mode", 1 }, { "note", 8 }, { "depth", 100 }, { "shape", 4 }, { "smooth", 20 } }),
        p("Auto-pan: Random drift", { { "mode", 1 }, { "sync", 0 }, { "rate", 0.3f }, { "depth", 60 }, { "shape", 5 }, { "smooth", 60 } }),
        step_pattern_preset(n("Cutter: Trance gate"), { { "mode", 2 }, { "note", 2 }, { "steps", 2 }, { "gate", 60 }, { "depth", 100 }, { "smooth", 6 } }, "x.x.xx.xx.x.xxx."),
        step_pattern_preset(n("Cutter: Offbeat stabs"), { { "mode", 2 }, { "note", 2 }, { "steps", 2 }, { "gate", 50 }, { "depth", 100 }, { "smooth", 5 } }, "..x...x...x...x."),
        step_pattern_preset(n("Cutter: Stutter 1/32"), { { "mode", 2 }, { "note", 0 }, { "steps", 2 }, { "gate", 50 }, { "depth", 100 }, { "smooth", 4 } }, "xxxxxxxx.x.x.x.x"),
        step_pattern_preset(n("Cutter: Dotted groove"), { { "mode", 2 }, { "note", 2 }, { "steps", 2 }, { "gate", 70 }, { "depth", 100 }, { "smooth", 8 } }, "x..x..x..x..x.x."),
        step_pattern_preset(n("Cutter: Half-time duck"), { { "mode", 2 }, { "note", 2 }, { "steps", 2 }, { "gate", 80 }, { "depth", 90 }, { "smooth", 15 } }, ".xxxxxxx.xxxxxxx"),
        step_pattern_preset(n("Cutter: Glitch"), { { "mode", 2 }, { "note", 0 }, { "steps", 2 }, { "gate", 40 }, { "depth", 100 }, { "smooth", 2 } }, "xx.x...xx.x.x..x"),
        p("Vibrato: Subtle", { { "mode", 3 }, { "sync", 0 }, { "rate", 5 }, { "depth", 20 }, { "shape", 0 } }),
        p("Vibrato: Warped tape", { { "mode", 3 }, { "sync", 0 }, { "rate", 0.6f }, { "depth", 50 }, { "shape", 5 }, { "smooth", 70 } }),
        p("Vibrato: Chorus-like", { { "mode", 3 }, { "sync", 0 }, { "rate", 1.2f }, { "depth", 35 }, { "phase", 90 }, { "mix", 50 } }),
        p("Vibrato: Seasick", { { "mode", 3 }, { "sync", 0 }, { "rate", 2 }, { "depth", 100 }, { "shape", 1 }, { "phase", 180 } }),
        p("Ring: Robot voice", { { "mode", 4 }, { "freq", 140 }, { "depth", 80 }, { "mix", 80 }, { "output", 3 } }),
        p("Ring: Metallic bell", { { "mode", 4 }, { "freq", 1200 }, { "depth", 100 }, { "mix", 60 } }),
        p("Ring: Dalek", { { "mode", 4 }, { "freq", 30 }, { "depth", 100 }, { "mix", 100 }, { "output", 2 } }),
        p("Ring: Alien radio", { { "mode", 4 }, { "freq", 800 }, { "depth", 90 }, { "mix", 70 } }),
    };
}

// Two shifted voices are set by the "a_" and "b_" ids, in semitones and, for fine offsets, cents.
// A semitone is a factor of 2^(1/12), so "a_semis" 7 takes 440 Hz to about 659 Hz, a fifth, and -5
// gives about 330 Hz, a fourth below.
std::vector<Preset> pitch_presets() {
    // Octave and Harmony rows with one voice write "b_level" 0 outright to keep the second voice
    // silent; do not drop it as redundant. In the micro-shift row both voices stay at 0 semitones
    // and move by 9 and -9 cents, panned fully apart, so the pitch centre is kept while the sides
    // differ. In the Spiral rows the interval, delay and feedback work together: with 12 semitones
    // and 250 ms, each pass through the feedback path climbs another octave.
    return {
        p("Octave: Up", { { "a_semis", 12 }, { "a_level", 100 }, { "b_level", 0 }, { "mix", 50 } }),
        p("Octave: Down", { { "a_semis", -12 }, { "a_level", 100 }, { "b_level", 0 }, { "mix", 50 } }),
        p("Octave: Up and down", { { "a_semis", 12 }, { "a_level", 70 }, { "b_semis", -12 }, { "b_level", 70 }, { "mix", 60 }, { "output", 3.5f } }),
        p("Octave: Vocal, octave below, blended", { { "a_semis", -12 }, { "a_level", 60 }, { "b_level", 0 }, { "window", 50 }, { "mix", 35 } }),
        p("Octave: Bass, sub octave", { { "a_semis", -12 }, { "a_level", 80 }, { "b_level", 0 }, { "window", 60 }, { "tone", 2000 }, { "mix", 45 } }),
        p("Harmony: Fifth above", { { "a_semis", 7 }, { "a_level", 70 }, { "b_level", 0 }, { "mix", 40 } }),
        p("Harmony: Major third above", { { "a_semis", 4 }, { "a_level", 70 }, { "b_level", 0 }, { "mix", 40 } }),
        p("Harmony: Fourth below", { { "a_semis", -5 }, { "a_level", 70 }, { "b_level", 0 }, { "mix", 40 } }),
        p("Harmony: Third and fifth", { { "a_semis", 4 }, { "a_level", 60 }, { "a_pan", -40 }, { "b_semis", 7 }, { "b_level", 60 }, { "b_pan", 40 }, { "mix", 45 } }),
        p("FX: Chipmunk", { { "a_semis", 10 }, { "a_level", 100 }, { "b_level", 0 }, { "window", 20 }, { "mix", 100 } }),
        p("FX: Monster voice", { { "a_semis", -7 }, { "a_level", 100 }, { "b_level", 0 }, { "window", 60 }, { "mix", 100 }, { "output", 2 } }),
        p("FX: Demon and child", { { "a_semis", -12 }, { "a_level", 80 }, { "a_pan", -30 }, { "b_semis", 12 }, { "b_level", 60 }, { "b_pan", 30 }, { "mix", 100 } }),
        p("FX: Micro-shift widener", { { "a_semis", 0 }, { "a_cents", 9 }, { "a_pan", -100 }, { "b_semis", 0 }, { "b_cents", -9 }, { "b_level", 100 }, { "b_pan", 100 }, { "mix", 40 }, { "window", 30 }, { "output", 3 } }),
        p("Spiral: Rising shimmer", { { "a_semis", 12 }, { "delay", 250 }, { "feedback", 70 }, { "mix", 40 }, { "tone", 8000 }, { "output", 1.5f } }),
        p("Spiral: Falling", { { "a_semis", -12 }, { "delay", 250 }, { "feedback", 65 }, { "tone", 6000 }, { "mix", 40 } }),
        p("Spiral: Fifths staircase", { { "a_semis", 7 }, { "delay", 300 }, { "feedback", 60 }, { "mix", 40 } }),
        p("Spiral: Glitch cascade", { { "a_semis", 5 }, { "delay", 80 }, { "feedback", 75 }, { "window", 15 }, { "mix", 45 } }),
    };
}

// "voices" is an index: "FX: Crowd of four" has the value 1, and 0 is used for the simple doubles,
// so 0 does not mean silence. "detune" goes from 3 for a slapback to 35 for the out-of-tune choir.
std::vector<Preset> doubler_presets() {
    // Rows with voices 1 have mixes from 50 to 60 and rows with 0 from 35 to 50. "low_cut" is set
    // in two rows, 150 and 250, to keep the copies out of the low end, where detuned doubles would
    // beat against the original; the bass row uses the higher one so that just its upper part
    // spreads.
    return {
        p("Vocal: Natural double", { { "voices", 0 }, { "detune", 6 }, { "delay", 18 }, { "width", 80 }, { "drift", 40 }, { "low_cut", 150 }, { "mix", 45 }, { "output", -0.5f } }),
        p("Vocal: Tight widen", { { "voices", 0 }, { "detune", 9 }, { "delay", 4 }, { "width", 100 }, { "drift", 10 }, { "mix", 40 }, { "output", -0.5f } }),
        p("Vocal: Stack of takes", { { "voices", 1 }, { "detune", 12 }, { "delay", 22 }, { "width", 100 }, { "drift", 60 }, { "mix", 55 }, { "output", -1 } }),
        p("Vocal: Vintage ADT", { { "voices", 0 }, { "detune", 4 }, { "delay", 30 }, { "width", 70 }, { "drift", 50 }, { "mix", 45 } }),
        p("Vocal: Slapback double", { { "voices", 0 }, { "detune", 3 }, { "delay", 60 }, { "width", 60 }, { "drift", 20 }, { "mix", 40 } }),
        p("Guitar: Wall", { { "voices", 1 }, { "detune", 15 }, { "delay", 25 }, { "width", 100 }, { "drift", 50 }, { "mix", 60 }, { "output", -1 } }),
        p("Guitar: Subtle stereo", { { "voices", 0 }, { "detune", 5 }, { "delay", 12 }, { "width", 80 }, { "drift", 20 }, { "mix", 35 } }),
        p("Guitar: Acoustic, twin takes", { { "voices", 0 }, { "detune", 8 }, { "delay", 20 }, { "width", 100 }, { "drift", 45 }, { "mix", 50 } }),
        p("Synth: Wide pad", { { "voices", 1 }, { "detune", 12 }, { "delay", 15 }, { "width", 100 }, { "drift", 30 }, { "mix", 50 } }),
        p("Synth: Lead, fat unison", { { "voices", 1 }, { "detune", 20 }, { "delay", 8 }, { "width", 70 }, { "drift", 20 }, { "mix", 55 } }),
        p("Synth: Bass, wide tops", { { "voices", 0 }, { "detune", 10 }, { "delay", 10 }, { "width", 100 }, { "low_cut", 250 }, { "mix", 45 } }),
        p("FX: Out-of-tune choir", { { "voices", 1 }, { "detune", 35 }, { "delay", 30 }, { "width", 100 }, { "drift", 80 }, { "mix", 60 }, { "output", -1 } }),
        p("FX: Drunken double", { { "voices", 0 }, { "detune", 25 }, { "delay", 45 }, { "width", 90 }, { "drift", 100 }, { "mix", 50 } }),
        p("FX: Crowd of four", { { "voices", 1 }, { "detune", 20 }, { "delay", 40 }, { "width", 100 }, { "drift", 70 }, { "mix", 60 } }),
    };
}

using TableMaker = std::vector<Preset> (*)();

// Maps processor ids to the functions that build their lists. The table holds bare function
// pointers, so it can be constexpr and no preset or translation is made until a lookup calls one.
// To add a processor, write its function above, add a row and raise the size. The size must match
// the rows: with too small a number the table does not compile, and with too large a one the spare
// entries are null pointers. Ids have to be unique, as the first match is taken.
constexpr std::array<std::pair<std::string_view, TableMaker>, 27> k_tables{ {
    { "vocals", vocal_chain_presets },
    { "mastering", mastering_chain_presets },
    { "eq", eq_presets },
    { "vintage_eq", vintage_eq_presets },
    { "filter", filter_presets },
    { "channel", channel_presets },
    { "compressor", compressor_presets },
    { "gate", gate_presets },
    { "transient", transient_presets },
    { "deesser", deesser_presets },
    { "limiter", limiter_presets },
    { "maximizer", maximizer_presets },
    { "mb_comp", mb_comp_presets },
    { "reverb", reverb_presets },
    { "delay", delay_presets },
    { "imager", imager_presets },
    { "utility", utility_presets },
    { "amp_rig", amp_rig_presets },
    { "pitch_correct", pitch_correct_presets },
    { "drive", drive_presets },
    { "tape", tape_presets },
    { "chorus", chorus_presets },
    { "flanger", flanger_presets },
    { "phaser", phaser_presets },
    { "modulator", modulator_presets },
    { "pitch", pitch_presets },
    { "doubler", doubler_presets },
} };

} // namespace

// Turns a list of bands into numbered parameters: the first band becomes the "b1_" ids, the second
// "b2_", and so on, with five entries for each. The position in the list is thus the band number,
// and reordering a row moves its settings to other bands. The name is used as given, so the caller
// translates it. Bands past the end of the list get no entries, not even a "used" of 0.
Preset eq_bands_preset(std::string name, std::initializer_list<EqBand> bands) {
    // The preset starts with the name and no pairs; name is moved from here and must not be read
    // afterwards.
    Preset preset = Preset::make(std::move(name), {});
    // Band ids count from 1, in step with the "b1_slope" style ids that the rows write by hand.
    // Starting at 0 would shift each band away from its extra pairs.
    int k = 1;
    // An empty list skips the loop and leaves a preset with a name and no band entries.
    for (const EqBand& band : bands) {
        // The increment takes effect after the old value is used, so the first pass gives "b1_"
        // and the second "b2_". It is the one place where the counter moves; the lines below share
        // the finished prefix.
        const std::string prefix = "b" + std::to_string(k++) + "_";
        // Marks the band as in use, next to its settings. The value is a float like every other
        // parameter, with 1 for yes.
        preset.params[prefix + "used"] = 1.0f;
        preset.params[prefix + "type"] = band.type;
        preset.params[prefix + "freq"] = band.freq;
        preset.params[prefix + "gain"] = band.gain;
        // For the third notch of the 50 Hz hum row, { notch, 150, 0, 10 }, the five entries are
        // "b3_used" 1, "b3_type" 5, "b3_freq" 150, "b3_gain" 0 and "b3_q" 10.
        preset.params[prefix + "q"] = band.q;
    }
    return preset;
}

// Adds to the plain bands whatever an EqBand cannot hold, such as slope, dynamics, placement and
// the output level. The bands are written first and the pairs after them, so on a shared id the
// pair wins: { "b1_q", 2 } would replace the Q of the first band. "Vocal: Presence", with four
// bands and one pair, gets 20 band entries and "output".
Preset eq_preset(std::string name, std::initializer_list<EqBand> bands, std::initializer_list<PresetParam> pairs) {
    // This step must come before the pairs. In the other order the band values would overwrite any
    // pair that names the same id.
    Preset preset = eq_bands_preset(std::move(name), bands);
    // Ids are not checked against the bands. A pair for "b5_slope" in a row of two bands, or a
    // misspelt id, simply becomes one more entry. If an id is listed twice, the later value stays,
    // because insert_or_assign replaces where insert would keep the first.
    for (const auto& [id, value] : pairs)
        preset.params.insert_or_assign(std::string(id), value);
    return preset;
}

// Builds a preset from ordinary pairs and then writes a step pattern as the ids "s1" to "s16". The
// name is expected to be translated already. All 16 steps are written whatever "steps" or the
// pattern length says, so no step is left to chance, and any "s1" to "s16" given among the pairs
// is replaced.
Preset step_pattern_preset(std::string name, std::initializer_list<PresetParam> pairs, std::string_view pattern) {
    // The ordinary pairs go in first, which is what lets the pattern have the last word on the
    // step ids.
    Preset preset = Preset::make(std::move(name), pairs);
    // The string is read from 0 while step ids count from 1. The length is tested before the
    // character is read, so a short pattern fills the remaining steps with 0 instead of reading
    // past its end; characters beyond the sixteenth are ignored. Just a lower-case x switches a
    // step on, and a dot, a space or a capital X all give 0. "x.x.xx.xx.x.xxx." sets steps 1, 3,
    // 5, 6, 8, 9, 11, 13, 14 and 15 to 1.
    for (std::size_t k = 0; k < 16; ++k)
        preset.params["s" + std::to_string(k + 1)] = k < pattern.size() && pattern[k] == 'x' ? 1.0f : 0.0f;
    return preset;
}

// Returns the factory list for a processor, in the order of its table. The list is built anew on
// each call and belongs to the caller, who may change it freely. Names pass through tr() during
// the call, so a list kept by the caller holds the names as they were translated then. Building
// costs many small string allocations, so it is better done once than inside a loop.
std::vector<Preset> factory_presets(std::string_view processor_id) {
    // A linear search over a few dozen short strings, done before anything is built: just the
    // matching function runs. The comparison is exact, so "EQ" does not find "eq".
    for (const auto& [id, make] : k_tables)
        if (id == processor_id)
            return make();
    // An unknown id is not an error. The caller gets an empty list, and default_preset relies on
    // that to tell that there is nothing to offer.
    return {};
}

// Returns the whole factory list with a "Default" entry in front, not one preset as the singular
// name may suggest. The imager, with 12 rows, gives 13 entries. Positions are therefore one higher
// than in factory_presets: its entry 0 is entry 1 here, so an index from one function must not be
// used with the other.
std::vector<Preset> default_preset(std::string_view processor_id) {
    // The lookup returns a fresh vector by value, so inserting into it below cannot affect the
    // tables or a later call.
    std::vector<Preset> list = factory_presets(processor_id);
    // Without this test an unknown processor would come back with a lone "Default" entry, and
    // callers could no longer recognise it by an empty list.
    if (list.empty())
        return list;
    // "Default" is made with no pairs at all, so it carries a name and sets nothing itself. Its
    // name goes through n() like the others. Inserting at the front moves every other preset along
    // by one, which is cheap enough for lists of this size and keeps the table order behind it.
    list.insert(list.begin(), Preset::make(n("Default"), {}));
    return list;
}

} // namespace orvella::editors
