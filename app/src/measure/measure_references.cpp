/*
 * Turns the TOML text of a references file into Reference records, or into one error that says
 * what is wrong and where. load_references fetches and checks the bytes for parse_references,
 * which lets toml++ build the document and passes the elements of its `reference` array to
 * read_reference. Problems travel inside as a Fault, a message with a text position, and invalid()
 * makes it the ModeError callers see. Members are visited in text order, so of several bad ones in
 * an entry the first in the text is reported.
 */
#include "measure/measure.hpp"

#include "orvella/core/atomic_file.hpp"
#include "orvella/core/text.hpp"

#include <toml++/toml.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace orvella::app {

namespace {

// A list of measured references is kilobytes per entry.
constexpr std::uint64_t k_max_references_bytes = std::uint64_t{ 64 } << 20;

// Shown when an unknown key turns up. The names repeat the branches of read_reference by hand, so
// a new field has to be added in both places.
constexpr std::string_view k_fields =
    "one of `name`, `console`, `effect`, `plugin`, `amount`, `bus`, `noise`, `input_db`, `params`";

/** A problem of the record mapping and where it stands in the text. */
struct Fault {
    std::string message;
    toml::source_position where{};
};

ModeError invalid(const Fault& fault) {
    std::string cause = fault.message;
    if (fault.where.line != 0) {
        cause = "TOML parse error at line " + std::to_string(fault.where.line) + ", column " +
                std::to_string(fault.where.column) + ": " + cause;
    }
    return ModeError(std::move(cause)).within("invalid references file");
}

// The classic locale keeps the decimal sign a point whatever the global locale is. Seventeen
// significant digits tell any two doubles apart, but show 0.1 as 0.10000000000000001.
std::string number_text(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s.precision(17);
    s << v;
    return s.str();
}

/** What was found, in the words of the record mapping. */
std::string unexpected(const toml::node& node) {
    switch (node.type()) {
    case toml::node_type::string:
        return "string \"" + node.as_string()->get() + "\"";
    case toml::node_type::integer:
        return "integer `" + std::to_string(node.as_integer()->get()) + "`";
    case toml::node_type::floating_point:
        return "floating point `" + number_text(node.as_floating_point()->get()) + "`";
    case toml::node_type::boolean:
        return node.as_boolean()->get() ? "boolean `true`" : "boolean `false`";
    case toml::node_type::array:
        return "sequence";
    case toml::node_type::table:
        return "map";
    default:
        return "date-time";
    }
}

Fault invalid_type(const toml::node& node, std::string_view expected) {
    return { "invalid type: " + unexpected(node) + ", expected " + std::string(expected),
             node.source().begin };
}

// Integers count as numbers, so `amount = 50` and `amount = 50.0` mean the same. Strings and
// booleans are not converted.
std::optional<double> as_number(const toml::node& node) {
    if (const auto* i = node.as_integer()) {
        return static_cast<double>(i->get());
    }
    if (const auto* f = node.as_floating_point()) {
        return f->get();
    }
    return std::nullopt;
}

/** The members of a table in the order they stand in the text. */
std::vector<std::pair<std::string_view, const toml::node*>> in_text_order(const toml::table& table) {
    // toml++ keeps a table sorted by key, so the text order is rebuilt from source positions. The
    // result holds views and pointers into the table, which has to outlive it.
    std::vector<std::pair<std::string_view, const toml::node*>> members;
    for (const auto& [key, value] : table) {
        members.emplace_back(key.str(), &value);
    }
    std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) {
        const auto& pa = a.second->source().begin;
        const auto& pb = b.second->source().begin;
        return std::pair(pa.line, pa.column) < std::pair(pb.line, pb.column);
    });
    return members;
}

