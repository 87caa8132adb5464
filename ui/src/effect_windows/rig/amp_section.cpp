/*
 * Draws the amp section anew each frame and turns clicks, drags and wheel steps on it into edits
 * of the insert. The "amp" value decides the source: from 1 to the size of the built-in table, the
 * name and style come from that table; otherwise they are worked out from the file in the "amp"
 * slot. The style then picks the colours, grille, lamp and knob kind of the head. `amp_section`
 * must run the arrows first and read the insert again afterwards, then paint the head, because the
 * layout that painting returns places the plate, the lamp and the knobs.
 */
#include "effect_windows/rig/amp_section.hpp"

#include "effect_windows/rig/arrow_button.hpp"
#include "effect_windows/rig/rig_editor.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/effect_windows/insert_param_host.hpp"

#include <orvella/core/file_path.hpp>
#include <orvella/core/text.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/paint/coverings.hpp>
#include <orvella/editors/text/text_case.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/text/shown_numbers.hpp>
#include <orvella/engine/engine.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace orvella::ui {

using editors::Rect;
using editors::Rgba;
using editors::Vec2;

namespace {

// A middle dot in UTF-8 with a space on each side, four bytes in all. `slot_display_name` cuts a
// description at the first one, `capture_count_of` reads on from the last one, so both depend on
// this exact spelling.
constexpr std::string_view k_separator = " \xC2\xB7 ";

// The narrowing casts drop the higher bits, so 0xE1281C splits into 0xE1, 0x28 and 0x1C.
constexpr Rgba hex(std::uint32_t rgb) noexcept {
    return Rgba::rgb(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                     static_cast<std::uint8_t>(rgb));
}

// Matches anywhere in the text, also inside longer words ("recti" in "rectifier"), and minds case:
// the caller lowers the text first.
bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return text.find(w) != text.npos; });
}

// Looked up afresh on each call and null when the project no longer has the insert, so callers
// test it before use.
const Insert* host_insert(const InsertParamHost& host) {
    return host.document().project().insert(host.owner(), host.id());
}

// The last component of the file in a slot, when it is a plain name.
std::optional<std::string> slot_file_name(const InsertParamHost& host, std::string_view slot) {
    const Insert* insert = host_insert(host);
    if (insert == nullptr)
        return std::nullopt;
    const auto it = insert->files.find(std::string(slot));
    if (it == insert->files.end())
        return std::nullopt;
    // An empty name, "." and ".." name no file that could be shown or compared, so such a slot
    // counts as empty.
    const std::string_view name = it->second.file_name();
    if (name.empty() || name == "." || name == "..")
        return std::nullopt;
    return std::string(name);
}

// The result belongs to the engine and is only borrowed here. Null stands for "nothing to report",
// which includes a document without an engine; a failed load is a non-null result that is not ok.
const Result<std::string>* slot_status(const InsertParamHost& host, std::string_view slot) {
    Document& document = host.document();
    const engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    return engine != nullptr ? engine->file_slot_status(host.id(), slot) : nullptr;
}

std::optional<std::uint64_t> amp_capture_count(const InsertParamHost& host) {
    const Result<std::string>* status = slot_status(host, "amp");
    if (status == nullptr || !status->ok())
        return std::nullopt;
    return capture_count_of(status->value());
}

// Also the bounds check for `BUILTIN_AMPS[*v - 1]`: callers index the table only after this holds,
// as 0 would wrap below the first row.
bool is_builtin(std::optional<std::uint64_t> v) noexcept { return v && *v >= 1 && *v <= BUILTIN_AMPS.size(); }

using rig_texts::fill;

std::string one_decimal(float value, bool sign) {
    char text[32];
    std::snprintf(text, sizeof text, sign ? "%+.1f" : "%.1f", static_cast<double>(value));
    return editors::shown_decimals(text);
}

