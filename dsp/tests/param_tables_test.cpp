/*
 * Checks the parameter, meter and file tables of the built-in processors without running any
 * audio. Two helpers find a processor by id and a parameter by its zero-based place, and the tests
 * compare the result with rows written here, with index formulas or with a tab-separated file read
 * at run time. Position matters throughout: a parameter inserted in the middle of a list moves
 * those after it, and the expectations for their old places then fail. A new processor outside the
 * Chains category needs rows in the file and a new total in the test that reads it.
 */
#include <orvella/dsp/processor_registry.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

// An unknown id records a failure and then yields the first built-in descriptor, so that callers
// can hold a reference without a null check. The test goes on after that, and further mismatches
// under the same trace may only follow from the wrong id.
const ProcessorDescriptor& descriptor(std::string_view id) {
    const auto* d = find_descriptor(id);
    if (d == nullptr) {
        ADD_FAILURE() << "no descriptor " << id;
        return builtin_descriptors().front();
    }
    return *d;
}

// Looks up by place, not by id, because the order of the parameters is part of what is tested. at
// checks the index, so a list that is too short throws instead of being read past its end.
const ParamSpec& param(std::string_view processor, std::size_t index) {
    return descriptor(processor).params.at(index);
}

TEST(ParamTables, EveryParameterIsWellFormed) {
    // The closed list of unit spellings. The empty string stands for a parameter without a unit; a
    // new unit has to be added here before a table can use it.
    const std::set<std::string> units{ "",     "Hz",     "dB",      "ms",   "s",     "%",
                                       "st",   "ct",     "cents",   ":1",   "°",     "oct",
                                       "semi", "voices", "octaves", "dB/s", "dB/oct" };
    for (const auto& d : builtin_descriptors()) {
        // Made anew for each processor: ids must be unique within one processor, while different
        // processors may share an id such as "attack" or "voices".
        std::set<std::string> ids;
        for (std::size_t i = 0; i < d.params.size(); ++i) {
            const auto& p = d.params[i];
            SCOPED_TRACE(d.id + " #" + std::to_string(i) + " " + p.id);
            // insert reports false in second when the id was already there, so this both collects
            // the id and finds the duplicate.
            EXPECT_TRUE(ids.insert(p.id).second) << "duplicate id";
            EXPECT_FALSE(p.id.empty());
            EXPECT_FALSE(p.name.empty());
            EXPECT_TRUE(units.count(p.unit)) << p.unit;
            // Strictly less: a parameter with only one possible value is not allowed, and so a
            // choice needs at least two labels.
            EXPECT_LT(p.min, p.max);
            EXPECT_GE(p.default_value, p.min);
            EXPECT_LE(p.default_value, p.max);
            EXPECT_TRUE(p.flag == 0 || p.flag == 1);
            // A switch is a plain 0 or 1 without labels. An on/off parameter with two labels has
            // to be a choice instead.
            if (p.is_switch()) {
                EXPECT_EQ(p.min, 0.0f);
                EXPECT_EQ(p.max, 1.0f);
                EXPECT_TRUE(p.choices.empty());
                EXPECT_TRUE(p.default_value == 0.0f || p.default_value == 1.0f);
            }
            if (p.is_choice()) {
                EXPECT_EQ(p.min, 0.0f);
                // The value of a choice is the index of its label, so three labels give the range
                // 0 to 2. With the range check above, a whole default is certain to name an
                // existing label.
                EXPECT_EQ(p.max, static_cast<float>(p.choices.size() - 1));
                EXPECT_EQ(p.default_value, std::floor(p.default_value)) << "not a label index";
                EXPECT_TRUE(p.unit.empty());
            }
        }
    }
}

// One parameter whose place is pinned. index counts from zero within the processor's whole list,
// so an anchor just before or after a family also shows when that family has grown or shrunk.
struct Anchor {
    const char* processor;
    std::size_t index;
    const char* id;
    const char* name;
};

