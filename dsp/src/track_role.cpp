/*
 * Works out an instrument or voice role for a track from its name, then corrects that first answer
 * from measurements. A name goes through words_of, which yields lower-cased text for phrases and a
 * word list for whole-word tests; guess runs both through a fixed chain where the first match
 * wins. refine changes the guessed role when pitch or high-frequency peaks contradict it, and
 * group folds related roles into one representative. No state is kept between calls.
 */
#include "orvella/dsp/track_role.hpp"

#include <utf8proc.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using Kind = TrackRole::Kind;
using List = std::initializer_list<std::string_view>;

// Two views of one name: `lower` keeps spaces and punctuation so that a phrase such as "hi-hat"
// can match, while `words` has lost them and serves exact comparisons.
struct Words {
    std::string lower;
    std::vector<std::string> words;

    // Compares whole words, so "tom" does not match "custom", and "vox2" is not "vox" because
    // digits stay joined to letters.
    bool has(std::span<const std::string_view> list) const {
        return std::any_of(words.begin(), words.end(), [&](const std::string& w) {
            return std::find(list.begin(), list.end(), w) != list.end();
        });
    }
    bool has(List list) const { return has(std::span<const std::string_view>(list.begin(), list.size())); }
    // Plain substring search without word boundaries: "bass drum" is also found in "bass drums".
    bool has_phrase(List list) const {
        return std::any_of(list.begin(), list.end(),
                           [&](std::string_view p) { return lower.find(p) != std::string::npos; });
    }
};

// Lower-cased and split at every character that is neither a letter nor a
// number (Unicode classes); bytes that are not UTF-8 split too.
Words words_of(std::string_view name) {
    Words out;
    std::string word;
    std::size_t i = 0;
    while (i < name.size()) {
        utf8proc_int32_t cp = 0;
        const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(name.data() + i),
                                           static_cast<utf8proc_ssize_t>(name.size() - i), &cp);
        // A byte that does not decode is skipped alone, so decoding picks up again at the next
        // valid character. The '?' in its place stops a phrase from matching across the gap.
        if (used <= 0) {
            ++i;
            if (!word.empty())
                out.words.push_back(std::move(word));
            // A moved-from string has an unspecified value, so it must be cleared before it
            // collects the next word.
            word.clear();
            out.lower.push_back('?');
            continue;
        }
        i += static_cast<std::size_t>(used);
        utf8proc_uint8_t bytes[4];
        const auto lower = utf8proc_tolower(cp);
        const auto length = utf8proc_encode_char(lower, bytes);
        const std::string_view encoded(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
        out.lower.append(encoded);
        // An underscore is punctuation and a combining accent is a mark, so both end a word:
        // "kick_in" gives "kick" and "in".
        switch (utf8proc_category(cp)) {
        case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
        case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO: case UTF8PROC_CATEGORY_ND:
        case UTF8PROC_CATEGORY_NL: case UTF8PROC_CATEGORY_NO:
            word.append(encoded);
            break;
        default:
            if (!word.empty())
                out.words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty())
        out.words.push_back(std::move(word));
    return out;
}

// "lead" counts as a voice word, which works because guess tests the instruments before it comes
// to this list: "lead guitar" has returned by then.
constexpr std::string_view voice_words[]{ "vox",    "vocal",  "vocals", "voc",    "voice",    "voix",      "chant",  "lead",
                            "bv",     "bvs",    "choir",  "choeur", "chœur",    "choeurs",   "chœurs", "backing",
                            "sing",   "singer", "bgv",    "bgvs",   "harmony",  "harmonies", "harmo" };

} // namespace

// The index in ids is cast straight to Kind, so the two must stay in the same order. The match is
// exact and case-sensitive; an unknown id gives nullopt.
std::optional<TrackRole> TrackRole::from_id(std::string_view id) noexcept {
    for (std::size_t i = 0; i < count; ++i)
        if (ids[i] == id)
            return TrackRole{ static_cast<Kind>(i) };
    return std::nullopt;
}

