// Saving a large preferences record (500 key bindings, 100 open tabs): our
// exact writer and the atomic write, against the TOML library formatting the
// same document, built beforehand, plus the same write. The ratio of the two
// is the price of writing our own fixed layout.
#include "orvella/core/atomic_file.hpp"
#include "orvella/ui/prefs/preferences_file.hpp"
#include "orvella/ui/prefs/preferences_text.hpp"

#include "scratch_dir.hpp"

#include <benchmark/benchmark.h>
#include <toml++/toml.h>

#include <filesystem>
#include <sstream>
#include <stdlib.h>

namespace orvella {
namespace {

using bench::ScratchDir;

// Built once and shared by all four benchmarks, which fetch it before their loops. It is const, so
// no run can change what the next one writes.
const ui::Preferences& large_preferences() {
    static const ui::Preferences p = [] {
        ui::Preferences p;
        p.recent = { "/home/me/music/first.kesto", "/home/me/music/second.kesto" };
        auto& bindings = p.ui.keymap.bindings;
        // Drops whatever bindings a default record starts with, so that exactly 500 are written.
        bindings.clear();
        for (int i = 0; i < 500; ++i) {
            // The flags repeat every 2, 7, 3 and 5 entries and the key runs from F1 to F35, so the
            // whole shortcut repeats after 210: entries 0 and 210 both have all four flags set and
            // F1. Bindings are therefore not unique by shortcut.
            ui::Shortcut s{ i % 2 == 0, i % 7 == 0, i % 3 == 0, i % 5 == 0,
                            "F" + std::to_string(1 + i % 35) };
            // The modulo keeps the cast within the known actions; an action comes up again once
            // the index passes the action count.
            bindings.push_back({ s, static_cast<ui::Action>(i % ui::k_action_count) });
        }
        for (int i = 0; i < 100; ++i)
            p.ui.tabs.push_back("/home/me/music/project " + std::to_string(i) + "/song.kesto");
        return p;
    }();
    return p;
}

// Copies only the recent paths, the tabs and the bindings from the record; language, theme, scale,
// header width and the rest are literals. A change to those fields in large_preferences() does not
// reach the peer's document and has to be repeated here.
toml::table as_toml_table(const ui::Preferences& p) {
    auto paths = [](const std::vector<std::filesystem::path>& list) {
        toml::array a;
        for (const auto& path : list)
            a.push_back(path.string());
        return a;
    };
    toml::table ui;
    ui.insert("language", "Auto");
    ui.insert("theme", "Dark");
    ui.insert("scale", 1.0);
    ui.insert("tabs", paths(p.ui.tabs));
    ui.insert("tab", 0);
    ui.insert("header_width", 210.0);
    toml::array bindings;
    for (const auto& b : p.ui.keymap.bindings) {
        toml::table s;
        s.insert("command", b.shortcut.command);
        // Written only when set, while the other three flags are always written, so the number of
        // keys differs between shortcuts.
        if (b.shortcut.ctrl)
            s.insert("ctrl", true);
        s.insert("shift", b.shortcut.shift);
        s.insert("alt", b.shortcut.alt);
        s.insert("key", b.shortcut.key);
        // Makes the formatter print the shortcut as a one-line { ... } value inside its pair,
        // which holds the shortcut first and the action's identifier second.
        s.is_inline(true);
        toml::array pair;
        pair.push_back(std::move(s));
        pair.push_back(std::string(ui::action_identifier(b.action)));
        bindings.push_back(std::move(pair));
    }
    toml::table keymap;
    keymap.insert("preset", "Orvella");
    keymap.insert("bindings", std::move(bindings));
    keymap.insert("version", 18);
    ui.insert("keymap", std::move(keymap));
    toml::table root;
    root.insert("recent", paths(p.recent));
    root.insert("audio", toml::table{});
    root.insert("ui", std::move(ui));
    return root;
}

void BM_SavePreferences_Ours(benchmark::State& state) {
    ScratchDir dir;
    ui::PreferencesFile file(dir.path / "orvella/preferences.toml");
    const auto& p = large_preferences();
    for (auto _ : state) {
        if (!file.save(p))
            state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_SavePreferences_Ours)->Unit(benchmark::kMicrosecond);

// The conversion to a table stays outside the loop, so the peer is charged for formatting and
// writing only, while ours starts from the record itself on each pass.
void BM_SavePreferences_LibraryFormatter(benchmark::State& state) {
    ScratchDir dir;
    const auto target = dir.path / "orvella/preferences.toml";
    const toml::table table = as_toml_table(large_preferences());
    for (auto _ : state) {
        // A fresh stream each pass, so its growth and the string copied out by str() count towards
        // the peer's time.
        std::ostringstream out;
        out << toml::toml_formatter(table);
        if (!write_file_atomically(target, out.str()).ok())
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_SavePreferences_LibraryFormatter)->Unit(benchmark::kMicrosecond);

// The text alone, without the disk: what the interface thread pays before the write.
void BM_PreferencesText_Ours(benchmark::State& state) {
    const auto& p = large_preferences();
    for (auto _ : state)
        benchmark::DoNotOptimize(ui::write_preferences(p));
}
BENCHMARK(BM_PreferencesText_Ours)->Unit(benchmark::kMicrosecond);

// Set beside the save benchmark of the same formatter, the difference is roughly what the atomic
// write adds.
void BM_PreferencesText_LibraryFormatter(benchmark::State& state) {
    const toml::table table = as_toml_table(large_preferences());
    for (auto _ : state) {
        std::ostringstream out;
        out << toml::toml_formatter(table);
        benchmark::DoNotOptimize(out.str());
    }
}
BENCHMARK(BM_PreferencesText_LibraryFormatter)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvella
