// Every character the interface draws has a glyph in the fonts a window
// bakes: each line of the translation catalogs (English and French) and each
// string literal of the interface's sources, in every text family. A
// character no loaded font holds would be drawn as "?".

#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/icon_points.hpp>
#include <orvella/editors/toolkit/style.hpp>

#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace orvella::ui {
namespace {

namespace fs = std::filesystem;

/** The code points of UTF-8 text; a broken sequence gives U+FFFD. */
std::vector<char32_t> code_points(std::string_view text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length: 0xE2 >> 4 is 0xE, so three bytes. A
        // stray continuation byte such as 0x97 matches no pattern and gives 0.
        const std::size_t n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // Moving on by a single byte lets decoding pick up again at the next lead byte. A sequence
        // cut off by the end of the text gives one U+FFFD for each byte left.
        if (n == 0 || i + n > text.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload: 0x1F for two bytes, 0x0F for three, 0x07 for
        // four. E2 97 89 starts as 2, becomes 0x97 after the second byte and 0x25C9 after the
        // third.
        char32_t c = n == 1 ? b : b & (0x7F >> n);
        for (std::size_t k = 1; k < n; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += n;
    }
    return out;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

/** The bytes an ordinary string literal's body stands for. */
std::string unescape(std::string_view body) {
    std::string out;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // A backslash that is the body's last byte has nothing to escape and is kept as it is.
        if (body[i] != '\\' || i + 1 == body.size()) {
            out += body[i];
            continue;
        }
        const char e = body[++i];
        if (e == 'x') {
            // \x has no length limit and takes each hex digit that follows, which is why "\xA6"
            // "a" has to be written in two pieces: in one, the a would be read as a third digit.
            unsigned value = 0;
            while (i + 1 < body.size() && hex_value(body[i + 1]) >= 0)
                value = value * 16 + static_cast<unsigned>(hex_value(body[++i]));
            out += static_cast<char>(value & 0xFF);
        } else if (e == 'u' || e == 'U') {
            const std::size_t digits = e == 'u' ? 4 : 8;
            char32_t value = 0;
            for (std::size_t k = 0; k < digits && i + 1 < body.size(); ++k)
                value = value * 16 + static_cast<char32_t>(std::max(hex_value(body[++i]), 0));
            append_utf8(out, value);
        } else if (e >= '0' && e <= '7') {
            // An octal escape has at most three digits; the first is already in e, so the loop
            // takes two more at most.
            unsigned value = static_cast<unsigned>(e - '0');
            for (int k = 0; k < 2 && i + 1 < body.size() && body[i + 1] >= '0' && body[i + 1] <= '7'; ++k)
                value = value * 8 + static_cast<unsigned>(body[++i] - '0');
            out += static_cast<char>(value & 0xFF);
        } else {
            out += e == 'n' ? '\n' : e == 't' ? '\t' : e;
        }
    }
    return out;
}

/** The string literals of C++ source, comments and character literals left
    out, raw strings included; literals only blanks apart are joined, as the
    compiler joins them (a character's bytes may be split between them). */
std::vector<std::string> string_literals(std::string_view src) {
    std::vector<std::string> out;
    // Offset just past the latest literal's closing quote, npos before the first. Each branch sets
    // it after calling add, which still needs the previous value to measure the gap.
    std::size_t last_end = std::string_view::npos;
    const auto add = [&](std::size_t start, std::string text) {
        // The pieces arrive already unescaped, so joining cannot lengthen an escape across the
        // seam. A comment between two literals is not blank and keeps them apart.
        const bool adjacent = last_end != std::string_view::npos &&
                              src.substr(last_end, start - last_end).find_first_not_of(" \t\r\n") ==
                                  std::string_view::npos;
        if (adjacent && !out.empty())
            out.back() += text;
        else
            out.push_back(std::move(text));
    };
    const auto word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (std::size_t i = 0; i < src.size();) {
        // Comments are tested before quotes, so a quote inside one opens no literal. The reverse
        // holds too: a literal is consumed whole, so // inside it starts no comment.
        if (src.substr(i, 2) == "//") {
            i = src.find('\n', i);
            if (i == std::string_view::npos)
                break;
        } else if (src.substr(i, 2) == "/*") {
            const std::size_t end = src.find("*/", i + 2);
            i = end == std::string_view::npos ? src.size() : end + 2;
        } else if (src[i] == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
                   (i == 0 || !word_char(src[i - 1]) || src[i - 1] == '8')) {
            // The delimiter between the quote and the parenthesis is part of the closing mark:
            // R"x( ends only at )x", and the quotes within R"x(raw "kept")x" do not end it.
            const std::size_t open = src.find('(', i);
            const std::string close = ")" + std::string(src.substr(i + 2, open - i - 2)) + "\"";
            const std::size_t end = src.find(close, open);
            add(i, std::string(src.substr(open + 1, end - open - 1)));
            i = end + close.size();
            last_end = i;
        } else if (src[i] == '"') {
            std::size_t j = i + 1;
            // Stepping over a backslash together with the next character keeps \" from closing the
            // literal.
            while (j < src.size() && src[j] != '"')
                j += src[j] == '\\' ? 2 : 1;
            add(i, unescape(src.substr(i + 1, j - i - 1)));
            i = j + 1;
            last_end = i;
        } else if (src[i] == '\'' && !(i > 0 && std::isxdigit(static_cast<unsigned char>(src[i - 1])))) {
            // Skipping the whole character literal keeps '"' from opening a string. A quote right
            // after a hex digit, as in 1'000'000, is taken for a digit separator and never gets
            // here.
            std::size_t j = i + 1;
            while (j < src.size() && src[j] != '\'')
                j += src[j] == '\\' ? 2 : 1;
            i = j + 1;
        } else {
            ++i;
        }
    }
    return out;
}

/** Where each character of the interface's texts was found first. */
std::map<char32_t, std::string> interface_characters() {
    std::map<char32_t, std::string> seen;
    const auto take = [&](std::string_view text, const std::string& where) {
        // What gets checked is the text icon_stand_ins returns, not the text as written. ASCII is
        // left out, and emplace keeps the first place a character was seen.
        for (const char32_t c : code_points(editors::icon_stand_ins(text)))
            if (c >= 0x80)
                seen.emplace(c, where);
    };
    for (const auto& [english, french] : editors::build_catalog()) {
        take(english, "catalog: " + std::string(english));
        take(french, "catalog: " + std::string(french));
    }
    // The sources are read when the test runs, so this directory must still exist then; the
    // iterator throws if one of the four folders is missing.
    const fs::path root(ORVELLA_SOURCE_DIR);
    for (const char* dir : { "ui/src", "ui/include", "editors/src", "editors/include" }) {
        for (const auto& entry : fs::recursive_directory_iterator(root / dir)) {
            const auto ext = entry.path().extension();
            if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".hpp"))
                continue;
            // Folds letter case for the Browser's search and draws nothing.
            if (entry.path().filename() == "unicode_text.cpp")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            for (const std::string& literal : string_literals(text.str()))
                take(literal, fs::relative(entry.path(), root).string());
        }
    }
    return seen;
}