// Where the interleaved families must land, and their neighbours.
constexpr Anchor k_anchors[] = {
    { "synth", 34, "key_track", "Key tracking" },
    { "synth", 35, "lfo1_shape", "LFO 1 shape" },
    { "synth", 43, "lfo2_note", "LFO 2 note" },
    { "synth", 44, "lfo2_retrig", "LFO 2 retrigger" },
    { "synth", 45, "env2_attack", "Envelope 2 attack" },
    { "synth", 49, "macro1", "Macro 1" },
    { "synth", 52, "macro4", "Macro 4" },
    { "synth", 53, "mod1_source", "Modulation 1 source" },
    { "synth", 76, "mod8_amount", "Modulation 8 amount" },
    { "synth", 77, "osc1_table", "Osc 1 wavetable" },
    { "synth", 97, "lfo2_depth", "LFO 2 depth" },
    { "synth", 98, "macro1_name", "Macro 1 name" },
    { "synth", 101, "macro4_name", "Macro 4 name" },
    { "synth", 102, "mod9_source", "Modulation 9 source" },
    { "synth", 104, "mod9_amount", "Modulation 9 amount" },
    { "synth", 124, "mod16_target", "Modulation 16 target" },
    { "synth", 126, "env2_depth", "Envelope 2 depth" },
    { "drums", 0, "kick_level", "Kick level" },
    { "drums", 47, "clave_tone", "Clave tone" },
    { "drums", 48, "accent", "Accent" },
    { "drums", 50, "volume", "Volume" },
    { "drums", 51, "kick2_level", "Kick 2 level" },
    { "drums", 66, "tambourine_tone", "Tambourine tone" },
    { "drums", 67, "kick_pan", "Kick pan" },
    { "drums", 79, "kick2_pan", "Kick 2 pan" },
    { "drums", 82, "tambourine_pan", "Tambourine pan" },
    { "drums", 83, "kick_model", "Kick character" },
    { "drums", 95, "kick2_model", "Kick 2 character" },
    { "drums", 98, "tambourine_model", "Tambourine character" },
    { "drums", 99, "room", "Room" },
    { "drums", 107, "room_size", "Room size" },
    { "drums", 108, "kick_attack", "Kick attack" },
    { "drums", 109, "kick_pitch", "Kick pitch envelope" },
    { "drums", 122, "snare_attack", "Snare attack" },
    { "drums", 219, "tambourine_reverb", "Tambourine reverb send" },
    { "drums", 220, "analog", "Analog" },
    { "eq", 9, "b1_range", "Band 1 range" },
    { "eq", 159, "b16_range", "Band 16 range" },
    { "eq", 160, "output", "Output" },
    { "eq", 161, "solo", "Solo band" },
    { "eq", 162, "b1_place", "Band 1 placement" },
    { "eq", 209, "b16_release", "Band 16 release" },
    { "eq", 210, "auto_gain", "Auto gain" },
    { "mb_comp", 8, "b1_thresh", "Band 1 threshold" },
    { "mb_comp", 39, "b4_bypass", "Band 4 bypass" },
    { "amp_rig", 10, "p1_type", "Pedal 1" },
    { "amp_rig", 29, "p4_k3", "Pedal 4 knob 3" },
    { "amp_rig", 30, "amp", "Amp model" },
    { "amp_rig", 31, "p5_type", "Pedal 5" },
    { "amp_rig", 50, "p8_k3", "Pedal 8 knob 3" },
    { "modulator", 13, "s1", "Step 1" },
    { "modulator", 28, "s16", "Step 16" },
};

// ---------------------------------------------------------------------------
// Every row of every processor against the expected tables kept as test data.

std::vector<std::string> split_tabs(const std::string& line) {
    // Keeps empty fields, which the tables need for parameters without a unit: "a", tab, tab, "b"
    // gives "a", "" and "b". An empty line gives one empty field, so the result has at least one
    // entry and the caller may take its front.
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        // On the last field tab is npos, and the count npos - start is then larger than the rest
        // of the line; substr cuts it to what is there.
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// The rows of one processor as text, with the leading kind field removed. header holds id, name,
// category, instrument mark, parameter count and description. A param row holds place, id, name,
// unit, min, max, default and flag, then its labels. meters holds a count, then names; a file row
// holds id, name and kind number, then the extensions.
struct ExpectedProcessor {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> params;
    std::vector<std::string> meters;
    std::vector<std::vector<std::string>> files;
};

std::vector<ExpectedProcessor> expected_processors() {
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/processor_tables.tsv");
    // A non-fatal check, since the fatal ASSERT macros work only in functions that return void.
    // Without the file the result is empty, and the test that reads it fails again on its
    // processor total.
    EXPECT_TRUE(in.good()) << "missing processor_tables.tsv";
    std::vector<ExpectedProcessor> out;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        auto fields = split_tabs(line);
        // A copy, because the erase on the next line moves the second field into the front place,
        // and a reference would then read that one.
        const std::string kind = fields.front();
        fields.erase(fields.begin());
        if (kind == "processor") {
            out.push_back({ std::move(fields), {}, {}, {} });
            continue;
        }
        // Rows belong to the latest processor row above them. Before the first one there is
        // nothing to attach to, and back() must not be called on an empty vector.
        if (out.empty()) {
            ADD_FAILURE() << "row before any processor: " << line;
            continue;
        }
        // param and file rows add up in file order, which the test relies on when it compares them
        // by index. A meters row replaces an earlier one, so a processor has one such row.
        if (kind == "param")
            out.back().params.push_back(std::move(fields));
        else if (kind == "meters")
            out.back().meters = std::move(fields);
        else if (kind == "file")
            out.back().files.push_back(std::move(fields));
        else
            ADD_FAILURE() << "unknown row " << line;
    }
    return out;
}

