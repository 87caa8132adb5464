/*
 * Decides which icon a track shows and looks up an icon's key, glyph and label. A chosen icon
 * comes first, then the instrument role of a prepared track, then a guess. The guess folds the
 * name to plain lower-case words, gathers what they say as evidence, and turns to the track's
 * kind, inserts, notes, parent and routing only when no word decides. Parents are guessed by the
 * same path, which makes the guess recursive, with a depth that limits it. Table positions double
 * as icon values, so the icon table and the enum must keep the same order.
 */
#include "orvella/ui/document/track_icons.hpp"

#include "orvella/dsp/processor_registry.hpp"
#include "orvella/dsp/track_role.hpp"

#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>

#include <utf8proc.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <string>
#include <unordered_map>

namespace orvella::ui {
namespace {

// One icon's data: the key that a track's choice is matched against, the glyph both as a code
// point and as UTF-8 text, and the untranslated label.
struct IconEntry {
    std::string_view key;
    char32_t code_point;
    std::string_view glyph;
    std::string_view label;
};

// The position of a row is the numeric value of its icon, so a new row must go in at its
// enumerator's place. Changing a key makes a track that holds the old one fall back to the guessed
// icon.
constexpr std::array<IconEntry, track_icon_count> k_icons{ {
    { "waveform", 0xE55B, "\uE55B", "Audio" },
    { "vocals", 0xE904, "\uE904", "Vocals" },
    { "choir", 0xE905, "\uE905", "Backing vocals" },
    { "speech", 0xE118, "\uE118", "Speech" },
    { "drums", 0xE907, "\uE907", "Drum kit" },
    { "kick", 0xE908, "\uE908", "Kick" },
    { "snare", 0xE55D, "\uE55D", "Snare and percussion" },
    { "rack_tom", 0xE909, "\uE909", "Rack tom" },
    { "floor_tom", 0xE90A, "\uE90A", "Floor tom" },
    { "cymbals", 0xE90B, "\uE90B", "Overheads and cymbals" },
    { "hihat", 0xE90C, "\uE90C", "Hi-hat" },
    { "drum_machine", 0xE906, "\uE906", "Drum machine" },
    { "bass", 0xE903, "\uE903", "Bass guitar" },
    { "sub", 0xE166, "\uE166", "Sub and 808" },
    { "guitar", 0xE55F, "\uE55F", "Acoustic guitar" },
    { "electric", 0xE7AD, "\uE7AD", "Electric guitar" },
    { "piano", 0xE561, "\uE561", "Piano and keys" },
    { "synth", 0xE560, "\uE560", "Synth" },
    { "pad", 0xE283, "\uE283", "Pad and texture" },
    { "bells", 0xE059, "\uE059", "Bells and mallets" },
    { "strings", 0xE900, "\uE900", "Strings" },
    { "brass", 0xE901, "\uE901", "Brass" },
    { "winds", 0xE902, "\uE902", "Saxophone and winds" },
    { "instrument", 0xE122, "\uE122", "Other instrument" },
    { "loop", 0xE494, "\uE494", "Loop and sample" },
    { "fx", 0xE412, "\uE412", "Effects and ambience" },
    { "bus", 0xE162, "\uE162", "Bus" },
    { "folder", 0xE0D7, "\uE0D7", "Folder" },
    { "click", 0xE6BC, "\uE6BC", "Click" },
    { "cue", 0xE0F1, "\uE0F1", "Cue mix" },
} };

// Null for a value outside the table, which each caller turns into its own fallback.
const IconEntry* entry_of(TrackIcon icon) noexcept {
    const auto index = static_cast<std::size_t>(icon);
    return index < k_icons.size() ? &k_icons[index] : nullptr;
}

// --- words of a name -----------------------------------------------------------

struct KeywordRow {
    // The icon for a name in which this row is the earliest one matched.
    TrackIcon icon;
    std::initializer_list<std::string_view> words;
};

// In priority order: the first row holding a word or a stem of the name wins.
const std::array<KeywordRow, 27> k_keyword_rows{ {
    { TrackIcon::Click, { "click", "clic", "metronome", "metro" } },
    { TrackIcon::Cue, { "cue", "cues", "phones", "headphones", "casque" } },
    { TrackIcon::Speech, { "speech", "talk", "dialog", "dialogue", "dialogues", "podcast", "interview", "host",
                           "guest", "narration", "narrator", "vo", "voiceover" } },
    { TrackIcon::Choir, { "bv", "bvs", "bgv", "bgvs", "backing", "backings", "backs", "choir", "choirs", "choeur",
                          "choeurs", "harmony", "harmonies", "harmo", "harmos" } },
    { TrackIcon::Vocals, { "vox", "vocal", "vocals", "voc", "vocs", "voice", "voices", "voix", "chant", "chanteur",
                           "chanteuse", "singer", "leadvox", "ldvox", "lv", "adlib", "adlibs" } },
    { TrackIcon::Hihat, { "hh", "hat", "hats", "hihat", "hihats", "charley", "charleston", "chh", "ohh" } },
    { TrackIcon::Cymbals, { "oh", "ohl", "ohr", "overhead", "overheads", "ride", "crash", "china", "splash", "cymbal",
                            "cymbals", "cym", "cymbale", "cymbales" } },
    { TrackIcon::Kick, { "kick", "kik", "kck", "bd", "bassdrum", "kickin", "kickout" } },
    { TrackIcon::Snare, { "snare", "snr", "sn", "sd", "rim", "caisse", "claire", "perc", "percs", "percussion",
                          "percussions", "conga", "congas", "bongo", "bongos", "shaker", "tamb", "tambourine",
                          "tambourin", "cajon", "timba", "timbale", "timbales", "clap", "claps" } },
    { TrackIcon::FloorTom, { "floor", "floortom", "ft" } },
    { TrackIcon::RackTom, { "tom", "toms", "rack", "racktom" } },
    { TrackIcon::DrumMachine, { "drummachine", "machine", "boite", "909", "707", "606", "linndrum", "beat", "beats" } },
    { TrackIcon::Drums, { "room", "rooms", "drum", "drums", "drumkit", "kit", "batterie", "breakbeat", "drumbus" } },
    { TrackIcon::Sub, { "sub", "subs", "808", "subbass" } },
    { TrackIcon::Bass, { "bass", "basse", "basses", "bassgtr", "contrebasse", "doublebass", "bassline" } },
    { TrackIcon::Electric, { "eg", "egtr", "elec", "electric", "electrique", "dist", "distortion", "crunch", "amp",
                             "lp", "strat", "tele", "riff", "riffs" } },
    { TrackIcon::Guitar, { "gtr", "gtrs", "guitar", "guitars", "guit", "guitare", "guitares", "acou", "acoustic",
                           "acgtr", "ag", "folk", "nylon", "classical", "ukulele", "uke", "banjo", "mandolin",
                           "mandoline" } },
    { TrackIcon::Piano, { "piano", "pianos", "pno", "grand", "keys", "rhodes", "wurli", "wurlitzer", "ep", "epiano",
                          "organ", "organs", "orgue", "hammond", "b3", "clav", "clavinet", "clavier", "mellotron",
                          "harpsichord", "clavecin" } },
    { TrackIcon::Synth, { "synth", "synths", "synthe", "synthes", "moog", "juno", "prophet", "lead", "leads", "arp",
                          "arps", "arpeggio", "pluck", "plucks", "seq", "sequence" } },
    { TrackIcon::Pad, { "pad", "pads", "nappe", "nappes", "drone", "drones", "texture", "textures", "ambient", "atmo",
                        "atmos" } },
    { TrackIcon::Bells, { "bell", "bells", "cloche", "cloches", "glock", "glockenspiel", "vibes", "vibraphone",
                          "marimba", "xylo", "xylophone", "chimes", "celesta" } },
    { TrackIcon::Strings, { "strings", "string", "str", "violin", "violins", "violon", "violons", "viola", "cello",
                            "cellos", "celli", "violoncelle", "orch", "orchestra", "orchestre", "cordes", "quartet",
                            "quatuor" } },
    { TrackIcon::Brass, { "brass", "horn", "horns", "trumpet", "trumpets", "tpt", "trombone", "trombones", "tbn",
                          "tuba", "cuivres", "trompette", "trompettes", "cor", "bugle" } },
    { TrackIcon::Winds, { "sax", "saxes", "saxophone", "saxophones", "tenor", "flute", "flutes", "clarinet",
                          "clarinette", "winds", "woodwinds", "bois", "oboe", "hautbois", "bassoon", "basson" } },
    { TrackIcon::Instrument, { "harp", "harpe", "accordion", "accordeon", "harmonica", "kalimba", "sitar" } },
    { TrackIcon::Loop, { "loop", "loops", "sample", "samples", "smp", "break", "breaks", "boucle" } },
    { TrackIcon::Fx, { "fx", "sfx", "verb", "reverb", "rev", "delay", "dly", "echo", "amb", "ambience", "ambiance",
                       "riser", "risers", "impact", "impacts", "whoosh", "noise", "plate" } },
} };

// One past the last row, so it loses to any real row when the smaller index is kept.
constexpr std::size_t k_no_row = k_keyword_rows.size();

// Every keyword with the first row that holds it.
const std::unordered_map<std::string_view, std::uint8_t>& keyword_rows() {
    // Built once, on the first call. The keys are views of string literals, so they stay valid for
    // the whole run.
    static const auto map = [] {
        std::unordered_map<std::string_view, std::uint8_t> m;
        // Rows go in from first to last and try_emplace leaves an existing entry alone, so a word
        // listed twice keeps its higher priority. The row index must fit the eight bits of the
        // mapped value.
        for (std::size_t row = 0; row < k_keyword_rows.size(); ++row)
            for (const std::string_view word : k_keyword_rows[row].words)
                m.try_emplace(word, static_cast<std::uint8_t>(row));
        return m;
    }();
    return map;
}

// The French accents that names are written with and without; other
// letters (œ among them) stay as they are.
char32_t fold_accent(char32_t c) noexcept {
    // Only lower-case letters are listed, so the caller has to lower the character first: É
    // becomes é and then e.
    switch (c) {
    case U'à': case U'â': case U'ä': return U'a';
    case U'ç': return U'c';
    case U'è': case U'é': case U'ê': case U'ë': return U'e';
    case U'î': case U'ï': return U'i';
    case U'ô': case U'ö': return U'o';
    case U'ù': case U'û': case U'ü': return U'u';
    default: return c;
    }
}

bool is_ascii_digit(char c) noexcept { return c >= '0' && c <= '9'; }

// The name lower-cased and folded, with a blank for every character that is
// neither a letter nor a number.
void fold_name(std::string_view name, std::string& out) {
    // The buffer is reused between calls, so the previous name has to go first.
    out.clear();
    out.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then
        // pass for ASCII.
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x80) {
            const char c = static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
            // "Kick_In-2" becomes "kick in 2".
            out.push_back((c >= 'a' && c <= 'z') || is_ascii_digit(c) ? c : ' ');
            ++i;
            continue;
        }
        utf8proc_int32_t cp = 0;
        const auto used = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(name.data() + i),
                                           static_cast<utf8proc_ssize_t>(name.size() - i), &cp);
        // An invalid sequence counts as one blank and reading resumes at the next byte. Without
        // this branch the index would stand still or move backwards.
        if (used <= 0) {
            out.push_back(' ');
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(used);
        const auto lower = static_cast<char32_t>(utf8proc_tolower(cp));
        // Punctuation beyond ASCII, such as a long dash, separates words just as a hyphen does.
        if (!editors::is_letter_or_digit(static_cast<std::int32_t>(lower))) {
            out.push_back(' ');
            continue;
        }
        // Four bytes hold the longest UTF-8 form of a code point.
        utf8proc_uint8_t bytes[4];
        const auto length = utf8proc_encode_char(static_cast<utf8proc_int32_t>(fold_accent(lower)), bytes);
        out.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
    }
}