// Fields whose key is absent keep the defaults of Reference; only `name` is required. The lambdas
// below each check one type and write their target only when the check passes. The first failure
// ends the entry.
Result<Reference, Fault> read_reference(const toml::node& node) {
    const auto* table = node.as_table();
    if (table == nullptr) {
        return fail(invalid_type(node, "struct Reference"));
    }
    Reference r;
    // Records that the key was seen, not that its text is non-empty: `name = ""` passes the test
    // at the end.
    bool named = false;
    const auto text = [](const toml::node& v, std::string& into) -> Status<Fault> {
        if (const auto* s = v.as_string()) {
            into = s->get();
            return k_ok;
        }
        return fail(invalid_type(v, "a string"));
    };
    const auto optional_text = [&](const toml::node& v, std::optional<std::string>& into) -> Status<Fault> {
        std::string value;
        if (auto ok = text(v, value); !ok) {
            return ok;
        }
        into = std::move(value);
        return k_ok;
    };
    const auto f32 = [](const toml::node& v, float& into) -> Status<Fault> {
        if (auto x = as_number(v)) {
            into = static_cast<float>(*x);
            return k_ok;
        }
        return fail(invalid_type(v, "f32"));
    };
    const auto boolean = [](const toml::node& v, bool& into) -> Status<Fault> {
        if (const auto* b = v.as_boolean()) {
            into = b->get();
            return k_ok;
        }
        return fail(invalid_type(v, "a boolean"));
    };
    const auto params = [](const toml::node& v, std::map<std::string, double>& into) -> Status<Fault> {
        const auto* t = v.as_table();
        if (t == nullptr) {
            return fail(invalid_type(v, "a map"));
        }
        for (const auto& [key, value] : in_text_order(*t)) {
            auto x = as_number(*value);
            if (!x) {
                return fail(invalid_type(*value, "f64"));
            }
            into[std::string(key)] = *x;
        }
        return k_ok;
    };

    for (const auto& [key, value] : in_text_order(*table)) {
        const toml::node& v = *value;
        Status<Fault> ok = k_ok;
        if (key == "name") {
            ok = text(v, r.name);
            named = true;
        } else if (key == "console") {
            ok = optional_text(v, r.console);
        } else if (key == "effect") {
            ok = optional_text(v, r.effect);
        } else if (key == "plugin") {
            ok = optional_text(v, r.plugin);
        } else if (key == "amount") {
            ok = f32(v, r.amount);
        } else if (key == "bus") {
            ok = boolean(v, r.bus);
        } else if (key == "noise") {
            ok = boolean(v, r.noise);
        } else if (key == "input_db") {
            ok = f32(v, r.input_db);
        } else if (key == "params") {
            ok = params(v, r.params);
        } else {
            // The key's own position, not its value's: that is where the misspelling is.
            const auto* k = table->find(key) != table->end() ? &table->find(key)->first : nullptr;
            return fail(Fault { "unknown field `" + std::string(key) + "`, expected " + std::string(k_fields),
                                k != nullptr ? k->source().begin : v.source().begin });
        }
        if (!ok) {
            return fail(std::move(ok).error());
        }
    }
    if (!named) {
        return fail(Fault { "missing field `name`", node.source().begin });
    }
    return r;
}

/** The reader refuses a repeated key itself, in its own words; the key's text
    sits between the quotes of "cannot redefine existing <type> '<key>'". A
    repeated table header ("... as table") stays the reader's message. */
std::optional<std::string> repeated_key(std::string_view description) {
    constexpr std::string_view marker = "cannot redefine existing ";
    const auto at = description.find(marker);
    if (at == std::string_view::npos || description.back() != '\'') {
        return std::nullopt;
    }
    const std::string_view rest = description.substr(at + marker.size());
    const auto open = rest.find('\'');
    // Turns down an empty key: in "string ''" the quote is at 7 and the size is 9, so 9 > 8.
    if (open == std::string_view::npos || open + 2 > rest.size() - 1) {
        return std::nullopt;
    }
    // In "string 'name'" the quote is at 7 and the size is 13, so 4 characters from index 8 give
    // "name".
    return std::string(rest.substr(open + 1, rest.size() - open - 2));
}

} // namespace

Result<std::vector<Reference>, ModeError> parse_references(std::string_view text) {
    toml::table document;
    try {
        document = toml::parse(text);
    } catch (const toml::parse_error& e) {
        std::string message(e.description());
        if (auto key = repeated_key(message)) {
            message = "duplicate field `" + *key + "`";
        }
        return fail(invalid(Fault { std::move(message), e.source().begin }));
    }
    const toml::node* list = document.get("reference");
    // An empty file parses to an empty table and ends up here. There is no value to point at, so
    // the start of the text is given.
    if (list == nullptr) {
        return fail(invalid(Fault { "missing field `reference`", toml::source_position { 1, 1 } }));
    }
    const auto* array = list->as_array();
    // `[[reference]]` headers build the array expected here. A single `[reference]` makes a table
    // and is refused as "invalid type: map, expected a sequence"; `reference = []` gives an empty
    // list.
    if (array == nullptr) {
        return fail(invalid(invalid_type(*list, "a sequence")));
    }
    std::vector<Reference> references;
    references.reserve(array->size());
    for (const auto& element : *array) {
        auto reference = read_reference(element);
        if (!reference) {
            return fail(invalid(reference.error()));
        }
        references.push_back(std::move(reference).value());
    }
    return references;
}

Result<std::vector<Reference>, ModeError> load_references(const std::filesystem::path& path) {
    auto bytes = read_whole_file(path, k_max_references_bytes);
    if (!bytes) {
        return fail(ModeError(bytes.error().message).within(path.string()));
    }
    // Checked before parsing so that bad bytes are reported under the file's path. Faults from
    // parse_references come back without the path.
    if (!is_valid_utf8(*bytes)) {
        return fail(ModeError("stream did not contain valid UTF-8").within(path.string()));
    }
    return parse_references(*bytes);
}

} // namespace orvella::app