TEST(ParamTables, EveryRowOfEveryProcessorMatchesTheExpectedTables) {
    const auto expected = expected_processors();
    std::set<std::string> listed;
    for (const auto& e : expected) {
        // Fatal, as the fields are read by fixed index from here on. A failed ASSERT ends the
        // whole test, so the processors after this one go unchecked until it is mended.
        ASSERT_EQ(e.header.size(), 6u);
        const std::string& id = e.header[0];
        SCOPED_TRACE(id);
        listed.insert(id);
        const ProcessorDescriptor* d = find_descriptor(id);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->name, e.header[1]);
        EXPECT_EQ(d->category, e.header[2]);
        EXPECT_EQ(d->instrument, e.header[3] == "1");
        EXPECT_EQ(d->description, e.header[5]);
        // The number in the header and the number of rows are both held against the built-in list,
        // so a row lost from the data is told apart from a parameter lost from the code. The
        // second check also keeps the indexing of d->params below in range.
        ASSERT_EQ(d->params.size(), std::stoul(e.header[4]));
        ASSERT_EQ(e.params.size(), d->params.size());

        for (std::size_t i = 0; i < e.params.size(); ++i) {
            const auto& row = e.params[i];
            // Eight fields are fixed and the labels start at the ninth. The check must come before
            // the reads and before begin() + 8, which needs at least eight entries.
            ASSERT_GE(row.size(), 8u);
            SCOPED_TRACE("#" + row[0] + " " + row[1]);
            // The written place must equal the position in the file, so swapped or skipped rows
            // are found here before their fields are compared.
            ASSERT_EQ(std::stoul(row[0]), i);
            const ParamSpec& p = d->params[i];
            EXPECT_EQ(p.id, row[1]);
            EXPECT_EQ(p.name, row[2]);
            EXPECT_EQ(p.unit, row[3]);
            // Exact comparison works because stof and a float literal of the same decimal text are
            // expected to give the same float; a limit written with other digits in the file than
            // in the code may differ.
            EXPECT_EQ(p.min, std::stof(row[4]));
            EXPECT_EQ(p.max, std::stof(row[5]));
            EXPECT_EQ(p.default_value, std::stof(row[6]));
            EXPECT_EQ(p.flag, std::stoul(row[7]));
            // A row of exactly eight fields gives an empty list, which is what a parameter without
            // labels must have. A trailing tab would add one empty label and fail.
            EXPECT_EQ(p.choices, std::vector<std::string>(row.begin() + 8, row.end()));
        }

        ASSERT_GE(e.meters.size(), 1u);
        // The vector gets its size from the count and the names fill it from the front, so unnamed
        // meters at the end need not be written out: a count of 4 with one name gives that name
        // and three empty strings. The count must cover all listed names, since the copy writes
        // into slots that already exist.
        std::vector<std::string> meters(std::stoul(e.meters[0]));
        std::copy(e.meters.begin() + 1, e.meters.end(), meters.begin());
        EXPECT_EQ(d->meters, meters);

        ASSERT_EQ(d->files.size(), e.files.size());
        for (std::size_t i = 0; i < e.files.size(); ++i) {
            const auto& row = e.files[i];
            ASSERT_GE(row.size(), 3u);
            SCOPED_TRACE("file " + row[0]);
            const FileSlot& f = d->files[i];
            EXPECT_EQ(f.id, row[0]);
            EXPECT_EQ(f.name, row[1]);
            // The file stores the kind as a number, so reordering the enumerators of FileKind
            // changes what these rows mean.
            EXPECT_EQ(static_cast<std::uint32_t>(f.kind), std::stoul(row[2]));
            EXPECT_EQ(f.extensions, std::vector<std::string>(row.begin() + 3, row.end()));
        }
    }
    // Every processor is in the tables; only the chains, which copy their
    // stages' rows, are checked elsewhere.
    for (const auto& d : builtin_descriptors()) {
        if (d.category != "Chains") {
            EXPECT_TRUE(listed.count(d.id)) << d.id << " has no expected table";
        }
    }
    // listed is a set, so a processor given twice counts once. The total also notices when a
    // processor disappears from the file and the code together, which the checks above would let
    // pass.
    EXPECT_EQ(listed.size(), 30u);
}