// What the words and stems of a name say, gathered word by word.
struct NameEvidence {
    // Stays false for a name that is empty or holds only separators; a bare number does count as a
    // word.
    bool any_word = false;
    bool tom = false;
    bool bass_or_floor = false;
    // "Grosse caisse" is the French kick drum, while "caisse" alone leads to the snare row.
    bool grosse = false;
    bool bass = false;
    bool drum = false;
    // Kept as a flag because the numbers are open-ended and could not be listed as keywords.
    bool t_number = false;
    // The smallest row index met so far, which is the highest priority; word order in the name
    // plays no part.
    std::size_t row = k_no_row;

    // Called for a whole word and again for its stem. Flags are only ever raised and the row only
    // ever drops, so the order of the calls does not matter.
    void take(std::string_view w, const std::unordered_map<std::string_view, std::uint8_t>& rows) {
        tom = tom || w == "tom" || w == "toms";
        bass_or_floor = bass_or_floor || w == "bass" || w == "basse" || w == "floor";
        grosse = grosse || w == "grosse";
        bass = bass || w == "bass";
        drum = drum || w == "drum";
        if (const auto it = rows.find(w); it != rows.end())
            row = std::min<std::size_t>(row, it->second);
    }

    // Weighs the word as written and then without its trailing digits. "kick2" is no keyword but
    // its stem "kick" is; "808" and "b3" match whole, before any digit is dropped.
    void word(std::string_view w, const std::unordered_map<std::string_view, std::uint8_t>& rows) {
        any_word = true;
        take(w, rows);
        std::size_t stem = w.size();
        while (stem > 0 && is_ascii_digit(w[stem - 1]))
            --stem;
        // Skips the stem when the word is all digits, which would leave it empty, or has none at
        // the end, which would take the same word twice.
        if (stem > 0 && stem < w.size())
            take(w.substr(0, stem), rows);
        // t1, t12: a numbered tom.
        t_number = t_number || (stem == 1 && w.size() > 1 && w[0] == 't');
    }
};

NameEvidence evidence_of(std::string_view name) {
    // One buffer per thread spares an allocation per name. The words are views into it and last
    // only until the next call, so the evidence keeps flags and a row number, never a view.
    thread_local std::string folded;
    fold_name(name, folded);
    const auto& rows = keyword_rows();
    NameEvidence e;
    std::size_t i = 0;
    while (i < folded.size()) {
        if (folded[i] == ' ') {
            ++i;
            continue;
        }
        // For the last word find returns npos, which the minimum turns into the end of the text.
        const std::size_t end = std::min(folded.find(' ', i), folded.size());
        e.word(std::string_view(folded).substr(i, end - i), rows);
        i = end;
    }
    return e;
}

// The icon the words decide, or none.
std::optional<TrackIcon> icon_of_words(const NameEvidence& e) {
    // Pairs of words come before single keywords. "Tom basse" is a floor tom here, though by rows
    // alone the rack tom would win.
    if (e.tom && e.bass_or_floor)
        return TrackIcon::FloorTom;
    // "Bass drum" must be caught here, since the rows would give the drum kit for "drum".
    if (e.grosse || (e.bass && e.drum))
        return TrackIcon::Kick;
    // Also ahead of the rows, so "T1 kick" is a rack tom.
    if (e.t_number)
        return TrackIcon::RackTom;
    if (e.row < k_no_row)
        return k_keyword_rows[e.row].icon;
    return std::nullopt;
}

