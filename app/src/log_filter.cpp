/*
 * Parses log directives into a filter and answers from it which records pass. parse collects an
 * optional bare level and a list of target prefixes, then sorts the list longest first, and
 * level_for depends on that order because it returns the first prefix that matches.
 * from_environment wraps parse and falls back to default_filter when the text gives nothing
 * usable.
 */
#include "log_filter.hpp"

#include "orvella/core/text.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace orvella::app {

namespace {

std::optional<LevelFilter> parse_level(std::string_view word) {
    constexpr std::array<std::pair<std::string_view, LevelFilter>, 6> names{ {
        { "off", LevelFilter::Off },
        { "error", LevelFilter::Error },
        { "warn", LevelFilter::Warn },
        { "info", LevelFilter::Info },
        { "debug", LevelFilter::Debug },
        { "trace", LevelFilter::Trace },
    } };
    for (const auto& [name, level] : names) {
        if (equal_ignoring_ascii_case(word, name)) {
            return level;
        }
    }
    return std::nullopt;
}

/** Module paths: letters, digits, "_", "-", "." and "::" separators. */
bool valid_target(std::string_view target) {
    if (target.empty()) {
        return false;
    }
    return std::all_of(target.begin(), target.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':';
    });
}

} // namespace

std::optional<LogFilter> LogFilter::parse(std::string_view text) {
    LogFilter filter;
    while (true) {
        const auto comma = text.find(',');
        const std::string_view directive = trim_blanks(text.substr(0, comma));
        if (!directive.empty()) {
            const auto equals = directive.find('=');
            if (equals == std::string_view::npos) {
                // A level name is tried first, so a bare "debug" sets the level and is not a
                // target. Of several bare levels the last one stays.
                if (auto level = parse_level(directive)) {
                    filter.bare_ = level;
                } else if (valid_target(directive)) {
                    filter.targets_.push_back({ std::string(directive), LevelFilter::Trace });
                } else {
                    return std::nullopt;
                }
            } else {
                const std::string_view target = trim_blanks(directive.substr(0, equals));
                const auto level = parse_level(trim_blanks(directive.substr(equals + 1)));
                // "rt=" is refused because an empty word is no level, and "=info" because an empty
                // target is not valid.
                if (!level || !valid_target(target)) {
                    return std::nullopt;
                }
                filter.targets_.push_back({ std::string(target), *level });
            }
        }
        // Tested after the directive is handled, so the piece behind the last comma is read too.
        // Empty pieces, as in "info,,", are skipped without error.
        if (comma == std::string_view::npos) {
            break;
        }
        text.remove_prefix(comma + 1);
    }
    // Longest first; among equal targets the later directive stays ahead.
    std::reverse(filter.targets_.begin(), filter.targets_.end());
    // The sort must be stable to keep the reversed order among equal lengths: "rt=info,rt=debug"
    // becomes debug before info, and the first match then gives debug.
    std::stable_sort(
        filter.targets_.begin(), filter.targets_.end(),
        [](const Directive& a, const Directive& b) { return a.target.size() > b.target.size(); });
    return filter;
}

LogFilter LogFilter::default_filter() {
    LogFilter filter;
    filter.bare_ = LevelFilter::Info;
    filter.targets_.push_back({ std::string(k_clipboard_log_target), LevelFilter::Error });
    return filter;
}

LogFilter LogFilter::from_environment(const char* value) {
    // Null has to be tested first, since the calls that follow read the text.
    if (value == nullptr || !is_valid_utf8(value)) {
        return default_filter();
    }
    // A variable that is set but holds no directive is taken as not set.
    if (auto parsed = parse(value); parsed && (parsed->bare_ || !parsed->targets_.empty())) {
        return std::move(*parsed);
    }
    return default_filter();
}

// With "orvella=warn,orvella::rt=trace", the target "orvella::rt::x" gets trace and "orvella::ui"
// gets warn. A target shorter than the prefix yields a shorter piece and does not match.
LevelFilter LogFilter::level_for(std::string_view target) const noexcept {
    for (const auto& directive : targets_) {
        if (target.substr(0, directive.target.size()) == directive.target) {
            return directive.level;
        }
    }
    // Naming just a target therefore quiets the rest to errors, instead of the info level of the
    // default filter.
    return bare_.value_or(LevelFilter::Error);
}

// Off counts as 0 and no unsigned value is below it, so not even errors pass.
bool LogFilter::enabled(log::Level level, std::string_view target) const noexcept {
    // Level::Error is 0 and LevelFilter::Error is 1: a level passes below the count.
    return static_cast<unsigned>(level) < static_cast<unsigned>(level_for(target));
}

} // namespace orvella::app