TEST(ParamTables, InterleavedFamiliesLandOnTheirAnchors) {
    for (const auto& a : k_anchors) {
        SCOPED_TRACE(std::string(a.processor) + " #" + std::to_string(a.index));
        const auto& p = param(a.processor, a.index);
        EXPECT_EQ(p.id, a.id);
        EXPECT_EQ(p.name, a.name);
    }
}

TEST(ParamTables, SampledRowsMatchTheTablesInFull) {
    // Whole rows from every processor, members of families placed by their
    // index formulas included: unit, range, default, flag and the first and
    // last label of a choice.
    struct Labels {
        // Rows without labels write {} here, which leaves count at 0 and both pointers null. The
        // count is still compared, so such a row also states that the parameter has no labels.
        std::size_t count;
        const char* first;
        const char* last;
    };
    struct Row {
        const char* processor;
        std::size_t index;
        const char* id;
        const char* name;
        const char* unit;
        // Brace initialisation takes the whole numbers in the rows as floats because they are
        // constants that a float holds exactly; fractions carry the f suffix to avoid a narrowing
        // from double.
        float min, max, default_value;
        std::uint32_t flag;
        Labels labels;
    };
    // clang-format off
    const Row rows[] = {
        { "synth", 12, "mpe", "MPE (channel 1 global, 48 st per note)", "", 0, 1, 0, 1, {} },
        { "synth", 17, "osc1_voices", "Osc 1 unison", "voices", 1, 16, 2, 0, {} },
        { "synth", 39, "lfo1_retrig", "LFO 1 retrigger", "", 0, 1, 1, 1, {} },
        { "synth", 86, "fx_delay_note", "Delay time", "", 0, 14, 6, 0, { 15, "1/32", "2 bars" } },
        { "synth", 93, "arp_octaves", "Arpeggio octaves", "octaves", 1, 4, 1, 0, {} },
        { "drums", 72, "open_pan", "Open hat pan", "%", -100, 100, 0, 0, {} },
        { "drums", 88, "open_model", "Open hat character", "", 0, 2, 0, 0, { 3, "808", "Acoustic" } },
        { "drums", 117, "rim_pitch_decay", "Rim shot pitch decay", "ms", 5, 1000, 80, 0, {} },
        { "channel", 3, "slope", "Slope", "", 0, 1, 0, 0, { 2, "12 dB/oct", "24 dB/oct" } },
        { "channel", 12, "comp_ratio", "Ratio", ":1", 1, 20, 3, 0, {} },
        { "channel", 28, "order", "Module order", "", 0, 119, 0, 0, {} },
        { "eq", 6, "b1_slope", "Band 1 slope", "", 0, 5, 1, 0, { 6, "6 dB/oct", "48 dB/oct" } },
        { "eq", 175, "b5_attack", "Band 5 attack", "ms", 0.1f, 200, 5, 0, {} },
        { "vintage_eq", 3, "high_freq", "High frequency", "", 0, 6, 4, 0, { 7, "3 kHz", "16 kHz" } },
        { "filter", 13, "lfo_phase", "LFO stereo phase", "°", 0, 180, 0, 0, {} },
        { "compressor", 5, "auto", "Auto release", "", 0, 1, 1, 1, {} },
        { "gate", 11, "ratio", "Ratio", "", 1, 10, 2, 0, {} },
        { "transient", 3, "clip", "Guard", "", 0, 2, 1, 0, { 3, "Off", "Limit" } },
        { "deesser", 7, "attack", "Attack", "ms", 0.1f, 10, 0.5f, 0, {} },
        { "maximizer", 3, "style", "Style", "", 0, 2, 0, 0, { 3, "Transparent", "Loud" } },
        { "mb_comp", 0, "count", "Bands", "", 0, 2, 1, 0, { 3, "2 bands", "4 bands" } },
        { "mb_comp", 27, "b3_up", "Band 3 lift ratio", ":1", 1, 10, 1, 0, {} },
        { "trigger", 2, "snare", "Snare sound", "", 0, 7, 1, 0, { 8, "Crisp", "Your sound" } },
        { "reverb", 17, "predelay_note", "Pre-delay note", "", 0, 14, 2, 0, { 15, "1/32", "2 bars" } },
        { "delay", 11, "offset", "Right offset", "ms", -50, 50, 0, 0, {} },
        { "imager", 8, "stereoize_time", "Stereoize time", "ms", 1, 30, 12, 0, {} },
        { "utility", 9, "rotation", "Phase rotation", "°", 0, 180, 0, 0, {} },
        { "analyzer", 0, "decay", "Fall speed", "dB/s", 1, 60, 20, 0, {} },
        { "analyzer", 4, "tilt", "Tilt", "dB/oct", 0, 6, 0, 0, {} },
        { "amp_rig", 1, "gate", "Gate (-100 = off)", "dB", -100, -20, -100, 0, {} },
        { "amp_rig", 8, "cab", "Cabinet", "", 0, 10, 0, 0, { 11, "4x12 V30", "Impulse response" } },
        { "amp_rig", 41, "p7_type", "Pedal 7", "", 0, 21, 0, 0, { 22, "Empty", "Yellow Drive" } },
        { "tuner", 0, "reference", "Reference A4", "Hz", 415, 466, 440, 0, {} },
        { "pitch_correct", 7, "tolerance", "Tolerance", "cents", 0, 50, 0, 0, {} },
        { "drive", 11, "focus_freq", "Focus frequency", "Hz", 40, 10000, 1000, 0, {} },
        { "tape", 9, "tape", "Tape", "", 0, 2, 1, 0, { 3, "GP9", "250" } },
        { "chorus", 7, "voices", "Voices", "", 0, 2, 0, 0, { 3, "1 voice", "Ensemble" } },
        { "flanger", 3, "feedback", "Feedback", "%", -95, 95, 60, 0, {} },
        { "phaser", 5, "stages", "Stages", "", 0, 3, 1, 0, { 4, "4 stages", "12 stages" } },
        { "modulator", 8, "steps", "Steps", "", 0, 2, 2, 0, { 3, "4", "16" } },
        { "pitch", 1, "a_cents", "Voice A cents", "ct", -50, 50, 0, 0, {} },
        { "doubler", 0, "voices", "Voices", "", 0, 1, 0, 0, { 2, "2", "4" } },
    };
    // clang-format on
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.processor) + " #" + std::to_string(r.index));
        const auto& p = param(r.processor, r.index);
        EXPECT_EQ(p.id, r.id);
        EXPECT_EQ(p.name, r.name);
        EXPECT_EQ(p.unit, r.unit);
        EXPECT_EQ(p.min, r.min);
        EXPECT_EQ(p.max, r.max);
        EXPECT_EQ(p.default_value, r.default_value);
        EXPECT_EQ(p.flag, r.flag);
        // Fatal, and ahead of front() and back(), so those are not called on a list shorter than
        // expected. The test below it also keeps the null label pointers of {} from being
        // compared.
        ASSERT_EQ(p.choices.size(), r.labels.count);
        if (r.labels.count > 0) {
            EXPECT_EQ(p.choices.front(), r.labels.first);
            EXPECT_EQ(p.choices.back(), r.labels.last);
        }
    }
}

