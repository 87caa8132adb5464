#pragma once
/** The text of the preferences file: our own exact TOML writer and the reader
    of the records.

    The reader is lenient about keys and careful with values: unknown keys are
    skipped (and gone at the next save), missing keys take their defaults, and
    a bad value costs only the smallest key that holds it, which takes its
    default while the problem is reported: a value of the wrong type or range,
    an unknown name, or a record lacking a required key. Key bindings and the
    pane lists drop a bad element silently. Only a text that does not parse
    as TOML gives the defaults for everything.

    The writer fixes the text byte for byte: `recent` first, then `[audio]`,
    `[ui]` with its plain values in field order, then the tables of the
    interface's records; arrays of two or more elements one element a line.
    No state; any thread.  [any] */

#include "orvella/core/result.hpp"
#include "orvella/ui/prefs/preferences.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {

struct PreferencesRead {
    Preferences preferences{};
    /** One text per bad value, in file order: the place in the text with the
        line and a caret under the value, then "invalid type: ...",
        "invalid value: ...", "missing field `...`", "invalid length ..." or
        "unknown variant `...`, expected ...". */
    std::vector<std::string> problems{};
    /** The text is not TOML: `preferences` holds the defaults and
        `problems` the parser's description. */
    bool unparsable = false;
};

/** Reads a preferences text (already known to be UTF-8).  [any] */
PreferencesRead read_preferences(std::string_view text);

/** The file text of a record. Fails with "path contains invalid UTF-8
    characters" for a path that is not UTF-8 and "an error occurred when
    writing a value" for any other text that is not.  [any] */
Result<std::string> write_preferences(const Preferences& preferences);

/** The shortest text that reads back as the same 32-bit float, whole
    numbers with ".0" ("1.0", "0.5", "1e-7"), and "nan", "-nan", "inf",
    "-inf" for the special values.  [any] */
std::string format_toml_f32(float x);

} // namespace orvella::ui