// The order of the tests decides names that hold several known words. "Bass drum" must be caught
// before "bass", and "snare room" is a snare because that test precedes "room". Moving a test
// changes such results.
std::optional<TrackRole> TrackRole::guess(std::string_view name, std::optional<float> pitch_hz) {
    const Words w = words_of(name);
    const auto role = [](Kind k) { return std::optional<TrackRole>(TrackRole{ k }); };
    if (w.has_phrase({ "bass drum", "grosse caisse" }) || w.has({ "bd", "kik", "kck", "kick" }))
        return role(Kind::Kick);
    if (w.has_phrase({ "caisse claire" }) || w.has({ "sn", "sd", "snr", "snare" }))
        return role(Kind::Snare);
    if (w.has({ "ft", "tom", "toms", "rack", "floor" }))
        return role(Kind::Toms);
    if (w.has_phrase({ "hi-hat", "hi hat", "charley", "charleston" }) || w.has({ "hh", "hat", "hats", "hihat" }))
        return role(Kind::Hihat);
    if (w.has({ "djembé", "djembe", "congas", "conga", "bongos", "bongo", "quinto", "tumba" }))
        return role(Kind::HandDrums);
    if (w.has({ "cajon", "cajón" }))
        return role(Kind::Cajon);
    if (w.has({ "shaker", "shakers", "shk", "maracas", "cabasa", "egg" }))
        return role(Kind::Shaker);
    if (w.has({ "tamb", "tambourine", "tambourin", "tambo" }))
        return role(Kind::Tambourine);
    if (w.has({ "cowbell", "woodblock", "block", "clave", "claves", "agogo", "cloche" }))
        return role(Kind::Cowbell);
    if (w.has({ "clap", "claps", "clapping", "handclap", "handclaps", "snap", "snaps" }))
        return role(Kind::Claps);
    if (w.has({ "oh", "overhead", "overheads", "cymbal", "cymbals", "cymbales", "room", "ride", "crash" }))
        return role(Kind::Overheads);
    if (w.has({ "drum", "drums", "kit", "batterie", "perc", "percussion", "percs" }))
        return role(Kind::Drums);
    if (w.has({ "whistle", "whistling", "whistles", "siffle", "sifflet", "sifflement", "siffleur", "sifflets" }))
        return role(Kind::Whistling);
    if (w.has({ "cuatro", "quatro", "quattro", "ukulele", "uke", "charango", "tres", "mandolin", "mandoline",
                "mandolina", "bouzouki", "banjo", "oud", "sitar", "guitalele", "requinto", "bandurria", "dobro" }) ||
        w.has({ "agtr", "nylon" }))
        return role(Kind::AcousticGuitar);
    if (w.has({ "gtr", "guitar", "guitars", "guit", "guitare", "guitares", "egtr" }))
        return role(w.has({ "ac", "acou", "acoustic", "acoustique", "folk" }) ? Kind::AcousticGuitar
                                                                               : Kind::ElectricGuitar);
    if (w.has({ "bass", "basse", "bss", "contrebasse", "upright" }))
        return role(Kind::Bass);
    if (w.has({ "piano", "pno", "keys", "key", "rhodes", "wurli", "organ", "orgue", "clav", "epiano", "clavier",
                "claviers" }))
        return role(Kind::Keys);
    if (w.has({ "synth", "synths", "pad", "pads", "arp", "pluck" }))
        return role(Kind::Synth);
    if (w.has({ "strings", "string", "cordes", "violin", "violon", "violins", "viola", "cello", "violoncelle",
                "quartet" }))
        return role(Kind::Strings);
    if (w.has({ "brass", "cuivres", "trumpet", "trompette", "tpt", "trombone", "tbn", "sax", "saxophone", "horn",
                "horns", "flute", "flûte", "clarinet", "clarinette" }))
        return role(Kind::Brass);
    // Words like "female", "tenor" or "backs" do not prove a voice by themselves: without an entry
    // of voice_words the name stays unknown and the pitch is not looked at.
    if (!w.has(voice_words))
        return std::nullopt;
    if (w.has({ "bv", "bvs", "bgv", "bgvs", "choir", "choeur", "chœur", "choeurs", "chœurs", "backing", "backs",
                "harmony", "harmonies", "harmo" }))
        return role(Kind::BackingVocals);
    if (w.has({ "female", "fem", "femme", "woman", "girl", "soprano", "mezzo" }))
        return role(Kind::VocalFemale);
    // Explicit words outrank the pitch, and without a pitch the answer falls to VocalMale. "Vox"
    // at 220 Hz goes past this line and becomes VocalFemale through the 165 Hz limit; at 120 Hz it
    // ends as VocalMale.
    if (!pitch_hz || w.has({ "male", "homme", "man", "guy", "tenor", "ténor", "baritone", "baryton" }))
        return role(Kind::VocalMale);
    if (*pitch_hz >= 700.0f)
        return role(Kind::Whistling);
    if (*pitch_hz >= 165.0f)
        return role(Kind::VocalFemale);
    return role(Kind::VocalMale);
}

// Returns a role and leaves this object as it is. The 700 Hz limit is the one in guess, but here
// it also reaches voices that guess settled by a word before looking at the pitch.
TrackRole TrackRole::refine(const RoleMeasurements& measured) const noexcept {
    switch (kind) {
    case Kind::VocalMale:
    case Kind::VocalFemale:
    case Kind::BackingVocals:
        if (measured.pitch_hz && *measured.pitch_hz >= 700.0f)
            return { Kind::Whistling };
        return *this;
    case Kind::ElectricGuitar: {
        // Adds the peaks as powers, not decibels: two peaks of -27 dB in the band make about
        // -23.99 dB and turn the guitar acoustic, while a single one leaves it electric.
        double sum = 0.0;
        for (const auto& [hz, db] : measured.peaks)
            if (hz >= 6200.0f && hz <= 16500.0f)
                sum += std::pow(10.0, static_cast<double>(db) / 10.0);
        const auto energy_db = static_cast<float>(10.0 * std::log10(std::max(sum, 1e-12)));
        return energy_db > -24.0f ? TrackRole{ Kind::AcousticGuitar } : *this;
    }
    default:
        return *this;
    }
}

// A representative belongs to its own group, so applying group twice gives the same role as once.
// Bass falls to the default and stands for itself.
TrackRole TrackRole::group() const noexcept {
    switch (kind) {
    case Kind::VocalMale: case Kind::VocalFemale: case Kind::BackingVocals: case Kind::Whistling:
        return { Kind::BackingVocals };
    case Kind::Kick: case Kind::Snare: case Kind::Toms: case Kind::Hihat: case Kind::Overheads: case Kind::Drums:
        return { Kind::Drums };
    case Kind::HandDrums: case Kind::Cajon: case Kind::Shaker: case Kind::Tambourine: case Kind::Cowbell:
    case Kind::Claps:
        return { Kind::HandDrums };
    case Kind::ElectricGuitar: case Kind::AcousticGuitar:
        return { Kind::ElectricGuitar };
    case Kind::Keys: case Kind::Synth:
        return { Kind::Keys };
    case Kind::Strings: case Kind::Brass:
        return { Kind::Strings };
    default:
        return *this;
    }
}

std::vector<std::string> name_words(std::string_view name) { return words_of(name).words; }

bool is_lead_name(std::string_view name) {
    return words_of(name).has({ "lead", "main", "solo", "lv", "soliste", "principal", "principale" });
}

} // namespace orvella::dsp
