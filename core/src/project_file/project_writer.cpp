/*
 * Turns a Project held in memory into the text of its project file, and an AudioEdits value into
 * compact JSON on its own. RecordWriter sends each record straight to one JsonWriter, so members
 * appear in the file in the order of the calls, and every key call must be followed by exactly one
 * value. The leaf methods settle what happens to unusual values: non-finite floats are replaced,
 * usual values may be left out, and a path that is not valid UTF-8 sets bad_path. project_to_json
 * checks the branch nesting before it writes and bad_path after, so either problem yields an error
 * instead of text.
 */
#include "orvella/core/project_file/project_writer.hpp"

#include "orvella/core/enum_names.hpp"
#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/numeric.hpp"
#include "orvella/core/project_file/project_file_error.hpp"
#include "orvella/core/text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>

namespace orvella {
namespace {

using project_file::JsonWriter;

/** Walks the records in file order. One instance writes one document. */
class RecordWriter {
public:
    explicit RecordWriter(JsonWriter::Layout layout) : w(layout) {}

    // Public because project_to_json writes the outer object through it, around the call to
    // project, and both entry points take the finished text from it.
    JsonWriter w;
    // Set by path and not cleared again, so one bad path anywhere in the document is still known
    // when the writing ends.
    bool bad_path = false;

    // ---- leaves --------------------------------------------------------

    void f32(float v, float if_not_finite = 0.0f) { w.f32(std::isfinite(v) ? v : if_not_finite); }
    // JSON has no number for NaN or infinity, so the caller's fallback is written instead. A tempo
    // whose bpm is NaN is saved as 120, a clip stretch that is infinite as 1.0, and a field with
    // no fallback of its own as 0.
    void f64(double v, double if_not_finite = 0.0) { w.f64(std::isfinite(v) ? v : if_not_finite); }

    // Members left out at their usual value.
    void flag(const char* name, bool on) {
        // A missing key stands for false, so this suits only members whose usual value is false. A
        // member that is usually true needs its own test, as "on" has in edits.
        if (on) {
            w.key(name);
            w.boolean(true);
        }
    }
    // An empty optional writes neither key nor null. A value that is present but not finite is
    // still written, as 0, so the loader sees that it was set.
    void optional_f32(const char* name, const std::optional<float>& v) {
        if (v) {
            w.key(name);
            f32(*v);
        }
    }
    // Leaves the member out when it equals its usual value, which must therefore match what the
    // loader assumes for a missing key. NaN equals nothing, so it does get a key, and f32 then
    // writes the usual value: a tension of NaN is saved as 0.
    void f32_unless(const char* name, float v, float usual) {
        if (!(v == usual)) {
            w.key(name);
            f32(v, usual);
        }
    }

    // Gains, levels, bounds and parameter values: an infinity is written as
    // the largest finite float of its sign, the value the loader makes of a
    // number beyond the float range, so the saved file loads back equal.
    void saturated(float v) { w.f32(saturate_to_finite(v)); }
    // Missing and zero stay apart: an empty optional leaves no key, while 0 is written as a value.
    void optional_saturated(const char* name, const std::optional<float>& v) {
        if (v) {
            w.key(name);
            saturated(*v);
        }
    }
    // Differs from f32_unless in what an infinity becomes. A gain_db of minus infinity with a
    // usual value of 0 is written as the lowest finite float, not as 0, so silence does not turn
    // into unity gain.
    void saturated_unless(const char* name, float v, float usual) {
        if (!(v == usual)) {
            w.key(name);
            saturated(v);
        }
    }

    // The string is written even when it is not valid UTF-8, so that the key before it still gets
    // its value and the writer can carry on. The flag makes project_to_json throw the text away at
    // the end. A new file path member should go through here and not through w.string, or the
    // check is missed.
    void path(const FilePath& p) {
        if (!is_valid_utf8(p.str()))
            bad_path = true;
        w.string(p.str());
    }

    // Enums are stored by name, not by number, so changing a name in the enum_names tables changes
    // the file format.
    template <class E>
    void enumeration(E value) {
        w.string(enum_name(value));
    }

    void u64_list(const std::vector<std::uint64_t>& list) {
        w.begin_array();
        for (auto v : list)
            w.u64(v);
        w.end_array();
    }

