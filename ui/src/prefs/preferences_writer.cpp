// The exact text of the preferences file. Written by hand rather than by the
// TOML library so that the layout is fixed byte for byte: root value first,
// tables with dotted headers in field order, each after a blank line, arrays
// of two or more values one per line, inline tables on one line.

#include "orvella/core/json/json_writer.hpp"
#include "orvella/core/text.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"
#include "prefs/prefs_names.hpp"

#include <cmath>
#include <limits>
#include <span>

namespace orvella::ui {

namespace {

// Carries the message of a value that has no valid written form. The helpers below throw it from
// any depth, and write_preferences turns it into a failed result.
struct WriteFault {
    std::string message;
};

constexpr std::string_view k_bad_path = "path contains invalid UTF-8 characters";
constexpr std::string_view k_bad_value = "an error occurred when writing a value";

// Takes an unsigned byte on purpose: the bytes of multi-byte UTF-8 characters are 0x80 and above,
// and as a signed char they would be negative and pass for control characters.
bool needs_escape(unsigned char c) { return c < 0x20 || c == 0x7f; }

/** Plain text between double quotes; text with quotes or backslashes in a
    literal string; anything with control characters or a single quote as a
    basic string with escapes. Every form reads back as the same text. */
std::string string_text(std::string_view text, std::string_view fault = k_bad_value) {
    // Checked before anything is built, because the forms below copy bytes through unchanged and a
    // TOML file has to be valid UTF-8.
    if (!is_valid_utf8(text))
        throw WriteFault{ std::string(fault) };
    // The two flags choose the form. C:\a holds a backslash and becomes 'C:\a', while a tab
    // anywhere forces the escaped form, whatever else the text contains.
    bool plain = true, controls = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (needs_escape(c))
            controls = true;
        else if (c == '"' || c == '\\')
            plain = false;
    }
    std::string out;
    out.reserve(text.size() + 2);
    if (!controls && plain) {
        out += '"';
        out += text;
        out += '"';
        return out;
    }
    // A literal string has no escapes, so a single quote inside would end it early. Text with both
    // a backslash and a single quote therefore falls through to the escaped form.
    if (!controls && text.find('\'') == std::string_view::npos) {
        out += '\'';
        out += text;
        out += '\'';
        return out;
    }
    static constexpr char hex[] = "0123456789ABCDEF";
    out += '"';
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            if (needs_escape(c)) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
    return out;
}

// Gives paths their own fault message. The native form is passed on as bytes, which needs a
// platform whose paths are narrow strings.
std::string path_text(const std::filesystem::path& p) {
    return string_text(p.native(), k_bad_path);
}

std::string bool_text(bool b) { return b ? "true" : "false"; }

/** The array layout: nothing, one element on the key's line, or one element a
    line indented by four blanks; nested arrays keep the same indent. */
std::string array_text(std::span<const std::string> elements) {
    if (elements.empty())
        return "[]";
    if (elements.size() == 1)
        return "[" + elements[0] + "]";
    // The exact length: three for the opening bracket, its newline and the closing bracket, then
    // six for each element's blanks, comma and newline. Elements 1 and 2 give 3 + 7 + 7 = 17.
    std::size_t size = 3;
    for (const auto& e : elements)
        size += e.size() + 6;
    std::string out;
    out.reserve(size);
    out += "[\n";
    // The last element gets a comma too, which TOML allows in arrays. An element that itself spans
    // lines is appended as it stands, so its inner lines are not indented further.
    for (const auto& e : elements) {
        out += "    ";
        out += e;
        out += ",\n";
    }
    out += ']';
    return out;
}

// Turns the items into text first and lays them out afterwards, since array_text needs the final
// count to choose its layout. A fault thrown by `element` passes straight through.
template <class T, class F>
std::string list_text(const std::vector<T>& items, F&& element) {
    std::vector<std::string> texts;
    texts.reserve(items.size());
    for (const auto& item : items)
        texts.push_back(element(item));
    return array_text(texts);
}

/** Inside an inline table an array stays on the table's line. */
std::string pair_inline(std::pair<float, float> p) {
    return "[" + format_toml_f32(p.first) + ", " + format_toml_f32(p.second) + "]";
}

/** A table's lines: its plain values, then the tables nested in it. */
class Table {
public:
    // The key is written bare, without quotes, and the text must already be valid TOML; strings
    // have to come through string_text.
    void value(std::string_view key, std::string text) {
        body_ += key;
        body_ += " = ";
        body_ += text;
        body_ += '\n';
        has_values_ = true;
    }
    // Held back from the plain values because a header ends the table before it: a value written
    // after a nested header would belong to the nested table. Callers may thus mix value and
    // nested calls in any order.
    void nested(std::string text) { nested_ += text; }

