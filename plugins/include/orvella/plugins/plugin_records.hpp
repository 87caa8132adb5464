#pragma once
/** The plain records through which the program talks about plug-ins of
    other makers: the standard (`Format`), one plug-in as the scanner found it
    (`PluginDescriptor`), one parameter of a loaded plug-in (`ParamDesc`) and
    the plug-in key, "{format key word}:{id}", that names a plug-in everywhere
    else (project inserts, crash-guard files, scan look-ups).

    The JSON form is compact with fields in declared order; the reader takes
    keys in any order, skips unknown keys, refuses duplicates, also takes the
    array form, and reports the first fault with " at line {} column {}".
    Plain values, safe on any thread.  [any] */

#include "orvella/core/result.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::plugins {

enum class Format : std::uint8_t { Clap, Vst3, Lv2, Au, Vst2 };

/** The key word: "clap", "vst3", "lv2", "au", "vst2". */
std::string_view format_as_str(Format format) noexcept;
/** The JSON word: "Clap", "Vst3", "Lv2", "Au", "Vst2". */
std::string_view format_json_word(Format format) noexcept;
/** The format whose key word this is, byte for byte ("CLAP" gives none). */
std::optional<Format> parse_format(std::string_view word) noexcept;

struct PluginDescriptor {
    Format format = Format::Clap;
    std::string id;
    std::string name;
    std::string vendor;
    std::string version;
    std::filesystem::path path;
    bool instrument = false;
    std::vector<std::string> tags;

    /** The format's key word, a colon and the id, nothing trimmed. */
    std::string key() const;

    friend bool operator==(const PluginDescriptor&, const PluginDescriptor&) = default;
};

struct ParamDesc {
    std::uint32_t id = 0;
    std::string name;
    std::string module;  // the plug-in's group for the parameter; empty: none
    double min = 0.0;
    double max = 1.0;
    double default_value = 0.0;  // written as "default"
    bool stepped = false;
    bool hidden = false;
    bool read_only = false;
};

/** Splits a key at its first colon: a known key word before it, the id
    (possibly empty, possibly with further colons) after it.  [any] */
std::optional<std::pair<Format, std::string>> parse_plugin_key(std::string_view key);

/** "{} plugins are not supported yet" for the standards without a host. */
std::string unsupported_format_text(Format format);

// ---- JSON form ------------------------------------------------------------

/** Fails with "path contains invalid UTF-8 characters" for a path that is
    not UTF-8; nothing of the record is written then. */
Result<std::string> write_plugin_descriptor(const PluginDescriptor& descriptor);
/** The scanner's output form: one array of descriptors. */
Result<std::string> write_plugin_descriptors(std::span<const PluginDescriptor> descriptors);
/** A non-finite min, max or default is written as null. */
std::string write_param_desc(const ParamDesc& param);
std::string write_format(Format format);

/** Each reader takes one whole JSON text; only white space may follow. A
    null min, max or default reads as NaN, so that every written record
    reads back. */
Result<PluginDescriptor> read_plugin_descriptor(std::string_view text);
Result<std::vector<PluginDescriptor>> read_plugin_descriptors(std::string_view text);
Result<ParamDesc> read_param_desc(std::string_view text);
Result<Format> read_format(std::string_view text);

} // namespace orvella::plugins