TEST(ParamTables, EveryFamilyMemberSitsWhereItsIndexFormulaPutsIt) {
    // Expected places come from the index formulas, not from written-out rows:
    // member n (1-based) of a family starts at first(n), and its fields follow
    // one after another.
    struct Field {
        // Endings put after the member's stem. Both are empty where the stem is already the full
        // id and name, as for "macro1"; a pedal's type has an ending for its id only, so "p1_type"
        // is named just "Pedal 1".
        const char* id;
        const char* name;
    };
    // Members count from 1, as in the ids. first gives the place of a member's first field, and
    // the two stems give the start of its id and name. These are plain function pointers, so only
    // lambdas without captures fit.
    struct Family {
        const char* processor;
        std::size_t members;
        std::size_t (*first)(std::size_t n);
        std::string (*id_stem)(std::size_t n);
        std::string (*name_stem)(std::size_t n);
        std::vector<Field> fields;
    };
    // clang-format off
    static const char* const pad_ids[] = { "kick",    "rim",     "snare",    "clap",
                                           "closed",  "open",    "low_tom",  "mid_tom",
                                           "high_tom", "cymbal", "cowbell",  "clave",
                                           "kick2",   "snare2",  "ride",     "tambourine" };
    // Runs parallel to pad_ids, entry by entry, and the order is that of the pads in the parameter
    // list. The names cannot be derived from the ids: "cymbal" is shown as "Crash" and "rim" as
    // "Rim shot".
    static const char* const pad_names[] = { "Kick",     "Rim shot", "Snare",    "Clap",
                                             "Closed hat", "Open hat", "Low tom", "Mid tom",
                                             "High tom", "Crash",    "Cowbell",  "Clave",
                                             "Kick 2",   "Snare 2",  "Ride",     "Tambourine" };
    // The arrays are static, so the lambda can read them without a capture and still convert to a
    // function pointer. k counts from 1, hence the k - 1.
    auto pad_id = [](std::size_t k) { return std::string(pad_ids[k - 1]); };
    auto pad_name = [](std::size_t k) { return std::string(pad_names[k - 1]); };
    // Some families come in two runs with other parameters between them, and their formulas switch
    // at the break. Modulation 8 starts at 53 + 3 * 7 = 74 and ends at 76, while modulation 9
    // starts at 102. Pads 1 to 12 fill places 0 to 47 and pad 13 starts at 51; pedal 4 ends at 29
    // and pedal 5 starts at 31, after the amp model.
    const Family families[] = {
        { "synth", 2, [](std::size_t k) { return 35 + 5 * (k - 1); },
          [](std::size_t k) { return "lfo" + std::to_string(k); },
          [](std::size_t k) { return "LFO " + std::to_string(k); },
          { { "_shape", " shape" }, { "_rate", " rate" }, { "_sync", " sync" },
            { "_note", " note" }, { "_retrig", " retrigger" } } },
        { "synth", 4, [](std::size_t k) { return 48 + k; },
          [](std::size_t k) { return "macro" + std::to_string(k); },
          [](std::size_t k) { return "Macro " + std::to_string(k); }, { { "", "" } } },
        { "synth", 4, [](std::size_t k) { return 97 + k; },
          [](std::size_t k) { return "macro" + std::to_string(k); },
          [](std::size_t k) { return "Macro " + std::to_string(k); }, { { "_name", " name" } } },
        { "synth", 16,
          [](std::size_t k) { return k <= 8 ? 53 + 3 * (k - 1) : 102 + 3 * (k - 9); },
          [](std::size_t k) { return "mod" + std::to_string(k); },
          [](std::size_t k) { return "Modulation " + std::to_string(k); },
          { { "_source", " source" }, { "_target", " target" }, { "_amount", " amount" } } },
        { "drums", 16, [](std::size_t k) { return k <= 12 ? 4 * (k - 1) : 51 + 4 * (k - 13); },
          pad_id, pad_name,
          { { "_level", " level" }, { "_tune", " tune" }, { "_decay", " decay" },
            { "_tone", " tone" } } },
        { "drums", 16, [](std::size_t k) { return 66 + k; }, pad_id, pad_name,
          { { "_pan", " pan" } } },
        { "drums", 16, [](std::size_t k) { return 82 + k; }, pad_id, pad_name,
          { { "_model", " character" } } },
        { "drums", 16, [](std::size_t k) { return 108 + 7 * (k - 1); }, pad_id, pad_name,
          { { "_attack", " attack" }, { "_pitch", " pitch envelope" },
            { "_pitch_decay", " pitch decay" }, { "_low_cut", " low cut" },
            { "_high_cut", " high cut" }, { "_delay", " delay send" },
            { "_reverb", " reverb send" } } },
        { "eq", 16, [](std::size_t k) { return 10 * (k - 1); },
          [](std::size_t k) { return "b" + std::to_string(k); },
          [](std::size_t k) { return "Band " + std::to_string(k); },
          { { "_used", " in use" }, { "_bypass", " bypass" }, { "_type", " type" },
            { "_freq", " frequency" }, { "_gain", " gain" }, { "_q", " Q" },
            { "_slope", " slope" }, { "_dyn", " dynamic" }, { "_thresh", " threshold" },
            { "_range", " range" } } },
        { "eq", 16, [](std::size_t k) { return 162 + 3 * (k - 1); },
          [](std::size_t k) { return "b" + std::to_string(k); },
          [](std::size_t k) { return "Band " + std::to_string(k); },
          { { "_place", " placement" }, { "_attack", " attack" }, { "_release", " release" } } },
        { "mb_comp", 4, [](std::size_t k) { return 8 + 8 * (k - 1); },
          [](std::size_t k) { return "b" + std::to_string(k); },
          [](std::size_t k) { return "Band " + std::to_string(k); },
          { { "_thresh", " threshold" }, { "_ratio", " ratio" }, { "_below", " lift threshold" },
            { "_up", " lift ratio" }, { "_attack", " attack" }, { "_release", " release" },
            { "_gain", " gain" }, { "_bypass", " bypass" } } },
        { "amp_rig", 8, [](std::size_t k) { return k <= 4 ? 10 + 5 * (k - 1) : 31 + 5 * (k - 5); },
          [](std::size_t k) { return "p" + std::to_string(k); },
          [](std::size_t k) { return "Pedal " + std::to_string(k); },
          { { "_type", "" }, { "_on", " on" }, { "_k1", " knob 1" }, { "_k2", " knob 2" },
            { "_k3", " knob 3" } } },
        { "modulator", 16, [](std::size_t k) { return 12 + k; },
          [](std::size_t k) { return "s" + std::to_string(k); },
          [](std::size_t k) { return "Step " + std::to_string(k); }, { { "", "" } } },
    };
    // clang-format on
    for (const auto& f : families) {
        for (std::size_t k = 1; k <= f.members; ++k) {
            for (std::size_t j = 0; j < f.fields.size(); ++j) {
                // Band 5 of the eq has its attack at 162 + 3 * 4 + 1 = 175, the same place the
                // sampled rows give for "b5_attack". The pitch decay of the rim shot, pad 2, is at
                // 108 + 7 + 2 = 117.
                const std::size_t index = f.first(k) + j;
                const auto& p = param(f.processor, index);
                SCOPED_TRACE(std::string(f.processor) + " #" + std::to_string(index));
                EXPECT_EQ(p.id, f.id_stem(k) + f.fields[j].id);
                EXPECT_EQ(p.name, f.name_stem(k) + f.fields[j].name);
            }
        }
    }
}