struct KnobRow {
    std::string_view caption;
    std::string_view param;
};
// The order is part of the code: `knob_hover` and `head_knob` treat index 0 as the gain and index
// 5 as the master, and the knobs are laid out from left to right in this order.
constexpr std::array<KnobRow, 6> k_knobs{ { { "GAIN", "gain" },
                                            { "BASS", "bass" },
                                            { "MIDDLE", "mid" },
                                            { "TREBLE", "treble" },
                                            { "PRESENCE", "presence" },
                                            { "MASTER", "master" } } };

// `dial` is on the 0 to 10 scale of the knob, `master_db` is the stored value in decibels and is
// used for the master alone.
std::string knob_hover(const InsertParamHost& host, std::size_t i, float dial, float master_db) {
    if (i == 5)
        return fill("Master {value} dB", { { "value", one_decimal(master_db, true) } });
    if (i == 0) {
        if (is_builtin(amp_value(host)))
            return std::string(editors::tr("Gain"));
        const auto n = amp_capture_count(host);
        // Below two captures, or when the engine states no count, the text for a single capture is
        // shown.
        if (n && *n >= 2)
            return fill("Gain: steps through the {n} captures of this amp", { { "n", std::to_string(*n) } });
        return std::string(editors::tr("Gain: this amp has a single capture (load a pack with several gains)"));
    }
    return fill("{label}: {value} (applied after the amp)",
                { { "label", std::string(editors::tr(k_knobs[i].caption)) }, { "value", one_decimal(dial, false) } });
}

// One knob of the head: its drag and wheel, its painting and its write.
void head_knob(editors::Ui& ui, InsertParamHost& host, std::size_t i, Vec2 centre, float d, const AmpHeadStyle& look) {
    const KnobRow& row = k_knobs[i];
    const bool master = i == 5;
    const float stored = host.get(row.param);
    // The master is stored in decibels, -24 to 12, and turned on the same 0 to 10 dial as the
    // others: -24 dB reads 0, -6 dB reads 5, 12 dB reads 10. The write below reverses this.
    const float read = master ? (stored + 24.0f) / 3.6f : stored;
    const Rect area{ { centre.x - d / 2.0f, centre.y - d / 2.0f }, { centre.x + d / 2.0f, centre.y + d / 2.0f } };
    editors::Response response =
        ui.interact(area, ui.make_id("amp-knob " + std::to_string(i)), editors::Sense::ClickAndDrag);
    float value = read;
    if (response.dragged) {
        const float fine = ui.input().modifiers.shift ? 0.15f : 1.0f;
        // The screen's y grows downwards, so moving up raises the value. 150 points cover the
        // whole dial: 15 points up add 1.0, or 0.15 with Shift held.
        value = std::clamp(value - response.drag_delta.y / 150.0f * 10.0f * fine, 0.0f, 10.0f);
    }
    const float wheel = ui.input().scroll_delta.y;
    if (response.hovered && wheel != 0.0f) {
        // Only the direction of the wheel counts, not its distance. The scroll is consumed even
        // when the knob is already at its end, so that it does not go on to move something else.
        value = std::clamp(value + (wheel > 0.0f ? 0.2f : -0.2f), 0.0f, 10.0f);
        ui.consume_scroll();
    }
    // Compared on the dial scale, before the master is converted back: the trip through 3.6 and 24
    // can alter the last bits and would look like a change on a still knob. A move against an end
    // stop is clamped back to the same value and writes nothing.
    const bool changed = value != read;
    // A wheel step outside a drag is a gesture of its own.
    response.changed = changed;

    editors::Painter painter = ui.painter();
    painter.text({ centre.x, centre.y - d / 2.0f - 10.0f }, { editors::Align::Center, editors::Align::Max },
                 editors::tr(row.caption), { editors::proportional_family, 9.0f }, look.lettering);
    // Painted with the new value, so the knob follows the pointer in the frame of the move.
    editors::paint_hardware_knob(painter, look.knob, look.lettering, centre.x, centre.y, d, value / 10.0f);
    editors::attach_tooltip(response, knob_hover(host, i, read, stored));

    const float written = master ? value * 3.6f - 24.0f : value;
    // Called in each frame, without a value when nothing moved, so that the response still reaches
    // it on frames that write nothing.
    insert_param_knob(host, row.param, changed ? std::optional<float>(written) : std::nullopt, response);
}

} // namespace

