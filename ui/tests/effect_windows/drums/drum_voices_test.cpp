// The voice table as the sequencer reads it: the key map (through the drum
// machine's own), the row order and its inverse, and the family colours.

#include "orvella/ui/effect_windows/drums/drum_voices.hpp"

#include <gtest/gtest.h>

namespace orvella::ui::drums {
namespace {

TEST(DrumVoices, KeysMapToTheirVoicesAndEveryVoiceKeyMapsBack) {
    struct Case {
        std::uint8_t key;
        std::optional<std::string_view> voice;
    };
    // Keys with no voice sit between mapped ones, so a lookup that picked the nearest voice would
    // fail here. Several keys may share a voice: 75, 76 and 77 all play the clave.
    const Case cases[] = {
        { 44, "closed" },     { 58, std::nullopt },  { 75, "clave" },      { 76, "clave" },
        { 77, "clave" },      { 54, "tambourine" },  { 69, "tambourine" }, { 70, "tambourine" },
        { 82, "tambourine" }, { 34, std::nullopt },  { 60, std::nullopt }, { 83, std::nullopt },
        { 35, "kick2" },      { 41, "low_tom" },     { 59, "ride" },       { 57, "cymbal" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.key));
        const auto pad = drum_pad_for_key(c.key);
        // Stops on a mismatch, so that when a pad is found the expected voice below is known to be
        // present too.
        ASSERT_EQ(pad.has_value(), c.voice.has_value());
        if (pad) {
            EXPECT_EQ(drum_voices[*pad].id, *c.voice);
        }
    }
    // Each voice's own key and id must lead back to its own index. This also keeps both unique in
    // the table: if two voices shared a key, the lookup could return only one of them and the
    // other would fail.
    for (std::size_t pad = 0; pad < k_voice_count; ++pad) {
        SCOPED_TRACE(drum_voices[pad].id);
        EXPECT_EQ(drum_pad_for_key(drum_voices[pad].key), pad);
        EXPECT_EQ(drum_voice_by_id(drum_voices[pad].id), pad);
    }
    // Ids match whole and by case.
    EXPECT_EQ(drum_voice_by_id("Kick"), std::nullopt);
    EXPECT_EQ(drum_voice_by_id("cowbell2"), std::nullopt);
}

TEST(DrumVoices, RowOrderDiffersFromPadOrderAndItsInverseAgrees) {
    EXPECT_EQ(drum_row_order[1], 12); // kick2
    EXPECT_EQ(drum_row_order[5], 1);  // rim
    // Every row must survive the trip through its pad and back. Row 1 shows pad 12, so
    // drum_pad_rows[12] must be 1. A pad listed in two rows would fail for one of them, since it
    // can store only one row.
    for (std::size_t row = 0; row < k_voice_count; ++row)
        EXPECT_EQ(drum_pad_rows[drum_row_order[row]], row);
}

TEST(DrumVoices, FamiliesPaintInTheirColours) {
    struct Case {
        std::string_view id;
        editors::Rgba colour;
    };
    const Case cases[] = {
        { "kick", editors::Rgba::rgb(232, 86, 72) },     { "kick2", editors::Rgba::rgb(232, 86, 72) },
        { "rim", editors::Rgba::rgb(238, 146, 62) },     { "snare2", editors::Rgba::rgb(238, 146, 62) },
        { "clap", editors::Rgba::rgb(238, 146, 62) },    { "open", editors::Rgba::rgb(232, 202, 76) },
        { "high_tom", editors::Rgba::rgb(112, 196, 104) }, { "ride", editors::Rgba::rgb(82, 184, 220) },
        { "cymbal", editors::Rgba::rgb(82, 184, 220) },  { "tambourine", editors::Rgba::rgb(168, 126, 228) },
        { "cowbell", editors::Rgba::rgb(168, 126, 228) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The looked-up index is dereferenced directly, so a case added here must use an id from
        // the voice table.
        EXPECT_EQ(drum_pad_colour(*drum_voice_by_id(c.id)), c.colour);
    }
}

} // namespace
} // namespace orvella::ui::drums
