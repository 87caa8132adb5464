/*
 * Reads the JSON of a capture and makes the texts for its card. A few metadata strings and the
 * gain are kept, and the reader skips the rest. Missing or blank metadata is no error, since the
 * title and subtitle fall back to the file name; broken JSON is one and is reported with its line
 * and column. Whether the model can run is not decided here. The import also gets its folder names
 * from this code.
 */
#include "orvella/ui/captures/capture_library.hpp"

#include "state/state_json.hpp"

#include "orvella/core/file_path.hpp"
#include "orvella/core/text.hpp"

#include <orvella/editors/text/file_names.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>

#include <array>
#include <utility>
#include <vector>

namespace orvella::ui {

namespace {

/** The metadata members a card uses; a string counts only when something is
    left of it after its white space is cut. */
struct Metadata {
    std::optional<std::string> gear_make, gear_model, name, modeled_by, gear_type;
    std::optional<float> gain;
};

// The cut is a view into the parameter, so the result has to be a copy.
std::optional<std::string> meaningful(std::string text) {
    const std::string_view cut = trim_white_space(text);
    if (cut.empty())
        return std::nullopt;
    return std::string(cut);
}

/** One member's value: a string, a number for "gain", anything else passed
    over. A repeated member counts with its last value, as in any JSON tree. */
void read_metadata(state_json::Pull& in, Metadata& out) {
    in.object([&](std::string_view key) {
        // Pairs each member name with a pointer to its field, so that all the strings share one
        // loop and a further one needs only a field and an entry here.
        static constexpr std::array<std::pair<std::string_view, std::optional<std::string> Metadata::*>, 5> strings{ {
            { "gear_make", &Metadata::gear_make },
            { "gear_model", &Metadata::gear_model },
            { "name", &Metadata::name },
            { "modeled_by", &Metadata::modeled_by },
            { "gear_type", &Metadata::gear_type },
        } };
        if (key == "gain") {
            // In JSON only a number begins with a minus sign or a digit, so the first character is
            // enough to tell the type.
            if (in.peek() == '-' || (in.peek() >= '0' && in.peek() <= '9'))
                out.gain = in.f32();
            else {
                // Cleared because the last value counts: a gain of 1 followed by a gain of null
                // ends as no gain.
                out.gain.reset();
                in.skip();
            }
            return;
        }
        for (const auto& [name, field] : strings) {
            if (key != name)
                continue;
            if (in.peek() == '"')
                out.*field = meaningful(in.string());
            else {
                (out.*field).reset();
                in.skip();
            }
            return;
        }
        // An unwanted value must be consumed as well, or the reader would not stand at the next
        // member.
        in.skip();
    });
}

// Compares the whole word after lower-casing it and turning hyphens into underscores: "Amp-Cab"
// becomes "amp_cab" and gives "Full rigs". The result is not translated; the import passes it to
// category_from_word.
std::string_view category_word_of(const std::optional<std::string>& gear_type) {
    if (!gear_type)
        return "Other";
    std::string word = editors::lower_case(*gear_type);
    for (char& c : word)
        if (c == '-')
            c = '_';
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> table{ {
        { "amp", "Amps" },
        { "preamp", "Preamps" },
        { "amp_cab", "Full rigs" },
        { "full_rig", "Full rigs" },
        { "pedal_amp", "Full rigs" },
        { "amp_pedal_cab", "Full rigs" },
        { "pedal", "Pedals" },
        { "ir", "Cabinets (IR)" },
        { "cab", "Cabinets (IR)" },
        { "studio", "Outboard" },
        { "outboard", "Outboard" },
    } };
    for (const auto& [normalised, category] : table)
        if (word == normalised)
            return category;
    return "Other";
}

} // namespace

Result<CaptureInfo> read_capture_info(const std::filesystem::path& path, std::string_view text) {
    Metadata meta;
    // Deep enough for any model; a crafted file cannot run the reader off the stack.
    state_json::Pull in(text, 128);
    try {
        // A top-level value that is no object is skipped, not refused; read_capture hands the same
        // text to the model loader, which then decides.
        if (in.next_kind() == strict_json::Kind::Object) {
            in.object([&](std::string_view key) {
                if (key == "metadata" && in.peek() == '{') {
                    // A repeated "metadata" member starts afresh, so fields of two objects never
                    // mix; one that is no object clears the earlier one as well.
                    meta = {};
                    read_metadata(in, meta);
                } else {
                    if (key == "metadata")
                        meta = {};
                    in.skip();
                }
            });
        } else {
            in.skip();
        }
        in.finish();
    } catch (const state_json::StateFault& fault) {
        const strict_json::Place at = in.here();
        return fail(fault.message + " at line " + std::to_string(at.line) + " column " + std::to_string(at.column()));
    }

    const std::string stem = utf8_lossy(file_stem(FilePath(path).file_name()));
    std::string gear;
    for (const auto* part : { &meta.gear_make, &meta.gear_model }) {
        if (!*part)
            continue;
        if (!gear.empty())
            gear += ' ';
        gear += **part;
    }

    CaptureInfo info;
    info.path = path;
    // Make "Foo", model "Bar" and name "Crunch" give the title "Foo Bar" and the subtitle
    // "Crunch". Without make and model the title is "Crunch", which the subtitle then does not
    // repeat.
    info.title = !gear.empty() ? gear : meta.name ? *meta.name : stem;
    std::vector<std::string> extras;
    if (meta.name && *meta.name != info.title)
        extras.push_back(*meta.name);
    if (meta.modeled_by)
        extras.push_back(editors::fill_placeholders(editors::tr("by {name}"), { { "name", *meta.modeled_by } }));
    // With no name to add and no modeler, the file's stem becomes the subtitle, even when it is
    // the title too.
    if (extras.empty())
        extras.push_back(stem);
    for (std::size_t i = 0; i < extras.size(); ++i) {
        if (i > 0)
            info.subtitle += " \u00b7 ";
        info.subtitle += extras[i];
    }
    info.gain = meta.gain;
    info.category_word = std::string(category_word_of(meta.gear_type));
    return info;
}

// Leading dots are cut because walk_capture_folders passes over subfolders that begin with one, so
// captures imported there would not be listed. "..Lead." becomes "Lead"; ".." leaves nothing and
// gives the fallback, not a step up to the parent folder.
std::string safe_capture_name(std::string_view text, std::string_view fallback) {
    const std::string mapped = editors::file_name_characters(text, " -_.()");
    std::string_view cut = trim_white_space(mapped);
    while (!cut.empty() && cut.front() == '.')
        cut.remove_prefix(1);
    while (!cut.empty() && cut.back() == '.')
        cut.remove_suffix(1);
    return std::string(cut.empty() ? fallback : cut);
}

} // namespace orvella::ui
