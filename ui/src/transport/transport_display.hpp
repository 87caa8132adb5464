#pragma once
/** The row of the transport bar: the two button groups in their frames,
    the position counter, the tempo panel, the status chips while a track is
    armed or a recording runs, and the master meter at the row's right end.
    A narrow row drops the chips before the meter, which keeps its room; a
    row too narrow for its groups folds some of them into a menu whose
    button ("»") follows the last group left in the row.  [ui] */

#include "transport/transport_context.hpp"

#include <orvella/editors/theme/rgba.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <cstdint>
#include <string>

namespace orvella::ui {

inline constexpr editors::Rgba k_status_green = editors::Rgba::rgb(70, 180, 90);
inline constexpr editors::Rgba k_status_amber = editors::Rgba::rgb(230, 170, 40);
inline constexpr editors::Rgba k_status_red = editors::Rgba::rgb(220, 70, 60);

/** The room the status part keeps for the meter, points at scale 1. */
inline constexpr float k_meter_room = 410.0f;

struct ChipLook {
    std::string text;
    editors::Rgba colour{};
    friend bool operator==(const ChipLook&, const ChipLook&) = default;
};

/** "Monitoring 4.3 ms": green up to 5.0 ms, amber up to 10.0, else red.  [any] */
ChipLook monitoring_chip(float latency_ms);
/** "{count} dropout(s)": red above 0, else green.  [any] */
ChipLook dropouts_chip(std::uint64_t count);
/** "{h} h {m} min free" (green) from an hour on, else "{m} min free"
    (amber); red below 10 minutes.  [any] */
ChipLook disk_chip(std::uint64_t seconds);
/** Whether "Reduce" is offered: above 5.0 ms, unless the buffer is at
    most 64 frames with the low latency mode on.  [any] */
bool offers_reduce(float latency_ms, std::uint32_t buffer_size, bool low_latency) noexcept;

/** Which of the status part shows with `room` points left at its start.  [any] */
struct StatusShown {
    bool monitoring = false;
    bool dropouts = false;
    bool disk = false;
    bool reduce = false;
    friend bool operator==(const StatusShown&, const StatusShown&) = default;
};
StatusShown status_shown(const TransportStatus& status, float room, float scale, bool low_latency) noexcept;

/** The groups of the row that its menu holds instead. */
struct TransportFolds {
    bool switches = false;
    bool counter = false;
    bool tempo = false;
    /** The master meter's load well. */
    bool load = false;
    bool any() const noexcept { return switches || counter || tempo || load; }
    friend bool operator==(const TransportFolds&, const TransportFolds&) = default;
};

/** What a row `width` points wide folds at `scale`, the meter's load well
    counted when `with_load`: nothing while every group fits left of the
    meter, as the row has always been; else, one after the other until the
    rest fits with the menu's button, the tempo panel, the load well, the
    switches and the position counter. The transport buttons and the level
    well never fold.  [any] */
TransportFolds transport_folds(float width, float scale, bool with_load) noexcept;

/** Draws the row; appends the actions chosen to `context.actions`.  [ui] */
void transport_display(editors::Ui& ui, TransportContext& context);

} // namespace orvella::ui
