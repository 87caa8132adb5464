/*
 * Reads the audio edits of a clip from parsed JSON, the counterpart of what RecordWriter writes
 * for them. Each edit is a flat object in which "kind" decides what other fields belong there, so
 * read_entry first takes out "on", gathers the rest as pairs, and read_audio_edit then looks up
 * the kind and reads the pairs with the matching schema. The schemas are constant tables that join
 * a key to a function storing its value. Values are moved out of the JSON during reading, so an
 * entry can be read only once.
 */
#include "project_file/read/record_readers.hpp"
#include "project_file/read/record_schema.hpp"
#include "project_file/read/variant_reader.hpp"

namespace orvella::project_file {

namespace {

// Everything but an entry's "on" is copied out of the entry before the edit
// is read from it, and copied values word their failures differently.
constexpr Wording k_copied = Wording::buffered;

using Region = AudioEdits::Region;
using Span = AudioEdits::Span;
using Moved = AudioEdits::Moved;
using Level = AudioEdits::Level;

constexpr Schema<Region, 4> k_region{
    "Region",
    { {
        { "start", Presence::required,
          [](Region& r, json& v) { r.start = read_u64(v, k_copied); } },
        { "end", Presence::required, [](Region& r, json& v) { r.end = read_u64(v, k_copied); } },
        { "db", Presence::defaulted,
          [](Region& r, json& v) {
              // The level and keep of a region are optional. The second function of each field
              // clears the value for a region without the key.
              r.db = read_optional(v, [](json& n) { return read_f32(n, k_copied); });
          },
          [](Region& r) { r.db.reset(); } },
        { "keep", Presence::defaulted,
          [](Region& r, json& v) {
              r.keep = read_optional(v, [](json& n) { return read_u64(n, k_copied); });
          },
          [](Region& r) { r.keep.reset(); } },
    } },
    k_copied,
};

constexpr Schema<Span, 2> k_span{
    "Span",
    { {
        { "start", Presence::required, [](Span& s, json& v) { s.start = read_u64(v, k_copied); } },
        { "end", Presence::required, [](Span& s, json& v) { s.end = read_u64(v, k_copied); } },
    } },
    k_copied,
};

constexpr Schema<Moved, 2> k_moved{
    "Moved",
    { {
        { "at", Presence::required, [](Moved& m, json& v) { m.at = read_u64(v, k_copied); } },
        { "to", Presence::required, [](Moved& m, json& v) { m.to = read_u64(v, k_copied); } },
    } },
    k_copied,
};

// The level is a kind name with a number as its data. The position of the name becomes the enum
// value by a cast, so the names in EnumNames must stay in the order of the enumerators.
Level read_level(json& v) {
    VariantChoice choice = read_variant(v, EnumNames<Level::Kind>::names, k_copied);
    return Level{ static_cast<Level::Kind>(choice.index),
                  read_f32(newtype_data(choice), k_copied) };
}

// Field readers shared by the kinds that have the same keys.
template <class K>
void regions_of(K& k, json& v) {
    k.regions = read_region_list(v);
}
template <class K>
void db_of(K& k, json& v) {
    k.db = read_f32(v, k_copied);
}

template <class K>
constexpr Field<K> k_regions_field{ "regions", Presence::required, &regions_of<K> };
template <class K>
constexpr Field<K> k_db_field{ "db", Presence::required, &db_of<K> };

// Kinds with the same keys share these templates. The field functions only need K to have members
// called regions and db.
template <class K>
constexpr Schema<K, 1> k_regions_only{ "", { { k_regions_field<K> } }, k_copied };
template <class K>
constexpr Schema<K, 2> k_regions_db{ "", { { k_regions_field<K>, k_db_field<K> } }, k_copied };

constexpr Schema<AudioEdits::Background, 3> k_background{
    "",
    { {
        k_regions_field<AudioEdits::Background>,
        k_db_field<AudioEdits::Background>,
        { "threshold_db", Presence::required,
          [](AudioEdits::Background& b, json& v) { b.threshold_db = read_f32(v, k_copied); } },
    } },
    k_copied,
};

constexpr Schema<AudioEdits::Normalize, 2> k_normalize{
    "",
    { {
        { "span", Presence::required,
          [](AudioEdits::Normalize& n, json& v) { n.span = read_record(v, k_span); } },
        { "level", Presence::required,
          [](AudioEdits::Normalize& n, json& v) { n.level = read_level(v); } },
    } },
    k_copied,
};

constexpr Schema<AudioEdits::Shorten, 2> k_shorten{
    "",
    { {
        k_regions_field<AudioEdits::Shorten>,
        { "keep", Presence::required,
          [](AudioEdits::Shorten& s, json& v) { s.keep = read_u64(v, k_copied); } },
    } },
    k_copied,
};

constexpr Schema<AudioEdits::Moves, 1> k_moves{
    "",
    { { { "hits", Presence::required,
          [](AudioEdits::Moves& m, json& v) {
              m.hits = read_list(
                  v, [](json& e) { return read_record(e, k_moved); }, k_copied);
          } } } },
    k_copied,
};

using Pairs = std::vector<std::pair<std::string, json>>;

// Starts from a value-initialised K, fills it from the pairs, and returns it as the Repair variant
// holding that type.
template <class K, std::size_t N>
AudioEdits::Repair read_kind(Pairs& pairs, const Schema<K, N>& schema) {
    K kind{};
    read_object_into(kind, pairs, schema);
    return kind;
}

// Accepts a kind by name or by its position in the name table, so 0 means the first name.
std::size_t read_kind_index(json& v) {
    constexpr auto& names = k_audio_edit_kind_names;
    if (v.is_string()) {
        const auto& name = v.get_ref<const json::string_t&>();
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == name)
                return i;
        fail_unknown_variant(name, names);
    }
    // The library keeps signed and unsigned integers apart, so a signed value is accepted only if
    // it is not negative. A -1 or a 1.5 is reported as the wrong type, not as an index out of
    // range.
    if (v.is_number_integer() &&
        (v.is_number_unsigned() || v.get_ref<const json::number_integer_t&>() >= 0)) {
        std::uint64_t index = read_u64(v);
        // The limit comes from the table, but the number in the message is fixed text, so a new
        // kind has to change both.
        if (index >= names.size())
            fail_invalid_value(describe(v), "variant index 0 <= i < 10");
        return static_cast<std::size_t>(index);
    }
    fail_invalid_type(v, "variant identifier", k_copied);
}

// Exists only to give struct_text the type name for the message in read_entry.
constexpr Schema<AudioEdits::Entry, 0> k_no_fields{ "Entry", {} };

AudioEdits::Entry read_entry(json& v) {
    if (!v.is_object())
        fail_invalid_type(v, struct_text(k_no_fields));
    AudioEdits::Entry entry;
    // A missing "on" means the edit is active, which is why the writer saves the key only for
    // false.
    entry.on = true;
    Pairs pairs;
    for (auto& [key, value] : v.get_ref<json::object_t&>()) {
        if (key == "on")
            entry.on = read_bool(value);
        else
            pairs.emplace_back(key, std::move(value));
    }
    entry.repair = read_audio_edit(pairs);
    return entry;
}

constexpr Schema<AudioEdits, 1> k_audio_edits{
    "AudioEdits",
    { { { "entries", Presence::required,
          [](AudioEdits& e, json& v) { e.entries = read_list(v, read_entry); } } } },
};

} // namespace