// --- roles ---------------------------------------------------------------------

// The icon of each preparation role in the role order, and the guess that
// wins over it when the name said more (a floor tom among the toms).
struct RoleIcon {
    std::optional<TrackIcon> icon; // none: the guess
    std::optional<TrackIcon> keeps;
};

using Role = dsp::TrackRole::Kind;

// Gives the icon for a role and the one guess that may stand against it. A kind without a case
// ends in the empty pair, which leaves the guess in charge.
RoleIcon role_icon(Role role) noexcept {
    using I = TrackIcon;
    switch (role) {
    case Role::VocalMale:
    case Role::VocalFemale:
    // The role tells a voice but not whether it sings, so a name such as "Podcast" keeps its
    // speech icon.
    case Role::Whistling: return { I::Vocals, I::Speech };
    case Role::BackingVocals: return { I::Choir, std::nullopt };
    case Role::Kick: return { I::Kick, std::nullopt };
    case Role::Snare: return { I::Snare, std::nullopt };
    case Role::Toms: return { I::RackTom, I::FloorTom };
    case Role::Hihat: return { I::Hihat, std::nullopt };
    case Role::Overheads: return { I::Cymbals, std::nullopt };
    case Role::Drums:
    case Role::HandDrums:
    case Role::Cajon:
    // A guess of drum machine survives; any other guess, a snare for instance, gives way to the
    // kit.
    case Role::Claps: return { I::Drums, I::DrumMachine };
    case Role::Shaker:
    case Role::Tambourine:
    case Role::Cowbell: return { I::Bells, std::nullopt };
    case Role::Bass: return { I::Bass, I::Sub };
    case Role::ElectricGuitar: return { I::Electric, std::nullopt };
    case Role::AcousticGuitar: return { I::Guitar, std::nullopt };
    case Role::Keys: return { I::Piano, std::nullopt };
    case Role::Synth: return { I::Synth, I::Pad };
    case Role::Strings: return { I::Strings, std::nullopt };
    case Role::Brass: return { I::Brass, I::Winds };
    case Role::Other: break;
    }
    return {};
}

