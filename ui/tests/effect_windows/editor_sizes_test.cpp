// The opening sizes of the effect windows: every editor with a size of its
// own, and what everything else opens at, matched exactly.

#include "effect_windows/editor_sizes.hpp"

#include <gtest/gtest.h>

namespace orvella::ui {
namespace {

TEST(PreferredEditorSize, EachEditorOpensAtItsOwnSizeAndEverythingElseAtTheCommonOne) {
    struct Case {
        const char* identifier;
        float width;
        float height;
    };
    const Case cases[] = {
        { "eq", 1040, 800 },         { "vintage_eq", 820, 660 },   { "filter", 1000, 600 },
        { "compressor", 980, 720 },  { "mb_comp", 1000, 860 },     { "gate", 980, 700 },
        { "limiter", 900, 650 },     { "maximizer", 900, 730 },    { "deesser", 980, 680 },
        { "transient", 900, 600 },   { "drive", 1000, 620 },       { "tape", 980, 900 },
        { "imager", 900, 620 },      { "utility", 940, 480 },      { "pitch", 940, 720 },
        { "pitch_correct", 1000, 720 }, { "doubler", 900, 600 },   { "modulator", 940, 640 },
        { "delay", 980, 620 },       { "reverb", 980, 800 },       { "mastering", 1100, 900 },
        { "vocals", 1100, 900 },     { "synth", 1180, 720 },       { "drums", 1000, 720 },
        { "amp_rig", 1000, 960 },    { "channel", 1060, 720 },     { "trigger", 960, 760 },
        // Editors without a size of their own, a plug-in, and no folding of case.
        { "analyzer", 760, 560 },    { "chorus", 760, 560 },       { "lv2:http://example.org/plugins/eq", 760, 560 },
        { "EQ", 760, 560 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(preferred_editor_size(c.identifier), (editors::Vec2{ c.width, c.height }));
    }
}

} // namespace
} // namespace orvella::ui
