// The interface's state files: chain presets, favourites, MIDI learn and the
// pane layout. The first byte picks the file, the rest is its text. Whatever
// reads writes a text that reads back and writes the same again; a layout is
// also opened as a start opens it, and the tree it gives is walked as the
// window walks it.
#include "invariant.hpp"

#include "orvella/ui/panes/opening_layout.hpp"
#include "orvella/ui/panes/tile_layout.hpp"
#include "orvella/ui/state/chain_preset.hpp"
#include "orvella/ui/state/favorites.hpp"
#include "orvella/ui/state/midi_learn.hpp"
#include "orvella/ui/state/pane_layout.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using namespace orvella;
using namespace orvella::ui;
using fuzzing::broken;

void chain(std::string_view text) {
    const auto read = parse_chain_preset(text);
    if (!read)
        return;
    const auto written = chain_preset_text(read->name, read->inserts);
    if (!written)
        return; // a sample path that is not UTF-8 is refused, not written
    const auto again = parse_chain_preset(*written);
    if (!again)
        broken("interface state", "a written chain does not read back");
    const auto rewritten = chain_preset_text(again->name, again->inserts);
    if (!rewritten || *rewritten != *written)
        broken("interface state", "a chain reads back different");
}

void favorites(std::string_view text) {
    const Favorites read = parse_favorites(text);
    if (!(parse_favorites(favorites_text(read)) == read))
        broken("interface state", "favourites read back different");
}

void midi_learn(std::string_view text) {
    const std::string written = midi_learn_text(parse_midi_learn(text));
    if (midi_learn_text(parse_midi_learn(written)) != written)
        broken("interface state", "MIDI learn reads back different");
}

void layout(std::string_view text) {
    if (const auto read = de_layout_tree(text)) {
        const std::string written = write_layout_json(*read);
        const auto again = de_layout_tree(written);
        if (!again)
            broken("interface state", "a written layout does not read back");
        if (write_layout_json(*again) != written)
            broken("interface state", "a layout reads back different");
    }
    UiPrefs prefs;
    prefs.layout = std::string(text);
    prefs.layout_version = 3;
    LayoutTree opened = restore_pane_layout(prefs);
    (void)place_tiles(opened, { 0.0f, 0.0f, 1280.0f, 800.0f });
    simplify_layout(opened);
    (void)place_tiles(opened, { 0.0f, 0.0f, 1280.0f, 800.0f });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: chain(text); break;
    case 1: favorites(text); break;
    case 2: midi_learn(text); break;
    default: layout(text); break;
    }
    return 0;
}
