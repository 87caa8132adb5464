/*
 * Reads an automation target, which is written either as a bare name or as an object holding a
 * name and its data. The variant reader finds the name, and the switch then checks that the data
 * fits that kind.
 */
#include "project_file/read/enum_readers.hpp"

#include "project_file/read/record_schema.hpp"

namespace orvella::project_file {

namespace {

// Fills in the insert id and parameter name but not the kind, which the caller must set
// beforehand.
constexpr Schema<AutomationTarget, 2> k_param_schema{
    "Param",
    { {
        { "insert", Presence::required, [](AutomationTarget& t, json& v) { t.id = read_u64(v); } },
        { "param", Presence::required,
          [](AutomationTarget& t, json& v) { t.param = read_string(v); } },
    } },
};

} // namespace

AutomationTarget read_automation_target(json& v) {
    using Kind = AutomationTarget::Kind;
    VariantChoice choice = read_variant(v, EnumNames<Kind>::names);
    // The cast holds because the names are listed in the declared order of Kind.
    auto kind = static_cast<Kind>(choice.index);
    switch (kind) {
    case Kind::Send:
        return AutomationTarget::send(read_u64(newtype_data(choice)));
    case Kind::Param: {
        if (!choice.data)
            fail_invalid_type_text("unit variant", "struct variant");
        if (!choice.data->is_object())
            fail_invalid_type(*choice.data, "struct variant");
        AutomationTarget target{ Kind::Param, 0, {} };
        read_object_into(target, choice.data->get_ref<json::object_t&>(), k_param_schema);
        return target;
    }
    default:
        // Null counts as no data, so {"Gain": null} reads like "Gain", while {"Gain": 3} fails.
        if (choice.data && !choice.data->is_null())
            fail_invalid_type(*choice.data, "unit");
        return AutomationTarget{ kind, 0, {} };
    }
}

} // namespace orvella::project_file