TEST(ParamTables, FamilyMembersDifferOnlyInTheirNumber) {
    // Every member of a family carries the range and default of its first.
    struct Family {
        // Two places that hold the same field of neighbouring members. They must be kept in step
        // with the index formulas when a list changes.
        const char* processor;
        std::size_t first;
        std::size_t second; // the same parameter of the next member
    };
    // Some pairs reach across a break in their family: 76 and 104 are the amounts of modulations 8
    // and 9, 47 and 54 the tones of the clave and the second kick. The mb_comp bands are not here,
    // as their attack and release defaults differ from band to band.
    constexpr Family families[] = {
        { "synth", 53, 56 },   { "synth", 76, 104 }, { "drums", 0, 4 },  { "drums", 47, 54 },
        { "drums", 108, 115 }, { "eq", 3, 13 },      { "eq", 163, 166 }, { "amp_rig", 12, 33 },
    };
    for (const auto& f : families) {
        SCOPED_TRACE(std::string(f.processor) + " #" + std::to_string(f.first));
        const auto& a = param(f.processor, f.first);
        const auto& b = param(f.processor, f.second);
        // Id and name are left out because they carry the member's number or pad; the other fields
        // must be equal.
        EXPECT_EQ(a.unit, b.unit);
        EXPECT_EQ(a.choices, b.choices);
        EXPECT_EQ(a.min, b.min);
        EXPECT_EQ(a.max, b.max);
        EXPECT_EQ(a.default_value, b.default_value);
        EXPECT_EQ(a.flag, b.flag);
    }
}

