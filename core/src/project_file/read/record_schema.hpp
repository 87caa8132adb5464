#pragma once
// One reader for every record of the project file, driven by a table per
// record: each key with its presence class, the function that reads its value
// into the record and the default that stands in when it is missing.
//
// Object form: members are visited in the tree's key order (byte order), each
// known key read at once, unknown keys skipped unread; afterwards the keys
// that did not occur are settled in declared order, so the first bad value in
// key order wins over a missing key. Array form: element i is the i-th key; an
// array may stop early only where every key behind the stop is defaulted, and
// a too long one is refused after every declared key was read.  [any]

#include "project_file/read/read_rules.hpp"

#include <array>
#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::project_file {

enum class Presence {
    required,  // missing: "missing field"; array too short: "invalid length"
    optional,  // missing from an object: absent; array too short: "invalid length"
    defaulted, // missing or array too short: the default
};

template <class R>
struct Field {
    std::string_view key;
    Presence presence;
    void (*read)(R&, json&);
    /** Sets the default (defaulted) or the absent value (optional). */
    void (*settle)(R&) = nullptr;
};

template <class R, std::size_t N>
struct Schema {
    std::string_view name; // "Track"; messages say "struct Track"
    std::array<Field<R>, N> fields;
    /** Whether a failure describes values as copied entries do (audio edits). */
    Wording wording = Wording::tree;
};

template <class R, std::size_t N>
std::string struct_text(const Schema<R, N>& schema) {
    return "struct " + std::string(schema.name);
}

template <class R, std::size_t N>
std::string struct_length_text(const Schema<R, N>& schema) {
    return "struct " + std::string(schema.name) + " with " + std::to_string(N) +
           (N == 1 ? " element" : " elements");
}

template <class R>
void settle_missing(R& record, const Field<R>& field) {
    if (field.presence == Presence::required)
        fail_missing_field(field.key);
    if (field.settle)
        field.settle(record);
}

/** Reads the members of an object, or pairs copied from one, in key order. */
template <class R, std::size_t N, class Members>
void read_object_into(R& record, Members& members, const Schema<R, N>& schema) {
    std::bitset<N> seen;
    for (auto& [key, value] : members) {
        for (std::size_t i = 0; i < N; ++i) {
            if (schema.fields[i].key == key) {
                schema.fields[i].read(record, value);
                seen.set(i);
                break;
            }
        }
    }
    for (std::size_t i = 0; i < N; ++i)
        if (!seen.test(i))
            settle_missing(record, schema.fields[i]);
}

template <class R, std::size_t N>
void read_array_into(R& record, json::array_t& items, const Schema<R, N>& schema) {
    for (std::size_t i = 0; i < N; ++i) {
        const Field<R>& field = schema.fields[i];
        if (i < items.size()) {
            field.read(record, items[i]);
        } else if (field.presence == Presence::defaulted) {
            if (field.settle)
                field.settle(record);
        } else {
            fail_invalid_length(i, struct_length_text(schema));
        }
    }
    if (items.size() > N)
        fail_invalid_length(items.size(), too_long_text(N, schema.wording));
}

/** Reads one record in its object or its array form. */
template <class R, std::size_t N>
R read_record(json& v, const Schema<R, N>& schema) {
    R record{};
    if (v.is_object())
        read_object_into(record, v.get_ref<json::object_t&>(), schema);
    else if (v.is_array())
        read_array_into(record, v.get_ref<json::array_t&>(), schema);
    else
        fail_invalid_type(v, struct_text(schema), schema.wording);
    return record;
}

/** Reads every element of an array as one record, in order. */
template <class R, std::size_t N>
std::vector<R> read_records(json::array_t& items, const Schema<R, N>& schema) {
    std::vector<R> records;
    records.reserve(items.size());
    for (json& item : items)
        records.push_back(read_record(item, schema));
    return records;
}

/** Reads a record that has only the object form. */
template <class R, std::size_t N>
R read_object_record(json& v, const Schema<R, N>& schema) {
    R record{};
    if (!v.is_object())
        fail_invalid_type(v, struct_text(schema), schema.wording);
    read_object_into(record, v.get_ref<json::object_t&>(), schema);
    return record;
}

} // namespace orvella::project_file
