#pragma once
/** The check every assistant call passes before its tool runs: each
    argument against the schema its tool lists in the catalogue, so that
    what an assistant is told a tool takes and what the tool accepts are
    one and the same.

    Only the forms the catalogue writes are judged: "type", "enum", "items"
    and "maxItems". A schema with a description alone (tracks, positions,
    targets) takes any value and leaves it to the tool's own reader, and so
    does an argument the tool does not list. A JSON null counts as not
    given, as every reader takes it. Which arguments are needed is the
    tool's business too, with its own texts.  [any] */

#include "orvella/ui/control/tool_args.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvella::ui {

/** The first argument of `args` (in key order) that `input_schema`, a
    descriptor's "inputSchema", does not allow, as the text the assistant is
    answered: "`{key}` must be a number" (a whole number, true or false, a
    text, an object, an array), "`{key}`: a, b or c" for a text outside its
    list, "each of `{key}` must be ..." for an item, "`{key}` takes at most
    {n} items". None when every argument fits. An argument listed in
    `any_case` matches its list ignoring ASCII letter case.  [any] */
std::optional<std::string> schema_error(const json& input_schema, const json& args,
                                        std::span<const std::string_view> any_case = {});

/** `schema_error` for the tool of that name in either catalogue (the
    window's and the headless one); none for a name no catalogue lists.  [any] */
std::optional<std::string> tool_argument_error(std::string_view tool, const json& args);

} // namespace orvella::ui
