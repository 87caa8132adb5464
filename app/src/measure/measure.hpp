#pragma once
/** The `measure` command: plays the fixed test signals of the processor
    fingerprint through a console model, a built-in effect or a plug-in,
    offline, and writes each result as a fingerprint file. The references
    file lists what to measure; the console form measures one console model.
    Everything runs on the main thread; the processor under test is created
    for one measurement and released after it.  [main thread] */

#include "orvella/app/command_line.hpp"
#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/dsp/fingerprint.hpp"

#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::app {

/** One processor to measure, as a references file gives it. */
struct Reference {
    std::string name;
    std::optional<std::string> console;
    std::optional<std::string> effect;
    std::optional<std::string> plugin;
    float amount = 50.0f;   // console colour amount, 0 to 100
    bool bus = false;
    bool noise = false;
    float input_db = 0.0f;  // level offset in front of the processor, taken back behind it
    std::map<std::string, double> params; // ascending byte order of the keys

    friend bool operator==(const Reference&, const Reference&) = default;
};

/** The entries of a references file in file order. Fails with the path as
    displayed (the file cannot be read or is not UTF-8) or with "invalid
    references file" caused by the problem and its position. Which kind an
    entry names is not checked here.  [main thread] */
Result<std::vector<Reference>, ModeError> load_references(const std::filesystem::path& path);
/** As load_references, from the text of the file.  [any] */
Result<std::vector<Reference>, ModeError> parse_references(std::string_view text);

/** The base of a fingerprint's file name: alphanumeric characters (any
    script) in full lower case, each run of others as one "-", none at
    either end. Empty for a name without any alphanumeric character.  [any] */
std::string fingerprint_slug(std::string_view name);

/** The exact text of a fingerprint file: two-space pretty JSON, one value
    per line, shortest float forms with ".0" on whole values, null for
    absent or non-finite figures, no line end after the final brace.  [any] */
std::string fingerprint_json(const dsp::Fingerprint& fingerprint);

/** Writes fingerprint_json to `path` in one go, replacing an existing
    file's contents in place (core's write_file_in_place: a link under the
    name is refused, a pipe without a reader fails at once). Fails with the
    path as displayed, caused by the system's message or the refusal.
    [main thread] */
Status<ModeError> write_fingerprint(const dsp::Fingerprint& fingerprint, const std::filesystem::path& path);

/** Writes fingerprint_json to a name the user gave (`measure --out FILE`),
    followed as every user-given output is (core's write_named_output): a
    link to a file writes that file and stays, a device is written as it
    is. Fails as write_fingerprint does.  [main thread] */
Status<ModeError> write_fingerprint_named(const dsp::Fingerprint& fingerprint, const std::filesystem::path& name);

/** Measures one reference. Value lines of a plug-in's parameters go to
    `out`.  [main thread] */
Result<dsp::Fingerprint, ModeError> measure_reference(const Reference& reference, std::FILE* out);

/** The summary line of one written fingerprint, line end included.  [any] */
std::string measure_summary_line(const dsp::Fingerprint& fingerprint, const std::filesystem::path& path);

/** The whole command, in its file form (a references path) or its console
    form. Summary lines go to `out`, an entry's failure to `err`.  [main thread] */
Status<ModeError> run_measure(const MeasureOptions& options, std::FILE* out, std::FILE* err);

} // namespace orvella::app
