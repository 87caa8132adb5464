// The readers of the preferences records, one per record, on the rules of
// toml_read.hpp.

#include "orvella/ui/prefs/preferences_text.hpp"
#include "prefs/prefs_names.hpp"
#include "prefs/toml_read.hpp"

#include <array>

namespace orvella::ui {

using namespace prefs_read;

namespace {

// Casts the position of the name in EnumNames<E>::names to the enumerator, so that list must
// follow the enum's order from 0.
template <class E>
E read_enum(const toml::node& v, std::string_view enum_name) {
    return static_cast<E>(read_unit_variant(v, enum_name, EnumNames<E>::names));
}

// A shorter array fails at the first absent index, after the channels before it were read, so a
// bad first channel is reported ahead of the length. Elements past the third are ignored.
Rgb de_rgb(const toml::node& v) {
    const auto* a = v.as_array();
    if (a == nullptr)
        fail_invalid_type(v, "an array of length 3");
    Rgb rgb{};
    for (std::size_t i = 0; i < 3; ++i) {
        if (i >= a->size())
            fail_invalid_length(v, i, "an array of length 3");
        rgb[i] = read_u8(*a->get(i));
    }
    return rgb;
}

std::pair<float, float> de_float_pair(const toml::node& v) {
    const auto& a = [&]() -> const toml::array& {
        const auto* arr = v.as_array();
        if (arr == nullptr)
            fail_invalid_type(v, "an array of length 2");
        return *arr;
    }();
    if (a.size() < 2)
        fail_invalid_length(v, a.size(), "an array of length 2");
    return { read_f32(*a.get(0)), read_f32(*a.get(1)) };
}

// Timecode is the only format with a value attached, a u32, so it is handled before the plain
// names. The bare name without a value is a fault that points at the node.
TimeFormat de_time_format(const toml::node& v) {
    // Positions must match TimeFormat::Kind, so Timecode stays listed though it is handled apart:
    // Samples is at index 3 and would cast to another kind at 2.
    static constexpr std::array<std::string_view, 4> names = { "Bars", "Time", "Timecode",
                                                               "Samples" };
    const VariantTag tag = read_variant(v, "TimeFormat");
    if (tag.name == "Timecode") {
        if (tag.payload == nullptr)
            throw ReadFault{ "invalid type: unit variant, expected newtype variant", &v };
        return TimeFormat{ TimeFormat::Kind::Timecode, read_u32(*tag.payload) };
    }
    return TimeFormat{ static_cast<TimeFormat::Kind>(read_unit_variant(v, "TimeFormat", names)) };
}

ExportNormalize de_export_normalize(const toml::node& v) {
    static constexpr std::array<std::string_view, 3> names = { "Off", "Peak", "Loudness" };
    const VariantTag tag = read_variant(v, "ExportNormalize");
    if (tag.name == "Peak" || tag.name == "Loudness") {
        if (tag.payload == nullptr)
            throw ReadFault{ "invalid type: unit variant, expected newtype variant", &v };
        const auto kind = tag.name == "Peak" ? ExportNormalize::Kind::Peak
                                             : ExportNormalize::Kind::Loudness;
        return ExportNormalize{ kind, read_f32(*tag.payload) };
    }
    // Called for its check alone: Peak and Loudness have returned by now, so Off is the one listed
    // name that can still arrive here, and its index isn't needed.
    read_unit_variant(v, "ExportNormalize", names);
    return ExportNormalize{};
}

// export_format_names follows media::k_export_formats, so the cast holds only while that array
// lists the formats in the order of the enum's values.
ExportFormat de_export_format(const toml::node& v) {
    return static_cast<ExportFormat>(read_unit_variant(v, "ExportFormat", export_format_names()));
}

// The record readers share one pattern: a table of rules whose lambdas write into out, run by
// read_record while both are alive. Each lambda assigns only after its value has been read, so a
// fault leaves the field as it was set at the start.
CustomTheme de_custom_theme(Reader& r, const toml::node& v) {
    CustomTheme out{};
    const FieldRule fields[] = {
        { "background", false, true, [&](const toml::node& n) { out.background = de_rgb(n); } },
        { "accent", false, true, [&](const toml::node& n) { out.accent = de_rgb(n); } },
        { "contrast", false, true, [&](const toml::node& n) { out.contrast = read_f32(n); } },
        { "radius", false, true, [&](const toml::node& n) { out.radius = read_u8(n); } },
        { "meter", false, true,
          [&](const toml::node& n) { out.meter = read_enum<MeterStyle>(n, "MeterStyle"); } },
        { "cap", false, true,
          [&](const toml::node& n) { out.cap = read_enum<CapStyle>(n, "CapStyle"); } },
    };
    read_record(r, v, "struct CustomTheme", fields);
    return out;
}

ExportSettings de_export_settings(Reader& r, const toml::node& v) {
    ExportSettings out{};
    const FieldRule fields[] = {
        { "format", false, true, [&](const toml::node& n) { out.format = de_export_format(n); } },
        { "sample_rate", false, true, [&](const toml::node& n) { out.sample_rate = read_u32(n); } },
        { "dither", false, true, [&](const toml::node& n) { out.dither = read_bool(n); } },
        { "normalize", false, true,
          [&](const toml::node& n) { out.normalize = de_export_normalize(n); } },
        { "range", false, true,
          [&](const toml::node& n) { out.range = read_enum<ExportRange>(n, "ExportRange"); } },
        { "tail", false, true, [&](const toml::node& n) { out.tail = read_f32(n); } },
        { "mix", false, true, [&](const toml::node& n) { out.mix = read_bool(n); } },
        { "stems", false, true, [&](const toml::node& n) { out.stems = read_bool(n); } },
        { "without_master_fx", false, true,
          [&](const toml::node& n) { out.without_master_fx = read_bool(n); } },
    };
    read_record(r, v, "struct ExportSettings", fields);
    return out;
}

// A window state has no usable size of its own: a bad size fails the record.
WindowState de_window_state(Reader& r, const toml::node& v) {
    WindowState out{};
    // size is the one row whose third flag is false, which makes a bad size fail the record;
    // de_pane_windows then drops that entry.
    const FieldRule fields[] = {
        { "size", true, false, [&](const toml::node& n) { out.size = de_float_pair(n); } },
        { "position", false, true, [&](const toml::node& n) { out.position = de_float_pair(n); } },
        { "maximized", true, true, [&](const toml::node& n) { out.maximized = read_bool(n); } },
    };
    read_record(r, v, "struct WindowState", fields, 3);
    return out;
}

Counter de_counter(Reader& r, const toml::node& v) {
    // Starts with bars and no second format, so second stays nullopt when the record doesn't set
    // it.
    Counter out{ TimeFormat{ TimeFormat::Kind::Bars }, std::nullopt };
    const FieldRule fields[] = {
        { "main", true, true, [&](const toml::node& n) { out.main = de_time_format(n); } },
        { "second", false, true, [&](const toml::node& n) { out.second = de_time_format(n); } },
    };
    read_record(r, v, "struct Counter", fields, 2);
    return out;
}

WaveView de_wave_view(Reader& r, const toml::node& v) {
    WaveView out{};
    const FieldRule fields[] = {
        { "scale", true, true,
          [&](const toml::node& n) { out.scale = read_enum<WaveScale>(n, "WaveScale"); } },
        { "spectral", true, true, [&](const toml::node& n) { out.spectral = read_bool(n); } },
        { "merged", true, true, [&](const toml::node& n) { out.merged = read_bool(n); } },
        { "fit", false, true, [&](const toml::node& n) { out.fit = read_bool(n); } },
    };
    read_record(r, v, "struct WaveView", fields, 3);
    return out;
}

// ---- keymap ----------------------------------------------------------------------

Shortcut de_shortcut(const toml::node& v) {
    // Accepts a table with named keys or an array of exactly five in the order command, ctrl,
    // shift, alt, key. [true, false, true, false, "S"] reads as command+shift+S.
    Shortcut s{};
    if (const auto* t = v.as_table()) {
        bool has_key = false;
        // Names other than these five are passed over, and an absent modifier keeps its value from
        // Shortcut{}. A shortcut is no use without a key, so its presence is tracked and checked
        // after the loop, whatever order the table is walked in.
        for (const auto& [key, value] : *t) {
            const std::string_view k = key.str();
            if (k == "command")
                s.command = read_bool(value);
            else if (k == "ctrl")
                s.ctrl = read_bool(value);
            else if (k == "shift")
                s.shift = read_bool(value);
            else if (k == "alt")
                s.alt = read_bool(value);
            else if (k == "key") {
                s.key = read_string(value);
                has_key = true;
            }
        }
        if (!has_key)
            fail_missing_field(v, "key");
        return s;
    }
    if (const auto* a = v.as_array()) {
        if (a->size() != 5)
            fail_invalid_length(v, a->size(), "struct Shortcut with 5 elements");
        s.command = read_bool(*a->get(0));
        s.ctrl = read_bool(*a->get(1));
        s.shift = read_bool(*a->get(2));
        s.alt = read_bool(*a->get(3));
        s.key = read_string(*a->get(4));
        return s;
    }
    fail_invalid_type(v, "struct Shortcut");
}

Binding de_binding(const toml::node& v) {
    // A binding is stored as an array of shortcut and action identifier. Unlike de_float_pair,
    // this rejects extra elements as well as absent ones.
    const auto* a = v.as_array();
    if (a == nullptr)
        fail_invalid_type(v, "a tuple of size 2");
    if (a->size() != 2)
        fail_invalid_length(v, a->size(), "a tuple of size 2");
    Binding b{};
    b.shortcut = de_shortcut(*a->get(0));
    const toml::node& action = *a->get(1);
    const auto id = action_from_identifier(read_string(action));
    // as_string() is used without a null check because read_string has already accepted the same
    // node.
    if (!id)
        fail_unknown_variant(action, action.as_string()->get(), EnumNames<Action>::names);
    b.action = *id;
    return b;
}

// A binding that cannot be read is dropped alone and silently.
std::vector<Binding> de_bindings(const toml::node& v) {
    // Stands outside the try, so a value that is not an array fails the whole field and is not
    // swallowed like a bad item.
    const auto& items = expect_array(v);
    std::vector<Binding> out;
    out.reserve(items.size());
    for (const auto& item : items) {
        // The try wraps one item, so of three bindings with a bad second one, the first and third
        // are kept in order. Exceptions other than ReadFault still pass through.
        try {
            out.push_back(de_binding(item));
        } catch (const ReadFault&) {
        }
    }
    return out;
}

Keymap de_keymap(Reader& r, const toml::node& v) {
    // Version 0 is what a keymap stored without a version keeps. Each test in Keymap::upgrade
    // passes for 0, so it counts as the oldest.
    Keymap out{ KeymapPreset::Orvella, {}, 0 };
    // bindings has false as its third flag, like size in de_window_state: the list starts empty,
    // so a keymap without it would have no shortcuts.
    const FieldRule fields[] = {
        { "preset", true, true,
          [&](const toml::node& n) { out.preset = read_enum<KeymapPreset>(n, "KeymapPreset"); } },
        { "bindings", true, false, [&](const toml::node& n) { out.bindings = de_bindings(n); } },
        { "version", false, true, [&](const toml::node& n) { out.version = read_u32(n); } },
    };
    read_record(r, v, "struct Keymap", fields, 2);
    return out;
}

// ---- the interface record ----------------------------------------------------------

ThemeChoice de_theme(const toml::node& v) {
    // Older names still read; only the four current ones are written.
    static constexpr std::array<std::string_view, 9> names = {
        "Console", "Dark", "Midnight", "Neon", "Studio", "Vintage", "Light", "Paper", "Custom"
    };
    // Runs parallel to names, so the two must change together. Vintage is at index 5 and gives
    // Studio; Paper is at 7 and gives Light.
    static constexpr std::array<ThemeChoice, 9> values = {
        ThemeChoice::Dark,   ThemeChoice::Dark,  ThemeChoice::Dark,  ThemeChoice::Dark,
        ThemeChoice::Studio, ThemeChoice::Studio, ThemeChoice::Light, ThemeChoice::Light,
        ThemeChoice::Custom,
    };
    return values[read_unit_variant(v, "ThemeChoice", names)];
}

// All or nothing: a fault in one element leaves the function and the whole list is lost.
// de_bindings and de_detached catch faults per item instead.
template <class T, class F>
std::vector<T> read_list(const toml::node& v, F&& element) {
    const auto& items = expect_array(v);
    std::vector<T> out;
    out.reserve(items.size());
    for (const auto& item : items)
        out.push_back(element(item));
    return out;
}

std::vector<Pane> de_detached(const toml::node& v) {
    std::vector<Pane> out;
    for (const auto& item : expect_array(v)) {
        try {
            out.push_back(read_enum<Pane>(item, "Pane"));
        } catch (const ReadFault&) {
        }
    }
    return out;
}

std::vector<std::pair<Pane, WindowState>> de_pane_windows(Reader& r, const toml::node& v) {
    std::vector<std::pair<Pane, WindowState>> out;
    for (const auto& item : expect_array(v)) {
        // The scope object lives for one entry, whether that entry is stored, skipped or faulty,
        // so it does not reach into what is read after the list.
        Reader::StrictScope strict(r);
        try {
            const auto* pair = item.as_array();
            // A malformed pair is skipped without a fault, while a bad pane name or window faults
            // and is caught below. No half-read entry is stored, since emplace_back runs after
            // both parts are read.
            if (pair == nullptr || pair->size() != 2)
                continue;
            const Pane pane = read_enum<Pane>(*pair->get(0), "Pane");
            out.emplace_back(pane, de_window_state(r, *pair->get(1)));
        } catch (const ReadFault&) {
        }
    }
    return out;
}

UiPrefs de_ui_prefs(Reader& r, const toml::node& v) {
    // Keys absent from the table keep these defaults, the complete default keymap included.
    // layout_version has to be cleared afterwards, because defaults() sets it to 3 and an old
    // table would pass for a newer one.
    UiPrefs out = UiPrefs::defaults();
    // A table that predates the version key holds a layout of the old format.
    out.layout_version = 0;
    out.timeline_tool = TimelineTool::Smart;
    // Makes the reader for one bool member. The closure refers to the member of out itself, not to
    // the parameter, so it stays valid after this call returns and for as long as out lives.
    auto boolean = [](bool& field) {
        return [&field](const toml::node& n) { field = read_bool(n); };
    };
    // Each key has its member's name except export, which is a C++ keyword and goes to
    // export_settings. All rows carry the same flags, so no key is treated more strictly than
    // another.
    const FieldRule fields[] = {
        { "language", false, true,
          [&](const toml::node& n) {
              out.language = static_cast<InterfaceLanguage>(
                  read_unit_variant(n, "InterfaceLanguage", k_language_names));
          } },
        { "theme", false, true, [&](const toml::node& n) { out.theme = de_theme(n); } },
        { "custom", false, true, [&](const toml::node& n) { out.custom = de_custom_theme(r, n); } },
        { "scale", false, true, [&](const toml::node& n) { out.scale = read_f32(n); } },
        { "keymap", false, true, [&](const toml::node& n) { out.keymap = de_keymap(r, n); } },
        { "layout", false, true, [&](const toml::node& n) { out.layout = read_string(n); } },
        { "detached", false, true, [&](const toml::node& n) { out.detached = de_detached(n); } },
        { "window", false, true,
          [&](const toml::node& n) { out.window = de_window_state(r, n); } },
        { "pane_windows", false, true,
          [&](const toml::node& n) { out.pane_windows = de_pane_windows(r, n); } },
        { "layout_version", false, true,
          [&](const toml::node& n) { out.layout_version = read_u32(n); } },
        { "record_offset", false, true,
          [&](const toml::node& n) { out.record_offset = read_i64(n); } },
        { "plugin_dirs", false, true,
          [&](const toml::node& n) {
              out.plugin_dirs = read_list<std::filesystem::path>(n, read_path);
          } },
        { "export", false, true,
          [&](const toml::node& n) { out.export_settings = de_export_settings(r, n); } },
        { "midi_disabled", false, true,
          [&](const toml::node& n) { out.midi_disabled = read_list<std::string>(n, read_string); } },
        { "plugin_sandbox", false, true, boolean(out.plugin_sandbox) },
        { "disable_plugins", false, true, boolean(out.disable_plugins) },
        { "auto_monitoring", false, true, boolean(out.auto_monitoring) },
        { "return_on_stop", false, true, boolean(out.return_on_stop) },
        { "x11_windows", false, true, boolean(out.x11_windows) },
        { "tabs", false, true,
          [&](const toml::node& n) { out.tabs = read_list<std::filesystem::path>(n, read_path); } },
        { "tab", false, true, [&](const toml::node& n) { out.tab = read_u64(n); } },
        { "check_updates", false, true,
          [&](const toml::node& n) { out.check_updates = read_bool(n); } },
        { "seen_version", false, true,
          [&](const toml::node& n) { out.seen_version = read_string(n); } },
        { "updates_checked", false, true,
          [&](const toml::node& n) { out.updates_checked = read_string(n); } },
        { "send_crash_reports", false, true,
          [&](const toml::node& n) { out.send_crash_reports = read_bool(n); } },
        { "header_width", false, true, [&](const toml::node& n) { out.header_width = read_f32(n); } },
        { "mixer_compact", false, true, boolean(out.mixer_compact) },
        { "master_left", false, true, boolean(out.master_left) },
        { "timeline_master", false, true, boolean(out.timeline_master) },
        { "timeline_tool", false, true,
          [&](const toml::node& n) { out.timeline_tool = read_enum<TimelineTool>(n, "TimelineTool"); } },
        { "counter", false, true, [&](const toml::node& n) { out.counter = de_counter(r, n); } },
        { "transport_bottom", false, true, boolean(out.transport_bottom) },
        { "transport_large", false, true, boolean(out.transport_large) },
        { "waveforms", false, true,
          [&](const toml::node& n) { out.waveforms = de_wave_view(r, n); } },
        { "assistants", false, true, boolean(out.assistants) },
        { "assistants_port", false, true,
          [&](const toml::node& n) { out.assistants_port = read_u16(n); } },
    };
    // Makes a change in the number of rows deliberate. It counts rows only: a new UiPrefs member
    // without a row still compiles and is not read.
    static_assert(std::size(fields) == 36);
    read_record(r, v, "struct UiPrefs", fields);
    return out;
}

AudioPrefs de_audio_prefs(Reader& r, const toml::node& v) {
    AudioPrefs out{};
    // Both helpers write to optionals, so a setting that was never stored can be told from one
    // stored as 0 or as an empty string.
    auto text = [](std::optional<std::string>& field) {
        return [&field](const toml::node& n) { field = read_string(n); };
    };
    auto number = [](std::optional<std::uint32_t>& field) {
        return [&field](const toml::node& n) { field = read_u32(n); };
    };
    const FieldRule fields[] = {
        { "backend", false, true, text(out.backend) },
        { "input_device", false, true, text(out.input_device) },
        { "output_device", false, true, text(out.output_device) },
        { "sample_rate", false, true, number(out.sample_rate) },
        { "buffer_size", false, true, number(out.buffer_size) },
        { "inputs", false, true, number(out.inputs) },
        { "outputs", false, true, number(out.outputs) },
    };
    read_record(r, v, "struct AudioPrefs", fields);
    return out;
}

} // namespace

// Text that isn't TOML sets unparsable and returns default preferences with one problem, and
// PreferencesFile::load then marks the file to be set aside. Problems with values in valid TOML
// are collected by the Reader, and unparsable is not set for them.
PreferencesRead read_preferences(std::string_view text) {
    PreferencesRead result;
    toml::table document;
    try {
        document = toml::parse(text);
    } catch (const toml::parse_error& e) {
        const auto& where = e.source().begin;
        result.unparsable = true;
        result.problems.push_back("TOML parse error at line " + std::to_string(where.line) +
                                  ", column " + std::to_string(where.column) + "\n" +
                                  std::string(e.description()));
        return result;
    }
    Reader r(text);
    Preferences& out = result.preferences;
    // Without a ui key de_ui_prefs doesn't run, so out.ui keeps what Preferences gives it and its
    // layout_version is not reset to 0.
    const FieldRule fields[] = {
        { "audio", false, true, [&](const toml::node& n) { out.audio = de_audio_prefs(r, n); } },
        { "recent", false, true,
          [&](const toml::node& n) {
              out.recent = read_list<std::filesystem::path>(n, read_path);
          } },
        { "ui", false, true, [&](const toml::node& n) { out.ui = de_ui_prefs(r, n); } },
    };
    read_record(r, document, "struct Preferences", fields);
    result.problems = r.take_problems();
    return result;
}

} // namespace orvella::ui
