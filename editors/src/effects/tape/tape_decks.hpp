#pragma once
// The four pictures of the tape editor's upper area, one per machine: the
// multichannel, mastering and four-track decks, each returning where its two
// needle meters go, and the cassette, which draws its meters itself. Every
// picture is painted from scratch from the rectangle, the tape travel (which
// turns the reels) and the parameter values; the decks also hold the painted
// controls that set `tape` and `speed`.
//
// Threads: [ui], inside a frame.

#include "effects/kit/section_kit.hpp"
#include "effects/tape/deck_kit.hpp"

#include <orvella/editors/controls/param_access.hpp>
#include <orvella/editors/effects/editor_state.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <span>

namespace orvella::editors {

inline constexpr float tape_picture_height = 460.0f;

/** Takes the full available width and 460 px at the cursor for a picture.
    It senses nothing, so the painted controls over it get the pointer. */
Rect tape_picture_area(Ui& ui);

/** Where a deck wants its meters and the face they wear. */
struct DeckMeters {
    Rect record_rect;
    Rect playback_rect;
    std::uint8_t meter_style = 0;
};

/** The two needle meters of the pictures, each skipped when it has no width:
    the first reading (or −60 dB) on the left with "RECORD", the second (or
    −60 dB) on the right with "PLAYBACK". */
void tape_meters(Ui& ui, const DeckMeters& meters, std::span<const float> readings, TapeEditorState& state);

DeckMeters paint_multichannel_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel);
DeckMeters paint_mastering_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel);
DeckMeters paint_four_track_deck(Ui& ui, Rect rect, ParamAccess& params, float tape_travel);
/** The machine's picture across the full width, 460 px tall, with its
    meters: the deck of `machine` (0..2) on a dark edge, or the cassette
    (3 and above) in `body`. */
void tape_picture(Ui& ui, ParamAccess& params, std::size_t machine, Rgba body, std::span<const float> readings,
                  TapeEditorState& state);
/** Allocates the full width and 460 px, paints the cassette in `body` and
    draws both meters. Draws no cassette when the area is too narrow. */
void paint_cassette(Ui& ui, ParamAccess& params, float tape_travel, Rgba body, std::span<const float> readings,
                    TapeEditorState& state);

} // namespace orvella::editors