    /** Appends the table under `header`; a table of nested tables only gets
        no header of its own. */
    void append_to(std::string& out, std::string_view header) const {
        // A table with neither values nor nested tables still gets its header, so audio settings
        // that are all unset give a bare [audio]. The header is dropped just when nested tables
        // are all there is.
        if (has_values_ || nested_.empty()) {
            out += "\n[";
            out += header;
            out += "]\n";
            out += body_;
        }
        out += nested_;
    }

private:
    std::string body_{};
    // Finished tables, each with its own blank line and full dotted header.
    std::string nested_{};
    bool has_values_ = false;
};

// The form of a choice that carries a number: the choice's name is the single key. Header
// ui.export.normalize, key Peak and value -1.0 give the line [ui.export.normalize] followed by
// Peak = -1.0.
std::string one_key_table(std::string_view header, std::string_view key, std::string value) {
    Table t;
    t.value(key, std::move(value));
    std::string out;
    t.append_to(out, header);
    return out;
}

// Adds a time format to `t`, as a string or, for a timecode, as a nested table. `header` must be
// the one `t` is later appended under, since nested headers are written in full.
void time_format(Table& t, std::string_view header, std::string_view key, const TimeFormat& f) {
    // Indexed by the value of the kind, so the order has to match the enumeration. The Timecode
    // entry is not read, as that kind returns earlier, but it keeps Samples at index 3.
    static constexpr std::string_view names[] = { "Bars", "Time", "Timecode", "Samples" };
    if (f.kind == TimeFormat::Kind::Timecode) {
        // With the key main under ui.counter and 25 frames, this yields the table
        // [ui.counter.main] holding Timecode = 25.
        t.nested(one_key_table(std::string(header) + "." + std::string(key), "Timecode",
                               std::to_string(f.fps)));
        return;
    }
    t.value(key, string_text(names[static_cast<std::size_t>(f.kind)]));
}

template <class E>
std::string enum_text(E value) {
    return string_text(enum_name(value));
}

// The one-line form for windows that are array elements, where a table header cannot be used. It
// carries the same fields as window_table, so a field added to one belongs in the other.
std::string window_inline(const WindowState& w) {
    std::string out = "{ size = " + pair_inline(w.size);
    if (w.position)
        out += ", position = " + pair_inline(*w.position);
    out += ", maximized = " + bool_text(w.maximized) + " }";
    return out;
}

// Two values make array_text spread them over lines, unlike pair_inline.
std::string pair_text(std::pair<float, float> p) {
    const std::string parts[] = { format_toml_f32(p.first), format_toml_f32(p.second) };
    return array_text(parts);
}

void window_table(Table& t, const WindowState& w) {
    t.value("size", pair_text(w.size));
    if (w.position)
        t.value("position", pair_text(*w.position));
    t.value("maximized", bool_text(w.maximized));
}

// ctrl appears just when it is set, while the other modifiers are written either way.
std::string shortcut_inline(const Shortcut& s) {
    std::string out = "{ command = " + bool_text(s.command);
    if (s.ctrl)
        out += ", ctrl = true";
    out += ", shift = " + bool_text(s.shift) + ", alt = " + bool_text(s.alt) +
           ", key = " + string_text(s.key) + " }";
    return out;
}

std::string rgb_text(const Rgb& c) {
    const std::string parts[] = { std::to_string(c[0]), std::to_string(c[1]), std::to_string(c[2]) };
    return array_text(parts);
}

// Appends [ui] and then its sub-tables, each gathered completely before it is appended. A fault
// part way leaves `out` incomplete, and the caller drops it.
void write_ui(std::string& out, const UiPrefs& ui) {
    Table t;
    // The enumerator's value is the index, so the list of names must keep the order of the
    // enumeration.
    t.value("language",
            string_text(k_language_names.at(static_cast<std::size_t>(ui.language))));
    t.value("theme", enum_text(ui.theme));
    t.value("scale", format_toml_f32(ui.scale));
    // TOML has no null, so an unset optional is left out here and throughout the file.
    if (ui.layout)
        t.value("layout", string_text(*ui.layout));
    t.value("detached", list_text(ui.detached, [](Pane p) { return enum_text(p); }));
    // Each entry is an array of two, the pane's name and its window, so it takes several lines
    // while the window itself stays on one.
    t.value("pane_windows", list_text(ui.pane_windows, [](const auto& pw) {
                const std::string pair[] = { enum_text(pw.first), window_inline(pw.second) };
                return array_text(pair);
            }));
    t.value("layout_version", std::to_string(ui.layout_version));
    t.value("record_offset", std::to_string(ui.record_offset));
    t.value("plugin_dirs", list_text(ui.plugin_dirs, path_text));
    t.value("midi_disabled",
            list_text(ui.midi_disabled, [](const std::string& s) { return string_text(s); }));
    t.value("plugin_sandbox", bool_text(ui.plugin_sandbox));
    t.value("disable_plugins", bool_text(ui.disable_plugins));
    t.value("auto_monitoring", bool_text(ui.auto_monitoring));
    t.value("return_on_stop", bool_text(ui.return_on_stop));
    t.value("x11_windows", bool_text(ui.x11_windows));
    t.value("tabs", list_text(ui.tabs, path_text));
    // TOML integers are signed 64-bit: a larger position could not be read back.
    if (ui.tab > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        throw WriteFault{ std::string(k_bad_value) };
    t.value("tab", std::to_string(ui.tab));
    if (ui.check_updates)
        t.value("check_updates", bool_text(*ui.check_updates));
    if (ui.seen_version)
        t.value("seen_version", string_text(*ui.seen_version));
    if (ui.updates_checked)
        t.value("updates_checked", string_text(*ui.updates_checked));
    if (ui.send_crash_reports)
        t.value("send_crash_reports", bool_text(*ui.send_crash_reports));
    t.value("header_width", format_toml_f32(ui.header_width));
    t.value("mixer_compact", bool_text(ui.mixer_compact));
    t.value("master_left", bool_text(ui.master_left));
    t.value("timeline_master", bool_text(ui.timeline_master));
    t.value("timeline_tool", enum_text(ui.timeline_tool));
    t.value("transport_bottom", bool_text(ui.transport_bottom));
    t.value("transport_large", bool_text(ui.transport_large));
    t.value("assistants", bool_text(ui.assistants));
    t.value("assistants_port", std::to_string(ui.assistants_port));
    t.append_to(out, "ui");

    Table custom;
    custom.value("background", rgb_text(ui.custom.background));
    custom.value("accent", rgb_text(ui.custom.accent));
    custom.value("contrast", format_toml_f32(ui.custom.contrast));
    custom.value("radius", std::to_string(ui.custom.radius));
    custom.value("meter", enum_text(ui.custom.meter));
    custom.value("cap", enum_text(ui.custom.cap));
    custom.append_to(out, "ui.custom");

    Table keymap;
    keymap.value("preset", enum_text(ui.keymap.preset));
    // A binding is a pair rather than a table: first the shortcut as an inline table, then the
    // identifier of its action as a string.
    keymap.value("bindings", list_text(ui.keymap.bindings, [](const Binding& b) {
                     const std::string pair[] = { shortcut_inline(b.shortcut),
                                                  string_text(action_identifier(b.action)) };
                     return array_text(pair);
                 }));
    keymap.value("version", std::to_string(ui.keymap.version));
    keymap.append_to(out, "ui.keymap");

    if (ui.window) {
        Table window;
        window_table(window, *ui.window);
        window.append_to(out, "ui.window");
    }

    const ExportSettings& e = ui.export_settings;
    Table ex;
    // Relies on the names being in declaration order, as the format's value is used as the index
    // without a bounds check.
    ex.value("format", string_text(export_format_names()[static_cast<std::size_t>(e.format)]));
    if (e.sample_rate)
        ex.value("sample_rate", std::to_string(*e.sample_rate));
    ex.value("dither", bool_text(e.dither));
    // Off is a plain string, while Peak and Loudness carry a level and become a nested table. The
    // values added after this switch still land in [ui.export], because Table writes nested text
    // last.
    switch (e.normalize.kind) {
    case ExportNormalize::Kind::Off:
        ex.value("normalize", string_text("Off"));
        break;
    case ExportNormalize::Kind::Peak:
        ex.nested(one_key_table("ui.export.normalize", "Peak", format_toml_f32(e.normalize.level)));
        break;
    case ExportNormalize::Kind::Loudness:
        ex.nested(
            one_key_table("ui.export.normalize", "Loudness", format_toml_f32(e.normalize.level)));
        break;
    }
    ex.value("range", enum_text(e.range));
    ex.value("tail", format_toml_f32(e.tail));
    ex.value("mix", bool_text(e.mix));
    ex.value("stems", bool_text(e.stems));
    ex.value("without_master_fx", bool_text(e.without_master_fx));
    ex.append_to(out, "ui.export");

    Table counter;
    // When the main counter is a timecode and the second is unset or also a timecode, there are no
    // plain values and the [ui.counter] header is omitted.
    time_format(counter, "ui.counter", "main", ui.counter.main);
    if (ui.counter.second)
        time_format(counter, "ui.counter", "second", *ui.counter.second);
    counter.append_to(out, "ui.counter");

    Table waves;
    waves.value("scale", enum_text(ui.waveforms.scale));
    waves.value("spectral", bool_text(ui.waveforms.spectral));
    waves.value("merged", bool_text(ui.waveforms.merged));
    waves.value("fit", bool_text(ui.waveforms.fit));
    waves.append_to(out, "ui.waveforms");
}

} // namespace

// Handles the values JSON has no spelling for, in TOML's words, and leaves finite numbers to the
// JSON formatter.
std::string format_toml_f32(float x) {
    // The sign is taken from the sign bit because every ordering comparison with NaN is false.
    if (std::isnan(x))
        return std::signbit(x) ? "-nan" : "nan";
    if (std::isinf(x))
        return x < 0 ? "-inf" : "inf";
    return project_file::format_json_f32(x);
}

// Returns the whole text or a failure with the fault's message, never a partial text.
Result<std::string> write_preferences(const Preferences& p) {
    try {
        std::string out;
        // Just an estimate to save reallocations: 100 bindings reserve 4096 + 9600 = 13696 bytes.
        // Longer output still grows as needed.
        out.reserve(4096 + 96 * p.ui.keymap.bindings.size());
        // Has to precede every header, since a key after [audio] would be read as part of that
        // table.
        out += "recent = ";
        out += list_text(p.recent, path_text);
        out += '\n';

        Table audio;
        const AudioPrefs& a = p.audio;
        if (a.backend)
            audio.value("backend", string_text(*a.backend));
        if (a.input_device)
            audio.value("input_device", string_text(*a.input_device));
        if (a.output_device)
            audio.value("output_device", string_text(*a.output_device));
        if (a.sample_rate)
            audio.value("sample_rate", std::to_string(*a.sample_rate));
        if (a.buffer_size)
            audio.value("buffer_size", std::to_string(*a.buffer_size));
        if (a.inputs)
            audio.value("inputs", std::to_string(*a.inputs));
        if (a.outputs)
            audio.value("outputs", std::to_string(*a.outputs));
        audio.append_to(out, "audio");

        write_ui(out, p.ui);
        return out;
    } catch (const WriteFault& fault) {
        return fail(fault.message);
    }
}

} // namespace orvella::ui
