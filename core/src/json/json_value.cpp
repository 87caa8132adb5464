/*
 * Decides whether two JSON trees are equal, recursing through arrays and objects. Unlike the
 * library's own comparison, it keeps integers apart from floats, so 1 and 1.0 differ, while an
 * integer stored as signed equals the same value stored as unsigned.
 */
#include "orvella/core/json/json_value.hpp"

namespace orvella {
namespace {

bool is_integer(const nlohmann::json& v) noexcept {
    return v.is_number_integer(); // true for signed and unsigned alike
}

} // namespace

bool json_values_equal(const nlohmann::json& a, const nlohmann::json& b) noexcept {
    if (is_integer(a) || is_integer(b)) {
        if (!is_integer(a) || !is_integer(b))
            return false;
        bool a_unsigned = a.is_number_unsigned(), b_unsigned = b.is_number_unsigned();
        if (a_unsigned && b_unsigned)
            return a.get<std::uint64_t>() == b.get<std::uint64_t>();
        if (!a_unsigned && !b_unsigned)
            return a.get<std::int64_t>() == b.get<std::int64_t>();
        // One side signed: equal only when it is non-negative and the values match.
        std::int64_t s = a_unsigned ? b.get<std::int64_t>() : a.get<std::int64_t>();
        std::uint64_t u = a_unsigned ? a.get<std::uint64_t>() : b.get<std::uint64_t>();
        // The sign is tested before the cast, which would turn -1 into 18446744073709551615 and
        // match that unsigned value.
        return s >= 0 && static_cast<std::uint64_t>(s) == u;
    }
    if (a.type() != b.type())
        return false;
    switch (a.type()) {
    case nlohmann::json::value_t::null:
    case nlohmann::json::value_t::discarded:
        return true;
    case nlohmann::json::value_t::boolean:
        return a.get<bool>() == b.get<bool>();
    case nlohmann::json::value_t::number_float:
        // Plain double comparison: 0.0 equals -0.0, and a NaN equals nothing, itself included.
        return a.get<double>() == b.get<double>();
    case nlohmann::json::value_t::string:
        return a.get_ref<const std::string&>() == b.get_ref<const std::string&>();
    case nlohmann::json::value_t::binary:
        return a.get_binary() == b.get_binary();
    case nlohmann::json::value_t::array: {
        // Equal sizes keep b[i] in range below.
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_values_equal(a[i], b[i]))
                return false;
        return true;
    }
    case nlohmann::json::value_t::object: {
        if (a.size() != b.size())
            return false;
        // This object type keeps its keys sorted, so two equal objects line up pair by pair
        // whatever order they were filled in. The equal sizes checked above keep ib from running
        // past the end.
        auto ib = b.begin();
        for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib)
            if (ia.key() != ib.key() || !json_values_equal(ia.value(), ib.value()))
                return false;
        return true;
    }
    default:
        return false;
    }
}

bool operator==(const JsonValue& a, const JsonValue& b) noexcept {
    return json_values_equal(a.value, b.value);
}

} // namespace orvella
