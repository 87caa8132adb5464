#pragma once
/** Effect families: the vocabulary by which the effect browser groups,
    orders, colours and filters what it offers, and how a hosted plug-in
    finds its family — the user's own choice, the two tables of known
    plug-ins compiled into the program, the categories the plug-in declares
    and the words of its name.

    Family names are static texts compared byte for byte; they are never
    translated when stored or compared, only when shown (`tr`). Built-in
    effects take their family from their descriptor's category and saved
    chains are "Chains"; neither goes through `resolve_family`.

    The two compiled-in tables are parsed once per process, on first use,
    and read-only afterwards (safe from any thread). The user's choices
    live in "plugin_categories.json" in the "orvella" configuration folder,
    read when the picker opens and rewritten after each choice; the picker
    state holds them meanwhile.

    Views that only colour inserts (rack, mixer strips) use the short form
    `insert_family`, never the tables.  [any] */

#include "orvella/plugins/plugin_records.hpp"

#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvella::ui {

/** The display order of the families: the family tabs, the effect order
    (rank = place here) and the family menu. Users append "Other"; any other
    text ranks after all of these. */
inline constexpr std::array<std::string_view, 10> FAMILY_ORDER = {
    "Chains", "Dynamics", "EQ & Filter", "Space", "Modulation", "Color", "Stereo", "Amp & Cab", "Utility", "Instrument",
};
/** The family of everything no rule places. */
inline constexpr std::string_view k_other_family = "Other";

/** The place of a family in FAMILY_ORDER; FAMILY_ORDER.size() for any
    other text, "Other" included.  [any] */
std::size_t family_rank(std::string_view family) noexcept;

/** The program's own copy of a family name ("Other" included), so that an
    item can hold it as a static text; none for any other text.  [any] */
std::optional<std::string_view> family_static_name(std::string_view text) noexcept;

/** The letters and digits of any script, each in lower case; everything
    else dropped ("Pro-Q 3" gives "proq3").  [any] */
std::string name_key(std::string_view text);

/** The key under which versions and variants of a plug-in name meet:
    "TuBa MK2" gives "tuba", "Alchemist V3" "alchemist", "Pro-C 2" "proc",
    "FabFilter Pro-C 2 (Mono)" "fabfilterproc".  [any] */
std::string loose_name_key(std::string_view name);

/** The words of a plug-in name, lower case, cut at every other character
    and where letters meet digits or a lower-case letter meets a capital:
    "ValhallaVintageVerb" gives "valhalla", "vintage", "verb"; "TDRNova"
    stays one word.  [any] */
std::vector<std::string> name_words(std::string_view name);

/** The family of a plug-in's declared tags: the first tag with a word of a
    family's keywords decides; "Other" for none.  [any] */
std::string_view plugin_family(std::span<const std::string> tags);

/** The family the rack and the mixer colour a plug-in insert with:
    "Instrument" for an instrument, else the family of its tags.  [any] */
std::string_view insert_family(const plugins::PluginDescriptor& plugin);

// ---- the tables of known plug-ins ------------------------------------------------------

struct KnownEntry {
    std::string vendor_key{}; ///< name_key of the row's vendor
    std::string_view family{};

    friend bool operator==(const KnownEntry&, const KnownEntry&) = default;
};

/** One table of known plug-ins, by full and by loose name key. */
struct KnownPlugins {
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const noexcept { return std::hash<std::string_view>{}(key); }
    };
    using Map = std::unordered_map<std::string, std::vector<KnownEntry>, KeyHash, std::equal_to<>>;

    /** Each name and alias by name_key, also with the vendor key cut from
        its front; each key's list holds a (vendor, family) pair once. */
    Map by_name{};
    /** The same by loose_name_key. */
    Map by_loose_name{};
};

/** The table of one text: lines "vendor<TAB>family<TAB>name|alias|...",
    "#" lines and empty lines left out; a line with fewer columns or a family
    outside the vocabulary ("Other" too) is skipped.  [any] */
KnownPlugins parse_known_plugins(std::string_view text);

/** The family a table gives a vendor's plug-in of this name: at the first
    key (full, full without the vendor, loose, loose without the vendor;
    keys of 1–2 bytes skipped) with entries of a matching vendor, their
    family when they agree, none when they disagree; none without such a
    key.  [any] */
std::optional<std::string_view> known_family(const KnownPlugins& table, std::string_view vendor,
                                             std::string_view name);

/** The two tables the family rules consult. */
struct FamilyTables {
    /** The program's own corrections; they win over the plug-in's tags. */
    const KnownPlugins& extra;
    /** The table generated from the plug-in data set. */
    const KnownPlugins& known;
};

/** The compiled-in tables, parsed on first call.  [any] */
FamilyTables builtin_family_tables();

/** The compiled-in texts of the two tables.  [any] */
std::string_view builtin_extra_table_text() noexcept;
std::string_view builtin_known_table_text() noexcept;

// ---- the user's choices ----------------------------------------------------------------

/** Plug-in key ("format:id") to the family the user chose, in byte order. */
using UserCategories = std::map<std::string, std::string>;

/** The family under which the browser shows a plug-in: "Instrument" for an
    instrument; the user's choice when it is one of the eleven names; the
    extra table; the tags unless they give "Other"; the known table; the
    words of the name against the keywords; "Other".  [any] */
std::string_view resolve_family(const plugins::PluginDescriptor& plugin, const UserCategories& user_categories);
/** As above with other tables.  [any] */
std::string_view resolve_family(const plugins::PluginDescriptor& plugin, const UserCategories& user_categories,
                                const FamilyTables& tables);

/** config/orvella/plugin_categories.json; none without a configuration
    folder.  [any] */
std::optional<std::filesystem::path> plugin_categories_path();

/** The choices of a file's text: one JSON object of string members and
    nothing after it but white space; anything else gives an empty map.  [any] */
UserCategories parse_user_categories(std::string_view text);

/** The file text: "{}" for no choice, else one member a line indented by
    two spaces, in byte order of the keys; no final newline.  [any] */
std::string user_categories_text(const UserCategories& categories);

/** The choices in the file; empty without a path or a readable file.  [ui] */
UserCategories load_user_categories(const std::optional<std::filesystem::path>& path);

/** Rewrites the file; a failure to create the folder or to write is
    dropped (the choices stay in memory).  [ui] */
void save_user_categories(const std::optional<std::filesystem::path>& path, const UserCategories& categories);

} // namespace orvella::ui