// These role names are tested before the general role lookup and all lead to the effects icon.
bool is_space_role(std::string_view role) noexcept {
    return role == "space" || role == "space_plate" || role == "space_room" || role == "space_echo";
}

// A clip with an empty note list does not count, so a MIDI clip nobody has filled leaves the
// choice to later clues.
bool has_notes(const Track& track) {
    return std::any_of(track.clips.begin(), track.clips.end(),
                       [](const Clip& c) { return c.notes.has_value() && !(*c.notes)->empty(); });
}

// When no word decided: the track's kind, inserts, notes and place.
TrackIcon fallback_icon(const Project& project, const Track& track, bool amp, std::uint64_t depth) {
    // The first clue that applies wins, so the order below is the priority. A VCA shows the bus
    // icon and a bus track the folder icon, whatever they contain or receive.
    if (track.kind == TrackKind::Vca)
        return TrackIcon::Bus;
    if (track.kind == TrackKind::Bus)
        return TrackIcon::Folder;
    if (!track.inserts.empty()) {
        // Only the first insert can mark an instrument track. The drum instrument is named before
        // the descriptor lookup, so it gets its own icon and not the synth's.
        const std::string& first = track.inserts.front().effect;
        if (first == "drums")
            return TrackIcon::DrumMachine;
        if (const dsp::ProcessorDescriptor* d = dsp::find_descriptor(first); d != nullptr && d->instrument)
            return TrackIcon::Synth;
    }
    if (has_notes(track))
        return TrackIcon::Synth;
    if (amp)
        return TrackIcon::Electric;
    // From depth 0 at most four parents up are asked. The limit also ends the walk should parents
    // form a loop.
    if (depth <= 3 && track.parent) {
        if (const Track* parent = project.track(*track.parent)) {
            const TrackIcon p = guess_track_icon(project, *parent, depth + 1);
            // A parent's general icon says nothing about the child. "Audio 3" inside "Drums" takes
            // the drum kit, but inside a plain folder it goes on to the checks below.
            if (p != TrackIcon::Waveform && p != TrackIcon::Bus && p != TrackIcon::Folder)
                return p;
        }
    }
    const auto& tracks = project.tracks;
    // An empty parent never equals an id, so top-level tracks do not match.
    if (std::any_of(tracks.begin(), tracks.end(), [&](const auto& t) { return t->parent == track.id; }))
        return TrackIcon::Folder;
    // Tested before the sends: a track with clips of its own keeps the audio icon even when others
    // feed it.
    if (!track.clips.empty())
        return TrackIcon::Waveform;
    const auto feeds = [&](const auto& t) {
        return std::any_of(t->sends.begin(), t->sends.end(), [&](const TrackSend& s) { return s.target == track.id; });
    };
    // No clips and no children, but something sends here: the track serves as a bus.
    if (std::any_of(tracks.begin(), tracks.end(), feeds))
        return TrackIcon::Bus;
    return TrackIcon::Waveform;
}

} // namespace

