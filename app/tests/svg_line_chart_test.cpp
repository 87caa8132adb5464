// The number texts and the SVG line chart of the measurement report: whole
// figures byte for byte, the axis rules, absent values and huge values.

#include "measure_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

namespace orvella::app {
namespace {

// A NaN is unequal even to itself, so these tests check the text or the vertices it leads to, not
// the value.
constexpr float k_nan = std::numeric_limits<float>::quiet_NaN();
constexpr float k_inf = std::numeric_limits<float>::infinity();

// Searches again one character past each hit. Counting with a trailing space, as in `<line `,
// keeps polylines out of the grid count.
std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

/** The labels of the horizontal grid, bottom first. */
std::vector<std::string> grid_labels(const std::string& figure) {
    // x 50 with the end anchor sets the grid labels apart from the tick labels and axis titles,
    // which are anchored in the middle. The y is left open because it varies with the range.
    static const std::regex label(R"(<text x="50" y="[^"]*" text-anchor="end" font-size="11" fill="#5c636e">([^<]*)</text>)");
    std::vector<std::string> out;
    // The order is that of the markup, which writes the grid from the bottom up, so the tests can
    // list the labels by rising value.
    for (std::sregex_iterator it(figure.begin(), figure.end(), label), end; it != end; ++it)
        out.push_back((*it)[1]);
    return out;
}

// Gives the vertex list of one series as written, with one decimal per coordinate. `which` counts
// from 0 in the order of the series and has to name a polyline that the figure holds. A series
// without usable points still has a polyline, and its text is empty.
std::string polyline_points(const std::string& figure, std::size_t which = 0) {
    // The x in the raw string's delimiter is needed: the pattern itself holds a closing bracket
    // followed by a quote, which would end a plain raw string early.
    static const std::regex line(R"x(<polyline points="([^"]*)")x");
    std::sregex_iterator it(figure.begin(), figure.end(), line);
    for (std::size_t i = 0; i < which; ++i)
        ++it;
    return (*it)[1];
}

TEST(NumberText, PlainIsTheShortestFloatWithoutExponent) {
    // The digits are the fewest that read back as the same float, padded with zeros instead of an
    // exponent. 1e20f is really 100000002004087734272, yet the text is a 1 and twenty zeros;
    // 1e-45f, the smallest float above zero, needs 45 decimals.
    const std::pair<float, const char*> cases[] = {
        { 560.0f, "560" },   { -24.0f, "-24" },      { 128.57143f, "128.57143" }, { 31.5f, "31.5" },
        { 0.1f, "0.1" },     { 1e-7f, "0.0000001" }, { 1e20f, "100000000000000000000" },
        { 0.0f, "0" },       { 2.5f, "2.5" },        { -1e-7f, "-0.0000001" },    { 16.0f, "16" },
        { 1.25e-5f, "0.0000125" }, { 3e38f, "300000000000000000000000000000000000000" },
        { 1e-45f, "0.000000000000000000000000000000000000000000001" }, { -0.5f, "-0.5" },        { k_nan, "NaN" },            { k_inf, "inf" },
        { -k_inf, "-inf" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(plain_number(value), text) << text;
}

TEST(NumberText, FixedRoundsAsPrintfDoes) {
    // 0.125, 0.375 and 2.5 are exact in binary, so they are true ties and go to the even digit:
    // 0.12, 0.38 and 2. A negative value that rounds to zero keeps its sign, as -0.04 shows. NaN
    // is spelled with capitals, where printf's %f gives nan.
    const std::tuple<double, int, const char*> cases[] = {
        { 56.0, 1, "56.0" },   { -0.5, 1, "-0.5" },  { -200.0, 1, "-200.0" }, { 11.6, 0, "12" },
        { 0.125, 2, "0.12" },  { 0.375, 2, "0.38" }, { 2.5, 0, "2" },         { 0.02f, 2, "0.02" },
        { -0.04, 1, "-0.0" },  { 1e7, 1, "10000000.0" },
        { std::nan(""), 1, "NaN" }, { HUGE_VAL, 2, "inf" }, { -HUGE_VAL, 0, "-inf" },
    };
    for (const auto& [value, decimals, text] : cases)
        EXPECT_EQ(fixed_number(value, decimals), text) << text;
}

// The plot runs from x 56 to 544 and from y 260 up to 30. With a range of -12 to 0, -6 lies
// halfway at y 145; on the linear x axis -18 lies halfway between -36 and 0, at x 300.
TEST(SvgLineChart, ThreePointsOnALinearAxisByteForByte) {
    const std::string figure =
        svg_line_chart("Gain", "dBFS in", "dB", false, { { { { -36, -12 }, { -18, -6 }, { 0, 0 } }, "A", "#2f6fdb" } });
    // The adjacent literals join into one string without line breaks. The order matters too, since
    // SVG paints later elements over earlier ones: grid, ticks and axis titles come first, then
    // the line and its dots. One literal needs the x delimiter because its rotate attribute holds
    // a closing bracket followed by a quote.
    const std::string expected =
        R"(<figure><figcaption>Gain</figcaption><svg viewBox="0 0 560 300" role="img" aria-label="Gain">)"
        R"(<line x1="56" x2="544" y1="260" y2="260" stroke="#e3e6ea"/>)"
        R"(<text x="50" y="264" text-anchor="end" font-size="11" fill="#5c636e">-12</text>)"
        R"(<line x1="56" x2="544" y1="145" y2="145" stroke="#e3e6ea"/>)"
        R"(<text x="50" y="149" text-anchor="end" font-size="11" fill="#5c636e">-6</text>)"
        R"(<line x1="56" x2="544" y1="30" y2="30" stroke="#e3e6ea"/>)"
        R"(<text x="50" y="34" text-anchor="end" font-size="11" fill="#5c636e">0</text>)"
        R"(<text x="56" y="276" text-anchor="middle" font-size="11" fill="#5c636e">-36</text>)"
        R"(<text x="300" y="276" text-anchor="middle" font-size="11" fill="#5c636e">-18</text>)"
        R"(<text x="544" y="276" text-anchor="middle" font-size="11" fill="#5c636e">0</text>)"
        R"(<text x="300" y="294" text-anchor="middle" font-size="11" fill="#5c636e">dBFS in</text>)"
        R"x(<text x="12" y="145" font-size="11" fill="#5c636e" transform="rotate(-90 12 145)" text-anchor="middle">dB</text>)x"
        R"(<polyline points="56.0,260.0 300.0,145.0 544.0,30.0" fill="none" stroke="#2f6fdb" stroke-width="2"><title>A</title></polyline>)"
        R"(<circle cx="56.0" cy="260.0" r="2.5" fill="#2f6fdb"/>)"
        R"(<circle cx="300.0" cy="145.0" r="2.5" fill="#2f6fdb"/>)"
        R"(<circle cx="544.0" cy="30.0" r="2.5" fill="#2f6fdb"/>)"
        R"(</svg></figure>)";
    // The comparison is of the whole text, so a change to the order of attributes, the spacing or
    // the number of decimals in the chart needs the same change here.
    EXPECT_EQ(figure, expected);
}

// The grid starts at floor(-20 / 6) * 6 = -24 and the top is -14, so 10 dB share 230 px, 23 px
// each: -18 stands at 260 - 6 * 23 = 122 and the point at 260 - 4 * 23 = 168. One x value leaves
// no width to spread over, and the point and its tick go to the left edge.
TEST(SvgLineChart, SinglePointOnALogarithmicAxisByteForByte) {
    const std::string figure = svg_line_chart("R", "Hz", "dB", true, { { { { 1000, -20 } }, "B", "#d9480f" } });
    // ytop is ymin + 6 = -14, above ceil(-20 / 6) * 6 = -18, so no line stands at the top.
    const std::string expected =
        R"(<figure><figcaption>R</figcaption><svg viewBox="0 0 560 300" role="img" aria-label="R">)"
        R"(<line x1="56" x2="544" y1="260" y2="260" stroke="#e3e6ea"/>)"
        R"(<text x="50" y="264" text-anchor="end" font-size="11" fill="#5c636e">-24</text>)"
        R"(<line x1="56" x2="544" y1="122" y2="122" stroke="#e3e6ea"/>)"
        R"(<text x="50" y="126" text-anchor="end" font-size="11" fill="#5c636e">-18</text>)"
        R"(<text x="56" y="276" text-anchor="middle" font-size="11" fill="#5c636e">1k</text>)"
        R"(<text x="300" y="294" text-anchor="middle" font-size="11" fill="#5c636e">Hz</text>)"
        R"x(<text x="12" y="145" font-size="11" fill="#5c636e" transform="rotate(-90 12 145)" text-anchor="middle">dB</text>)x"
        R"(<polyline points="56.0,168.0" fill="none" stroke="#d9480f" stroke-width="2"><title>B</title></polyline>)"
        R"(<circle cx="56.0" cy="168.0" r="2.5" fill="#d9480f"/>)"
        R"(</svg></figure>)";
    EXPECT_EQ(figure, expected);
}

TEST(SvgLineChart, GridStepsWidenToKeepAtMostNineLines) {
    struct Case {
        float low, high;
        std::vector<std::string> labels;
    };
    // In the first case lines stand at every third multiple of 6 above -120, 18 apart; the one
    // after -12 would be 6, past the top. The last case shows why the top is at least ymin + 6: a
    // flat line on a multiple of 6, say at -6, would otherwise have the same bottom and top and no
    // range to divide by.
    const Case cases[] = {
        { -120, 0, { "-120", "-102", "-84", "-66", "-48", "-30", "-12" } }, // n 20, step 3: none at 0
        { -48, 0, { "-48", "-42", "-36", "-30", "-24", "-18", "-12", "-6", "0" } }, // n 8, step 1
        { -54, 0, { "-54", "-42", "-30", "-18", "-6" } },                          // n 9, step 2
        { -3, -3, { "-6", "0" } },                                                  // ytop = ymin + 6 = 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.low);
        const auto figure = svg_line_chart("c", "x", "y", false, { { { { 1, c.low }, { 2, c.high } }, "s", "#000" } });
        EXPECT_EQ(grid_labels(figure), c.labels);
        // Each label has its own grid line, so the two counts have to agree.
        EXPECT_EQ(count(figure, "<line "), c.labels.size());
    }
}

TEST(SvgLineChart, ValuesAtOrBelowTheFloorAreAbsent) {
    // -199 is absent and does not widen the range; -198.9 is drawn and widens
    // it to -204. A NaN value is absent too: x 10 is the left edge, 20 the right.
    const auto figure = svg_line_chart("c", "x", "y", false,
                                       { { { { 0, -199.0f }, { 10, -198.9f }, { 20, -190.0f }, { 30, k_nan } },
                                           "s", "#000" } });
    // The bottom is floor(-198.9 / 6) * 6 = -204 and the top ceil(-190 / 6) * 6 = -186.
    EXPECT_EQ(grid_labels(figure), (std::vector<std::string>{ "-204", "-198", "-192", "-186" }));
    EXPECT_EQ(count(figure, "<circle "), 2u);
    // 18 dB over 230 px is about 12.78 px each: -198.9 lies 5.1 above the bottom, so y is 260 -
    // 65.2 = 194.8.
    EXPECT_EQ(polyline_points(figure), "56.0,194.8 544.0,81.1");
}

TEST(SvgLineChart, NothingUsableGivesNoData) {
    // The caption stays, and a paragraph takes the place of the whole svg element.
    const std::string no_data = "<figure><figcaption>Noise by octave</figcaption><p>No data</p></figure>";
    // From no series at all, through series without points, to points that each fail a rule: below
    // the floor, exactly on it, NaN as y, and NaN as x.
    const std::vector<std::vector<ChartSeries>> cases = {
        {},
        { { {}, "a", "#000" }, { {}, "b", "#111" } },
        { { { { 100, -200 }, { 200, -199 }, { 300, k_nan } }, "a", "#000" } },
        { { { { k_nan, -10 } }, "a", "#000" } }, // a usable y without a numeric x
    };
    for (const auto& series : cases)
        EXPECT_EQ(svg_line_chart("Noise by octave", "Hz", "dBFS", true, series), no_data);
}

// The tick labels are taken from the first series alone, while the ranges come from the usable
// points of the series together. Here the second series sets both axes: 1 to 2 across, -12 to -6
// up.
TEST(SvgLineChart, AnEmptyFirstSeriesGivesNoTickLabelsAndAnEmptyLine) {
    const auto figure = svg_line_chart("c", "x", "y", false,
                                       { { {}, "a", "#2f6fdb" }, { { { 1, -6 }, { 2, -12 } }, "b", "#d9480f" } });
    // 276 is the baseline of the tick labels; grid labels lie higher and the axis title lower, so
    // zero hits means no ticks.
    EXPECT_EQ(count(figure, "y=\"276\""), 0u);
    EXPECT_NE(figure.find(R"(<polyline points="" fill="none" stroke="#2f6fdb" stroke-width="2"><title>a</title></polyline>)"),
              std::string::npos);
    // Index 1, because the empty first series still takes up a polyline.
    EXPECT_EQ(polyline_points(figure, 1), "56.0,30.0 544.0,260.0");
    EXPECT_NE(figure.find("<text x=\"300\" y=\"294\""), std::string::npos);
}

TEST(SvgLineChart, TicksComeFromEveryPointOfTheFirstSeries) {
    // 5000 Hz at -200 is labelled although no vertex stands there, and it
    // does not widen the x range: 2000 Hz is the right edge.
    const auto figure = svg_line_chart(
        "c", "Hz", "dB", true,
        { { { { 31.5f, -10 }, { 2000, -10 }, { 5000, -200 } }, "a", "#000" }, { { { 16000, -200 } }, "b", "#111" } });
    // The y of 276 matters here: the axis title is also centred and in the same style, but stands
    // at 294.
    static const std::regex tick(R"(<text x="[^"]*" y="276" text-anchor="middle" font-size="11" fill="#5c636e">([^<]*)</text>)");
    std::vector<std::string> labels;
    for (std::sregex_iterator it(figure.begin(), figure.end(), tick), end; it != end; ++it)
        labels.push_back((*it)[1]);
    // Thousands are shortened to k, and the second series' 16000 Hz gets no label.
    EXPECT_EQ(labels, (std::vector<std::string>{ "31.5", "2k", "5k" }));
    // 8 dB over 230 px is 28.75 px each, and -10 lies 2 above the bottom: 260 - 57.5 = 202.5.
    EXPECT_EQ(polyline_points(figure), "56.0,202.5 544.0,202.5"); // the axis is -12 to -4
    EXPECT_EQ(count(figure, "<circle "), 2u);
}

// The chart does no escaping of series names, so a caller has to pass text that is already fit for
// markup. Escaping it again inside the chart would turn the ampersand's entity into visible text.
TEST(SvgLineChart, NamesGoUnchangedIntoTheLineTitle) {
    // The axis spans -12 to -6: ceil(-7 / 6) * 6 and ymin + 6 agree.
    const auto figure = svg_line_chart("c", "x", "y", false,
                                       { { { { 0, -12 }, { 1, -7 } }, "A &amp; B", "#000" } });
    EXPECT_EQ(polyline_points(figure), "56.0,260.0 544.0,68.3");
    EXPECT_NE(figure.find("<title>A &amp; B</title>"), std::string::npos);
}

TEST(SvgLineChart, HugeValuesEndTheGridLoop) {
    // yrange / 6 near 2^64 (1e20 dB) or beyond it (infinity) once wrapped the
    // grid counter past n, and the loop never ended.
    struct Case {
        float high;
        std::size_t lines;
    };
    // 1e20 / 6 is about 1.67e19, still under 2^64 (about 1.84e19); 3e38 / 6 = 5e37 and infinity
    // are beyond it, and both come out at the same 8 lines.
    const Case cases[] = { { 1e20f, 9 }, { 3e38f, 8 }, { k_inf, 8 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.high);
        const auto figure = svg_line_chart("c", "x", "y", false, { { { { 0, -10 }, { 1, c.high } }, "s", "#000" } });
        EXPECT_EQ(count(figure, "<line "), c.lines);
        // The two closing tags are 15 characters long. Finding them at the end shows that the
        // figure was finished; a loop that failed to end would hang the test before this line.
        EXPECT_EQ(figure.substr(figure.size() - 15), "</svg></figure>");
    }
}

} // namespace
} // namespace orvella::app
