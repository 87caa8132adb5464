/*
 * Checks reverb_param_used against a table giving, for six reverb types, which of three parameter
 * groups apply, over the parameter list the registry holds for "reverb". An id outside those
 * groups has to be reported as used by every type in the table.
 */
#include <orvella/dsp/processor_registry.hpp>
#include <orvella/dsp/reverb_params.hpp>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace orvella::dsp {
namespace {

TEST(ReverbParamUsed, EachTypeShowsOnlyWhatItUses) {
    // These five ids share one answer per type, so the table needs a single flag for them.
    const std::set<std::string> room_shape{ "size", "bass", "early", "mod_rate", "crossover" };
    // Per type: room shape, shimmer, modulation.
    struct Case {
        ReverbType type;
        bool room_shape, shimmer, modulation;
    };
    constexpr Case cases[] = {
        { ReverbType::room, true, false, true },    { ReverbType::hall, true, false, true },
        { ReverbType::space, true, false, true },   { ReverbType::plate, false, false, true },
        { ReverbType::spring, false, false, false }, { ReverbType::shimmer, true, true, true },
    };
    for (const auto& c : cases) {
        const auto type = static_cast<std::size_t>(c.type);
        SCOPED_TRACE(type);
        for (const auto& p : find_descriptor("reverb")->params) {
            SCOPED_TRACE(p.id);
            // Stays true for an id that no branch below names, so a parameter newly added to the
            // descriptor fails here if reverb_param_used hides it for some type.
            bool expect = true;
            if (room_shape.count(p.id)) {
                expect = c.room_shape;
            } else if (p.id == "shimmer") {
                expect = c.shimmer;
            } else if (p.id == "modulation") {
                expect = c.modulation;
            }
            EXPECT_EQ(reverb_param_used(type, p.id), expect);
        }
    }
}

} // namespace
} // namespace orvella::dsp