    // For members whose key is present in every file: the caller has already written the key, so
    // an empty optional must become null and cannot simply be skipped.
    void optional_u64(const std::optional<std::uint64_t>& v) {
        if (v)
            w.u64(*v);
        else
            w.null();
    }

    // A colour is an array of three numbers in the order red, green, blue, so the position alone
    // tells the channels apart.
    void color(const Color& c) {
        w.begin_array();
        w.u64(c.r);
        w.u64(c.g);
        w.u64(c.b);
        w.end_array();
    }

    // The key is already written by the caller, so no range gives null. A range from 100 to 900
    // gives [100, 900].
    void range(const std::optional<SampleRange>& r) {
        if (!r) {
            w.null();
            return;
        }
        w.begin_array();
        w.u64(r->first);
        w.u64(r->second);
        w.end_array();
    }

    // An array of [name, value] pairs and not an object, so the order of the list and any repeated
    // name are kept. A list with "a" at 1 and "b" at 2 becomes [["a", 1], ["b", 2]].
    void named_values(const std::vector<NamedValue>& list) {
        w.begin_array();
        for (const auto& [name, value] : list) {
            w.begin_array();
            w.string(name);
            saturated(value);
            w.end_array();
        }
        w.end_array();
    }

    // The map is sorted by name and holds each name once, so equal parameters give equal text
    // whatever order they were set in.
    void params(const std::map<std::string, float>& map) {
        w.begin_object();
        for (const auto& [name, value] : map) {
            w.key(name);
            saturated(value);
        }
        w.end_object();
    }

    // JSON object keys must be strings, so a map keyed by number uses the decimal text: 42 becomes
    // "42".
    void id_key(std::uint64_t id) { w.key(std::to_string(id)); }

    // ---- records -------------------------------------------------------

    void console(const Console& c) { ser_console(w, c.model, c.amount); }

    // A kind that carries data is an object whose single key is the kind: {"Send": 7} or {"Param":
    // {"insert": 7, "param": "mix"}}. The other kinds are a bare name. The same id field is
    // written as the send's number in one case and as the insert's in the other.
    void target(const AutomationTarget& t) {
        using Kind = AutomationTarget::Kind;
        switch (t.kind) {
        case Kind::Send:
            w.begin_object();
            w.key("Send");
            w.u64(t.id);
            w.end_object();
            break;
        case Kind::Param:
            w.begin_object();
            w.key("Param");
            w.begin_object();
            w.key("insert");
            w.u64(t.id);
            w.key("param");
            w.string(t.param);
            w.end_object();
            w.end_object();
            break;
        // A new kind that needs its id or param must get a case of its own; here only its name
        // would be saved.
        default:
            enumeration(t.kind);
            break;
        }
    }

    // Shared by tracks, the master and clips, so a change to the form of a lane shows up in all
    // three places.
    void lanes(const std::vector<AutomationLane>& list) {
        w.begin_array();
        for (const auto& lane : list) {
            w.begin_object();
            w.key("target");
            target(lane.target);
            w.key("points");
            w.begin_array();
            for (const auto& p : lane.points) {
                w.begin_object();
                w.key("time");
                w.u64(p.time);
                w.key("value");
                f32(p.value);
                w.key("shape");
                enumeration(p.shape);
                // The tension is left out at 0 and the lane height below at 1, while time, value
                // and shape are written for every point.
                f32_unless("tension", p.tension, 0.0f);
                w.end_object();
            }
            w.end_array();
            w.key("enabled");
            w.boolean(lane.enabled);
            w.key("visible");
            w.boolean(lane.visible);
            f32_unless("height", lane.height, 1.0f);
            w.end_object();
        }
        w.end_array();
    }

    // Calls insert, which calls back here for the chain of each parallel branch. For a project the
    // depth of this recursion is bounded, because project_to_json refuses deeper nesting before
    // any writing starts.
    void inserts(const std::vector<Insert>& chain) {
        w.begin_array();
        for (const auto& insert : chain)
            this->insert(insert);
        w.end_array();
    }