// The numbers are "amp" values counted from 1, not table indices. The array is built on the first
// call and lives until the program ends, so the reference may be kept.
const std::array<BuiltinAmpGroup, 6>& builtin_amp_groups() {
    static const std::array<BuiltinAmpGroup, 6> groups{ {
        { "American clean", { 1, 2, 3 } },
        { "Tweed", { 4, 5 } },
        { "British", { 6, 7, 8 } },
        { "Boutique", { 9 } },
        { "High gain", { 10, 11 } },
        { "Bass amps", { 12, 13 } },
    } };
    return groups;
}

std::string_view amp_style_name(AmpStyle style) noexcept {
    switch (style) {
    case AmpStyle::Blackface: return "Blackface";
    case AmpStyle::Plexi: return "Plexi";
    case AmpStyle::Voxy: return "Voxy";
    case AmpStyle::Boutique: return "Boutique";
    case AmpStyle::Modern: return "Modern";
    case AmpStyle::Tweed: return "Tweed";
    case AmpStyle::Bass: return "Bass";
    }
    // Reached only by a value outside the enumeration. With no `default` in the switch, compilers
    // can warn when a new style lacks its case.
    return "Blackface";
}

// Each phrase is translated whole instead of being joined from a name and "style", since the word
// order differs between languages.
std::string_view amp_style_text(AmpStyle style) {
    switch (style) {
    case AmpStyle::Blackface: return editors::tr("Blackface style");
    case AmpStyle::Plexi: return editors::tr("Plexi style");
    case AmpStyle::Voxy: return editors::tr("Voxy style");
    case AmpStyle::Boutique: return editors::tr("Boutique style");
    case AmpStyle::Modern: return editors::tr("Modern style");
    case AmpStyle::Tweed: return editors::tr("Tweed style");
    case AmpStyle::Bass: return editors::tr("Bass style");
    }
    return editors::tr("Blackface style");
}

// The values are given by position, in the order the fields of `AmpHeadStyle` are declared, so a
// field added or moved there shifts every row here. `std::nullopt` in the first place means a head
// without piping.
AmpHeadStyle amp_head_style(AmpStyle style) noexcept {
    constexpr Rgba red_lamp = hex(0xE1281C);
    switch (style) {
    case AmpStyle::Plexi:
        return { hex(0xE8E0CC), false, hex(0x1E1C1A), 3, hex(0xC4B288), hex(0xDAB45C), hex(0x201A12), red_lamp, true, 1 };
    case AmpStyle::Voxy:
        return { hex(0xE8E0CC), false, hex(0x262220), 4, hex(0x845840), hex(0xC47E4A), hex(0x221810), red_lamp, true, 2 };
    case AmpStyle::Boutique:
        return { hex(0xCCAE68), false, hex(0x1A1A1C), 5, hex(0xB29C76), hex(0x383430), hex(0xE0C27C), hex(0xFFA632), false, 3 };
    case AmpStyle::Modern:
        return { std::nullopt, false, hex(0x161618), 3, hex(0x46464C), hex(0xB2B6BC), hex(0x141416), hex(0x46BEFF), true, 3 };
    case AmpStyle::Tweed:
        return { std::nullopt, true, hex(0xCEAA70), 2, hex(0x804E38), hex(0xC8CACE), hex(0x181614), red_lamp, false, 2 };
    case AmpStyle::Bass:
        return { std::nullopt, false, hex(0x1A1A1E), 6, hex(0xA8ACB2), hex(0xCCD0D6), hex(0x1E3C8C), red_lamp, true, 0 };
    // Leaves the switch so that Blackface and a value outside the enumeration share the return
    // below.
    case AmpStyle::Blackface:
        break;
    }
    return { hex(0xDCDCDC), false, hex(0x222224), 2, hex(0xC4C6CA), hex(0x2C2C30), hex(0xECECEC), red_lamp, false, 0 };
}