TEST(GlyphCoverage, TheLiteralReaderFindsWhatTheCompilerWould) {
    const auto literals = string_literals(R"src(
        // "not this" in a comment
        /* nor "this" */
        const char* a = "\xE2\x97\x89 title";
        const auto b = u8"\u2197";
        const char c = '"';
        int d = 1'000'000;
        auto e = R"x(raw "kept")x";
        const char* f = "\xE2\x80"
                        "\xA6" "a";
    )src");
    // The comments and '"' add nothing, and the three pieces of f count as one. An assertion,
    // because the lines below index the list.
    ASSERT_EQ(literals.size(), 4u);
    EXPECT_EQ(literals[0], "\xE2\x97\x89 title");
    EXPECT_EQ(literals[1], "\xE2\x86\x97");
    EXPECT_EQ(literals[2], "raw \"kept\"");
    EXPECT_EQ(literals[3], "\xE2\x80\xA6" "a") << "joined as the compiler joins them";
    // One three-byte and one four-byte sequence, back to back, also check that decoding advances
    // by the right length.
    EXPECT_EQ(code_points("\xE2\x97\x89\xF0\x9F\x94\x8A"), (std::vector<char32_t>{ 0x25C9, 0x1F50A }));
}

TEST(GlyphCoverage, EveryCharacterOfTheInterfaceHasAGlyphInEveryTextFamily) {
    const auto characters = interface_characters();
    // The symbols this check was written for must be among those found.
    for (const char32_t c : { 0x2197, 0x25C9, 0x21C4, 0x2726, 0x25CF, 0x25BE, 0x221E, 0x2212 })
        EXPECT_TRUE(characters.count(c)) << "U+" << std::hex << static_cast<unsigned>(c);

    ImFontAtlas atlas;
    editors::FontTable table;
    table.build(atlas, editors::interface_font_definitions(), 1.0f);
    for (const std::string_view family :
         { editors::proportional_family, editors::semibold_family, editors::monospace_family }) {
        for (const float size : editors::baked_sizes(family)) {
            // A missing font ends the test here, since the loop below dereferences it.
            ImFont* font = table.find({ family, size });
            ASSERT_NE(font, nullptr);
            for (const auto& [c, where] : characters) {
                // The NoFallback lookup returns null for a missing glyph, where FindGlyph would
                // hand back the fallback and hide the gap. Characters above 0xFFFF count as
                // missing without a lookup: a 16-bit ImWchar would cut 0x1F50A down to 0xF50A,
                // another character.
                const bool covered = c <= 0xFFFF && font->FindGlyphNoFallback(static_cast<ImWchar>(c)) != nullptr;
                // An expectation rather than an assertion, so one run reports every missing glyph
                // with its source, family and size.
                EXPECT_TRUE(covered) << "U+" << std::hex << std::uppercase << static_cast<unsigned>(c) << std::dec
                                     << " of " << where << " has no glyph in " << family << " " << size;
            }
        }
    }
}

} // namespace
} // namespace orvella::ui