    // The id, effect, bypass and params keys are written for every insert. The rest appear only
    // when they hold something, which keeps a plain insert short.
    void insert(const Insert& in) {
        w.begin_object();
        w.key("id");
        w.u64(in.id);
        w.key("effect");
        w.string(in.effect);
        w.key("bypass");
        w.boolean(in.bypass);
        w.key("params");
        params(in.params);
        // Tested for presence and not for content, so a state that is an empty string is still
        // written and stays distinct from no state.
        if (in.state) {
            w.key("state");
            w.string(*in.state);
        }
        if (!in.files.empty()) {
            w.key("files");
            w.begin_object();
            // Each file goes through path, so one badly encoded file name in any slot of any chain
            // fails the whole save.
            for (const auto& [slot, file] : in.files) {
                w.key(slot);
                path(file);
            }
            w.end_object();
        }
        if (in.sidechain) {
            w.key("sidechain");
            w.u64(*in.sidechain);
        }
        flag("monitor", in.monitor);
        saturated_unless("gain_db", in.gain_db, 0.0f);
        if (!in.branches.empty()) {
            w.key("branches");
            w.begin_array();
            for (const auto& b : in.branches) {
                w.begin_object();
                w.key("name");
                w.string(b.name);
                w.key("inserts");
                // Nested chains are written in full inside their branch, with the same form as a
                // top-level chain.
                inserts(b.inserts);
                saturated_unless("gain_db", b.gain_db, 0.0f);
                flag("mute", b.mute);
                flag("solo", b.solo);
                w.end_object();
            }
            w.end_array();
        }
        if (!in.macros.empty()) {
            w.key("macros");
            w.begin_array();
            for (const auto& m : in.macros)
                w.string(m);
            w.end_array();
        }
        w.end_object();
    }

    // Writes its own "regions" key, unlike lanes or clips, where the caller writes the key. It
    // must be called inside an open object, as the repair overloads do.
    void regions(const std::vector<AudioEdits::Region>& list) {
        w.key("regions");
        w.begin_array();
        for (const auto& r : list) {
            w.begin_object();
            w.key("start");
            w.u64(r.start);
            w.key("end");
            w.u64(r.end);
            // Level and keep are optional for each region, and a missing key means that this
            // region sets none.
            optional_saturated("db", r.db);
            if (r.keep) {
                w.key("keep");
                w.u64(*r.keep);
            }
            w.end_object();
        }
        w.end_array();
    }

    // Like regions, writes key and value together, for the repairs that have one level for the
    // whole edit.
    void db(float v) {
        w.key("db");
        saturated(v);
    }

    // Each entry is one flat object: "kind" names the repair and the members of that repair follow
    // beside it, with no object of their own. read_audio_edit relies on this when it picks the
    // fields by kind.
    void edits(const AudioEdits& e) {
        w.begin_object();
        w.key("entries");
        w.begin_array();
        for (const auto& entry : e.entries) {
            w.begin_object();
            // An entry is on unless the file says otherwise. The reader starts from true, so only
            // a switched-off entry needs the key.
            if (!entry.on) {
                w.key("on");
                w.boolean(false);
            }
            w.key("kind");
            w.string(audio_edit_kind_name(entry));
            // Overload resolution picks the repair method for the type held. Each overload adds
            // members to the entry object that is already open, so it must not begin or end an
            // object for itself. A new kind of repair needs an overload here as well as a schema
            // in the reader.
            std::visit([this](const auto& r) { repair(r); }, entry.repair);
            w.end_object();
        }
        w.end_array();
        w.end_object();
    }

    void repair(const AudioEdits::Background& r) {
        regions(r.regions);
        db(r.db);
        w.key("threshold_db");
        saturated(r.threshold_db);
    }
    void repair(const AudioEdits::Phrases& r) { regions(r.regions); }
    void repair(const AudioEdits::Breaths& r) {
        regions(r.regions);
        db(r.db);
    }
    void repair(const AudioEdits::Gain& r) {
        regions(r.regions);
        db(r.db);
    }
    // Has a single span in place of a region list. The level is an object with one key, the name
    // of its kind, and the number as the value; read_level takes it apart again.
    void repair(const AudioEdits::Normalize& r) {
        w.key("span");
        w.begin_object();
        w.key("start");
        w.u64(r.span.start);
        w.key("end");
        w.u64(r.span.end);
        w.end_object();
        w.key("level");
        w.begin_object();
        w.key(enum_name(r.level.kind));
        saturated(r.level.value);
        w.end_object();
    }
    void repair(const AudioEdits::Clicks& r) { regions(r.regions); }
    void repair(const AudioEdits::Clipping& r) { regions(r.regions); }
    void repair(const AudioEdits::Sibilants& r) {
        regions(r.regions);
        db(r.db);
    }
    // This keep belongs to the whole edit and is written for every Shorten. It is separate from
    // the optional keep inside each region.
    void repair(const AudioEdits::Shorten& r) {
        regions(r.regions);
        w.key("keep");
        w.u64(r.keep);
    }
    // Holds no regions, only pairs of positions: a hit moved from 1000 to 1200 is {"at": 1000,
    // "to": 1200}.
    void repair(const AudioEdits::Moves& r) {
        w.key("hits");
        w.begin_array();
        for (const auto& m : r.hits) {
            w.begin_object();
            w.key("at");
            w.u64(m.at);
            w.key("to");
            w.u64(m.to);
            w.end_object();
        }
        w.end_array();
    }

