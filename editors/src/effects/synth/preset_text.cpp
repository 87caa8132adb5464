// The synthesizer's preset text: one settings line, one routings line and
// four macro lines become the parameter map of one preset. The texts are the
// program's own table, so every fault is fatal and names the preset; nothing
// partial is ever returned.

#include <orvella/editors/effects/synth/synth_presets.hpp>

#include <orvella/editors/effects/synth/synth_values.hpp>

#include <orvella/core/text.hpp>
#include <orvella/dsp/processor_registry.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orvella::editors {
namespace {

struct Word {
    std::string_view word;
    float value;
};

// Oscillator waves: the wave value and, for the wavetable words, the table.
struct WaveWord {
    std::string_view word;
    float wave;
    // Empty for the plain waves, whose settings then leave the table parameter unset.
    std::optional<float> table;
};

// The wavetable words share this wave value and differ only in their table number.
constexpr float k_wavetable = 4.0f;
const std::array<WaveWord, 12> k_waves{ {
    { "saw", 0.0f, std::nullopt },
    { "square", 1.0f, std::nullopt },
    { "sine", 2.0f, std::nullopt },
    { "triangle", 3.0f, std::nullopt },
    { "basic", k_wavetable, 0.0f },
    { "harmonics", k_wavetable, 1.0f },
    { "pwm", k_wavetable, 2.0f },
    { "vocal", k_wavetable, 3.0f },
    { "metallic", k_wavetable, 4.0f },
    { "sync", k_wavetable, 5.0f },
    { "fold", k_wavetable, 6.0f },
    { "organ", k_wavetable, 7.0f },
} };

constexpr std::array<Word, 6> k_filter_types{ {
    { "lp12", 0 }, { "lp24", 1 }, { "ladder", 2 }, { "hp", 3 }, { "bp", 4 }, { "notch", 5 },
} };
constexpr std::array<Word, 6> k_lfo_shapes{ {
    { "sine", 0 }, { "triangle", 1 }, { "sawup", 2 }, { "sawdown", 3 }, { "square", 4 }, { "random", 5 },
} };
constexpr std::array<Word, 3> k_voice_modes{ { { "poly", 0 }, { "mono", 1 }, { "legato", 2 } } };
constexpr std::array<Word, 5> k_arp_orders{ {
    { "up", 0 }, { "down", 1 }, { "updown", 2 }, { "random", 3 }, { "played", 4 },
} };
// The word "0" is the same octave, the last choice.
constexpr std::array<Word, 3> k_sub_octaves{ { { "-1", 0 }, { "-2", 1 }, { "0", 2 } } };

// The macros (sources 7 to 10) are sources only through the macro lines.
constexpr std::array<Word, 7> k_sources{ {
    { "", 0 }, { "lfo1", 1 }, { "lfo2", 2 }, { "env2", 3 }, { "velocity", 4 }, { "wheel", 5 }, { "pressure", 6 },
} };

// The routing target words by ModTarget value.
constexpr std::array<std::string_view, k_mod_target_count> k_target_words{
    "",      "pitch",  "osc1_pitch", "osc2_pitch", "osc1_level", "osc2_level", "sub",        "noise",
    "cutoff", "resonance", "drive",  "volume",     "pos1",       "pos2",       "fm",         "chorus",
    "delay", "reverb", "detune",     "attack",     "decay",      "release",    "env_amount", "lfo1_rate",
    "lfo2_rate", "lfo1_depth", "lfo2_depth", "env2_depth",
};

// Macro targets whose parameter a macro raises from zero: the macro takes
// over the parameter's value as its start position.
struct LinearTarget {
    std::string_view word;
    std::string_view param;
    // How far an amount of 100 moves the parameter, in the parameter's own unit: with 50 for
    // detune, an amount of 40 adds 20.
    float full_scale;
};
// The routing word and the parameter id often differ, as "sub" and "sub_level" do, so code that
// reads or sets the parameter must use param. Every word here must also be a target word, or
// claim_slot refuses it.
constexpr std::array<LinearTarget, 16> k_linear_targets{ {
    { "fm", "fm", 100 },
    { "sub", "sub_level", 100 },
    { "pos1", "osc1_position", 100 },
    { "pos2", "osc2_position", 100 },
    { "noise", "noise", 100 },
    { "drive", "drive", 100 },
    { "delay", "fx_delay", 100 },
    { "chorus", "fx_chorus", 100 },
    { "reverb", "fx_reverb", 100 },
    { "detune", "detune", 50 },
    { "resonance", "resonance", 95 },
    { "osc2_level", "osc2_level", 100 },
    { "env_amount", "env_amount", 100 },
    { "lfo1_depth", "lfo1_depth", 100 },
    { "lfo2_depth", "lfo2_depth", 100 },
    { "env2_depth", "env2_depth", 100 },
} };

// Macro targets the synthesizer scales by a factor per full turn: the
// parameter is divided back so that the macro's start gives the set value.
struct ScaledTarget {
    std::string_view word;
    float factor;
};
// Here the routing word is the parameter id as well, and automatic_start looks it up as such.
constexpr std::array<ScaledTarget, 6> k_scaled_targets{ {
    { "attack", 100 }, { "decay", 30 }, { "release", 30 }, { "cutoff", 32 }, { "lfo1_rate", 8 }, { "lfo2_rate", 8 },
} };

// Macro n is source 6 + n with n counted from 1, so the first macro is source 7.
constexpr std::size_t k_macro_source_base = 6;

template <std::size_t N>
std::optional<float> look_up(const std::array<Word, N>& table, std::string_view word) {
    for (const Word& w : table)
        if (w.word == word)
            return w.value;
    return std::nullopt;
}

// The pointer leads into a constant table and stays valid; null means that the word is not a
// linear target, which is no fault.
const LinearTarget* linear_macro_target(std::string_view word) {
    for (const LinearTarget& t : k_linear_targets)
        if (t.word == word)
            return &t;
    return nullptr;
}

const ScaledTarget* scaled_macro_target(std::string_view word) {
    for (const ScaledTarget& t : k_scaled_targets)
        if (t.word == word)
            return &t;
    return nullptr;
}

/** Every piece between separators, empty ones included. */
std::vector<std::string_view> split_at(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == std::string_view::npos) {
            // Reached for an empty text too, so there is always at least one piece and callers may
            // read the first without a check. A text that ends in a separator gives a last empty
            // piece.
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

// The word points into the preset's own text. The amount starts as written and may be replaced by
// automatic_start before it is stored.
struct MacroTarget {
    std::string_view word;
    float amount;
};

/** The state of one preset's conversion. */
class PresetParser {
public:
    // Keeps a reference, and the pieces cut from the texts are views into them, so the entry must
    // outlive the parser.
    explicit PresetParser(const SynthPreset& entry) : entry_(entry) {}

    // The order carries meaning. Settings come first because an automatic macro reads and changes
    // them; routings come before macros because both draw slot numbers from one counter. The two
    // lists are merged last, so a routing or macro value replaces a setting with the same id. The
    // members are moved from, so a parser can run only once.
    Preset run() {
        for (const std::string_view word : split_white_space(entry_.settings))
            settings_word(word);
        for (const std::string_view piece : split_at(entry_.routings, ','))
            routing_piece(trim_white_space(piece));
        // Macro numbers in parameter ids count from 1, the array from 0.
        for (std::size_t n = 1; n <= k_synth_macros; ++n)
            macro_line(n, entry_.macros[n - 1]);
        for (auto& [id, value] : routing_list_)
            params_.insert_or_assign(std::move(id), value);
        for (auto& [id, value] : macro_list_)
            params_.insert_or_assign(std::move(id), value);
        return Preset{ .name = entry_.name, .params = std::move(params_), .state = std::nullopt,
                       .source = PresetSource::Factory };
    }

private:
    // Never returns, which lets callers use a checked value right after the call without an else.
    // The length goes to the format because a view need not end in a zero.
    [[noreturn]] void fail(std::string_view what) const {
        std::fprintf(stderr, "%s: %.*s\n", entry_.name.c_str(), static_cast<int>(what.size()), what.data());
        std::abort();
    }

    // A later value replaces an earlier one, so the last of two equal keys wins.
    void set(std::string id, float value) { params_.insert_or_assign(std::move(id), value); }

    // Reads "on" as 1, "off" as 0 and otherwise a decimal number that must fill the whole text:
    // "12x", an empty text or a leading space ends the program.
    float parse_number(std::string_view text) const {
        if (text == "on")
            return 1.0f;
        if (text == "off")
            return 0.0f;
        std::string_view digits = text;
        // from_chars takes a minus but no plus, so one plus is removed. In "+-5" and "++5" it
        // stays, and the conversion then refuses the text.
        if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-' && digits[1] != '+')
            digits.remove_prefix(1);
        float value = 0.0f;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (digits.empty() || error != std::errc{} || end != digits.data() + digits.size())
            fail(std::string(text) + " is not a number");
        return value;
    }

    // Missing fields are fatal, but surplus ones go unnoticed, as no caller compares the number of
    // parts.
    float field_number(const std::vector<std::string_view>& parts, std::size_t index, std::string_view key) const {
        if (index >= parts.size())
            fail(std::string(key) + " lacks a value");
        return parse_number(parts[index]);
    }

    template <std::size_t N>
    float word_value(const std::array<Word, N>& table, std::string_view word) const {
        const auto value = look_up(table, word);
        if (!value)
            fail("no " + std::string(word));
        return *value;
    }

    // Returns a reference into the constant table. The function can end without a return because
    // fail does not come back.
    const WaveWord& parse_wave(std::string_view word) const {
        for (const WaveWord& w : k_waves)
            if (w.word == word)
                return w;
        fail("no " + std::string(word));
    }

    // Splits at the first equals sign, then the value at colons. "osc2=pwm:1:0:80" sets osc2_wave
    // 4, osc2_voices 1, osc2_detune 0, osc2_level 80 and osc2_table 2. A key without a branch of
    // its own is used as the parameter id just as written and needs a plain number; it is not
    // looked up in the synthesizer's parameters.
    void settings_word(std::string_view word) {
        const std::size_t eq = word.find('=');
        if (eq == std::string_view::npos)
            fail(std::string(word) + " is not id=value");
        const std::string_view key = word.substr(0, eq);
        const std::string_view value = word.substr(eq + 1);
        const std::vector<std::string_view> parts = split_at(value, ':');
        auto field = [&](std::size_t index) { return field_number(parts, index, key); };
        if (key == "osc1" || key == "osc2") {
            // The first oscillator's wave and detune ids carry no number, unlike its voices and
            // table, so the ids cannot be built from the key.
            const bool first = key == "osc1";
            const WaveWord& wave = parse_wave(parts[0]);
            set(first ? "wave" : "osc2_wave", wave.wave);
            set(first ? "osc1_voices" : "osc2_voices", field(1));
            set(first ? "detune" : "osc2_detune", field(2));
            // Only the second oscillator has a level field; its absence is fatal there.
            if (!first)
                set("osc2_level", field(3));
            if (wave.table)
                set(first ? "osc1_table" : "osc2_table", *wave.table);
        } else if (key == "filter") {
            set("filter_type", word_value(k_filter_types, parts[0]));
            set("cutoff", field(1));
            set("resonance", field(2));
            set("env_amount", field(3));
        } else if (key == "adsr" || key == "env2") {
            // The main envelope uses the bare ids, such as "attack", and the second one puts
            // "env2_" before them.
            const std::string prefix = key == "adsr" ? "" : "env2_";
            set(prefix + "attack", field(0));
            set(prefix + "decay", field(1));
            set(prefix + "sustain", field(2));
            set(prefix + "release", field(3));
        } else if (key == "lfo1" || key == "lfo2") {
            lfo_word(std::string(key), parts);
        } else if (key == "mode") {
            set("mode", word_value(k_voice_modes, value));
        } else if (key == "arp_mode") {
            set("arp_mode", word_value(k_arp_orders, value));
        } else if (key == "sub_octave") {
            set("sub_octave", word_value(k_sub_octaves, value));
        } else if (key == "arp_note" || key == "fx_delay_note") {
            // Note lengths are written as words and stored as their number; a plain number is
            // accepted only if note_value_from_word knows it.
            const auto note = note_value_from_word(value);
            if (!note)
                fail("no note " + std::string(value));
            set(std::string(key), static_cast<float>(*note));
        } else {
            set(std::string(key), parse_number(value));
        }
    }

    // Takes shape, rate and an optional "free". "lfo1=sine:2.5:free" sets lfo1_shape 0, lfo1_rate
    // 2.5 and lfo1_retrig 0. A third field with other text changes nothing.
    void lfo_word(const std::string& key, const std::vector<std::string_view>& parts) {
        set(key + "_shape", word_value(k_lfo_shapes, parts[0]));
        if (parts.size() < 2)
            fail(key + " lacks a rate");
        // A note word is tried first and switches sync on; anything else must be a number. In that
        // case sync is not written, so an earlier setting or the default holds.
        if (const auto note = note_value_from_word(parts[1])) {
            set(key + "_sync", 1.0f);
            set(key + "_note", static_cast<float>(*note));
        } else {
            set(key + "_rate", parse_number(parts[1]));
        }
        if (parts.size() > 2 && parts[2] == "free")
            set(key + "_retrig", 0.0f);
    }

    // Reads one "lfo1>cutoff 25". An empty piece is skipped, so a preset may have an empty
    // routings line.
    void routing_piece(std::string_view piece) {
        if (piece.empty())
            return;
        const std::size_t gt = piece.find('>');
        if (gt == std::string_view::npos)
            fail(std::string(piece) + " is not source>target amount");
        const std::string_view rest = piece.substr(gt + 1);
        // The space is sought only behind the arrow, and just one may stand before the amount,
        // because parse_number does not skip spaces.
        const std::size_t space = rest.find(' ');
        if (space == std::string_view::npos)
            fail(std::string(piece) + " lacks an amount");
        const std::string_view source_word = piece.substr(0, gt);
        const std::size_t source = static_cast<std::size_t>(word_value(k_sources, source_word));
        const std::size_t slot = claim_slot(source, rest.substr(0, space));
        record_slot(slot, parse_number(rest.substr(space + 1)));
    }

    /** Numbers the next slot for a routing and checks its source and target;
        the amount is recorded once it is known. */
    std::size_t claim_slot(std::size_t source, std::string_view target_word) {
        // Slots count from 1, and the limit covers the routings and all macro targets together.
        const std::size_t n = ++slot_count_;
        if (n > k_synth_mod_slots)
            fail("more than " + std::to_string(k_synth_mod_slots) + " routings");
        // The position of a word in the table is its target value, so the table's order must not
        // change.
        const auto target = std::find(k_target_words.begin(), k_target_words.end(), target_word);
        if (target == k_target_words.end())
            fail("no " + std::string(target_word));
        const auto index = static_cast<std::size_t>(target - k_target_words.begin());
        if (!routing_allowed(source, index))
            fail(std::string(mod_sources()[source].name) + " cannot move " + std::string(target_word));
        // Kept in a list rather than in params_, so current() does not see routing values while
        // the macros are worked out.
        routing_list_.emplace_back(mod_source_id(n), static_cast<float>(source));
        routing_list_.emplace_back(mod_target_id(n), static_cast<float>(index));
        return n;
    }

    void record_slot(std::size_t slot, float amount) { routing_list_.emplace_back(mod_amount_id(slot), amount); }

    // Reads "Name@30: cutoff 40, reverb 20". With a start after the at sign the amounts are stored
    // as written; without one, automatic_start may choose the start and change both amounts and
    // settings.
    void macro_line(std::size_t n, std::string_view line) {
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            fail(std::string(line) + " is not Name: target amount");
        const std::string_view head = line.substr(0, colon);
        const std::size_t at = head.find('@');
        // Without an at sign the position is npos, and substr then takes the whole head.
        const std::string_view name = head.substr(0, at);
        std::optional<float> start;
        if (at != std::string_view::npos)
            start = parse_number(head.substr(at + 1));
        const auto name_index = find_macro_name(name);
        if (!name_index)
            fail("no " + std::string(name));
        macro_list_.emplace_back(macro_name_id(n), static_cast<float>(*name_index));

        std::vector<MacroTarget> targets;
        // Unlike a routings line, an empty piece is fatal here, so every macro needs a target and
        // a trailing comma is refused.
        for (const std::string_view piece : split_at(line.substr(colon + 1), ',')) {
            const std::string_view target = trim_white_space(piece);
            const std::size_t space = target.find(' ');
            if (space == std::string_view::npos)
                fail(std::string(piece) + " lacks an amount");
            targets.push_back({ target.substr(0, space), parse_number(target.substr(space + 1)) });
        }
        // Must come before the slots are recorded below, since it can replace the amounts in
        // targets.
        if (!start)
            start = automatic_start(targets);
        // A start of zero is not stored. Writing "@0" therefore keeps the amounts from being
        // rebased while the macro's own parameter is left alone.
        if (start && *start > 0.0f)
            macro_list_.emplace_back(macro_id(n), *start);
        for (const MacroTarget& target : targets) {
            const std::size_t slot = claim_slot(k_macro_source_base + n, target.word);
            record_slot(slot, target.amount);
        }
    }

    // The descriptor supplies defaults and ranges; without it no automatic start could be
    // computed, so its absence ends the program.
    const dsp::ProcessorDescriptor& synth() const {
        const dsp::ProcessorDescriptor* descriptor = dsp::find_descriptor("synth");
        if (descriptor == nullptr) {
            std::fprintf(stderr, "the synth\n");
            std::abort();
        }
        return *descriptor;
    }

    const dsp::ParamSpec* spec(std::string_view id) const {
        for (const dsp::ParamSpec& p : synth().params)
            if (p.id == id)
                return &p;
        return nullptr;
    }

    /** A parameter's value so far: the map's, else its default. */
    std::optional<float> current(std::string_view id) const {
        // The map is keyed by std::string, so the view has to be copied for the search.
        if (const auto it = params_.find(std::string(id)); it != params_.end())
            return it->second;
        if (const dsp::ParamSpec* p = spec(id))
            return p->default_value;
        return std::nullopt;
    }

    // Tells whether an earlier automatic macro has already taken over this target. Its parameter
    // is zero by then, and a second macro must leave it as it is.
    bool rebased(std::string_view word) const {
        return std::find(rebased_.begin(), rebased_.end(), word) != rebased_.end();
    }

    /** Finds where an automatic macro starts and rebases what it moves from
        there; none when no target can give a start (the macro stays as
        written). All in 32-bit floats in the order written. */
    std::optional<float> automatic_start(std::vector<MacroTarget>& targets) {
        // The first loop finds the start, the second applies it. With fx_reverb at 20 and "reverb
        // 60" the start is 20 / (60 + 20) = 0.25, the amount becomes 80 and the parameter 0. At a
        // quarter turn the macro then adds 20 again, and a full turn still reaches 80.
        std::optional<float> position;
        for (const MacroTarget& t : targets) {
            const LinearTarget* linear = linear_macro_target(t.word);
            // Written as a negated comparison so that NaN is turned away along with zero and
            // negative amounts.
            if (linear == nullptr || !(t.amount > 0.0f) || rebased(t.word))
                continue;
            const auto v = current(linear->param);
            if (!v || !(*v > 0.0f))
                continue;
            // The set value's share of the full reach, rounded to hundredths. Detune 10 with an
            // amount of 40 gives 10 / (20 + 10), so 0.33.
            position = std::round(*v / (t.amount / 100.0f * linear->full_scale + *v) * 100.0f) / 100.0f;
            // One position serves the whole macro, so the first suitable target in the written
            // order decides it.
            break;
        }
        if (!position)
            return std::nullopt;
        const float s = *position;
        for (MacroTarget& t : targets) {
            if (const LinearTarget* linear = linear_macro_target(t.word)) {
                if (!(t.amount > 0.0f) || rebased(t.word))
                    continue;
                // Read before the parameter is set to zero below, as the new amount and the detune
                // step need the old value.
                const float v = current(linear->param).value_or(0.0f);
                const float full = linear->full_scale;
                // The new amount covers the old value and the old reach together, in whole per
                // cent of full scale and at most 100: an amount of 90 on a value of 30 gives 100,
                // not 120.
                t.amount = std::round(std::min(100.0f, (t.amount / 100.0f * full + v) / full * 100.0f));
                set(std::string(linear->param), 0.0f);
                // Makes later macros, and a second mention in this one, pass over the word.
                rebased_.push_back(t.word);
                // The second oscillator's detune loses the same amount but stops at zero: 18 with
                // v = 12 becomes 6.
                if (t.word == "detune")
                    set("osc2_detune", std::max(current("osc2_detune").value_or(0.0f) - v, 0.0f));
            } else if (const ScaledTarget* scaled = scaled_macro_target(t.word)) {
                const dsp::ParamSpec* p = spec(t.word);
                if (p == nullptr)
                    continue;
                // A synced LFO takes its speed from the note, so its rate stays as set. Sync is a
                // float, and half or more counts as on.
                if ((t.word == "lfo1_rate" && current("lfo1_sync").value_or(0.0f) >= 0.5f) ||
                    (t.word == "lfo2_rate" && current("lfo2_sync").value_or(0.0f) >= 0.5f))
                    continue;
                const float c = current(t.word).value_or(0.0f);
                // The factor already in effect at the start position. A cutoff of 2000 with amount
                // 50 and s = 0.4 gives 32^0.2 = 2 and is stored as 1000. A negative amount gives a
                // factor below 1 and raises the stored value. The amount itself is not changed.
                const float f = std::pow(scaled->factor, t.amount * s / 100.0f);
                set(std::string(t.word), std::clamp(c / f, p->min, p->max));
            }
        }
        // From a 0..1 position to the macro parameter's 0..100.
        return 100.0f * s;
    }

    const SynthPreset& entry_;
    std::map<std::string, float> params_;
    // The last slot number handed out; zero means none yet.
    std::size_t slot_count_ = 0;
    std::vector<std::pair<std::string, float>> routing_list_;
    std::vector<std::pair<std::string, float>> macro_list_;
    // Target words, not parameter ids, taken over by automatic macros. Kept across all macro lines
    // of the preset.
    std::vector<std::string_view> rebased_;
};

} // namespace

// A fresh parser for each call, because run() leaves its members moved from.
Preset parse_synth_preset(const SynthPreset& entry) { return PresetParser(entry).run(); }

} // namespace orvella::editors
