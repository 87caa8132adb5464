#pragma once
// Enumeration values in the project file: the value name as text, or an
// object with the name as its single key and the variant's data as its value.
// Names compare byte for byte; the unknown-variant failure lists the names in
// declared order.  [any]

#include "project_file/read/read_rules.hpp"

#include <cstddef>
#include <span>
#include <string_view>

namespace orvella::project_file {

/** The variant named by a value, with its data. */
struct VariantChoice {
    std::size_t index = 0;
    /** The value of the one-key object; null pointer when given as bare text. */
    json* data = nullptr;
};

/** Picks the variant a value names; does not look at the data. */
VariantChoice read_variant(json& v, std::span<const std::string_view> names,
                           Wording wording = Wording::tree);

/** A variant without data: bare text, or a one-key object whose value is null
    (anything else: "invalid type: ..., expected unit"). */
std::size_t read_unit_variant(json& v, std::span<const std::string_view> names,
                              Wording wording = Wording::tree);

/** The data of a variant that carries a value (bare text: "unit variant", "newtype variant"). */
json& newtype_data(const VariantChoice& choice);

} // namespace orvella::project_file
