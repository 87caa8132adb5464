#include "orvella/ui/document/meter_ballistics.hpp"

#include "orvella/engine/engine.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvella::ui {

namespace {

constexpr auto k_min_interval = std::chrono::microseconds(4000);

/** The peak cells of one meter: none, one (mono: both sides read it) or
    a left and a right one. Raw pointers, so that reading a meter copies no
    shared cell. */
struct PeakCells {
    std::atomic<float>* left = nullptr;
    std::atomic<float>* right = nullptr;
};

/** A strip's level cells hold peak and RMS per channel. */
PeakCells peak_cells(const std::array<engine::F32Cell, 4>& levels, std::size_t channels) noexcept {
    if (channels == 0)
        return {};
    return { levels[0].get(), channels == 1 ? nullptr : levels[2].get() };
}

float take_db(std::atomic<float>& cell) noexcept {
    const float value = cell.exchange(0.0f, std::memory_order_relaxed);
    return value > 0.0f ? 20.0f * std::log10(value) : -std::numeric_limits<float>::infinity();
}

std::array<float, 2> take_peaks_db(PeakCells cells) noexcept {
    if (cells.left == nullptr)
        return { k_meter_floor_db, k_meter_floor_db };
    const float left = take_db(*cells.left);
    return { left, cells.right == nullptr ? left : take_db(*cells.right) };
}

void advance_channel(float& level, float& peak, float& hold, float x, float dt) noexcept {
    x = std::max(x, k_meter_floor_db);
    level = std::max(level - k_meter_fall_db_per_s * dt, x);
    hold += dt;
    if (hold > k_meter_hold_s || x >= peak) {
        peak = level;
        hold = 0.0f;
    }
}

} // namespace

void advance_meter(MeterReading& reading, std::array<float, 2> input_db, float dt) noexcept {
    for (std::size_t c = 0; c < 2; ++c) {
        advance_channel(reading.level_db[c], reading.peak_db[c], reading.hold_s[c], input_db[c], dt);
        if (input_db[c] > k_meter_clip_db)
            reading.clip = true;
    }
}

void update_master_meters(Document& document) { update_master_meters(document, std::chrono::steady_clock::now()); }

void update_master_meters(Document& document, std::chrono::steady_clock::time_point now) {
    const auto elapsed = now - document.meter_updated_at;
    const auto since = elapsed.count() < 0 ? std::chrono::steady_clock::duration::zero() : elapsed;
    if (since < k_min_interval)
        return;
    document.meter_updated_at = now;
    const float dt = std::chrono::duration<float>(since).count();

    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    const PeakCells master =
        engine != nullptr ? peak_cells(engine->master.cells.levels, engine->master.level_channels) : PeakCells{};
    advance_meter(document.master_meter, take_peaks_db(master), dt);

    const Project& project = document.project();
    const auto gone = [&](const auto& entry) { return project.track(entry.first) == nullptr; };
    if (engine == nullptr) {
        std::erase_if(document.track_meters, gone);
        return;
    }
    // A reading whose track is gone shows up as more readings than tracks
    // that have one; only then are they searched out.
    std::size_t kept = 0;
    auto hint = document.track_meters.begin();
    for (const Shared<Track>& shared : project.tracks) {
        const Track& track = shared.get();
        const auto state = engine->tracks.find(track.id);
        if (state == engine->tracks.end()) {
            kept += document.track_meters.contains(track.id) ? 1 : 0;
            continue;
        }
        // Tracks mostly come in the order of their ids: the hint makes each
        // look-up after the first one step.
        hint = document.track_meters.try_emplace(hint, track.id);
        MeterReading& reading = hint->second;
        ++hint;
        ++kept;
        const engine::EngineChannel& strip = state->second.strip;
        const PeakCells output = peak_cells(strip.cells.levels, strip.level_channels);
        // Only an armed audio track hears its input, unless an instrument
        // leads it; the instrument test (a plug-in table look-up) is left
        // for those tracks.
        const bool hears_input = track.armed && track.kind == TrackKind::Audio &&
                                 !first_insert_is_instrument(document, track);
        if (!hears_input) {
            advance_meter(reading, take_peaks_db(output), dt);
            continue;
        }
        const PeakCells input = state->second.has_monitor ? peak_cells(state->second.input_levels, 2) : PeakCells{};
        const std::array<float, 2> heard = take_peaks_db(input);
        (void)take_peaks_db(output); // the output meanwhile is discarded
        advance_meter(reading, heard, dt);
    }
    if (kept != document.track_meters.size())
        std::erase_if(document.track_meters, gone);
}

} // namespace orvella::ui
