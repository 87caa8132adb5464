#pragma once
/** The measurement report: fingerprint files read strictly, compared on one
    self-contained HTML page with a table and eight inline SVG line charts.
    Pure text functions apart from the reading, listing and writing of
    `run_measure_report`.  [any] */

#include "mode_error.hpp"
#include "orvella/core/result.hpp"
#include "orvella/dsp/fingerprint.hpp"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvella::app {

/** The shortest decimal text that reads back as the same float, in fixed
    notation (never an exponent: 1e-7 gives "0.0000001"), no decimal point for
    whole values; "NaN", "inf", "-inf" for the non-finite.  [any] */
std::string plain_number(float x);
/** Fixed notation rounded to `decimals` as printf's "%.Nf" does, without the
    locale; "NaN", "inf", "-inf" for the non-finite.  [any] */
std::string fixed_number(double x, int decimals);

/** One line of a chart. `name` goes into the line's title as it stands, so
    it is already escaped for HTML. */
struct ChartSeries {
    std::vector<std::pair<float, float>> points; // (x, y) in drawing order
    std::string name;
    std::string colour;
};

/** One figure: caption and an SVG line chart 560 x 300, one line without line
    feeds; "No data" in place of the chart when no y is above -199.  [any] */
std::string svg_line_chart(std::string_view caption, std::string_view x_title, std::string_view y_title,
                           bool logarithmic_x, const std::vector<ChartSeries>& series);

/** "&", "<" and ">" as entities, in that order; all else unchanged.  [any] */
std::string escape_html(std::string_view text);

/** The files the inputs name, in order: a folder gives its entries ending in
    ".json" (case-sensitive) sorted by path, anything else is taken as a file.
    Repeats are kept.  [any] */
Result<std::vector<std::filesystem::path>, ModeError>
collect_fingerprint_files(const std::vector<std::filesystem::path>& inputs);

/** Parses fingerprint JSON text (object or array form of each record). The
    error names the fault with " at line L column C".  [any] */
Result<dsp::Fingerprint, std::string> parse_fingerprint(std::string_view text);

/** Reads one file; errors carry the path as the context.  [any] */
Result<dsp::Fingerprint, ModeError> read_fingerprint_file(const std::filesystem::path& path);

/** The whole page for the fingerprints in reading order; ends without a line
    feed.  [any] */
std::string measure_report_page(const std::vector<dsp::Fingerprint>& fingerprints);

/** The `measure-report` command: reads every input, builds the page whole,
    then writes it and prints the summary line to `out`. Nothing is written
    when any input fails.  [main] */
Status<ModeError> run_measure_report(const std::vector<std::string>& inputs, const std::string& output,
                                     std::FILE* out);

} // namespace orvella::app