TEST(ParamTables, DefaultsThatDifferPerMember) {
    // Looked up by id, unlike most rows in these tests, so these cases survive a change of place
    // but not a renamed id.
    struct Case {
        const char* processor;
        const char* id;
        float default_value;
    };
    constexpr Case cases[] = {
        { "mb_comp", "b1_attack", 20 },     { "mb_comp", "b4_attack", 3 },
        { "mb_comp", "b2_release", 150 },   { "mb_comp", "b4_release", 80 },
        { "limiter", "ceiling", -0.3f },    { "reverb", "mod_rate", 0.37f },
        { "trigger", "snare", 1 },          { "amp_rig", "amp", 2 },
        { "amp_rig", "p8_on", 1 },          { "analyzer", "hold", 1 },
        { "pitch_correct", "notes", 4095 }, { "synth", "lfo2_retrig", 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.processor) + "." + c.id);
        const auto& d = descriptor(c.processor);
        // Without this flag a misspelt or missing id would pass, because the comparison inside the
        // loop would simply not run.
        bool found = false;
        for (const auto& p : d.params) {
            if (p.id == c.id) {
                EXPECT_EQ(p.default_value, c.default_value);
                found = true;
            }
        }
        EXPECT_TRUE(found);
    }

    // The default on/off pattern of the sixteen steps. Step 1 is at place 13, so entry n belongs
    // to place 13 + n, and the failure message prints n + 1 to match the step's own number.
    const bool steps[16] = { true, false, true, false, true, true, false, true,
                             true, false, true, false, true, true, true,  false };
    for (std::size_t n = 0; n < 16; ++n) {
        EXPECT_EQ(param("modulator", 13 + n).default_value, steps[n] ? 1.0f : 0.0f) << n + 1;
    }
}