// The names do not match one to one: the grille fills the painter's `panel`, while the look's own
// `panel` colour becomes its `trim`.
editors::GearStyle gear_style(const AmpHeadStyle& look) noexcept {
    editors::GearStyle style;
    style.ring = look.piping;
    style.body = look.tweed ? editors::Covering::Tweed : editors::Covering::Tolex;
    style.body_tint = look.covering;
    // The cast is unchecked, so `grille_pattern` must hold a number of `editors::Covering`;
    // `amp_head_style` gives 2 to 6.
    style.panel = static_cast<editors::Covering>(look.grille_pattern);
    style.panel_tint = look.grille;
    style.trim = look.panel;
    style.label = look.lettering;
    style.corners = look.screws;
    return style;
}

// The first matching group wins, so the order matters. "Fender Bassman" must meet "bassman" before
// the plain "bass" of the next group, and "Tweed Deluxe" is Tweed although "deluxe" stands in the
// last group.
AmpStyle amp_style_from_text(std::string_view text, std::optional<float> gain) {
    const std::string t = editors::lower_case(text);
    if (contains_any(t, { "tweed", "bassman", "champ", "5e3" }))
        return AmpStyle::Tweed;
    if (contains_any(t, { "bass", "svt", "ampeg", "b15", "darkglass" }))
        return AmpStyle::Bass;
    if (contains_any(t, { "vox", "ac30", "ac15", "ac-30", "matchless" }))
        return AmpStyle::Voxy;
    if (contains_any(t, { "dumble", "two-rock", "two rock", "ods", "tone king" }))
        return AmpStyle::Boutique;
    if (contains_any(t, { "marshall", "plexi", "jcm", "jtm", "800", "super lead", "orange" }))
        return AmpStyle::Plexi;
    if (contains_any(t, { "mesa", "recti", "5150", "6505", "evh", "peavey", "diezel", "engl", "bogner", "friedman" }))
        return AmpStyle::Modern;
    if (contains_any(t, { "fender", "twin", "deluxe", "princeton", "blackface" }))
        return AmpStyle::Blackface;
    // The gain decides only when no word matched and the text does not say "clean". The limits are
    // exclusive: 0.8 gives Modern, 0.7 and 0.5 give Plexi, 0.35 falls through to Blackface.
    if (gain && t.find("clean") == t.npos) {
        if (*gain > 0.7f)
            return AmpStyle::Modern;
        if (*gain > 0.35f)
            return AmpStyle::Plexi;
    }
    return AmpStyle::Blackface;
}

// No lowering is done here, so "Plexi" with a capital is not matched. "blackface" has no test of
// its own and shares the fallback with unknown words.
AmpStyle amp_style_from_word(std::string_view word) noexcept {
    if (word == "plexi")
        return AmpStyle::Plexi;
    if (word == "voxy")
        return AmpStyle::Voxy;
    if (word == "boutique")
        return AmpStyle::Boutique;
    if (word == "modern")
        return AmpStyle::Modern;
    if (word == "tweed")
        return AmpStyle::Tweed;
    if (word == "bass")
        return AmpStyle::Bass;
    return AmpStyle::Blackface;
}

bool starts_with_digit(std::string_view text) noexcept { return !text.empty() && text[0] >= '0' && text[0] <= '9'; }

// For "Brand Model · 4 captures" the tail is "4 captures", the word "4" and the result 4. Without
// a separator the whole text is the tail, so "+3 captures" gives 3.
std::optional<std::uint64_t> capture_count_of(std::string_view description) noexcept {
    std::string_view tail = description;
    if (const auto at = description.rfind(k_separator); at != description.npos)
        tail = description.substr(at + k_separator.size());
    const std::string_view word = tail.substr(0, tail.find(' '));
    std::string_view digits = word;
    // `std::from_chars` does not accept a leading plus sign, so it is removed first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    // The test for emptiness is needed because `std::all_of` is true for an empty range. A word
    // such as "4x" is refused as a whole rather than read as 4.
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    std::uint64_t n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // A run of digits too large for 64 bits gives an error here and counts as no number.
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return n;
}

