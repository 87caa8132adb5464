/*
 * Reads and writes chain presets, JSON files that hold a name and a nested list of inserts.
 * Reading pulls the text straight into records: list_chains walks a folder, load_chain_preset
 * takes the next readable chain from it, and parse_chain_preset builds the record, after which
 * some parameters are migrated and the list is sorted by name. Writing builds the complete text
 * first and then stores it in one step. Inserts contain branches and branches contain inserts, so
 * both directions recurse. Problems travel inside as StateFault, and the public functions turn
 * them into a failed Result or an absent value.
 */
#include "orvella/ui/state/chain_preset.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/folders.hpp"
#include "orvella/core/project_file/project_migration.hpp"
#include "orvella/core/text.hpp"
#include "orvella/editors/text/file_names.hpp"
#include "orvella/editors/text/text_case.hpp"
#include "state/state_json.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace fs = std::filesystem;
using namespace state_json;

namespace {

constexpr std::string_view k_bad_path = "path contains invalid UTF-8 characters";
// A chain holds the states of its plug-ins; a file past this is no chain.
constexpr std::uint64_t k_max_chain_file_bytes = std::uint64_t{ 64 } << 20;

// The chain reader pulls the text straight into the records: the browser
// lists every chain file whenever it shows them.

std::vector<Insert> read_inserts(Pull& in);

/** The index of `key` in `names`, or -1 for a member the record skips. */
template <std::size_t N>
int member_index(const std::array<std::string_view, N>& names, std::string_view key) {
    // The position found serves as the case number in the readers' switches and as the mark in
    // SeenMembers, so a name added in the middle of a list shifts both.
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == key)
            return static_cast<int>(i);
    return -1;
}

// A null and a missing member both end up as no id, while 0 stays an id.
std::optional<std::uint64_t> read_optional_id(Pull& in) {
    if (in.null_next())
        return std::nullopt;
    return in.u64();
}

Branch read_branch(Pull& in) {
    static constexpr std::array<std::string_view, 5> names = { "name", "inserts", "gain_db", "mute",
                                                               "solo" };
    // Members the file leaves out keep the defaults set here, which is what lets write_branch omit
    // them.
    Branch b{ .name = {}, .inserts = {} };
    SeenMembers seen;
    in.object([&](std::string_view key) {
        const int i = member_index(names, key);
        if (i < 0)
            return in.skip();
        seen.mark(static_cast<unsigned>(i));
        // The cases follow the order of names: "gain_db" is at position 2 and so lands in case 2.
        // The last name is taken by default, so a name appended to the list needs a case of its
        // own for "solo" first.
        switch (i) {
        case 0: b.name = in.string(); break;
        case 1: b.inserts = read_inserts(in); break;
        case 2: b.gain_db = in.f32(); break;
        case 3: b.mute = in.boolean(); break;
        default: b.solo = in.boolean(); break;
        }
    });
    // Members may come in any order, so a missing one can be told only once the object has ended.
    // A branch without inserts is accepted and stays empty.
    seen.require(0, "name");
    return b;
}

// Reads one insert and, through its branches, the inserts nested below it. The positions in names
// differ from those in read_branch: "gain_db" is 8 here and 2 there.
Insert read_insert(Pull& in) {
    static constexpr std::array<std::string_view, 11> names = {
        "id", "effect", "bypass", "params", "state", "files", "sidechain", "monitor", "gain_db",
        "branches", "macros"
    };
    Insert r;
    SeenMembers seen;
    in.object([&](std::string_view key) {
        const int i = member_index(names, key);
        if (i < 0)
            return in.skip();
        seen.mark(static_cast<unsigned>(i));
        switch (i) {
        case 0: r.id = in.u64(); break;
        case 1: r.effect = in.string(); break;
        case 2: r.bypass = in.boolean(); break;
        case 3:
            // A name given twice keeps its last value.
            in.object([&](std::string_view name) {
                const float value = in.f32();
                // The writer gives names in order: the hint makes each insert cheap.
                r.params.insert_or_assign(r.params.end(), std::string(name), value);
            });
            break;
        case 4:
            // The null has to be tested before the string is pulled. It gives the same result as a
            // missing member, which is how the writer expresses no state.
            if (in.null_next())
                r.state.reset();
            else
                r.state = in.string();
            break;
        case 5:
            in.object([&](std::string_view slot) {
                std::string name(slot);
                r.files.insert_or_assign(std::move(name), FilePath(in.string()));
            });
            break;
        case 6: r.sidechain = read_optional_id(in); break;
        case 7: r.monitor = in.boolean(); break;
        case 8: r.gain_db = in.f32(); break;
        // read_branch calls read_inserts, which comes back to this function, so the call depth
        // follows the nesting of the file.
        case 9: in.array([&] { r.branches.push_back(read_branch(in)); }); break;
        default: in.array([&] { r.macros.push_back(in.string()); }); break;
        }
    });
    // These four are the members write_insert puts out unconditionally; the others may be absent
    // and keep their defaults.
    seen.require(0, "id");
    seen.require(1, "effect");
    seen.require(2, "bypass");
    seen.require(3, "params");
    return r;
}