// Searches all pairs for the kind before reading anything else, since "kind" may come after the
// fields that depend on it. If it occurs more than once, the last one counts.
AudioEdits::Repair read_audio_edit(Pairs& pairs) {
    json* kind_value = nullptr;
    for (auto& [key, value] : pairs)
        if (key == "kind")
            kind_value = &value;
    if (!kind_value)
        fail_missing_field("kind");
    // The case numbers are positions in k_audio_edit_kind_names, so that table and this switch
    // must keep the same order. Position 9 lands in the default, and so would any kind added after
    // it without a case.
    switch (read_kind_index(*kind_value)) {
    case 0:
        return read_kind(pairs, k_background);
    case 1:
        return read_kind(pairs, k_regions_only<AudioEdits::Phrases>);
    case 2:
        return read_kind(pairs, k_regions_db<AudioEdits::Breaths>);
    case 3:
        return read_kind(pairs, k_regions_db<AudioEdits::Gain>);
    case 4:
        return read_kind(pairs, k_normalize);
    case 5:
        return read_kind(pairs, k_regions_only<AudioEdits::Clicks>);
    case 6:
        return read_kind(pairs, k_regions_only<AudioEdits::Clipping>);
    case 7:
        return read_kind(pairs, k_regions_db<AudioEdits::Sibilants>);
    case 8:
        return read_kind(pairs, k_shorten);
    default:
        return read_kind(pairs, k_moves);
    }
}

std::vector<Region> read_region_list(json& v) {
    return read_list(
        v, [](json& e) { return read_record(e, k_region); }, k_copied);
}

// A null gives no edits at all, which is different from a record whose entries list is empty.
std::optional<Shared<AudioEdits>> read_audio_edits(json& v) {
    if (v.is_null())
        return std::nullopt;
    return Shared<AudioEdits>(read_record(v, k_audio_edits));
}

} // namespace orvella::project_file