    void clips(const std::vector<Clip>& list) {
        w.begin_array();
        for (const auto& c : list)
            clip(c);
        w.end_array();
    }

    // Used for the clips of a track and for those in its alternates and takes. The keys up to
    // fade_shape are written for every clip; after that most members appear only when they differ
    // from the usual.
    void clip(const Clip& c) {
        w.begin_object();
        w.key("id");
        w.u64(c.id);
        w.key("source");
        w.u64(c.source);
        w.key("name");
        w.string(c.name);
        w.key("start");
        w.u64(c.start);
        w.key("offset");
        w.u64(c.offset);
        w.key("length");
        w.u64(c.length);
        w.key("gain_db");
        f32(c.gain_db);
        w.key("fade_in");
        w.u64(c.fade_in);
        w.key("fade_out");
        w.u64(c.fade_out);
        w.key("fade_shape");
        enumeration(c.fade_shape);
        // Without this key the clip has no separate shape for its fade out, which is not the same
        // as having one equal to fade_shape.
        if (c.fade_out_shape) {
            w.key("fade_out_shape");
            enumeration(*c.fade_out_shape);
        }
        flag("muted", c.muted);
        // A stretch within the tolerance of 1 counts as none and is dropped. The test is negated
        // on purpose of NaN: every comparison with NaN is false, so it still enters the branch,
        // and f64 writes 1.0. With the comparison turned round to >= the key would be left out
        // instead.
        if (!(std::fabs(c.stretch - 1.0) < k_unit_stretch_tolerance)) {
            w.key("stretch");
            f64(c.stretch, 1.0);
        }
        f32_unless("pitch", c.pitch, 0.0f);
        // Tests whether the list exists, not whether it has points, so a clip with an empty list
        // saves [] and a clip with none saves no key. The notes below follow the same rule.
        if (c.controls) {
            w.key("controls");
            w.begin_array();
            for (const auto& p : c.controls->get()) {
                w.begin_object();
                w.key("time");
                w.u64(p.time);
                w.key("controller");
                w.u64(p.controller);
                w.key("value");
                f32(p.value);
                w.key("channel");
                w.u64(p.channel);
                w.end_object();
            }
            w.end_array();
        }
        if (c.notes) {
            w.key("notes");
            w.begin_array();
            for (const auto& n : c.notes->get()) {
                w.begin_object();
                w.key("start");
                w.u64(n.start);
                w.key("length");
                w.u64(n.length);
                w.key("key");
                w.u64(n.key);
                w.key("velocity");
                w.u64(n.velocity);
                w.key("channel");
                w.u64(n.channel);
                // A note that is sure to play needs no key: 99 is written, while 100 or more is
                // left out.
                if (n.probability < 100) {
                    w.key("probability");
                    w.u64(n.probability);
                }
                flag("muted", n.muted);
                w.end_object();
            }
            w.end_array();
        }
        // Unlike notes, an empty list of variations is left out, so the file makes no difference
        // between empty and missing.
        if (!c.variations.empty()) {
            w.key("variations");
            w.begin_array();
            for (auto v : c.variations)
                w.u64(v);
            w.end_array();
        }
        if (!c.variation_names.empty()) {
            w.key("variation_names");
            w.begin_object();
            // The names are an object keyed by variation number, so a name for number 2 is saved
            // as {"2": "name"}.
            for (const auto& [number, name] : c.variation_names) {
                id_key(number);
                w.string(name);
            }
            w.end_object();
        }
        if (c.take) {
            const TakeInfo& t = *c.take;
            w.key("take");
            w.begin_object();
            w.key("number");
            w.u64(t.number);
            w.key("section");
            // The members of a take are all written, so a take without a section says null and
            // does not drop the key.
            if (t.section)
                w.string(*t.section);
            else
                w.null();
            w.key("rating");
            w.u64(t.rating);
            w.key("clipped");
            w.u64(t.clipped);
            w.key("dropouts");
            u64_list(t.dropouts);
            w.end_object();
        }
        if (!c.inserts.empty()) {
            w.key("inserts");
            inserts(c.inserts);
        }
        if (!c.automation.empty()) {
            w.key("automation");
            lanes(c.automation);
        }
        // Writes the same form as audio_edits_to_compact_json, which calls the same method; only
        // the layout differs.
        if (c.edits) {
            w.key("edits");
            edits(c.edits->get());
        }
        w.end_object();
    }

