#pragma once
// Numbers as the window shows them: in French a decimal comma ("5,3 ms"),
// in English a point. For read-outs, boxes and tooltips only: project and
// preset files, logs and the assistants' answers keep the point, and typed
// values take either (see `read_decimal`).
//
// Threads: any; the language is the French flag of translation.hpp.

#include <optional>
#include <string>
#include <string_view>

namespace orvella::editors {

/** `v` with `decimals` decimals, correctly rounded as the C formatter
    rounds, with a "+" in front when `plus` and `v` is not negative, and the
    interface language's decimal separator: "-5,3" in French.  [any] */
std::string decimal_text(double v, int decimals, bool plus = false);

/** `text` with the decimal point of each number in it written as the
    interface language writes it. Only a point between two digits counts,
    and none in a run of digits and points holding more than one point (a
    version "1.2.3", an address). For a text made by a format of its own;
    English returns it unchanged.  [any] */
std::string shown_decimals(std::string text);

/** The number a user typed, written with a point or a comma, blanks around
    it allowed; none when the whole text does not read as one.  [any] */
std::optional<double> read_decimal(std::string_view text);

} // namespace orvella::editors