std::optional<std::uint64_t> amp_value(const InsertParamHost& host) noexcept {
    const auto index = host.index_of("amp");
    if (!index)
        return std::nullopt;
    const float v = std::round(host.values()[*index]);
    // Written as a negated comparison so that NaN, for which every ordering test is false, also
    // gives 0.
    if (!(v > 0.0f))
        return 0;
    // The constant is 2 to the 64th power, exact as a float. Converting a float of that size or
    // more to the integer type is undefined, so it is caught before the cast.
    if (v >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(v);
}

std::optional<std::string> slot_display_name(const InsertParamHost& host, std::string_view slot,
                                             const CaptureLibrary* library) {
    const std::optional<std::string> name = slot_file_name(host, slot);
    if (!name)
        return std::nullopt;
    if (library != nullptr) {
        // Only file names are compared, not folders, and the first entry that matches gives the
        // name.
        for (const CaptureEntry& entry : *library)
            if (entry.path.filename().native() == *name)
                return entry.name;
    }
    // The search starts at the second character, so a leading dot does not count: "lead.wav" has
    // an extension, ".lead" has none. Without one the engine's description is skipped and the stem
    // is shown.
    const bool has_extension = name->find('.', 1) != std::string::npos;
    if (has_extension) {
        const Result<std::string>* status = slot_status(host, slot);
        // A description that opens with a digit may be just a count, such as "4 captures", and no
        // name. The test cannot tell a model number apart, so a text starting with "5150" is
        // passed over as well.
        if (status != nullptr && status->ok() && !status->value().empty() && !starts_with_digit(status->value())) {
            const std::string& description = status->value();
            return description.substr(0, description.find(k_separator));
        }
    }
    return utf8_lossy(file_stem(*name));
}

// A capture's style is guessed from its shown name alone, with no gain given, so a name without a
// known word ends as Blackface, as does an empty slot.
AmpStyle current_amp_style(const InsertParamHost& host, const CaptureLibrary* library) {
    const auto v = amp_value(host);
    if (is_builtin(v))
        return amp_style_from_word(BUILTIN_AMPS[*v - 1].family);
    const auto name = slot_display_name(host, "amp", library);
    return name ? amp_style_from_text(*name, std::nullopt) : AmpStyle::Blackface;
}

// The built-in amps come first, so their positions stay the same when the library arrives or its
// favourites change. They also keep the list from being empty when there is no library.
std::vector<AmpStep> amp_walk_list(const CaptureLibrary* library) {
    std::vector<AmpStep> walk;
    for (const BuiltinAmpGroup& group : builtin_amp_groups())
        for (const std::uint64_t amp : group.amps)
            walk.push_back({ amp, {}, CaptureCategory::Other });
    if (library != nullptr) {
        for (const CaptureEntry& entry : *library)
            if (entry.favorite && entry.category != CaptureCategory::Effect && entry.category != CaptureCategory::Cab)
                walk.push_back({ 0, entry.path, entry.category });
    }
    return walk;
}

std::optional<std::size_t> amp_walk_position(const InsertParamHost& host, const std::vector<AmpStep>& walk) {
    const auto v = amp_value(host);
    // A non-zero value is looked up among the built-in stops only. The captures carry 0 and cannot
    // match, and a number missing from the list gives no position without a look at the slot.
    if (v && *v != 0) {
        for (std::size_t i = 0; i < walk.size(); ++i)
            if (walk[i].builtin == *v)
                return i;
        return std::nullopt;
    }
    const auto name = slot_file_name(host, "amp");
    if (!name)
        return std::nullopt;
    for (std::size_t i = 0; i < walk.size(); ++i)
        if (walk[i].builtin == 0 && walk[i].path.filename().native() == *name)
            return i;
    return std::nullopt;
}

// With 15 stops, next from 14 gives 15 % 15 = 0, and previous from 0 gives (0 + 15 - 1) % 15 = 14.
// Adding `count` before taking one off keeps the unsigned sum from wrapping below zero.
std::size_t amp_walk_target(std::optional<std::size_t> position, std::size_t count, bool next) noexcept {
    if (count == 0)
        return 0;
    if (!position)
        return next ? 0 : count - 1;
    return next ? (*position + 1) % count : (*position + count - 1) % count;
}

std::string amp_status_line(const InsertParamHost& host, const std::vector<AmpStep>& walk,
                            std::optional<std::size_t> position, const CaptureLibrary* library) {
    if (is_builtin(amp_value(host))) {
        if (!position)
            return std::string(editors::tr("Built-in \xC2\xB7 click for the list"));
        // The position counts from 0, the text from 1. The total covers the whole walk: with two
        // favourites, built-in amp 10 at index 9 reads "10 of 15".
        return fill("Built-in \xC2\xB7 {n} of {count} \xC2\xB7 click for the list",
                    { { "n", std::to_string(*position + 1) }, { "count", std::to_string(walk.size()) } });
    }
    const Result<std::string>* status = slot_status(host, "amp");
    if (status == nullptr)
        return std::string(editors::tr("No amp loaded \xC2\xB7 click to choose one"));
    if (!status->ok())
        return fill("Cannot load: {error}", { { "error", status->error().message } });
    const auto n = capture_count_of(status->value());
    const std::string captures = n && *n >= 2 ? fill("{n} captures", { { "n", std::to_string(*n) } })
                                              : std::string(editors::tr("1 capture"));
    return fill("{style} \xC2\xB7 {captures} \xC2\xB7 click to change",
                { { "style", std::string(amp_style_text(current_amp_style(host, library))) },
                  { "captures", captures } });
}

// `builtin` decides which fields count: when it is not 0, the path and category are ignored. A
// full-rig capture is flagged as such to the loader.
void step_amp(InsertParamHost& host, const AmpStep& target) {
    if (target.builtin != 0)
        select_amp_model(host, target.builtin);
    else
        load_into_slot(host, PickerMode::Amp, 0, target.path, target.category == CaptureCategory::FullRig);
}

void amp_section(editors::Ui& ui, InsertParamHost& host, RigEditorState& state, Rect rect,
                 const CaptureLibrary* library) {
    const float middle_y = (rect.min.y + rect.max.y) / 2.0f;
    {
        // This walk and position serve the arrows alone. A click changes the insert, so both are
        // scoped here and cannot be used by the painting below.
        const std::vector<AmpStep> walk = amp_walk_list(library);
        const auto position = amp_walk_position(host, walk);
        if (arrow_button(ui, true, "amp-prev", editors::tr("Previous amp"), { rect.min.x + 16.0f, middle_y }))
            step_amp(host, walk[amp_walk_target(position, walk.size(), false)]);
        if (arrow_button(ui, false, "amp-next", editors::tr("Next amp"), { rect.max.x - 16.0f, middle_y }))
            step_amp(host, walk[amp_walk_target(position, walk.size(), true)]);
    }
    // Read after the arrows, so that a step shows in its own frame.
    const std::vector<AmpStep> walk = amp_walk_list(library);
    const auto position = amp_walk_position(host, walk);
    const auto v = amp_value(host);
    const bool builtin = is_builtin(v);

    // The 52 points at each end leave room for the arrows, whose centres lie 16 points in. A
    // `rect` 600 wide gives a head 496 wide.
    const Rect head{ { rect.min.x + 52.0f, rect.min.y }, { rect.max.x - 52.0f, rect.max.y } };
    const std::optional<std::string> slot_name = builtin ? std::nullopt : slot_display_name(host, "amp", library);
    const std::string display = builtin ? std::string(BUILTIN_AMPS[*v - 1].name)
                                        : slot_name.value_or(std::string(editors::tr("Choose an amp")));
    // The name gets at most 60 % of the head's width. The hover text later compares the fitted
    // text with the full one to tell whether the full name must be given there.
    const std::string plate_text = editors::fit_text(ui.fonts(), display, 0.6f * head.width(), editors::semibold_font(18.0f));
    const AmpHeadStyle look = amp_head_style(current_amp_style(host, library));

    editors::Painter painter = ui.painter();
    // Painted before everything that lies on the head, both to be underneath and because the parts
    // below are placed by the layout it returns.
    const editors::AmpHeadLayout layout = editors::paint_amp_head(painter, head, gear_style(look), plate_text);

    const std::string status = amp_status_line(host, walk, position, library);
    std::string hover;
    if (builtin)
        hover = fill("Based on the {gear}\nClick to choose the amp", { { "gear", std::string(BUILTIN_AMPS[*v - 1].gear) } });
    else if (plate_text != display)
        hover = fill("{name}\nClick to choose the amp", { { "name", display } });
    else
        hover = std::string(editors::tr("Choose the amp"));
    hover += "\n" + status;

    // Only the visible part of the plate takes clicks. Scrolled fully out of view, the
    // intersection has no area and no control is made.
    const Rect plate = layout.plate.intersect(painter.clip_rect());
    if (plate.width() > 0.0f && plate.height() > 0.0f) {
        editors::Response response = ui.interact(plate, ui.make_id("amp-plate"), editors::Sense::Click);
        if (response.hovered) {
            // Shrinking by a negative amount grows the outline to 2 points outside the plate.
            painter.rect_stroke(layout.plate.shrink(-2.0f), 5.0f, { 1.5f, Rgba::white_alpha(120) });
            ui.set_cursor(editors::CursorIcon::PointingHand);
        }
        editors::attach_tooltip(response, hover);
        if (response.clicked) {
            // The click only records which picker is to open, and clears the search so that an
            // earlier filter does not carry over.
            state.picker = OpenPicker{ PickerMode::Amp, 0 };
            state.search.clear();
        }
    }

    const editors::Palette palette = editors::theme_palette(ui.dark_mode());
    // The line starts 2 points below `rect`, outside it, so the caller must leave room there.
    painter.text({ (rect.min.x + rect.max.x) / 2.0f, rect.max.y + 2.0f }, { editors::Align::Center, editors::Align::Min },
                 status, { editors::proportional_family, 10.0f }, palette.text_weak);

    const Rect face = layout.controls;
    const float h = face.height();
    const Vec2 lamp = layout.lamp;
    editors::paint_pilot_lamp(painter, look.lamp, lamp.x, lamp.y, 0.13f * h);
    painter.text({ lamp.x, lamp.y + 0.22f * h }, { editors::Align::Center, editors::Align::Min }, editors::tr("ON"),
                 { editors::proportional_family, 8.5f }, look.lettering);

    const float left = face.min.x + 0.04f * face.width();
    // The 6 must equal the number of knobs. With a face 500 wide and 80 high starting at 0 and the
    // lamp at 480, `left` is 20, the pitch (480 - 40 - 20) / 6 = 70 and the diameter min(35, 36.8)
    // = 35. The centres then run from 55 to 405, clear of the lamp.
    const float pitch = (lamp.x - 0.5f * h - left) / 6.0f;
    const float d = std::min(0.5f * pitch, 0.46f * h);
    // A face too narrow for knobs, or a NaN size, ends here; the head, plate, status line and lamp
    // are already drawn.
    if (!(d > 0.0f))
        return;
    for (std::size_t i = 0; i < k_knobs.size(); ++i) {
        const Vec2 centre{ left + (static_cast<float>(i) + 0.5f) * pitch, face.center().y + 0.06f * h };
        head_knob(ui, host, i, centre, d, look);
    }
}

} // namespace orvella::ui