    // Writes both the alternates and the takes of a track, each as a name with its full clips.
    void playlists(const std::vector<Playlist>& list) {
        w.begin_array();
        for (const auto& p : list) {
            w.begin_object();
            w.key("name");
            w.string(p.name);
            w.key("clips");
            clips(p.clips);
            w.end_object();
        }
        w.end_array();
    }

    // Apart from gain, the keys are written even when there is nothing to tell: empty lists as []
    // and a missing console as null.
    void bypassed(const Bypassed& b) {
        w.begin_object();
        w.key("switches");
        named_values(b.switches);
        w.key("inserts");
        u64_list(b.inserts);
        w.key("ride");
        w.boolean(b.ride);
        w.key("send");
        w.boolean(b.send);
        w.key("pan");
        f32(b.pan);
        w.key("console");
        if (b.console)
            console(*b.console);
        else
            w.null();
        w.key("trim");
        saturated(b.trim);
        optional_saturated("gain", b.gain);
        w.end_object();
    }

    // The first three keys are written for every record and the others only when set, so an absent
    // key here means empty, false, zero gain or no value, according to the member.
    void prepared(const Prepared& p) {
        w.begin_object();
        w.key("instrument");
        w.string(p.instrument);
        w.key("cleaned");
        w.boolean(p.cleaned);
        w.key("brought_out");
        w.boolean(p.brought_out);
        if (!p.inserts.empty()) {
            w.key("inserts");
            u64_list(p.inserts);
        }
        if (!p.out_inserts.empty()) {
            w.key("out_inserts");
            u64_list(p.out_inserts);
        }
        saturated_unless("strip_gain", p.strip_gain, 0.0f);
        // Pan is not saturated: a pan that is set but not finite is saved as 0, whereas the trim
        // and gain below go to the end of the float range.
        optional_f32("pan", p.pan);
        // Saved apart from the console itself, so the flag survives when there is no console value
        // to go with it.
        flag("console_set", p.console_set);
        if (p.console) {
            w.key("console");
            console(*p.console);
        }
        flag("space", p.space);
        optional_saturated("trim", p.trim);
        optional_saturated("gain", p.gain);
        if (!p.hands.empty()) {
            w.key("hands");
            w.begin_array();
            for (const auto& h : p.hands)
                w.string(h);
            w.end_array();
        }
        if (!p.strip.empty()) {
            w.key("strip");
            named_values(p.strip);
        }
        if (p.bypassed) {
            w.key("bypassed");
            bypassed(*p.bypassed);
        }
        w.end_object();
    }