TEST(ParamTables, SharedLabelLists) {
    // The order is part of the contract, since a parameter's value is the index of its label. It
    // does not run strictly by length: 11 is "1 bar" and 12 is "1/2 T", so sorting the list would
    // change what existing values select.
    const std::vector<std::string> notes{ "1/32", "1/16 T", "1/16",  "1/16 D", "1/8 T",
                                          "1/8",  "1/8 D",  "1/4 T", "1/4",    "1/4 D",
                                          "1/2",  "1 bar",  "1/2 T", "1/2 D",  "2 bars" };
    EXPECT_EQ(param("synth", 38).choices, notes);  // lfo1_note
    EXPECT_EQ(param("drums", 104).choices, notes); // delay_note
    EXPECT_EQ(param("delay", 7).choices, notes);
    EXPECT_EQ(param("chorus", 6).choices, notes);
    EXPECT_EQ(param("chorus", 6).choices[11], "1 bar");

    // The modulator has a list of its own, with 14 entries, no space before the T or D, and "4
    // bars" at the end. An index from the shared list can therefore name another length here.
    const auto& mod_notes = param("modulator", 2).choices;
    ASSERT_EQ(mod_notes.size(), 14u);
    EXPECT_EQ(mod_notes[1], "1/16T");
    EXPECT_EQ(mod_notes[3], "1/16D");
    EXPECT_EQ(mod_notes.back(), "4 bars");

    // One list serves the synth, the filter and the modulator, so a shape inserted for one of them
    // has to keep the indices of the others.
    const std::vector<std::string> shapes{ "Sine",     "Triangle", "Saw up",
                                           "Saw down", "Square",   "Random" };
    EXPECT_EQ(param("synth", 40).choices, shapes); // lfo2_shape
    EXPECT_EQ(param("filter", 12).choices, shapes);
    EXPECT_EQ(param("modulator", 5).choices, shapes);

    // Place 101 is "macro4_name": a macro is named by picking one of 56 labels, not by typing
    // text.
    EXPECT_EQ(param("synth", 101).choices.size(), 56u);
    EXPECT_EQ(param("synth", 101).choices.back(), "Depth");
    EXPECT_EQ(param("synth", 124).choices.size(), 28u); // mod16_target
}

TEST(ParamTables, MetersAndFileSlots) {
    // The two processors must report the same meters in the same order, so a change to one list
    // has to be made to both.
    EXPECT_EQ(descriptor("limiter").meters, descriptor("maximizer").meters);
    EXPECT_EQ(descriptor("limiter").meters.back(), "True peak");
    for (const char* quiet : { "vintage_eq", "chorus", "flanger", "phaser", "pitch", "doubler" }) {
        EXPECT_TRUE(descriptor(quiet).meters.empty()) << quiet;
    }
    // An empty name still takes up a place: the meter after "Output" has no label but counts in
    // the order, so leaving it out would shift any that follow.
    const auto& channel = descriptor("channel").meters;
    EXPECT_EQ(channel[3], "Output");
    EXPECT_EQ(channel[4], "");

    // File slots follow the pad order, so slot 12 belongs to pad 13, "kick2". The slots checked
    // here are told apart by id, as the name "Sample" says nothing about the pad.
    const auto& drums = descriptor("drums").files;
    EXPECT_EQ(drums[12].id, "kick2");
    EXPECT_EQ(drums[15].id, "tambourine");
    EXPECT_EQ(drums[15].name, "Sample");
    EXPECT_EQ(drums[15].extensions.size(), 6u);

    // The amp's own slot comes first, so the slot of pedal n is at index n; the impulse response
    // is last.
    const auto& amp = descriptor("amp_rig").files;
    EXPECT_EQ(amp.front().id, "amp");
    EXPECT_EQ(amp[3].id, "pedal3");
    EXPECT_EQ(amp[3].name, "Pedal 3 captures");
    EXPECT_EQ(amp[3].kind, FileKind::amp_capture);
    EXPECT_EQ(amp.back().id, "ir");
    EXPECT_EQ(amp.back().kind, FileKind::audio);
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators between macro arguments.
    EXPECT_EQ(amp.back().extensions, (std::vector<std::string>{ "wav", "flac", "aif", "aiff" }));

    // Here the slots start with the tables themselves, so the second table is at index 1, not 2.
    const auto& synth = descriptor("synth").files;
    EXPECT_EQ(synth[1].id, "table2");
    EXPECT_EQ(synth[1].extensions, std::vector<std::string>{ "wav" });
    EXPECT_EQ(descriptor("trigger").files[1].id, "snare_file");
}

} // namespace
} // namespace orvella::dsp
