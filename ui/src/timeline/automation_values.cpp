/*
 * Turns an automation value into the text shown for it and into a height in its lane. The target's
 * kind picks the text, with a percentage of the range as the fallback. Positions are first a share
 * from 0 to 1, which lane_value_to_y then maps onto pixels.
 */
#include "orvella/ui/timeline/automation_values.hpp"

#include "orvella/editors/controls/fader.hpp"
#include "orvella/editors/controls/knob.hpp"
#include "orvella/editors/text/translation.hpp"
#include <orvella/editors/text/shown_numbers.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace orvella::ui {

namespace {

std::string printed(const char* format, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return editors::shown_decimals(buf);
}

/** value × 100 rounded half away from zero into 32 bits, saturating; NaN is 0. */
std::int32_t pan_percent(float value) noexcept {
    // In f32 as the value is stored: 0.005 × 100 is then exactly 0.5 and rounds to 1.
    const auto n = static_cast<double>(std::round(value * 100.0f));
    // Only NaN differs from itself; clamp would let it through, and casting it to an integer is
    // undefined.
    if (!(n == n)) {
        return 0;
    }
    // Both limits are exact in double, whereas a float would round the upper one to 2^31, which no
    // longer fits.
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(n, lo, hi));
}

} // namespace

std::string automation_value_text(const AutomationTargetInfo& info, float value) {
    switch (info.kind) {
    case TargetKind::Level:
        return value <= -59.5f ? std::string("-∞ dB") : printed("%+.1f dB", static_cast<double>(value));
    case TargetKind::Pan: {
        const std::int32_t n = pan_percent(value);
        // Tested after rounding, so 0.004 reads as the centre, while -0.25 gives -25 and shows 25
        // on the left.
        if (n == 0) {
            return std::string(editors::tr("Center"));
        }
        // Widened first, because the lowest 32-bit value has no positive counterpart.
        return editors::fill_placeholders(editors::tr(n < 0 ? "L {amount}" : "R {amount}"),
                                          { { "amount", std::to_string(std::abs(static_cast<std::int64_t>(n))) } });
    }
    case TargetKind::Toggle:
        return std::string(value >= 0.5f ? editors::tr("Muted") : editors::tr("Not muted"));
    case TargetKind::BuiltinParam:
        if (info.spec != nullptr) {
            return editors::format_param_value(*info.spec, value);
        }
        // Without a spec the value falls through to the percentage below.
        break;
    case TargetKind::Other: break;
    }
    // The floor prevents a division by zero. With a range of -12 to 12, a value of 6 gives 18 /
    // 24, or 75 %.
    const double span = std::max(static_cast<double>(info.max) - static_cast<double>(info.min), 1e-9);
    return printed("%.0f %%", (static_cast<double>(value) - static_cast<double>(info.min)) / span * 100.0);
}

float lane_value_position(const AutomationTargetInfo& info, float value) noexcept {
    if (!(value == value)) {
        return 1.0f;
    }
    float p = 0.0f;
    if (info.kind == TargetKind::Level) {
        p = editors::fader_position(value);
    } else if (info.log_scale) {
        // Equal ratios take equal distances: from 20 to 20000, the value 200 sits at a third.
        p = std::log(std::max(value, info.min) / info.min) / std::log(info.max / info.min);
    } else {
        p = (value - info.min) / std::max(info.max - info.min, 1e-9f);
    }
    // A degenerate range can still give NaN; it draws at the top like a NaN value.
    return p == p ? std::clamp(p, 0.0f, 1.0f) : 1.0f;
}

float lane_value_to_y(const AutomationTargetInfo& info, editors::Rect lane, float value) noexcept {
    // Leaves 7 px free at both ends, and y grows downwards: in a lane from 0 to 114, position 0
    // lands at 107 and position 1 at 7.
    return (lane.max.y - 7.0f) - lane_value_position(info, value) * (lane.height() - 14.0f);
}

} // namespace orvella::ui
