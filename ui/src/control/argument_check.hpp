#pragma once
/** The check every assistant call passes before its tool runs, against the
    schema its tool lists in the catalogue.

    Each tool's own reader already says what it makes of any value of its
    arguments: a text where a number is read counts as not given, a word
    outside a list gives the tool's default or the tool's own refusal, a
    number past its range is held to it. Callers rely on those readings and
    their words, so the check leaves the schema's "type", "enum" and
    "items" to the readers and judges only what no reader answers: an array
    with more items than its "maxItems". A JSON null counts as not given, as
    every reader takes it; which arguments are needed is the tool's business
    too, with its own texts.  [any] */

#include "orvella/ui/control/tool_args.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The first argument of `args` (in key order) that `input_schema`, a
    descriptor's "inputSchema", does not allow, as the text the assistant is
    answered: "`{key}` takes at most {n} items". None when every argument
    fits.  [any] */
std::optional<std::string> schema_error(const json& input_schema, const json& args);

/** `schema_error` for the tool of that name in either catalogue (the
    window's and the headless one); none for a name no catalogue lists.  [any] */
std::optional<std::string> tool_argument_error(std::string_view tool, const json& args);

} // namespace orvella::ui