// Lets callers walk the icons by number; the check keeps the cast inside the enum.
std::optional<TrackIcon> track_icon_at(std::size_t index) noexcept {
    if (index >= track_icon_count)
        return std::nullopt;
    return static_cast<TrackIcon>(index);
}

std::string_view track_icon_key(TrackIcon icon) noexcept {
    const IconEntry* e = entry_of(icon);
    return e != nullptr ? e->key : std::string_view{};
}

// The position of the matching row is the icon. A key not in the table gives none, and track_icon
// then goes on as if nothing was chosen.
std::optional<TrackIcon> track_icon_of_key(std::string_view key) noexcept {
    for (std::size_t i = 0; i < k_icons.size(); ++i)
        if (k_icons[i].key == key)
            return static_cast<TrackIcon>(i);
    return std::nullopt;
}

char32_t track_icon_code_point(TrackIcon icon) noexcept {
    const IconEntry* e = entry_of(icon);
    return e != nullptr ? e->code_point : 0;
}

std::string_view track_icon_glyph(TrackIcon icon) noexcept {
    const IconEntry* e = entry_of(icon);
    return e != nullptr ? e->glyph : std::string_view{};
}

std::string_view track_icon_label(TrackIcon icon) {
    const IconEntry* e = entry_of(icon);
    // An icon outside the table is called "Other instrument" instead of showing an empty label.
    // The translation happens on each call, since the table holds the source text.
    return editors::tr(e != nullptr ? e->label : k_icons[static_cast<std::size_t>(TrackIcon::Instrument)].label);
}

// Words first, everything else after. Outside callers start at depth 0; only the step to a parent
// passes more.
TrackIcon guess_track_icon(const Project& project, const Track& track, std::uint64_t depth) {
    const bool amp = std::any_of(track.inserts.begin(), track.inserts.end(),
                                 [](const Insert& i) { return i.effect == "amp_rig"; });
    const NameEvidence words = evidence_of(track.name);
    if (words.any_word) {
        // An amp rig turns an acoustic guitar into an electric one: "Gtr 1" with the rig shows the
        // electric icon. Other words are not affected by it.
        if (const auto icon = icon_of_words(words))
            return *icon == TrackIcon::Guitar && amp ? TrackIcon::Electric : *icon;
    }
    return fallback_icon(project, track, amp, depth);
}

TrackIcon track_icon(const Project& project, const Track& track) {
    if (track.icon) {
        if (const auto chosen = track_icon_of_key(*track.icon))
            return *chosen;
    }
    // Needed even for a prepared track, because the guess may be finer than the role.
    const TrackIcon g = guess_track_icon(project, track, 0);
    if (!track.prepared)
        return g;
    const std::string& role = track.prepared->instrument;
    if (is_space_role(role))
        return TrackIcon::Fx;
    // A role id that is not known leaves the guess in place.
    const auto known = dsp::TrackRole::from_id(role);
    if (!known)
        return g;
    const RoleIcon mapped = role_icon(known->kind);
    // With the toms role, "Floor tom" keeps its floor tom, while any other guess becomes the rack
    // tom.
    if (!mapped.icon || (mapped.keeps && g == *mapped.keeps))
        return g;
    return *mapped.icon;
}

} // namespace orvella::ui
