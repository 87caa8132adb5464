/*
 * Resolves an enumeration value to its index in the caller's name list, with a pointer to its data
 * if it has any. With the names "A" and "B", the text "B" gives index 1 and no data, and {"B": 5}
 * gives index 1 and a pointer to the 5.
 */
#include "project_file/read/variant_reader.hpp"

namespace orvella::project_file {

namespace {

std::size_t index_of(std::string_view name, std::span<const std::string_view> names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return i;
    // Ends without a return, so this call must throw.
    fail_unknown_variant(name, names);
}

} // namespace

VariantChoice read_variant(json& v, std::span<const std::string_view> names, Wording wording) {
    if (v.is_string())
        return { index_of(v.get_ref<const json::string_t&>(), names), nullptr };
    if (v.is_object()) {
        auto& members = v.get_ref<json::object_t&>();
        if (members.size() != 1)
            fail_invalid_value("map", "map with a single key");
        auto& [name, data] = *members.begin();
        // The pointer leads into v, so v must outlive the choice.
        return { index_of(name, names), &data };
    }
    fail_invalid_type(v, "string or map", wording);
}

std::size_t read_unit_variant(json& v, std::span<const std::string_view> names, Wording wording) {
    VariantChoice choice = read_variant(v, names, wording);
    // The name was checked first, so an unknown name is reported before unwanted data.
    if (choice.data && !choice.data->is_null())
        fail_invalid_type(*choice.data, "unit", wording);
    return choice.index;
}

json& newtype_data(const VariantChoice& choice) {
    if (!choice.data)
        fail_invalid_type_text("unit variant", "newtype variant");
    return *choice.data;
}

} // namespace orvella::project_file
