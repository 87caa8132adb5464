/*
 * Turns the text typed for an automation value into a number in the target's own units, and
 * formats a value for display next to the one currently set. Typed text is trimmed and lower-cased
 * first, because the later matching compares against lower-case letters and names. It is then read
 * according to the target's kind, and the result must be finite before it is clamped to the
 * target's range. No state is kept between calls.
 */
#include "orvella/ui/timeline/automation/typed_values.hpp"

#include "orvella/dsp/processor_descriptor.hpp"
#include "orvella/editors/text/translation.hpp"
#include "orvella/ui/timeline/automation_values.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace orvella::ui {

namespace {

// Changes only A to Z, so the bytes of accented letters and of "∞" pass through untouched.
std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

/** The number in a text: its digits, signs and points in order, a comma
    read as a point, one leading "+" allowed; the whole of it must read. */
std::optional<float> number_in(std::string_view t) {
    std::string kept;
    // Other characters are dropped, so "-6,5 db" is kept as "-6.5" and "1 000" as "1000".
    for (const char c : t) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')
            kept.push_back(c);
        else if (c == ',')
            kept.push_back('.');
    }
    std::string_view s = kept;
    // from_chars accepts a minus sign but no plus sign.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    // "1.2.3" stops after 1.2, short of the end, and is refused instead of being half read.
    if (ec != std::errc{} || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

bool starts_with_any(std::string_view t, std::string_view letters) {
    return !t.empty() && letters.find(t.front()) != std::string_view::npos;
}

/** The index of the first choice whose name, translated or not, is `t`. */
std::optional<std::size_t> choice_named(const dsp::ParamSpec& spec, std::string_view t) {
    for (std::size_t i = 0; i < spec.choices.size(); ++i) {
        const std::string& name = spec.choices[i];
        if (lower_ascii(editors::tr(name)) == t || lower_ascii(name) == t)
            return i;
    }
    return std::nullopt;
}

// Expects `t` already trimmed and in lower case; the result may still lie outside the target's
// range.
std::optional<float> unclamped_value(const AutomationTargetInfo& info, const std::string& t) {
    const std::optional<float> e = number_in(t);
    switch (info.kind) {
    case TargetKind::Pan: {
        if (starts_with_any(t, "c"))
            return 0.0f;
        if (!e)
            return std::nullopt;
        // Pan is typed in percent, and a side letter overrides the sign: "l30" and "l-30" both
        // give -0.3, "r30" gives 0.3 and a bare "-30" gives -0.3.
        const float f = *e / 100.0f;
        if (starts_with_any(t, "dr"))
            return std::abs(f);
        if (starts_with_any(t, "gl"))
            return -std::abs(f);
        return f;
    }
    case TargetKind::Toggle:
        if (e)
            return *e >= 0.5f ? 1.0f : 0.0f;
        if (t.starts_with(lower_ascii(editors::tr("Not muted"))))
            return 0.0f;
        return starts_with_any(t, "m") || t == "oui" || t == "yes" || t == "on" ? 1.0f : 0.0f;
    case TargetKind::BuiltinParam:
        if (info.spec != nullptr && info.spec->is_choice()) {
            // Names are tried before the number, so a choice whose name contains digits is still
            // found; the third choice gives min + 2.
            if (const std::optional<std::size_t> i = choice_named(*info.spec, t))
                return info.spec->min + static_cast<float>(*i);
            return e;
        }
        if (!e)
            return std::nullopt;
        // "1.5k" and "1.5 khz" both give 1500.
        if (info.spec != nullptr && info.spec->unit == "Hz" && t.find('k') != std::string::npos)
            return *e * 1000.0f;
        return e;
    case TargetKind::Other:
        if (!e)
            return std::nullopt;
        // The number is a percentage of the range: 50 over 0 to 1 gives 0.5.
        return info.min + (info.max - info.min) * *e / 100.0f;
    case TargetKind::Level:
        if (t.find("inf") != std::string::npos || t.find("∞") != std::string::npos)
            return info.min;
        return e;
    }
    return std::nullopt;
}

} // namespace

std::string automation_value_readout(const AutomationTargetInfo& info, float value) {
    // The target's own text for its current value wins over formatting the number; with neither,
    // only `value` is shown.
    std::optional<std::string> base = info.value_text;
    if (!base && info.value)
        base = automation_value_text(info, *info.value);
    std::string shown = automation_value_text(info, value);
    if (!base)
        return shown;
    return editors::fill_placeholders(editors::tr("{value} · set {base}"),
                                      { { "value", std::move(shown) }, { "base", std::move(*base) } });
}

std::optional<float> parse_automation_value(const AutomationTargetInfo& info, std::string_view text) {
    const std::optional<float> value = unclamped_value(info, lower_ascii(trimmed(text)));
    // The scaling by 1000 can overflow a float that was finite when read.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    return std::clamp(*value, info.min, info.max);
}

} // namespace orvella::ui