    // Members fall in two groups. Those written with a plain key are in every file, with null for
    // a missing parent or vca; those behind a test are left out at their usual value. Moving a
    // member from the first group to the second only works if the loader supplies the same value
    // for a missing key.
    void track(const Track& t) {
        w.begin_object();
        w.key("id");
        w.u64(t.id);
        w.key("name");
        w.string(t.name);
        w.key("color");
        color(t.color);
        w.key("gain_db");
        f32(t.gain_db);
        w.key("pan");
        f32(t.pan);
        w.key("mute");
        w.boolean(t.mute);
        w.key("solo");
        w.boolean(t.solo);
        w.key("clips");
        clips(t.clips);
        w.key("input");
        w.u64(t.input);
        w.key("stereo");
        w.boolean(t.stereo);
        w.key("armed");
        w.boolean(t.armed);
        w.key("playlist");
        w.string(t.playlist);
        w.key("alternates");
        playlists(t.alternates);
        // Takes are left out when empty, while alternates above are written even as [].
        if (!t.takes.empty()) {
            w.key("takes");
            playlists(t.takes);
        }
        w.key("kind");
        enumeration(t.kind);
        w.key("parent");
        optional_u64(t.parent);
        w.key("collapsed");
        w.boolean(t.collapsed);
        w.key("master_send");
        w.boolean(t.master_send);
        w.key("sends");
        w.begin_array();
        for (const auto& s : t.sends) {
            w.begin_object();
            w.key("target");
            w.u64(s.target);
            w.key("gain_db");
            saturated(s.gain_db);
            w.key("pre_fader");
            w.boolean(s.pre_fader);
            w.key("mute");
            w.boolean(s.mute);
            w.end_object();
        }
        w.end_array();
        w.key("inserts");
        inserts(t.inserts);
        w.key("vca");
        optional_u64(t.vca);
        w.key("trim_db");
        f32(t.trim_db);
        w.key("invert");
        w.boolean(t.invert);
        w.key("automation");
        lanes(t.automation);
        w.key("automation_mode");
        enumeration(t.automation_mode);
        w.key("show_automation");
        w.boolean(t.show_automation);
        flag("show_takes", t.show_takes);
        // Auto is the usual monitor mode and is left out, as Raw is for record_source further
        // down. Both must agree with what the loader assumes.
        if (t.monitor != MonitorMode::Auto) {
            w.key("monitor");
            enumeration(t.monitor);
        }
        if (t.frozen) {
            w.key("frozen");
            w.begin_object();
            w.key("source");
            w.u64(t.frozen->source);
            w.key("start");
            w.u64(t.frozen->start);
            w.end_object();
        }
        if (t.midi_out) {
            w.key("midi_out");
            w.string(*t.midi_out);
        }
        flag("fx_off", t.fx_off);
        if (t.console) {
            w.key("console");
            console(*t.console);
        }
        if (t.icon) {
            w.key("icon");
            w.string(*t.icon);
        }
        f32_unless("height", t.height, 1.0f);
        if (t.record_source != RecordSource::Raw) {
            w.key("record_source");
            enumeration(t.record_source);
        }
        if (t.printed_from) {
            w.key("printed_from");
            w.u64(*t.printed_from);
        }
        if (t.prepared) {
            w.key("prepared");
            prepared(*t.prepared);
        }
        w.end_object();
    }

    // The master has a chain and automation like a track, but no id, clips or sends.
    void master(const Master& m) {
        w.begin_object();
        w.key("gain_db");
        f32(m.gain_db);
        w.key("inserts");
        inserts(m.inserts);
        w.key("automation");
        lanes(m.automation);
        if (m.headroom) {
            w.key("headroom");
            w.begin_object();
            w.key("trim");
            w.u64(m.headroom->trim);
            // Makeup and makeup_gain are tested one by one, so a headroom record can hold either,
            // both or neither beside its trim.
            if (m.headroom->makeup) {
                w.key("makeup");
                w.u64(*m.headroom->makeup);
            }
            optional_saturated("makeup_gain", m.headroom->makeup_gain);
            w.end_object();
        }
        flag("fx_off", m.fx_off);
        w.key("automation_mode");
        enumeration(m.automation_mode);
        w.end_object();
    }

    // Holds settings only, keyed by the ids of tracks and inserts. It has no chains of its own, so
    // snapshots add nothing to the nesting that deepest_branches measures.
    void snapshot(const MixSnapshot& s) {
        w.begin_object();
        w.key("name");
        w.string(s.name);
        w.key("master_gain_db");
        saturated(s.master_gain_db);
        w.key("tracks");
        w.begin_object();
        for (const auto& [id, strip] : s.tracks) {
            id_key(id);
            w.begin_object();
            w.key("gain_db");
            saturated(strip.gain_db);
            w.key("pan");
            f32(strip.pan);
            w.key("mute");
            w.boolean(strip.mute);
            w.key("solo");
            w.boolean(strip.solo);
            w.key("sends");
            w.begin_object();
            // Each send is a pair of gain and flag under the id of its target: a send to 12 at -6
            // with the flag off is "12": [-6, false].
            for (const auto& [target, send] : strip.sends) {
                id_key(target);
                w.begin_array();
                saturated(send.first);
                w.boolean(send.second);
                w.end_array();
            }
            w.end_object();
            w.end_object();
        }
        w.end_object();
        w.key("inserts");
        w.begin_object();
        for (const auto& [id, state] : s.inserts) {
            id_key(id);
            w.begin_object();
            w.key("bypass");
            w.boolean(state.bypass);
            w.key("params");
            params(state.params);
            w.end_object();
        }
        w.end_object();
        w.end_object();
    }

