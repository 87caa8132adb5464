/*
 * Builds the list of drum kit presets from a compact table in which each row states only what sets
 * that kit apart. kit_preset layers three sources into one parameter map: the shared base, a model
 * and a delay send for every voice, and last the row's own settings. Later writes replace earlier
 * ones under the same key, so this order is what lets a row override the defaults.
 * drum_kit_presets runs the whole table through it and translates the names on the way. Apart from
 * the constant tables nothing is kept between calls.
 */
#include "orvella/ui/effect_windows/drums/drum_kit_presets.hpp"

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include "orvella/editors/text/translation.hpp"

#include <algorithm>
#include <array>

namespace orvella::ui::drums {

namespace {

// Starting values that go into each kit before its own row is applied. A change here reaches every
// kit whose row does not set the same key: "analog" appears in no row, so all of them take 35,
// while "cowbell_pan" is 15 everywhere except in "Hip hop: Phonk", which sets it to 0. The keys
// are full parameter names, made of a voice id and a suffix or, like "analog", a single word for
// the kit. The array's size is written out, so adding an entry means raising the 12 as well.
constexpr std::array<KitSetting, 12> k_kit_base{ {
    { "closed_pan", -20.0f },
    { "open_pan", -20.0f },
    { "high_tom_pan", -25.0f },
    { "low_tom_pan", 25.0f },
    { "cymbal_pan", -30.0f },
    { "ride_pan", 30.0f },
    { "tambourine_pan", 15.0f },
    { "clave_pan", -15.0f },
    { "cowbell_pan", 15.0f },
    { "kick_reverb", 30.0f },
    { "kick2_reverb", 20.0f },
    { "analog", 35.0f },
} };

/** The voices whose delay send is open in every kit. */
constexpr std::array<std::string_view, 7> k_delay_voices{ "rim", "clap", "open", "clave", "snare2", "cowbell",
                                                          "tambourine" };

// One line of the kit table. `model` is the number given to every voice, and `settings` holds the
// differences. The initializer_list does not own its elements: it points to an array that lives as
// long as the k_kits entry initialised with it. Rows written in that table are therefore valid for
// the whole run, but a KitRow copied from a temporary one would be left pointing at a dead array.
// Each row sets "volume", which neither the base nor the voice loop writes, so a new row without
// it would produce a preset with no such key.
struct KitRow {
    std::string_view name;
    std::uint8_t model;
    std::initializer_list<KitSetting> settings;
};

// clang-format off
const KitRow k_kits[] = {
    { "808: Classic", 0, { { "volume", -7.6f } } },
    { "808: Boom", 0, { { "kick_decay", 320.0f }, { "kick_tune", -3.0f }, { "kick_level", 90.0f }, { "kick_tone", 25.0f }, { "kick_pitch", 7.0f }, { "kick_pitch_decay", 25.0f }, { "kick2_decay", 380.0f }, { "kick2_tune", -5.0f }, { "snare_tone", 40.0f }, { "clap_decay", 120.0f }, { "drive", 25.0f }, { "comp", 25.0f }, { "room", 10.0f }, { "volume", -13.3f } } },
    { "808: Electro", 0, { { "kick_decay", 70.0f }, { "kick_tone", 80.0f }, { "kick_tune", 2.0f }, { "kick_pitch", 5.0f }, { "kick_pitch_decay", 15.0f }, { "snare_tone", 70.0f }, { "snare_decay", 70.0f }, { "closed_decay", 50.0f }, { "open_decay", 60.0f }, { "cowbell_level", 90.0f }, { "clave_level", 90.0f }, { "tambourine_level", 70.0f }, { "drive", 10.0f }, { "comp", 20.0f }, { "delay", 12.0f }, { "delay_note", 3.0f }, { "volume", -7.3f } } },
    { "808: Miami bass", 0, { { "kick_decay", 400.0f }, { "kick_tune", -2.0f }, { "kick_level", 92.0f }, { "kick_pitch", 5.0f }, { "kick_pitch_decay", 30.0f }, { "snare_tone", 75.0f }, { "snare_tune", 2.0f }, { "clap_level", 90.0f }, { "cowbell_level", 85.0f }, { "clave_level", 85.0f }, { "closed_tone", 70.0f }, { "low", 3.0f }, { "high", 2.0f }, { "drive", 15.0f }, { "comp", 30.0f }, { "volume", -14.3f } } },
    { "909: House", 1, { { "kick_decay", 90.0f }, { "kick_tune", -1.0f }, { "open_decay", 85.0f }, { "open_level", 75.0f }, { "clap_decay", 110.0f }, { "ride_level", 75.0f }, { "room", 18.0f }, { "drive", 10.0f }, { "comp", 20.0f }, { "volume", -7.7f } } },
    { "909: Techno", 1, { { "kick_decay", 120.0f }, { "kick_tune", -2.0f }, { "kick_tone", 60.0f }, { "kick2_decay", 70.0f }, { "kick2_tune", 2.0f }, { "rim_level", 85.0f }, { "closed_tone", 60.0f }, { "closed_decay", 80.0f }, { "clap_decay", 130.0f }, { "snare_tone", 40.0f }, { "room", 15.0f }, { "drive", 30.0f }, { "comp", 30.0f }, { "volume", -9.5f } } },
    { "909: Hard", 1, { { "kick_decay", 140.0f }, { "kick_tone", 75.0f }, { "kick_tune", -1.0f }, { "kick_pitch", 9.0f }, { "kick_pitch_decay", 18.0f }, { "snare_tone", 70.0f }, { "clap_level", 90.0f }, { "closed_tone", 70.0f }, { "open_decay", 60.0f }, { "drive", 55.0f }, { "crush", 12.0f }, { "comp", 40.0f }, { "room", 8.0f }, { "volume", -10.1f } } },
    { "Trap: Atlanta", 0, { { "kick_decay", 140.0f }, { "kick_tone", 60.0f }, { "kick_pitch", 12.0f }, { "kick_pitch_decay", 20.0f }, { "kick2_decay", 400.0f }, { "kick2_tune", -4.0f }, { "kick2_level", 95.0f }, { "kick2_tone", 30.0f }, { "snare_tone", 85.0f }, { "snare_tune", 4.0f }, { "snare_decay", 70.0f }, { "clap_level", 90.0f }, { "clap_decay", 120.0f }, { "clap_tune", 1.0f }, { "closed_tone", 85.0f }, { "closed_decay", 50.0f }, { "closed_level", 75.0f }, { "open_decay", 70.0f }, { "rim_tune", 3.0f }, { "kick_reverb", 0.0f }, { "drive", 18.0f }, { "comp", 30.0f }, { "high", 2.0f }, { "room", 12.0f }, { "room_size", 30.0f }, { "volume", -8.7f } } },
    { "Trap: Dark", 0, { { "kick_tune", -2.0f }, { "kick_decay", 120.0f }, { "kick2_decay", 400.0f }, { "kick2_tune", -6.0f }, { "kick2_tone", 10.0f }, { "snare_model", 1.0f }, { "snare_tune", -2.0f }, { "snare_tone", 40.0f }, { "snare_decay", 120.0f }, { "clap_decay", 150.0f }, { "closed_tone", 55.0f }, { "closed_high_cut", 9000.0f }, { "open_tone", 50.0f }, { "snare_delay", 100.0f }, { "room", 25.0f }, { "room_size", 70.0f }, { "delay", 10.0f }, { "low", 2.0f }, { "high", -3.0f }, { "comp", 25.0f }, { "volume", -6.7f } } },
    { "Trap: Rage", 0, { { "kick_tone", 85.0f }, { "kick_pitch", 12.0f }, { "kick_pitch_decay", 15.0f }, { "kick2_decay", 300.0f }, { "kick2_tune", -3.0f }, { "kick2_level", 95.0f }, { "snare_model", 1.0f }, { "snare_tune", 5.0f }, { "snare_tone", 90.0f }, { "clap_level", 95.0f }, { "closed_tone", 95.0f }, { "closed_decay", 45.0f }, { "open_tone", 85.0f }, { "drive", 55.0f }, { "crush", 10.0f }, { "comp", 60.0f }, { "high", 3.0f }, { "room", 8.0f }, { "volume", -10.7f } } },
    { "Trap: Plugg", 0, { { "kick_level", 70.0f }, { "kick_tone", 30.0f }, { "kick2_decay", 260.0f }, { "kick2_tune", -2.0f }, { "kick2_tone", 20.0f }, { "snare_tone", 60.0f }, { "snare_decay", 90.0f }, { "snare_high_cut", 7000.0f }, { "closed_tone", 60.0f }, { "closed_level", 65.0f }, { "closed_decay", 70.0f }, { "rim_tune", 5.0f }, { "rim_level", 85.0f }, { "room", 30.0f }, { "room_size", 60.0f }, { "delay", 20.0f }, { "delay_note", 6.0f }, { "crush", 8.0f }, { "high", -2.0f }, { "comp", 20.0f }, { "volume", -5.1f } } },
    { "Drill: UK", 0, { { "kick_decay", 80.0f }, { "kick_tone", 70.0f }, { "kick2_decay", 300.0f }, { "kick2_tune", -1.0f }, { "kick2_level", 92.0f }, { "snare_model", 1.0f }, { "snare_tune", 6.0f }, { "snare_tone", 85.0f }, { "snare_decay", 60.0f }, { "rim_tune", 7.0f }, { "rim_level", 85.0f }, { "closed_tone", 80.0f }, { "closed_decay", 45.0f }, { "low_tom_tune", 7.0f }, { "low_tom_decay", 60.0f }, { "kick_reverb", 0.0f }, { "drive", 15.0f }, { "comp", 25.0f }, { "room", 10.0f }, { "volume", -7.6f } } },
    { "Trap: Hard 808", 0, { { "kick_decay", 110.0f }, { "kick_tone", 70.0f }, { "kick_pitch", 14.0f }, { "kick_pitch_decay", 18.0f }, { "kick2_decay", 400.0f }, { "kick2_tune", -5.0f }, { "kick2_level", 100.0f }, { "kick2_tone", 45.0f }, { "snare_tone", 80.0f }, { "snare_tune", 3.0f }, { "snare_decay", 80.0f }, { "clap_level", 95.0f }, { "clap_decay", 140.0f }, { "closed_tone", 90.0f }, { "closed_decay", 40.0f }, { "closed_level", 70.0f }, { "open_decay", 80.0f }, { "kick_reverb", 0.0f }, { "kick2_reverb", 0.0f }, { "drive", 45.0f }, { "comp", 35.0f }, { "low", 2.0f }, { "room", 8.0f }, { "volume", -9.4f } } },
    { "Trap: Memphis", 0, { { "kick_decay", 160.0f }, { "kick_tune", -2.0f }, { "kick2_decay", 400.0f }, { "kick2_tune", -3.0f }, { "kick2_level", 90.0f }, { "snare_tone", 60.0f }, { "snare_decay", 90.0f }, { "clap_level", 85.0f }, { "closed_tone", 60.0f }, { "closed_decay", 60.0f }, { "cowbell_level", 95.0f }, { "cowbell_tune", -2.0f }, { "kick_reverb", 0.0f }, { "drive", 30.0f }, { "crush", 18.0f }, { "comp", 30.0f }, { "room", 14.0f }, { "volume", -9.8f } } },
    { "Drill: Brooklyn", 0, { { "kick_decay", 90.0f }, { "kick_tone", 80.0f }, { "kick_pitch", 10.0f }, { "kick2_decay", 400.0f }, { "kick2_tune", -2.0f }, { "kick2_level", 96.0f }, { "kick2_tone", 40.0f }, { "snare_model", 1.0f }, { "snare_tune", 4.0f }, { "snare_tone", 90.0f }, { "snare_decay", 75.0f }, { "rim_tune", 5.0f }, { "rim_level", 80.0f }, { "closed_tone", 85.0f }, { "closed_decay", 40.0f }, { "kick_reverb", 0.0f }, { "drive", 35.0f }, { "comp", 30.0f }, { "high", 2.0f }, { "room", 10.0f }, { "volume", -9.0f } } },
    { "Hip hop: Jersey club", 0, { { "kick_decay", 120.0f }, { "kick_tone", 75.0f }, { "kick_pitch", 10.0f }, { "kick_pitch_decay", 15.0f }, { "clap_level", 100.0f }, { "clap_decay", 150.0f }, { "clap_tune", 2.0f }, { "snare_tone", 75.0f }, { "closed_tone", 85.0f }, { "closed_decay", 40.0f }, { "open_decay", 50.0f }, { "kick_reverb", 0.0f }, { "drive", 20.0f }, { "comp", 35.0f }, { "high", 2.0f }, { "room", 14.0f }, { "volume", -9.0f } } },
    { "Drill: New York", 0, { { "kick_tone", 75.0f }, { "kick_pitch", 9.0f }, { "kick_pitch_decay", 20.0f }, { "kick2_decay", 380.0f }, { "kick2_tune", -3.0f }, { "kick2_level", 95.0f }, { "snare_model", 1.0f }, { "snare_tune", 3.0f }, { "snare_tone", 75.0f }, { "clap_level", 95.0f }, { "closed_tone", 85.0f }, { "drive", 40.0f }, { "crush", 6.0f }, { "comp", 45.0f }, { "high", 2.0f }, { "volume", -9.1f } } },
    { "Hip hop: Boom bap", 0, { { "kick_decay", 120.0f }, { "kick_tone", 45.0f }, { "kick_level", 95.0f }, { "kick_pitch", 5.0f }, { "kick_pitch_decay", 20.0f }, { "snare_model", 1.0f }, { "snare_tune", -2.0f }, { "snare_tone", 45.0f }, { "snare_decay", 110.0f }, { "closed_tone", 45.0f }, { "closed_decay", 90.0f }, { "drive", 30.0f }, { "crush", 25.0f }, { "comp", 40.0f }, { "high", -3.0f }, { "room", 10.0f }, { "volume", -9.7f } } },
    { "Hip hop: West coast", 0, { { "kick_decay", 200.0f }, { "kick_tune", -1.0f }, { "kick_level", 90.0f }, { "clap_level", 90.0f }, { "snare_tone", 65.0f }, { "closed_tone", 70.0f }, { "tambourine_level", 75.0f }, { "open_decay", 80.0f }, { "high", 2.0f }, { "room", 15.0f }, { "comp", 20.0f }, { "volume", -8.4f } } },
    { "Hip hop: Phonk", 0, { { "kick2_decay", 300.0f }, { "kick2_tune", -3.0f }, { "kick2_level", 95.0f }, { "kick_tone", 70.0f }, { "cowbell_level", 100.0f }, { "cowbell_decay", 200.0f }, { "cowbell_tone", 60.0f }, { "cowbell_pan", 0.0f }, { "snare_model", 1.0f }, { "snare_tone", 70.0f }, { "closed_tone", 80.0f }, { "delay", 25.0f }, { "delay_note", 5.0f }, { "drive", 45.0f }, { "crush", 15.0f }, { "comp", 40.0f }, { "volume", -9.0f } } },
    { "Lo-fi: Dusty", 0, { { "kick_tone", 20.0f }, { "kick_decay", 110.0f }, { "snare_model", 1.0f }, { "snare_tone", 35.0f }, { "snare_tune", -2.0f }, { "closed_tone", 35.0f }, { "closed_high_cut", 6000.0f }, { "open_tone", 30.0f }, { "open_high_cut", 6000.0f }, { "drive", 30.0f }, { "crush", 45.0f }, { "comp", 35.0f }, { "low", 2.0f }, { "high", -5.0f }, { "room", 18.0f }, { "volume", -9.4f } } },
    { "Lo-fi: Late night", 0, { { "kick_level", 85.0f }, { "kick_tone", 30.0f }, { "kick_decay", 140.0f }, { "snare_tone", 40.0f }, { "snare_decay", 120.0f }, { "snare_high_cut", 5000.0f }, { "rim_level", 85.0f }, { "rim_tune", -2.0f }, { "closed_tone", 40.0f }, { "closed_level", 65.0f }, { "closed_high_cut", 7000.0f }, { "crush", 25.0f }, { "drive", 15.0f }, { "comp", 25.0f }, { "high", -4.0f }, { "room", 35.0f }, { "room_size", 65.0f }, { "delay", 18.0f }, { "delay_note", 6.0f }, { "volume", -8.9f } } },
    { "Afro: Afrobeats", 0, { { "kick_decay", 110.0f }, { "kick_tone", 55.0f }, { "rim_tune", 3.0f }, { "rim_level", 85.0f }, { "clave_level", 80.0f }, { "tambourine_level", 75.0f }, { "closed_model", 1.0f }, { "closed_tone", 60.0f }, { "closed_decay", 70.0f }, { "closed_level", 65.0f }, { "low_tom_tune", 3.0f }, { "mid_tom_tune", 3.0f }, { "high_tom_tune", 3.0f }, { "snare_model", 1.0f }, { "snare_tune", 4.0f }, { "snare_tone", 60.0f }, { "snare_decay", 70.0f }, { "room", 15.0f }, { "comp", 20.0f }, { "delay", 10.0f }, { "volume", -6.6f } } },
    { "Afro: Amapiano", 1, { { "kick_decay", 70.0f }, { "kick_level", 85.0f }, { "low_tom_model", 0.0f }, { "low_tom_tune", -7.0f }, { "low_tom_decay", 280.0f }, { "low_tom_tone", 30.0f }, { "low_tom_level", 95.0f }, { "low_tom_pitch", 12.0f }, { "low_tom_pitch_decay", 40.0f }, { "low_tom_pan", 0.0f }, { "low_tom_reverb", 30.0f }, { "mid_tom_model", 0.0f }, { "mid_tom_tune", -2.0f }, { "mid_tom_decay", 220.0f }, { "mid_tom_pitch", 12.0f }, { "mid_tom_pitch_decay", 40.0f }, { "mid_tom_pan", 0.0f }, { "tambourine_level", 80.0f }, { "clap_decay", 90.0f }, { "rim_level", 85.0f }, { "delay", 18.0f }, { "delay_note", 6.0f }, { "room", 20.0f }, { "room_size", 55.0f }, { "comp", 25.0f }, { "volume", -8.2f } } },
    { "Afro: Afro house", 1, { { "kick_decay", 95.0f }, { "kick_tone", 45.0f }, { "low_tom_tune", 2.0f }, { "mid_tom_tune", 2.0f }, { "high_tom_tune", 2.0f }, { "low_tom_decay", 80.0f }, { "mid_tom_decay", 80.0f }, { "high_tom_decay", 80.0f }, { "rim_level", 80.0f }, { "clave_level", 75.0f }, { "ride_level", 70.0f }, { "closed_tone", 55.0f }, { "tambourine_level", 70.0f }, { "room", 22.0f }, { "room_size", 50.0f }, { "delay", 12.0f }, { "delay_note", 3.0f }, { "comp", 25.0f }, { "volume", -7.5f } } },
    { "Latin: Reggaeton", 0, { { "kick_decay", 150.0f }, { "kick_tone", 55.0f }, { "kick_level", 95.0f }, { "snare_model", 1.0f }, { "snare_tune", 3.0f }, { "snare_tone", 75.0f }, { "snare_decay", 60.0f }, { "rim_level", 85.0f }, { "closed_tone", 70.0f }, { "comp", 30.0f }, { "room", 10.0f }, { "volume", -8.1f } } },
    { "Latin: Dancehall", 0, { { "kick_decay", 120.0f }, { "kick_tone", 60.0f }, { "rim_level", 95.0f }, { "rim_tune", 2.0f }, { "snare_model", 1.0f }, { "snare_tune", 4.0f }, { "snare_tone", 70.0f }, { "closed_tone", 70.0f }, { "clave_level", 80.0f }, { "delay", 10.0f }, { "delay_note", 6.0f }, { "comp", 25.0f }, { "room", 12.0f }, { "volume", -7.6f } } },
    { "House: Deep", 1, { { "kick_decay", 90.0f }, { "kick_tone", 40.0f }, { "kick_level", 90.0f }, { "rim_model", 0.0f }, { "rim_level", 85.0f }, { "clap_decay", 120.0f }, { "closed_tone", 55.0f }, { "closed_decay", 70.0f }, { "open_decay", 80.0f }, { "tambourine_level", 60.0f }, { "low", 1.0f }, { "high", -2.0f }, { "room", 20.0f }, { "room_size", 50.0f }, { "delay", 15.0f }, { "comp", 20.0f }, { "volume", -6.8f } } },
    { "House: Tech house", 1, { { "kick_decay", 85.0f }, { "kick_tone", 70.0f }, { "kick_pitch", 7.0f }, { "kick_pitch_decay", 20.0f }, { "clap_level", 90.0f }, { "clap_decay", 100.0f }, { "closed_tone", 75.0f }, { "closed_decay", 50.0f }, { "open_decay", 60.0f }, { "open_tone", 70.0f }, { "rim_tune", 3.0f }, { "comp", 45.0f }, { "drive", 15.0f }, { "delay", 12.0f }, { "delay_note", 3.0f }, { "room", 12.0f }, { "volume", -9.0f } } },
    { "House: UK garage", 1, { { "kick_decay", 70.0f }, { "kick_tone", 60.0f }, { "rim_level", 90.0f }, { "rim_tune", 3.0f }, { "snare_tone", 70.0f }, { "snare_tune", 3.0f }, { "closed_decay", 60.0f }, { "closed_tone", 75.0f }, { "open_decay", 55.0f }, { "delay", 12.0f }, { "delay_note", 3.0f }, { "comp", 30.0f }, { "room", 12.0f }, { "volume", -8.3f } } },
    { "Techno: Berlin", 1, { { "kick_decay", 130.0f }, { "kick_tone", 60.0f }, { "kick_reverb", 100.0f }, { "rim_level", 85.0f }, { "closed_tone", 65.0f }, { "clap_decay", 120.0f }, { "room", 35.0f }, { "room_size", 75.0f }, { "low", 2.0f }, { "drive", 25.0f }, { "comp", 50.0f }, { "volume", -9.4f } } },
    { "Techno: Industrial", 1, { { "kick_decay", 120.0f }, { "kick_tone", 85.0f }, { "kick_pitch", 12.0f }, { "kick_pitch_decay", 15.0f }, { "snare_tone", 90.0f }, { "clap_level", 90.0f }, { "closed_tone", 90.0f }, { "rim_tune", -3.0f }, { "drive", 70.0f }, { "crush", 20.0f }, { "comp", 55.0f }, { "room", 20.0f }, { "room_size", 85.0f }, { "high", 2.0f }, { "volume", -10.6f } } },
    { "Techno: Minimal", 1, { { "kick_decay", 45.0f }, { "snare_decay", 55.0f }, { "clap_decay", 50.0f }, { "open_decay", 45.0f }, { "cymbal_decay", 40.0f }, { "low_tom_decay", 55.0f }, { "mid_tom_decay", 55.0f }, { "high_tom_decay", 55.0f }, { "ride_decay", 50.0f }, { "closed_decay", 70.0f }, { "rim_level", 85.0f }, { "delay", 10.0f }, { "delay_note", 3.0f }, { "volume", -8.4f } } },
    { "Electro: Breaks", 0, { { "kick_decay", 90.0f }, { "kick_tone", 70.0f }, { "kick_pitch", 7.0f }, { "kick_pitch_decay", 20.0f }, { "snare_model", 1.0f }, { "snare_tune", 2.0f }, { "snare_tone", 70.0f }, { "closed_model", 1.0f }, { "drive", 20.0f }, { "comp", 35.0f }, { "room", 12.0f }, { "volume", -8.1f } } },
    { "Electro: Synthwave", 1, { { "kick_model", 0.0f }, { "kick_decay", 110.0f }, { "kick_reverb", 10.0f }, { "snare_tune", -2.0f }, { "snare_tone", 55.0f }, { "snare_decay", 110.0f }, { "low_tom_decay", 140.0f }, { "mid_tom_decay", 140.0f }, { "high_tom_decay", 140.0f }, { "low_tom_tone", 60.0f }, { "mid_tom_tone", 60.0f }, { "high_tom_tone", 60.0f }, { "room", 45.0f }, { "room_size", 85.0f }, { "comp", 50.0f }, { "high", 1.0f }, { "volume", -8.9f } } },
    { "Electro: Hyperpop", 0, { { "kick_decay", 160.0f }, { "kick_tone", 90.0f }, { "kick_pitch", 12.0f }, { "kick_pitch_decay", 15.0f }, { "snare_model", 1.0f }, { "snare_tune", 7.0f }, { "snare_tone", 95.0f }, { "clap_tune", 3.0f }, { "closed_tone", 95.0f }, { "crush", 25.0f }, { "drive", 50.0f }, { "comp", 60.0f }, { "high", 4.0f }, { "volume", -11.0f } } },
    { "Drum and bass: Liquid", 1, { { "kick_decay", 70.0f }, { "kick_tone", 60.0f }, { "snare_tune", 4.0f }, { "snare_tone", 72.0f }, { "snare_decay", 80.0f }, { "snare2_tune", 6.0f }, { "ride_level", 70.0f }, { "closed_tone", 70.0f }, { "room", 22.0f }, { "room_size", 55.0f }, { "comp", 25.0f }, { "volume", -9.0f } } },
    { "Drum and bass: Neuro", 1, { { "kick_decay", 60.0f }, { "kick_tone", 85.0f }, { "kick_pitch", 12.0f }, { "kick_pitch_decay", 12.0f }, { "snare_tune", 3.0f }, { "snare_tone", 90.0f }, { "snare_decay", 70.0f }, { "drive", 45.0f }, { "crush", 8.0f }, { "comp", 60.0f }, { "low", 2.0f }, { "high", 2.0f }, { "volume", -12.0f } } },
};
// clang-format on

} // namespace

// Assembles one kit. Parameter names are not checked against anything here: a misspelt key in
// `settings` becomes an extra entry in the map, and the value it was meant to replace stays. If a
// key occurs twice in the list, the later value wins. The list is only read during the call and
// nothing keeps a reference to it, so a caller may pass a braced list written in the call itself.
// An empty list is valid and gives the base with every voice on `model`.
editors::Preset kit_preset(std::string name, std::initializer_list<KitSetting> settings, std::uint8_t model) {
    // `name` was taken by value and is moved from here, so nothing further down may read it. The
    // values are filled in afterwards instead of being passed along, because they come from three
    // places and have to overwrite one another in order.
    editors::Preset preset = editors::Preset::make(std::move(name), {});
    // Goes first so that a row can replace any of it. Its keys end in "_pan" or "_reverb" or are
    // the plain "analog", so they never meet the "_model" and "_delay" keys of the voice loop.
    // Those two passes could trade places without changing the result; only the row's settings
    // have to come after both.
    for (const KitSetting& s : k_kit_base)
        preset.params[std::string(s.name)] = s.value;
    // Walks the shared voice table rather than a list of its own, so a voice added there gets a
    // model and a delay value in every kit without an edit here. The ids serve as key prefixes:
    // for the id "clap" the loop writes "clap_model" and "clap_delay". Renaming an id therefore
    // changes the keys written here, while the base and the kit rows would still spell the old
    // ones.
    for (const DrumVoice& voice : drum_voices) {
        const std::string id(voice.id);
        // Parameters are stored as floats, model numbers included, so a kit with model 1 writes
        // 1.0 for each voice. A row can then move single voices elsewhere: "Electro: Synthwave"
        // uses model 1 but sets "kick_model" to 0, and "Lo-fi: Dusty" uses model 0 but sets
        // "snare_model" to 1.
        preset.params[id + "_model"] = static_cast<float>(model);
        // The whole id has to match, not just its beginning: "snare2" is in the list and "snare"
        // is not, so the first gets an open send and the second a closed one. An entry in the list
        // that matches no voice has no effect and raises no error, so the spelling must follow the
        // voice table.
        const bool send = std::find(k_delay_voices.begin(), k_delay_voices.end(), voice.id) != k_delay_voices.end();
        // Written for closed sends too, so that each preset carries an explicit 0 rather than a
        // gap. This is the send of a single voice and a different key from the plain "delay",
        // which rows set for the kit: "808: Electro" gives that one 12 and leaves the sends as
        // they are here. "Trap: Dark" shows the opposite case, raising "snare_delay" to 100 in its
        // row.
        preset.params[id + "_delay"] = send ? 100.0f : 0.0f;
    }
    // Has to be the last pass, because plain assignment is the whole override mechanism. In "Afro:
    // Amapiano" the base first puts "low_tom_pan" at 25 and the voice model is 1; the row then
    // sets the pan to 0 and "low_tom_model" to 0, and those are the values that remain. In
    // "Techno: Berlin" the base's "kick_reverb" of 30 becomes 100 in the same way. Run earlier,
    // this loop would lose such values to the defaults without any error.
    for (const KitSetting& s : settings)
        preset.params[std::string(s.name)] = s.value;
    return preset;
}

// Makes a new list on each call, in the order of the table, so moving a row moves its kit in the
// result. The table keeps the untranslated names and editors::tr is applied here, which means a
// name reflects what the translation returns at the time of the call. A caller that holds on to
// the vector also holds on to those names and has to call again to get others. The returned
// presets are independent of the table and may be changed freely.
std::vector<editors::Preset> drum_kit_presets() {
    std::vector<editors::Preset> kits;
    // The table's length is deduced from its rows and read here with std::size, so a new kit needs
    // no count to be updated. Reserving only spares reallocations; the vector would grow correctly
    // without it.
    kits.reserve(std::size(k_kits));
    // The model comes second in a row but last in the call. Passing `settings` copies just the
    // handle of the list, not its elements, and that is enough because the table's arrays outlive
    // the loop.
    for (const KitRow& row : k_kits)
        kits.push_back(kit_preset(std::string(editors::tr(row.name)), row.settings, row.model));
    return kits;
}

} // namespace orvella::ui::drums