std::vector<Insert> read_inserts(Pull& in) {
    std::vector<Insert> out;
    in.array([&] { out.push_back(read_insert(in)); });
    return out;
}

// Every file the writer produces must read back: a value that is not finite
// has no JSON number, so it is stored as 0.
float finite(float x) { return std::isfinite(x) ? x : 0.0f; }

void write_inserts(project_file::JsonWriter& w, const std::vector<Insert>& inserts);

// Writes the name and the inserts in any case, the rest when it differs from what the reader
// assumes for a missing member. A change of such a default in Branch needs the same change in the
// tests here.
void write_branch(project_file::JsonWriter& w, const Branch& b) {
    w.begin_object();
    w.key("name");
    w.string(b.name);
    w.key("inserts");
    write_inserts(w, b.inserts);
    // A gain that is not a number compares unequal to 0, so it gets past this test and is then
    // written as 0 by finite.
    if (b.gain_db != 0.0f) {
        w.key("gain_db");
        w.f32(finite(b.gain_db));
    }
    if (b.mute) {
        w.key("mute");
        w.boolean(true);
    }
    if (b.solo) {
        w.key("solo");
        w.boolean(true);
    }
    w.end_object();
}

void write_insert(project_file::JsonWriter& w, const Insert& in) {
    w.begin_object();
    w.key("id");
    w.u64(in.id);
    w.key("effect");
    w.string(in.effect);
    w.key("bypass");
    w.boolean(in.bypass);
    w.key("params");
    w.begin_object();
    for (const auto& [name, value] : in.params) {
        w.key(name);
        w.f32(finite(value));
    }
    w.end_object();
    // Presence is tested, not content: an empty state text is written and reads back as an empty
    // text rather than as none.
    if (in.state) {
        w.key("state");
        w.string(*in.state);
    }
    if (!in.files.empty()) {
        w.key("files");
        w.begin_object();
        for (const auto& [slot, path] : in.files) {
            // The throw leaves the writer in the middle of an object. save_chain_preset turns it
            // into a failure, and the text begun so far must then be dropped.
            if (!is_valid_utf8(path.str()))
                throw StateFault{ std::string(k_bad_path) };
            w.key(slot);
            w.string(path.str());
        }
        w.end_object();
    }
    // An id of 0 is written too, since the optional itself tells whether there is a sidechain.
    if (in.sidechain) {
        w.key("sidechain");
        w.u64(*in.sidechain);
    }
    if (in.monitor) {
        w.key("monitor");
        w.boolean(true);
    }
    if (in.gain_db != 0.0f) {
        w.key("gain_db");
        w.f32(finite(in.gain_db));
    }
    if (!in.branches.empty()) {
        w.key("branches");
        w.begin_array();
        for (const auto& b : in.branches)
            write_branch(w, b);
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

void write_inserts(project_file::JsonWriter& w, const std::vector<Insert>& inserts) {
    w.begin_array();
    for (const auto& in : inserts)
        write_insert(w, in);
    w.end_array();
}

/** The text after the last dot of a file name; none for a name without a dot,
    one whose only dot is its first character, and "..". */
std::optional<std::string_view> extension_of(std::string_view file_name) {
    if (file_name == "..")
        return std::nullopt;
    const auto dot = file_name.rfind('.');
    if (dot == std::string_view::npos || dot == 0)
        return std::nullopt;
    // "a.b.c" gives "c", and "name." gives an empty text, which differs from none.
    return file_name.substr(dot + 1);
}


} // namespace

// None when there is no configuration folder; list_chains accepts that and returns an empty list.
std::optional<fs::path> chains_folder() {
    auto config = config_dir();
    if (!config)
        return std::nullopt;
    return chains_folder_of(*config);
}

fs::path chains_folder_of(const fs::path& config) {
    return config / "orvella" / "chains";
}

// Names that reduce to the same stem share one path.
fs::path chain_file_path(const fs::path& folder, std::string_view name) {
    std::string file_name = editors::file_name_stem(name);
    // The extension is appended as text because replace_extension would take whatever follows a
    // dot in the stem for an extension and cut it off.
    file_name += '.';
    file_name += k_chain_extension;
    return folder / file_name;
}

// Builds a preset from the text of a file, or fails with the message of the first fault. The
// format text is stored but not compared here; read_chain_file does that.
Result<ChainPreset> parse_chain_preset(std::string_view text) {
    static constexpr std::array<std::string_view, 4> names = { "format", "version", "name",
                                                               "inserts" };
    try {
        Pull in(text);
        ChainPreset chain;
        SeenMembers seen;
        in.object([&](std::string_view key) {
            const int i = member_index(names, key);
            if (i < 0)
                return in.skip();
            seen.mark(static_cast<unsigned>(i));
            switch (i) {
            case 0: chain.format = in.string(); break;
            case 1: {
                const std::uint64_t version = in.u64();
                // The range is tested before the cast, which would otherwise wrap: 4294967295
                // passes, while 4294967296 would become 0.
                if (version > std::numeric_limits<std::uint32_t>::max())
                    fault("expected u32");
                chain.version = static_cast<std::uint32_t>(version);
                break;
            }
            case 2: chain.name = in.string(); break;
            default: chain.inserts = read_inserts(in); break;
            }
        });
        in.finish();
        // The marks are positions in names, so one loop demands the four members, unlike in
        // inserts and branches where some may be missing.
        for (unsigned i = 0; i < names.size(); ++i)
            seen.require(i, names[i]);
        return chain;
    } catch (const StateFault& f) {
        return fail(f.message);
    }
}

// Gives none for a wrong extension, an unreadable or oversized file, a parse failure or a foreign
// format alike, so that a listing can pass over the file without knowing why.
std::optional<ChainPreset> read_chain_file(const fs::path& path) {
    const std::string file_name = path.filename().native();
    // The name is tested first, which spares opening files that are not chains. The comparison
    // respects case.
    if (extension_of(file_name) != k_chain_extension)
        return std::nullopt;
    // The parser checks the strings as UTF-8; nothing else may be other than ASCII.
    auto bytes = read_whole_file(path, k_max_chain_file_bytes);
    if (!bytes.ok())
        return std::nullopt;
    auto chain = parse_chain_preset(*bytes);
    if (!chain.ok() || chain->format != k_chain_format)
        return std::nullopt;
    return std::move(chain).value();
}

// Returns the next chain of the listing and skips entries that are not chains. The iterator
// belongs to the caller and keeps the place between calls; none means there is nothing more to
// take.
std::optional<ChainPreset> load_chain_preset(fs::directory_iterator& listing) {
    std::error_code ec;
    for (; listing != fs::directory_iterator(); listing.increment(ec)) {
        if (ec)
            return std::nullopt;
        auto chain = read_chain_file(listing->path());
        if (!chain)
            continue;
        // Steps past the chain just read before returning it. Without this the loop in list_chains
        // would receive the same file again and never end.
        listing.increment(ec);
        return chain;
    }
    return std::nullopt;
}

// Returns the names with their inserts, sorted without regard to case. No folder, or one that
// cannot be opened, gives an empty list rather than a failure.
std::vector<std::pair<std::string, std::vector<Insert>>> list_chains(const std::optional<fs::path>& folder) {
    std::vector<std::pair<std::string, std::vector<Insert>>> chains;
    if (!folder)
        return chains;
    std::error_code ec;
    fs::directory_iterator listing(*folder, ec);
    if (ec)
        return chains;
    while (auto chain = load_chain_preset(listing)) {
        // The migration changes the inserts in memory; the file keeps its old parameters.
        for (auto& in : chain->inserts) {
            if (in.effect == "eq")
                migrate_eq_params(in.params);
            else if (in.effect == "amp_rig")
                migrate_amp_model_param(in.params);
        }
        chains.emplace_back(std::move(chain->name), std::move(chain->inserts));
    }
    // Sorting pairs of lowered name and index computes each lowered name once and leaves the
    // chains in place until their final order is known.
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(chains.size());
    for (std::size_t i = 0; i < chains.size(); ++i)
        keys.emplace_back(editors::lower_case(chains[i].first), i);
    // Names that differ in case alone have equal keys and stay in the order of the folder listing.
    // "b", "A", "a" becomes "A", "a", "b".
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::string, std::vector<Insert>>> sorted;
    sorted.reserve(chains.size());
    // Each index occurs once in keys, so no chain is moved from twice.
    for (const auto& [key, index] : keys)
        sorted.push_back(std::move(chains[index]));
    return sorted;
}

// Adds the inserts member to an object the caller has already opened and must close. After a
// failure the writer holds a partial text that must not be used.
Status<> save_chain_preset(project_file::JsonWriter& writer, const std::vector<Insert>& inserts) {
    try {
        writer.key("inserts");
        write_inserts(writer, inserts);
        return k_ok;
    } catch (const StateFault& f) {
        return fail(f.message);
    }
}

// Writes the four members parse_chain_preset requires. A failure returns before take, so a partial
// text never leaves this function.
Result<std::string> chain_preset_text(std::string_view name, const std::vector<Insert>& inserts) {
    project_file::JsonWriter w;
    w.begin_object();
    w.key("format");
    w.string(k_chain_format);
    w.key("version");
    w.u64(k_chain_version);
    w.key("name");
    w.string(name);
    auto written = save_chain_preset(w, inserts);
    if (!written.ok())
        return fail(written.error());
    w.end_object();
    return w.take();
}

// The text is made before the disk is touched, so a chain that cannot be written leaves an
// existing file as it was. The path is returned because the file name can differ from the given
// name.
Result<fs::path> store_chain_preset(const fs::path& folder, std::string_view name,
                                    const std::vector<Insert>& inserts) {
    auto text = chain_preset_text(name, inserts);
    if (!text.ok())
        return fail(text.error());
    fs::path path = chain_file_path(folder, name);
    auto stored = write_file_atomically(path, *text);
    if (!stored.ok())
        return fail(stored.error().about(path).display());
    return path;
}

} // namespace orvella::ui