    // Writes the value of the "project" key. Sources, tracks and the other records refer to each
    // other by id, and those ids are written as they stand, with no renumbering.
    void project(const Project& p) {
        w.begin_object();
        w.key("name");
        w.string(p.name);
        w.key("sample_rate");
        w.u64(p.sample_rate);

        w.key("tempo");
        w.begin_object();
        w.key("tempos");
        w.begin_array();
        for (const auto& t : p.tempo.tempos()) {
            w.begin_object();
            w.key("beat");
            f64(t.beat);
            w.key("bpm");
            // A tempo of 0 would be a poor replacement for a bad bpm, so 120 is written, while a
            // bad beat falls back to 0.
            f64(t.bpm, 120.0);
            w.end_object();
        }
        w.end_array();
        w.key("signatures");
        w.begin_array();
        for (const auto& s : p.tempo.signatures()) {
            w.begin_object();
            w.key("bar");
            w.u64(s.bar);
            w.key("numerator");
            w.u64(s.numerator);
            w.key("denominator");
            w.u64(s.denominator);
            w.end_object();
        }
        w.end_array();
        w.end_object();

        w.key("sources");
        w.begin_object();
        // Sources are keyed by id, the number that a clip's "source" or a frozen track's "source"
        // can hold.
        for (const auto& [id, source] : p.sources) {
            id_key(id);
            w.begin_object();
            w.key("path");
            path(source.path);
            w.key("channels");
            w.u64(source.channels);
            w.key("sample_rate");
            w.u64(source.sample_rate);
            w.key("frames");
            w.u64(source.frames);
            w.end_object();
        }
        w.end_object();

        w.key("tracks");
        w.begin_array();
        for (const auto& t : p.tracks)
            track(t.get());
        w.end_array();

        w.key("master");
        master(p.master);
        w.key("loop_range");
        range(p.loop_range);
        w.key("punch_range");
        range(p.punch_range);

        w.key("markers");
        w.begin_array();
        for (const auto& m : p.markers) {
            w.begin_object();
            w.key("id");
            w.u64(m.id);
            w.key("position");
            w.u64(m.position);
            w.key("name");
            w.string(m.name);
            w.end_object();
        }
        w.end_array();

        w.key("midi_map");
        w.begin_array();
        for (const auto& m : p.midi_map) {
            w.begin_object();
            w.key("channel");
            w.u64(m.channel);
            w.key("controller");
            w.u64(m.controller);
            w.key("track");
            optional_u64(m.track);
            w.key("target");
            // Uses the same form as the target of an automation lane, so a change to target
            // affects the MIDI map too.
            target(m.target);
            w.key("min");
            saturated(m.min);
            w.key("max");
            saturated(m.max);
            w.end_object();
        }
        w.end_array();

        const MetronomeSettings& mt = p.metronome;
        w.key("metronome");
        w.begin_object();
        w.key("enabled");
        w.boolean(mt.enabled);
        w.key("gain_db");
        // A gain that is not finite is saved as -6 and not as 0.
        f32(mt.gain_db, -6.0f);
        w.key("count_in");
        w.u64(mt.count_in);
        w.key("sound");
        enumeration(mt.sound);
        w.key("subdivision");
        w.u64(mt.subdivision);
        w.key("accent");
        w.boolean(mt.accent);
        w.key("compound");
        w.boolean(mt.compound);
        w.key("groups");
        w.string(mt.groups);
        w.key("recording_only");
        w.boolean(mt.recording_only);
        w.key("pre_roll");
        w.u64(mt.pre_roll);
        w.end_object();

        if (!p.groups.empty()) {
            w.key("groups");
            w.begin_array();
            for (const auto& g : p.groups) {
                w.begin_object();
                w.key("name");
                w.string(g.name);
                w.key("color");
                color(g.color);
                w.key("tracks");
                u64_list(g.tracks);
                // Pairs each key with its flag so that one loop writes them all. Unlike flag, the
                // loop also writes false, so every group in the file lists all its links.
                const std::pair<const char*, bool> links[] = {
                    { "active", g.active },     { "gain", g.gain }, { "mute", g.mute },
                    { "solo", g.solo },         { "arm", g.arm },   { "pan", g.pan },
                    { "sends", g.sends },       { "fx", g.fx },     { "automation", g.automation },
                    { "polarity", g.polarity }, { "edit", g.edit },
                };
                for (const auto& [name, on] : links) {
                    w.key(name);
                    w.boolean(on);
                }
                w.end_object();
            }
            w.end_array();
        }
        flag("groups_off", p.groups_off);
        if (!p.snapshots.empty()) {
            w.key("snapshots");
            w.begin_array();
            for (const auto& s : p.snapshots)
                snapshot(s);
            w.end_array();
        }
        flag("all_fx_off", p.all_fx_off);
        flag("all_fx_matched", p.all_fx_matched);
        if (p.reference) {
            w.key("reference");
            w.begin_object();
            w.key("path");
            path(p.reference->path);
            w.key("matched");
            w.boolean(p.reference->matched);
            w.end_object();
        }
        flag("loop_off", p.loop_off);
        flag("loop_fixed", p.loop_fixed);
        // Left out only when both parts are usual: Clean at 50 has no key, while Clean at 30 or
        // another model at 50 is written in full. The amount is compared exactly.
        if (!(p.console.model == ConsoleModel::Clean && p.console.amount == 50.0f)) {
            w.key("console");
            console(p.console);
        }
        flag("console_noise", p.console_noise);
        flag("console_off", p.console_off);
        if (!p.extensions.empty()) {
            w.key("extensions");
            w.begin_object();
            // Extension values are handed to the writer as they are held, under their own names,
            // with none of the float or path handling that the leaf methods apply.
            for (const auto& [name, value] : p.extensions) {
                w.key(name);
                w.value(value.value);
            }
            w.end_object();
        }
        w.key("next_id");
        w.u64(p.next_id);
        w.end_object();
    }

};

// The deepest branch nesting of every chain the file holds: the track and
// master chains and the effects of clips on every lane.
std::size_t deepest_branches(const Project& project) {
    // Starts from the master chain and then takes the maximum over the tracks. A new place that
    // can hold inserts must be added here as well, or a chain that is too deep there would pass
    // the check in project_to_json.
    std::size_t deepest = branch_depth(project.master.inserts);
    auto clips = [&](const std::vector<Clip>& list) {
        for (const auto& c : list)
            deepest = std::max(deepest, branch_depth(c.inserts));
    };
    for (const auto& box : project.tracks) {
        const Track& t = box.get();
        deepest = std::max(deepest, branch_depth(t.inserts));
        clips(t.clips);
        // Alternates and takes count although they are not the current clips, because track writes
        // them to the same file.
        for (const auto& lane : t.alternates)
            clips(lane.clips);
        for (const auto& lane : t.takes)
            clips(lane.clips);
    }
    return deepest;
}

} // namespace

// JSON has no text for an infinity or a NaN, and the reader refuses null for
// an amount. An infinity becomes the largest float of its sign rather than 0,
// so a console driven to the top stays at the top after a save.
void ser_console(JsonWriter& w, ConsoleModel model, float amount) {
    amount = saturate_to_finite(amount);
    w.begin_object();
    w.key("model");
    w.string(enum_name(model));
    w.key("amount");
    w.f32(amount);
    w.end_object();
}

// Gives the whole document as text, or an error and no text. The project is wrapped in an object
// that names the format and its version ahead of the "project" key.
Result<std::string> project_to_json(const Project& project) {
    // A file nested deeper than the reader accepts would never open again.
    if (deepest_branches(project) > k_max_branch_depth)
        return fail("parallel branches are nested more than " +
                    std::to_string(k_max_branch_depth) + " levels deep");
    RecordWriter r(JsonWriter::Layout::pretty);
    r.w.begin_object();
    r.w.key("format");
    r.w.string("orvella-project");
    r.w.key("version");
    r.w.u64(k_project_format_version);
    r.w.key("project");
    r.project(project);
    r.w.end_object();
    // Can only be asked once everything is written, since path finds the problem along the way.
    // The message does not say which path it was.
    if (r.bad_path)
        return fail("path contains invalid UTF-8 characters");
    return r.w.take();
}

// Writes the edits alone, without the format and version around them. It returns a plain string
// and does not look at bad_path, because no member of an edit is a file path.
std::string audio_edits_to_compact_json(const AudioEdits& edits) {
    RecordWriter r(JsonWriter::Layout::compact);
    r.edits(edits);
    return r.w.take();
}

} // namespace orvella
