#pragma once
// The listening report's seven bands, named as the assistant reads them and
// as the spectrum picture marks them.  [any]

#include <array>
#include <string_view>

namespace orvella::ui {

/** One band of the listening report. */
struct ListeningBand {
    std::string_view name;
    int low_hz;
    int high_hz;
};

/** The seven bands, in the order of the report's band shares. */
inline constexpr std::array<ListeningBand, 7> k_listening_bands{ {
    { "sub", 20, 60 },
    { "bass", 60, 250 },
    { "low mids", 250, 500 },
    { "mids", 500, 2000 },
    { "high mids", 2000, 4000 },
    { "presence", 4000, 6000 },
    { "air", 6000, 20000 },
} };

} // namespace orvella::ui
