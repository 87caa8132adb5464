/*
 * Tests one pedal slot from its raw controls through to its sound. A slot takes a kind and three
 * knobs, configures its settings when these change, and then works in two passes: `first_pass` on
 * a mono block and `second_pass` on a stereo pair. Snapshots of the settings by name show what a
 * configuration touched, and much of the audio is compared for exact equality with a second slot
 * or an effect run by hand. That depends on seeded noise: the same seed has to give the same block
 * again, so a test can rebuild an input rather than keep it.
 */
#include <orvella/dsp/pedal.hpp>

#include "support/signals.hpp"

#include <orvella/core/realtime_alloc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace orvella::dsp {
namespace {

using test_signals::noise;
using test_signals::sine;

// Fed in as a kind or knob value. It compares unequal even to itself, so checks on a stored NaN
// have to go through `std::isnan`.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Shared by the tests that run at 48 kHz. A test at another rate builds its own constants, because
// the shelf's angular frequency depends on the rate.
const PedalBlockConstants k48 = PedalBlockConstants::for_rate(48000);

using Snapshot = std::map<std::string, double>;

// Spreads one filter over five keys under a common prefix. Calling it again with the same prefix
// overwrites those keys, which is how a reference filter takes the place of the expected one.
void put_section(Snapshot& s, const std::string& name, const Biquad& b) {
    s[name + ".a1"] = b.a1;
    s[name + ".a2"] = b.a2;
    s[name + ".b0"] = b.b0;
    s[name + ".b1"] = b.b1;
    s[name + ".b2"] = b.b2;
}

// Serves both sides of the comparison: `snapshot` stores the pedal's own stage with it, and the
// knob test stores a reference stage over the same keys. A field added here is therefore checked
// for every drive kind without further changes.
void put_drive(Snapshot& s, const DriveStage& d) {
    put_section(s, "drive.pre", d.pre);
    put_section(s, "drive.mid", d.mid);
    put_section(s, "drive.tone1", d.tone1);
    put_section(s, "drive.tone2", d.tone2);
    put_section(s, "drive.top_cut", d.top_cut);
    s["drive.tone_blend"] = d.tone_blend;
    s["drive.gain"] = d.drive_gain;
    s["drive.clean"] = d.clean;
    s["drive.output"] = d.output_gain;
    s["drive.curve"] = d.curve;
    s["drive.blend_mode"] = d.blend_mode;
}

/** Every setting a slot's configuration could touch, by name. */
Snapshot snapshot(const Pedal& p) {
    // All values are widened to double, flags and selectors included, so one map can hold them and
    // two snapshots can be compared as a whole. The cache is left out on purpose of the
    // comparison: a pass may rewrite it while the settings stay equal.
    Snapshot s;
    for (std::size_t i = 0; i < Chorus::param_count; ++i)
        s["chorus." + std::to_string(i)] = p.chorus.param(i);
    for (std::size_t i = 0; i < Flanger::param_count; ++i)
        s["flanger." + std::to_string(i)] = p.flanger.param(i);
    for (std::size_t i = 0; i < Phaser::param_count; ++i)
        s["phaser." + std::to_string(i)] = p.phaser.param(i);
    for (std::size_t i = 0; i < Delay::param_count; ++i)
        s["delay." + std::to_string(i)] = p.delay.param(i);
    for (std::size_t i = 0; i < PedalCompressor::param_count; ++i)
        s["comp." + std::to_string(i)] = p.compressor.param(i);
    // The derived coefficients are recorded beside the parameters they come from, so a
    // configuration that sets a time but leaves its coefficient stale shows up.
    s["comp.attack_coefficient"] = p.compressor.attack_coefficient();
    s["comp.release_coefficient"] = p.compressor.release_coefficient();
    s["comp.rate"] = p.compressor.rate();
    s["comp.window"] = static_cast<double>(p.compressor.window_length());
    const ReverbEngine& r = p.reverb;
    s["reverb.predelay"] = r.predelay;
    s["reverb.decay"] = r.decay;
    // Worked out here from the decay percentage, not read from the engine. A decay of 100 gives
    // 0.98, and 0.2 / 0.98 * 100, about 20.41, gives 0.2; values outside 0 to 100 are limited
    // first.
    s["reverb.tank_gain"] = std::clamp(r.decay / 100.0f, 0.0f, 1.0f) * 0.98f;
    s["reverb.damping"] = r.damping;
    s["reverb.high_cut"] = r.high_cut;
    s["reverb.diffusion"] = r.diffusion;
    s["reverb.modulation"] = r.modulation;
    s["reverb.low_cut"] = r.low_cut;
    s["reverb.width"] = r.width;
    s["reverb.mix"] = r.mix;
    s["reverb.freeze"] = r.freeze;
    s["reverb.rate"] = r.rate;
    const Wah& w = p.wah;
    s["wah.base"] = w.base;
    s["wah.amount"] = w.amount;
    s["wah.q"] = w.q;
    s["wah.envelope"] = w.envelope;
    s["wah.attack"] = w.attack;
    s["wah.release"] = w.release;
    s["wah.smoothing"] = w.smoothing;
    s["wah.position"] = w.position;
    s["wah.ic1"] = w.ic1;
    s["wah.ic2"] = w.ic2;
    s["wah.rate"] = w.rate;
    s["level"] = p.level;
    s["tremolo_phase"] = p.tremolo_phase;
    // The shelf by its response: 0 dB at DC, half its gain at 1800 Hz, all
    // of it at the Nyquist frequency.
    for (const double hz : { 0.0, 1800.0, 5000.0, 24000.0 })
        s["shelf@" + std::to_string(static_cast<int>(hz))] = Biquad::magnitude_db(p.shelf, hz, 48000.0);
    // The drive stage is stored for every kind, so a chorus or a reverb that disturbs it is
    // noticed too.
    put_drive(s, p.drive);
    return s;
}

// Adds the four shelf readings to a row's expectations. For a gain of 6 dB they are 0 at DC, 3 at
// 1800 Hz and 6 at 24000 Hz; the 5000 Hz value lies on the slope and is taken from a reference
// filter of the same design.
void expect_shelf(std::vector<std::pair<std::string, double>>& e, double gain_db) {
    const Biquad reference = Biquad::design(FilterKind::high_shelf, 1800.0, 0.7, gain_db, 48000.0);
    e.emplace_back("shelf@0", 0.0);
    e.emplace_back("shelf@1800", gain_db / 2.0);
    e.emplace_back("shelf@5000", Biquad::magnitude_db(reference, 5000.0, 48000.0));
    e.emplace_back("shelf@24000", gain_db);
}

// Starts each row from the settings of a new pedal, replaces the values the row names, and
// compares the complete snapshot. This checks both directions: the named settings must arrive, and
// the remaining ones must not move at all.
TEST(Pedal, KnobsConfigureExactlyTheirKindsSettings) {
    struct Row {
        PedalKind kind;
        float k1, k2, k3;
        std::vector<std::pair<std::string, double>> expect;
        std::optional<std::array<float, 3>> drive{}; // drive, tone, level handed to the stage
        // Gain of the shelf in dB. Without a value the shelf must stay exactly as a new pedal has
        // it.
        std::optional<double> shelf_db{};
    };
    // One-pole coefficient exp(-1 / (time * rate)): 50 ms at 48 kHz is 2400 samples, so the value
    // is exp(-1 / 2400), about 0.99958. The 150 ms below are 7200 samples.
    const double attack_50ms = std::exp(-1.0 / (0.05 * 48000.0));
    const double release_150ms = std::exp(-1.0 / (0.15 * 48000.0));
    // The rows sample each knob curve at its ends and between them. Clean boost runs 0 to 20 dB,
    // so knob 1 at 5 means 10 dB, a factor of sqrt(10), and its tone spans -6 to 6 dB. The phaser
    // rate fits 0.05 + 6u² with u the knob over 10: 1.55 at 5 and 6.05 at 10. The chorus rate is
    // linear, 0.1 + 0.2 * 4 = 0.9. Its second row has a NaN, 15 and -3, which must act as 0, 10
    // and 0. Tremolo and empty name nothing, so nothing may change.
    std::vector<Row> rows = {
        { PedalKind::clean_boost, 10, 10, 3, { { "level", 10.0 } }, {}, 6.0 },
        { PedalKind::clean_boost, 0, 0, 5, { { "level", 1.0 } }, {}, -6.0 },
        { PedalKind::clean_boost, 5, 7.5f, 5, { { "level", std::sqrt(10.0) } }, {}, 3.0 },
        { PedalKind::compressor,
          5,
          10,
          2,
          { { "comp.0", -20.0 },
            { "comp.1", 4.0 },
            { "comp.2", 50.0 },
            { "comp.3", 150.0 },
            { "comp.5", 3.6 },
            { "comp.6", 100.0 },
            { "comp.attack_coefficient", attack_50ms },
            { "comp.release_coefficient", release_150ms } } },
        { PedalKind::compressor,
          0,
          0,
          10,
          { { "comp.0", 0.0 },
            { "comp.2", 1.0 },
            { "comp.3", 150.0 },
            { "comp.5", 18.0 },
            { "comp.attack_coefficient", std::exp(-1.0 / 48.0) },
            { "comp.release_coefficient", release_150ms } } },
        { PedalKind::chorus, 4, 7, 2, { { "chorus.0", 0.9 }, { "chorus.1", 70.0 }, { "chorus.4", 20.0 } } },
        { PedalKind::chorus, nan, 15, -3, { { "chorus.0", 0.1 }, { "chorus.1", 100.0 }, { "chorus.4", 0.0 } } },
        { PedalKind::phaser,
          10,
          5,
          10,
          { { "phaser.0", 6.05 }, { "phaser.1", 50.0 }, { "phaser.4", 90.0 }, { "phaser.7", 50.0 } } },
        { PedalKind::phaser, 5, 0, 0, { { "phaser.0", 1.55 }, { "phaser.1", 0.0 }, { "phaser.4", 0.0 } } },
        { PedalKind::flanger, 2, 0, 0, { { "flanger.0", 0.17 }, { "flanger.1", 0.0 }, { "flanger.3", -90.0 } } },
        { PedalKind::flanger, 10, 10, 10, { { "flanger.0", 3.05 }, { "flanger.1", 100.0 }, { "flanger.3", 90.0 } } },
        { PedalKind::flanger, 7, 3, 5, { { "flanger.0", 1.52 }, { "flanger.1", 30.0 }, { "flanger.3", 0.0 } } },
        { PedalKind::tremolo, 1, 2, 3, {} },
        { PedalKind::tape_delay,
          0,
          5,
          10,
          { { "delay.0", 60.0 },
            { "delay.1", 45.0 },
            { "delay.5", 60.0 },
            { "delay.8", 1.0 },
            { "delay.9", 25.0 },
            { "delay.10", 30.0 } } },
        { PedalKind::tape_delay,
          10,
          10,
          0,
          { { "delay.0", 1000.0 },
            { "delay.1", 90.0 },
            { "delay.5", 0.0 },
            { "delay.8", 1.0 },
            { "delay.9", 25.0 },
            { "delay.10", 30.0 } } },
        { PedalKind::analog_delay,
          5,
          0,
          5,
          { { "delay.0", 530.0 },
            { "delay.1", 0.0 },
            { "delay.5", 30.0 },
            { "delay.8", 2.0 },
            { "delay.9", 10.0 },
            { "delay.10", 30.0 } } },
        { PedalKind::reverb,
          0,
          0,
          0,
          { { "reverb.decay", 0.2 / 0.98 * 100.0 },
            { "reverb.tank_gain", 0.2 },
            { "reverb.damping", 2000.0 },
            { "reverb.mix", 0.0 },
            { "reverb.predelay", 15.0 } } },
        { PedalKind::reverb,
          10,
          10,
          10,
          { { "reverb.decay", 100.0 },
            { "reverb.tank_gain", 0.98 },
            { "reverb.damping", 16000.0 },
            { "reverb.mix", 60.0 },
            { "reverb.predelay", 15.0 } } },
        { PedalKind::capture, 5, 5, 6, { { "level", 1.0 } }, {}, 0.0 },
        { PedalKind::capture, 0, 10, 10, { { "level", std::pow(10.0, 12.0 / 20.0) } }, {}, 8.0 },
        { PedalKind::capture, 10, 0, 0, { { "level", std::pow(10.0, -18.0 / 20.0) } }, {}, -8.0 },
        { PedalKind::wah,
          3,
          8,
          5,
          { { "wah.base", 0.3 },
            { "wah.amount", 0.8 },
            { "wah.q", 6.0 },
            { "wah.attack", std::exp(-1.0 / 192.0) },
            { "wah.release", std::exp(-1.0 / 5760.0) },
            { "wah.smoothing", std::exp(-1.0 / 480.0) },
            { "wah.rate", 48000.0 } } },
        { PedalKind::empty, 1, 2, 3, {} },
    };
    // These kinds share one `DriveStage` and differ in the voicing looked up for them, so their
    // rows can be generated instead of written out.
    const PedalKind drives[] = { PedalKind::green_drive, PedalKind::orange_dist,  PedalKind::vintage_fuzz,
                                 PedalKind::gold_drive,  PedalKind::blue_drive,   PedalKind::black_dist,
                                 PedalKind::big_fuzz,    PedalKind::metal_dist,   PedalKind::treble_boost,
                                 PedalKind::yellow_drive };
    for (const PedalKind k : drives) {
        // Knob 2 at 7 is a position of 0.7; the reversed control hands on 1 - 0.7 = 0.3.
        const float tone = k == PedalKind::black_dist ? 0.3f : 0.7f; // Black Dist runs backwards
        rows.push_back({ k, 3, 7, 6, {}, std::array<float, 3>{ 0.3f, tone, 0.6f } });
    }
    // The ends of the ranges: knob 2 fully up has to reach the stage as a tone of exactly 0.
    rows.push_back({ PedalKind::black_dist, 0, 10, 10, {}, std::array<float, 3>{ 0.0f, 0.0f, 1.0f } });

    // Taken once from an unconfigured slot and copied for each row. Every setting a row does not
    // mention is held to this.
    const Snapshot fresh = snapshot(Pedal{});
    for (auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(row.kind) << " knobs " << row.k1
                                        << " " << row.k2 << " " << row.k3);
        Pedal p;
        // A new slot must report that it configured, even for the empty kind, since its cache
        // matches no settings yet.
        EXPECT_TRUE(p.configure(row.kind, row.k1, row.k2, row.k3, k48));
        Snapshot expect = fresh;
        // Has to come before the loop below: the shelf readings join `row.expect`, so they are
        // copied into `expect` and also count as changed further down.
        if (row.shelf_db)
            expect_shelf(row.expect, *row.shelf_db);
        for (const auto& [name, value] : row.expect) {
            // `operator[]` would quietly create an entry for a misspelt name, so the name is
            // checked against the known settings first.
            ASSERT_TRUE(expect.count(name)) << name;
            expect[name] = value;
        }
        // The reference stage is configured directly with the positions from the row. Its fields
        // go into `expect` but not into `row.expect`, so they are compared exactly: both sides run
        // the same code on the same floats, and knob 1 at 3 has to arrive as precisely 0.3f.
        if (row.drive) {
            DriveStage reference;
            // The lookup result is dereferenced without a check, so `drive` may be set only for
            // kinds that have a voicing.
            reference.configure(*drive_stage_voicing(static_cast<std::uint32_t>(row.kind)), (*row.drive)[0],
                                (*row.drive)[1], (*row.drive)[2], 48000.0f);
            put_drive(expect, reference);
        }
        const Snapshot got = snapshot(p);
        for (const auto& field : expect) {
            const std::string& name = field.first;
            const double value = field.second;
            SCOPED_TRACE(name);
            const bool changed = std::any_of(row.expect.begin(), row.expect.end(),
                                             [&](const auto& e) { return e.first == name; });
            if (changed) {
                // The settings are floats and the expectations doubles, so a small tolerance is
                // needed. It is absolute up to 1 and relative above: 2e-6 for 0.3, but 0.002 for a
                // delay time of 1000.
                EXPECT_NEAR(got.at(name), value, 2e-6 * std::max(1.0, std::fabs(value)));
            } else {
                // No tolerance here: a setting outside the row's list must keep its exact value.
                // This also requires the default settings to be free of NaN, which would not equal
                // itself.
                EXPECT_EQ(got.at(name), value);
            }
        }
    }

    // The reversed tone: knob 2 at 10 puts the low pass at 475 Hz, at 0 at 16000 Hz.
    for (const auto& [knob, hz] : { std::pair{ 10.0f, 475.0 }, std::pair{ 0.0f, 16000.0 } }) {
        Pedal p;
        p.configure(PedalKind::black_dist, 5, knob, 5, k48);
        // -3.01 dB is half the power, the level at the corner of the low pass, so reading it at
        // `hz` places the corner there.
        EXPECT_NEAR(Biquad::magnitude_db(p.drive.tone1, hz, 48000.0), -3.01, 0.02) << knob;
    }
}

// Covers the step from raw float parameters to a kind and to knob positions, including values no
// host control should produce.
TEST(Pedal, KindsAndKnobsFromRawValues) {
    struct Case {
        float value;
        PedalKind kind;
    };
    // The value is rounded to the nearest kind, so 0.49 is still empty and 0.5 is the clean boost.
    // Negative values and NaN end at empty; values past the last kind, infinity included, end at
    // the last one.
    const Case kinds[] = { { 0, PedalKind::empty },          { -3, PedalKind::empty },
                           { nan, PedalKind::empty },        { 0.49f, PedalKind::empty },
                           { 0.5f, PedalKind::clean_boost }, { 4.5f, PedalKind::compressor },
                           { 11.2f, PedalKind::reverb },     { 20.6f, PedalKind::yellow_drive },
                           { 99, PedalKind::yellow_drive },  { INFINITY, PedalKind::yellow_drive } };
    for (const auto& c : kinds)
        EXPECT_EQ(pedal_kind_from_value(c.value), c.kind) << c.value;

    // The position is the knob over 10, held to 0 to 1: 5 gives 0.5, 12 gives 1, -2 gives 0. NaN
    // gives 0, so it cannot travel on into a setting.
    const std::pair<float, float> knobs[] = { { 0, 0 }, { 5, 0.5f }, { 10, 1 }, { -2, 0 }, { 12, 1 },
                                              { nan, 0 }, { INFINITY, 1 }, { -INFINITY, 0 } };
    for (const auto& [knob, u] : knobs)
        EXPECT_EQ(pedal_knob_position(knob), u) << knob;

    // The shelf base follows the rate down to 0.49 r below 3673 Hz.
    const PedalBlockConstants low = PedalBlockConstants::for_rate(2000);
    // At 2000 Hz the limit is 0.49 * 2000 = 980 Hz, below the usual 1800 Hz, so the shelf stays
    // under the Nyquist frequency. The two meet at 1800 / 0.49, about 3673 Hz.
    EXPECT_NEAR(low.shelf_w, 2.0 * std::numbers::pi * 0.49, 1e-12);
    EXPECT_NEAR(k48.shelf_w, 2.0 * std::numbers::pi * 1800.0 / 48000.0, 1e-12);
    // sin(w) / (2Q) with Q = 0.7, the same Q that `expect_shelf` designs its reference with.
    EXPECT_NEAR(k48.shelf_alpha, std::sin(k48.shelf_w) / 1.4, 1e-15);
}

/** What the sentinel test pokes into the field each kind's knobs write. */
bool poke(Pedal& p, PedalKind kind, bool check) {
    // A configuration overwrites the field with a value of its own, so finding this number after a
    // pass proves that none took place.
    const float mark = 0.777f;
    // `current` is passed by value and read before `write` runs. The result therefore means
    // something only with `check` set; when writing, it tells about the old content.
    auto at = [&](float current, auto write) {
        if (!check)
            write();
        return current == mark;
    };
    switch (kind) {
    case PedalKind::chorus:
        return at(p.chorus.param(Chorus::rate), [&] { p.chorus.set_param(Chorus::rate, mark); });
    case PedalKind::phaser:
        return at(p.phaser.param(Phaser::rate), [&] { p.phaser.set_param(Phaser::rate, mark); });
    case PedalKind::flanger:
        return at(p.flanger.param(Flanger::rate), [&] { p.flanger.set_param(Flanger::rate, mark); });
    case PedalKind::compressor:
        return at(p.compressor.param(0), [&] { p.compressor.set_param(0, mark); });
    // Both delay kinds work through the one `delay` member, so they share a marked field.
    case PedalKind::tape_delay:
    case PedalKind::analog_delay:
        return at(p.delay.param(Delay::time), [&] { p.delay.set_param(Delay::time, mark); });
    case PedalKind::reverb:
        return at(p.reverb.decay, [&] { p.reverb.decay = mark; });
    case PedalKind::wah:
        return at(p.wah.base, [&] { p.wah.base = mark; });
    case PedalKind::clean_boost:
    case PedalKind::capture:
        return at(p.level, [&] { p.level = mark; });
    // These kinds' knobs write no stored setting, so there is nothing to mark. The caller compares
    // whole snapshots for them instead.
    case PedalKind::tremolo:
    case PedalKind::empty:
        return false;
    // The remaining kinds are the drives, which all set the stage's gain.
    default:
        return at(p.drive.drive_gain, [&] { p.drive.drive_gain = mark; });
    }
}

// Runs one slot through a sequence of controls. What a step expects depends on the step before it,
// because the cache carries over, so steps cannot be reordered or removed on their own.
TEST(Pedal, ReconfiguresOnlyWhenKindOrKnobsChange) {
    struct Step {
        PedalKind kind;
        float k1, k2, k3, on;
        bool configures;
    };
    // The on switch is not part of the comparison: switching alone configures nothing, while a
    // knob moved on a slot that is off still does. A NaN knob configures again on each pass, since
    // it never equals the cached NaN. -0.0 equals 0 and counts as unchanged; 7.001 after 7 counts
    // as a change. A new kind configures even when all knobs stay.
    const Step steps[] = {
        { PedalKind::chorus, 5, 5, 5, 1, true },     { PedalKind::chorus, 5, 5, 5, 1, false },
        { PedalKind::chorus, 5, 5, 5, 0, false },    { PedalKind::chorus, 5, 6, 5, 0, true },
        { PedalKind::chorus, 5, 6, 5, 1, false },    { PedalKind::chorus, nan, 6, 5, 1, true },
        { PedalKind::chorus, nan, 6, 5, 1, true },   { PedalKind::chorus, 0, 6, 5, 1, true },
        { PedalKind::phaser, 0, 6, 5, 1, true },     { PedalKind::phaser, 0, 6, 5, 0, false },
        { PedalKind::tremolo, 0, 6, 5, 1, true },    { PedalKind::tremolo, 0, 6, 7, 1, true },
        { PedalKind::tremolo, 0, 6, 7, 1, false },   { PedalKind::empty, 0, 6, 7, 1, true },
        { PedalKind::empty, 0, 6, 7, 0, false },     { PedalKind::wah, 0, 6, 7, 0, true },
        { PedalKind::wah, -0.0f, 6, 7, 1, false },   { PedalKind::black_dist, 0, 6, 7, 1, true },
        { PedalKind::black_dist, 0, 6, 7.001f, 1, true }, { PedalKind::reverb, 0, 6, 7.001f, 0, true },
        { PedalKind::tape_delay, 0, 6, 7.001f, 1, true }, { PedalKind::tape_delay, 0, 6, 7.001f, 1, false },
    };
    Pedal p;
    auto mono = noise(128, 0.3, 1);
    std::vector<float> second(128);
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        // Marks the field of the kind about to run, not of the previous one, so that a
        // configuration in this step has the mark to overwrite.
        poke(p, s.kind, false);
        Snapshot before = snapshot(p);
        const PedalControls controls{ static_cast<float>(s.kind), s.on, s.k1, s.k2, s.k3 };
        // `first_pass` returns whether it configured the slot, and this must agree with the marked
        // field below.
        EXPECT_EQ(p.first_pass(controls, mono, second, false, k48), s.configures);
        p.second_pass(controls, mono, second);
        if (s.kind == PedalKind::tremolo || s.kind == PedalKind::empty) {
            Snapshot after = snapshot(p);
            // The running tremolo advances its phase, which is state and not a setting, so it is
            // taken out of both maps before they are compared.
            before.erase("tremolo_phase");
            after.erase("tremolo_phase");
            EXPECT_EQ(after, before) << "only the cache may change";
        } else {
            // The mark survives exactly when the step did not configure.
            EXPECT_EQ(poke(p, s.kind, true), !s.configures);
        }
        EXPECT_EQ(p.cache.kind, static_cast<float>(s.kind));
        if (s.configures) {
            // The cache holds the raw knobs, NaN included.
            EXPECT_EQ(std::isnan(p.cache.knob1), std::isnan(s.k1));
            if (!std::isnan(s.k1)) {
                EXPECT_EQ(p.cache.knob1, s.k1);
            }
            EXPECT_EQ(p.cache.knob3, s.k3);
        }
    }

    // prepare clears the cache, so the same settings configure again.
    poke(p, PedalKind::tape_delay, false);
    // Clearing means filling the cache with NaN. That equals no control value, so the next
    // comparison must fail whatever the settings are, and no separate flag is needed.
    p.prepare(44100, 128);
    EXPECT_TRUE(std::isnan(p.cache.kind) && std::isnan(p.cache.knob1) && std::isnan(p.cache.knob2) &&
                std::isnan(p.cache.knob3));
    EXPECT_TRUE(p.configure(PedalKind::tape_delay, 0, 6, 7.001f, PedalBlockConstants::for_rate(44100)));
    // The mark was set before `prepare`, so its absence shows that the settings were really
    // written again and not merely reported as new.
    EXPECT_FALSE(poke(p, PedalKind::tape_delay, true));
}

/** Runs both passes of `kinds[i]` over block i and returns every block's
    mono result and stereo result, concatenated. */
struct Output {
    std::vector<float> mono, left, right;
};
// Block b gets mono noise from `seed + b` and right-channel noise from `seed + 100 + b`. Callers
// rebuild their inputs from these sums, so a change here has to be repeated in them.
Output run_blocks(Pedal& p, const std::vector<PedalControls>& blocks, std::size_t frames, std::uint32_t seed,
                  bool watch = false) {
    Output out;
    std::vector<float> second(frames);
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        auto mono = noise(frames, 0.4, seed + static_cast<std::uint32_t>(b));
        auto right = noise(frames, 0.2, seed + 100 + static_cast<std::uint32_t>(b));
        std::vector<float> left(frames);
        {
            // An optional lets the scope exist only when watching. The buffers are made before it
            // and the results appended after it, because both allocate; inside are just the two
            // passes and a copy between vectors that already have their size.
            std::optional<rt::NoAllocScope> real_time;
            if (watch)
                real_time.emplace();
            p.first_pass(blocks[b], mono, second, true, k48);
            // The left channel continues from the mono result, while the right one is separate
            // noise. The pair differs, so a swapped or shared channel would show.
            std::copy(mono.begin(), mono.end(), left.begin());
            p.second_pass(blocks[b], left, right);
        }
        out.left.insert(out.left.end(), left.begin(), left.end());
        out.mono.insert(out.mono.end(), mono.begin(), mono.end());
        out.right.insert(out.right.end(), right.begin(), right.end());
    }
    return out;
}

// Runs kind `a`, then `b`, then `a` again, and compares the return with a slot that never left
// `a`. They agree only if `b` neither resets nor advances anything that `a` relies on.
TEST(Pedal, KindChangeKeepsTheOtherKindsStatesAndAllocatesNothing) {
    struct Case {
        PedalKind a, b;
    };
    const Case cases[] = {
        { PedalKind::chorus, PedalKind::phaser },       { PedalKind::phaser, PedalKind::flanger },
        { PedalKind::flanger, PedalKind::green_drive }, { PedalKind::compressor, PedalKind::wah },
        { PedalKind::wah, PedalKind::chorus },          { PedalKind::tremolo, PedalKind::compressor },
        { PedalKind::big_fuzz, PedalKind::tremolo },    { PedalKind::tape_delay, PedalKind::reverb },
        { PedalKind::reverb, PedalKind::analog_delay }, { PedalKind::clean_boost, PedalKind::wah },
    };
    const std::size_t frames = 512;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.a) << " then " << static_cast<int>(c.b));
        const PedalControls a{ static_cast<float>(c.a), 1, 6, 7, 8 };
        const PedalControls b{ static_cast<float>(c.b), 1, 3, 2, 9 };
        Pedal switched;
        Pedal steady;
        // The counter belongs to the thread and may already hold counts, so what matters is that
        // it does not move.
        const auto before = rt::thread_allocation_violations();
        const Output got = run_blocks(switched, { a, a, b, b, a, a }, frames, 40, true);
        EXPECT_EQ(rt::thread_allocation_violations(), before);
        // The steady slot sees only the blocks the switched one ran as `a`.
        Pedal& s = steady;
        std::vector<float> second(frames);
        // Blocks 2 and 3 were run as `b` and are left out. The seeds 40 and 140 match those
        // `run_blocks` used with a seed of 40.
        for (const std::size_t blk : { std::size_t{ 0 }, std::size_t{ 1 }, std::size_t{ 4 }, std::size_t{ 5 } }) {
            auto mono = noise(frames, 0.4, 40 + static_cast<std::uint32_t>(blk));
            auto right = noise(frames, 0.2, 140 + static_cast<std::uint32_t>(blk));
            s.first_pass(a, mono, second, true, k48);
            auto left = mono;
            s.second_pass(a, left, right);
            // The first two blocks serve to bring the steady slot to the state the other one had
            // before the change; the comparison starts with the return to `a`.
            if (blk < 4)
                continue;
            for (std::size_t i = 0; i < frames; ++i) {
                ASSERT_EQ(got.mono[blk * frames + i], mono[i]) << blk << " " << i;
                ASSERT_EQ(got.left[blk * frames + i], left[i]) << blk << " " << i;
                ASSERT_EQ(got.right[blk * frames + i], right[i]) << blk << " " << i;
            }
        }
    }
}

// An off slot has to be transparent and also stand still: after the pause it goes on as if the off
// blocks had not existed.
TEST(Pedal, OffSlotPassesTheSignalAndKeepsItsStatesFrozen) {
    const PedalKind kinds[] = { PedalKind::compressor, PedalKind::chorus,     PedalKind::phaser,
                                PedalKind::flanger,    PedalKind::tremolo,    PedalKind::wah,
                                PedalKind::metal_dist, PedalKind::clean_boost, PedalKind::tape_delay,
                                PedalKind::reverb };
    const std::size_t frames = 300;
    for (const PedalKind k : kinds) {
        SCOPED_TRACE(static_cast<int>(k));
        const PedalControls on{ static_cast<float>(k), 1, 4, 6, 8 };
        PedalControls off = on;
        // Just under one half, so the switch must be read by a threshold and not as any value
        // other than zero.
        off.on = 0.49f;
        Pedal with_pause;
        const Output got = run_blocks(with_pause, { on, off, off, on }, frames, 7);
        // The off blocks pass untouched.
        for (std::size_t i = frames; i < 3 * frames; ++i) {
            // i runs from 300 to 899, so b is 1 or 2, the two blocks that were off.
            const std::size_t b = i / frames;
            ASSERT_EQ(got.mono[i], noise(frames, 0.4, 7 + static_cast<std::uint32_t>(b))[i % frames]);
            ASSERT_EQ(got.right[i], noise(frames, 0.2, 107 + static_cast<std::uint32_t>(b))[i % frames]);
        }
        // The last block continues exactly where the first one stopped.
        Pedal steady;
        std::vector<float> second(frames);
        // Blocks 0 and 3 are the ones that were on. Run back to back with their original seeds,
        // they must give the same last block, bit for bit.
        for (const std::uint32_t blk : { 0u, 3u }) {
            auto mono = noise(frames, 0.4, 7 + blk);
            auto right = noise(frames, 0.2, 107 + blk);
            steady.first_pass(on, mono, second, true, k48);
            auto left = mono;
            steady.second_pass(on, left, right);
            if (blk == 3) {
                EXPECT_TRUE(std::equal(mono.begin(), mono.end(), got.mono.begin() + 3 * frames));
                EXPECT_TRUE(std::equal(left.begin(), left.end(), got.left.begin() + 3 * frames));
                EXPECT_TRUE(std::equal(right.begin(), right.end(), got.right.begin() + 3 * frames));
            }
        }
    }
}

TEST(Pedal, TremoloGatesAtItsRateAndLeavesTheSignalAloneWithoutDepth) {
    // Knob 2 at 0: bit-identical whatever the other knobs say.
    for (const float k1 : { 0.0f, 7.0f, 10.0f }) {
        Pedal p;
        const auto in = noise(4000, 0.8, 9);
        auto x = in;
        std::vector<float> second(x.size());
        // The 9 is the tremolo's kind as a raw control value; the tests below use it in the same
        // way.
        p.first_pass({ 9, 1, k1, 0, 10 }, x, second, false, k48);
        EXPECT_EQ(x, in) << k1;
    }

    struct Case {
        float k1, k2, k3;
        std::uint32_t rate;
        double hz, lowest, highest;
    };
    // The expected rate is 1 + 1.1 * knob 1: 3.2 Hz at 2, 6.5 at 5, 12 at 10. Knob 2 sets how far
    // the gain drops, so 5 leaves a lowest gain of 0.5. The same knobs at 44100 and 96000 must
    // give the same rate in Hz.
    const Case cases[] = {
        { 0, 10, 10, 48000, 1.0, 0.0, 1.0 },   { 5, 10, 10, 48000, 6.5, 0.0, 1.0 },
        { 10, 10, 10, 48000, 12.0, 0.0, 1.0 }, { 10, 5, 10, 48000, 12.0, 0.5, 1.0 },
        { 2, 10, 0, 48000, 3.2, 0.0, 1.0 },    { 5, 10, 10, 44100, 6.5, 0.0, 1.0 },
        { 10, 10, 10, 96000, 12.0, 0.0, 1.0 },
        { 12, 10, 10, 48000, 14.2, 0.0, 1.0 }, // raw knobs: nothing limits them to 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k1 << " " << c.k2 << " " << c.k3 << " at " << c.rate);
        Pedal p;
        p.prepare(c.rate, 300);
        const auto block = PedalBlockConstants::for_rate(c.rate);
        const std::size_t frames = 2 * c.rate; // 2 s
        // An input of ones comes out as the gain itself, so the tremolo's curve can be read from
        // the buffer.
        std::vector<float> gain(frames, 1.0f), second(300);
        // Steps in the block size given to `prepare`, which is also the size of `second`. The
        // phase has to run on smoothly across the cuts for the cycles to count right.
        for (std::size_t at = 0; at < frames; at += 300)
            p.first_pass({ 9, 1, c.k1, c.k2, c.k3 }, std::span(gain).subspan(at, std::min<std::size_t>(300, frames - at)),
                         second, false, block);
        const auto [lo, hi] = std::minmax_element(gain.begin(), gain.end());
        EXPECT_NEAR(*lo, c.lowest, 1e-3);
        EXPECT_NEAR(*hi, c.highest, 1e-3);
        const float middle = static_cast<float>((c.lowest + c.highest) / 2.0);
        // Each cycle crosses the middle upwards once. At 6.5 Hz two seconds hold 13 cycles; the
        // tolerance of 1 allows for where in a cycle the window begins and ends.
        int rises = 0;
        for (std::size_t i = 1; i < frames; ++i)
            rises += gain[i - 1] < middle && gain[i] >= middle;
        EXPECT_NEAR(rises, 2.0 * c.hz, 1.0);
        if (c.k3 == 10) {
            // Shape 9: nearly square, the gain sits near one of its ends
            // for most of the cycle.
            const auto near_ends = std::count_if(gain.begin(), gain.end(), [&](float g) {
                return g < c.lowest + 0.05 || g > c.highest - 0.05 * (c.highest - c.lowest);
            });
            EXPECT_GT(near_ends, static_cast<long>(0.75 * frames));
        }
    }
}

TEST(Pedal, TremoloSurvivesANaNKnob) {
    // The phase outlives reset and prepare, so a NaN must never reach it.
    Pedal p;
    std::vector<float> x(1000, 1.0f), second(1000);
    p.first_pass({ 9, 1, nan, 10, 10 }, x, second, false, k48);
    EXPECT_TRUE(std::isfinite(p.tremolo_phase));
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); }));
    std::fill(x.begin(), x.end(), 1.0f);
    // Uses the same slot again, so a phase spoiled by the first call would show here as well. A
    // NaN depth counts as 0, which leaves the ones exactly as they are.
    p.first_pass({ 9, 1, 5, nan, 10 }, x, second, false, k48);
    EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float v) { return v == 1.0f; })) << "no depth";
}

// Finds the centre by measurement: sends tones through copies of the filter and takes the loudest.
TEST(Pedal, WahCentreRunsFrom350To2200Hz) {
    struct Case {
        float k1, k2, amplitude;
        std::uint32_t rate;
        double centre_hz;
    };
    // The centre moves exponentially, 350 * (44 / 7)^u, since 2200 / 350 = 44 / 7. Knob 1 at 5
    // gives u = 0.5 and about 877 Hz; at 2 it gives u = 0.2. Knob 2 sets how far the envelope may
    // push it, so the loud 0.5 tone reaches the top from a base of 0.
    const Case cases[] = {
        { 0, 0, 0.1f, 48000, 350.0 },
        { 5, 0, 0.1f, 48000, 350.0 * std::sqrt(44.0 / 7.0) },
        { 10, 0, 0.1f, 48000, 2200.0 },
        { 0, 10, 0.5f, 48000, 2200.0 },                               // the envelope pushes it all the way up
        { 2, 5, 0.001f, 48000, 350.0 * std::pow(44.0 / 7.0, 0.2) }, // too quiet to move it
        { 10, 0, 0.1f, 22050, 2200.0 },
        { 0, 0, 0.1f, 96000, 350.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.k1 << " " << c.k2 << " at " << c.rate);
        Pedal p;
        p.configure(PedalKind::wah, c.k1, c.k2, 10, PedalBlockConstants::for_rate(c.rate)); // Q 10
        const auto r = static_cast<double>(c.rate);
        double best_hz = 0.0;
        // Below any possible sum of squares, so the first tone is taken in every case.
        double best_rms = -1.0;
        for (int j = 0; j <= 96; ++j) {
            const double hz = 250.0 * std::pow(2.0, j / 24.0); // 250 Hz to 4 kHz, quarter tones
            // A copy for each tone, so that none inherits the envelope or filter state left by the
            // one before.
            Wah wah = p.wah;
            auto x = sine(hz, r, static_cast<std::size_t>(r / 4), c.amplitude);
            wah.process(x);
            double sum = 0.0;
            // Sums the second half only, after the envelope and the filter have had an eighth of a
            // second to settle. All tones at a rate have the same length, so the plain sum ranks
            // them as an RMS would.
            for (std::size_t i = x.size() / 2; i < x.size(); ++i)
                sum += static_cast<double>(x[i]) * x[i];
            if (sum > best_rms) {
                best_rms = sum;
                best_hz = hz;
            }
        }
        // Converts the ratio to semitones. The tones lie half a semitone apart, so the nearest is
        // at most a quarter off, and 0.6 leaves room for one neighbouring step.
        EXPECT_NEAR(std::log2(best_hz / c.centre_hz) * 12.0, 0.0, 0.6); // within a semitone
    }
    EXPECT_FLOAT_EQ(Wah::centre_hz(0.0f), 350.0f);
    EXPECT_FLOAT_EQ(Wah::centre_hz(1.0f), 2200.0f);
}

// These kinds process a stereo pair, yet before the amp the signal is mono. The slot has to run
// the effect on two copies of the input and return their average.
TEST(Pedal, StereoKindsFoldTheirPairBackToMono) {
    const PedalKind kinds[] = { PedalKind::compressor, PedalKind::chorus, PedalKind::phaser, PedalKind::flanger };
    for (const PedalKind k : kinds) {
        SCOPED_TRACE(static_cast<int>(k));
        Pedal p;
        p.configure(k, 3, 7, 6, k48);
        const auto in = noise(2048, 0.7, 21);
        // The same effect, configured alike, run on the pair by hand.
        std::vector<float> a = in;
        std::vector<float> b = in;
        switch (k) {
        case PedalKind::compressor: {
            // Copied before the slot processes anything, so both start from the same settings and
            // the same state. The other kinds do likewise.
            PedalCompressor e = p.compressor;
            e.process(a, b);
            break;
        }
        case PedalKind::chorus: {
            Chorus e = p.chorus;
            e.process(a, b);
            break;
        }
        case PedalKind::phaser: {
            Phaser e = p.phaser;
            e.process(a, b);
            break;
        }
        default: {
            Flanger e = p.flanger;
            e.process(a, b);
            break;
        }
        }
        auto x = in;
        // Filled with 9 and longer than a block, so stale scratch content that reached the result
        // would be far off the expected samples.
        std::vector<float> second(4096, 9.0f);
        // The slot gets two blocks of 1024 where the reference ran all 2048 samples at once; its
        // state must carry over between them.
        for (std::size_t at = 0; at < x.size(); at += 1024)
            p.process_before_amp(std::span(x).subspan(at, 1024), second, false, k48);
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_EQ(x[i], (a[i] + b[i]) * 0.5f) << i;
        if (k != PedalKind::compressor) { // one gain for both: its pair stays equal
            // With equal channels the average would equal either one, and a slot returning just
            // the left channel would pass unnoticed.
            EXPECT_NE(a, b) << "the pair must differ for the fold to show";
        }
    }
}

// Level change as a ratio of energies, counted from sample `from` so that the start-up of a filter
// can be skipped. `out` must be at least as long as `in`, and `in` must not be silent in that
// range.
double gain_db(const std::vector<float>& in, const std::vector<float>& out, std::size_t from) {
    double si = 0.0, so = 0.0;
    for (std::size_t i = from; i < in.size(); ++i) {
        si += static_cast<double>(in[i]) * in[i];
        so += static_cast<double>(out[i]) * out[i];
    }
    return 10.0 * std::log10(so / si);
}

// With no capture loaded, the capture kind still applies its level and its shelf; the clean boost
// uses the same two controls with other ranges.
TEST(Pedal, LevelAndShelfWithoutACapture) {
    struct Case {
        PedalKind kind;
        float k1, k2, k3;
        double low_db, high_db;
    };
    // The low column is the level alone, the high one is level plus shelf. Clean boost at 5, 0: 10
    // dB below, 10 - 6 = 4 dB above. Knobs without a part in this, such as knob 1 of the capture
    // kind, vary to show that they change nothing.
    const Case cases[] = {
        { PedalKind::capture, 0, 5, 6, 0, 0 },        { PedalKind::capture, 10, 5, 10, 12, 12 },
        { PedalKind::capture, 3, 5, 0, -18, -18 },    { PedalKind::capture, 5, 10, 6, 0, 8 },
        { PedalKind::capture, 5, 0, 6, 0, -8 },       { PedalKind::clean_boost, 10, 5, 0, 20, 20 },
        { PedalKind::clean_boost, 0, 10, 0, 0, 6 },   { PedalKind::clean_boost, 5, 0, 9, 10, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.kind) << " " << c.k1 << " " << c.k2 << " "
                                        << c.k3);
        // 60 Hz lies far below the shelf's 1800 Hz and 22000 Hz far above it, so the two tones
        // read its flat ends.
        for (const auto& [hz, expect] : { std::pair{ 60.0, c.low_db }, std::pair{ 22000.0, c.high_db } }) {
            Pedal p;
            const auto in = sine(hz, 48000.0, 9600, 0.05);
            auto x = in;
            std::vector<float> second(x.size());
            p.first_pass({ static_cast<float>(c.kind), 1, c.k1, c.k2, c.k3 }, x, second, true, k48);
            // The first 4800 samples, a tenth of a second, are left out while the shelf settles.
            EXPECT_NEAR(gain_db(in, x, 4800), expect, 0.1) << hz;
        }
    }
    // At knob 3 = 6 and a centred tone the capture pedal passes the signal.
    Pedal p;
    const auto in = noise(4800, 0.9, 4);
    auto x = in;
    std::vector<float> second(x.size());
    // 12 is the capture kind. Knob 3 at 6 is 30 * 0.6 - 18 = 0 dB and knob 2 at 5 is a flat shelf.
    p.first_pass({ 12, 1, 7, 5, 6 }, x, second, false, k48);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(x[i], in[i], 1e-6) << i;
}

/** y = head * tanh(x): one channel, one layer of kernel 1. */
NamRecord capture(float head, nlohmann::json metadata = nlohmann::json::object()) {
    NamRecord r;
    r.architecture = "WaveNet";
    // A kernel of 1 means the output depends on the current sample alone. The model has no memory,
    // so expected levels can be worked out from one formula.
    r.config = { { "layers",
                   { { { "input_size", 1 }, { "condition_size", 1 }, { "head_size", 1 }, { "channels", 1 },
                       { "kernel_size", 1 }, { "dilations", { 1 } }, { "activation", "Tanh" },
                       { "gated", false }, { "head_bias", false } } } },
                 { "head", nullptr },
                 { "head_scale", 1.0 } };
    // Only the last but one weight varies, so two of these records differ just in the size and
    // sign of their output.
    r.weights = { 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, head, 1.0f };
    r.metadata = std::move(metadata);
    return r;
}

TEST(Pedal, CaptureKnobOneChoosesTheCaptureAndNormalizeReachesTheSet) {
    struct Case {
        float k1;
        std::size_t current;
    };
    const Case cases[] = { { 0, 0 }, { 4, 1 }, { 6, 1 }, { 10, 2 }, { 30, 2 }, { nan, 0 } };
    // Builds a new board for each use, so no case inherits the choice of another. The set is put
    // in place before `prepare`, so that it is there when the slot is prepared.
    auto board = [] {
        Pedal p;
        // Only this record states a loudness, which the normalizing check below works from.
        p.capture_set = CaptureSet::from_records({ capture(0.5f, { { "gain", 1 }, { "loudness", -6.0 } }),
                                                   capture(-0.3f, { { "gain", 2 } }),
                                                   capture(0.8f, { { "gain", 3 } }) });
        p.prepare(48000, 256);
        return p;
    };
    const auto in = sine(220.0, 48000.0, 256, 0.5);
    std::vector<float> second(256);
    // Knob 1 spreads its range over the three captures, so 4 and 6 both fall on the middle one. 30
    // acts as 10 and picks the last; NaN acts as 0 and picks the first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.k1);
        Pedal p = board();
        auto x = in;
        p.first_pass({ 12, 1, c.k1, 5, 6 }, x, second, false, k48);
        EXPECT_EQ(p.capture_set->current(), c.current);
    }
    // Normalize takes the first capture from -6 to -18 dB; the pedal's level
    // (knob 3) and shelf follow either way.
    for (const float k3 : { 6.0f, 10.0f }) {
        SCOPED_TRACE(k3);
        Pedal plain = board();
        Pedal normalized = board();
        auto x = in;
        auto y = in;
        plain.first_pass({ 12, 1, 0, 5, k3 }, x, second, false, k48);
        normalized.first_pass({ 12, 1, 0, 5, k3 }, y, second, true, k48);
        // The step from -6 to -18 is -12 dB, measured between the two outputs, so level and shelf
        // cancel out. It must be the same for both positions of knob 3.
        EXPECT_NEAR(gain_db(x, y, 64), -12.0, 0.01);
        const double level_db = 30.0 * (k3 / 10.0) - 18.0;
        // A peak of 0.5 leaves the model as 0.5 * tanh(0.5), about 0.231, which is -6.7 dB; knob 3
        // at 10 adds 12 for about 5.3 dB. This compares peaks while `gain_db` measures energy, and
        // tanh flattens the sine a little, hence the wide tolerance of 1 dB.
        EXPECT_NEAR(gain_db(in, x, 64), level_db + 20.0 * std::log10(0.5 * std::tanh(0.5)) - 20.0 * std::log10(0.5), 1.0);
    }
}

TEST(Pedal, TimePedalsRunOnlyAfterTheCabinetInSlotOrder) {
    const PedalKind late[] = { PedalKind::tape_delay, PedalKind::analog_delay, PedalKind::reverb };
    for (const PedalKind k : late) {
        SCOPED_TRACE(static_cast<int>(k));
        Pedal p;
        const auto in = noise(1024, 0.5, 2);
        auto x = in;
        std::vector<float> second(1024);
        const PedalControls c{ static_cast<float>(k), 1, 0, 5, 10 };
        p.first_pass(c, x, second, false, k48);
        // In the first pass a delay or reverb must hand the mono signal on bit for bit; its work
        // belongs to the second pass.
        EXPECT_EQ(x, in);
        auto left = in;
        auto right = noise(1024, 0.5, 3);
        const auto right_in = right;
        p.second_pass(c, left, right);
        EXPECT_NE(left, in);
        EXPECT_NE(right, right_in);
    }
    for (int k = 0; k < static_cast<int>(pedal_kind_count); ++k) {
        // The rest of the loop is about the other kinds, whose second pass must leave both
        // channels untouched.
        if (pedal_runs_after_cabinet(static_cast<PedalKind>(k)))
            continue;
        Pedal p;
        const PedalControls c{ static_cast<float>(k), 1, 5, 5, 5 };
        std::vector<float> mono(256, 0.1f), second(256);
        p.first_pass(c, mono, second, false, k48);
        auto left = noise(256, 0.5, 5);
        auto right = noise(256, 0.5, 6);
        const auto l0 = left;
        const auto r0 = right;
        p.second_pass(c, left, right);
        EXPECT_EQ(left, l0) << k;
        EXPECT_EQ(right, r0) << k;
    }

    // Two tape delays of 60 ms without feedback: the second echoes the first.
    // The impulse comes after half a second, once the tape has glided from
    // its default time to the knob's.
    auto echoes = [](std::size_t slots) {
        std::vector<Pedal> board(slots);
        const std::size_t start = 24000;
        const std::size_t frames = start + 9600;
        std::vector<float> left(frames, 0.0f), right(frames, 0.0f), mono(256), second(256);
        left[start] = right[start] = 0.5f;
        // 10 is the tape delay. Knob 1 at 0 sets 60 ms, knob 2 at 0 no feedback, and knob 3 at 10
        // the strongest mix.
        const PedalControls c{ 10, 1, 0, 0, 10 };
        // As a real board would, finishes the first pass of all slots before any second pass. The
        // first pass is needed although `mono` is silent: it configures the slot, while
        // `second_pass` is not even given the block constants.
        for (std::size_t at = 0; at < frames; at += 256) {
            const std::size_t n = std::min<std::size_t>(256, frames - at);
            for (auto& p : board)
                p.first_pass(c, std::span(mono).first(n), second, false, k48);
            for (auto& p : board)
                p.second_pass(c, std::span(left).subspan(at, n), std::span(right).subspan(at, n));
        }
        // Energy of both channels within 60 samples either side of a moment, so an echo that is
        // smeared or slightly displaced still counts.
        auto energy = [&](std::size_t centre) {
            double e = 0.0;
            for (std::size_t i = centre - 60; i < centre + 60; ++i)
                e += static_cast<double>(left[i]) * left[i] + static_cast<double>(right[i]) * right[i];
            return e;
        };
        // 60 ms is 2880 samples, so these are the moments of one, two and three delays after the
        // impulse. The 9600 samples kept after it hold the last window, which ends at 8700.
        return std::array<double, 3>{ energy(start + 2880), energy(start + 5760), energy(start + 8640) };
    };
    const auto one = echoes(1);
    const auto two = echoes(2);
    EXPECT_GT(one[0], 1e-3);
    // A single slot without feedback repeats once and then stays silent. With two, the second
    // repeats the first one's echo at 120 ms, which slots working side by side would not produce;
    // a third echo would need feedback.
    EXPECT_LT(one[1], 1e-12);
    EXPECT_GT(two[0], 0.1 * one[0]);
    EXPECT_GT(two[1], 0.1 * one[0]);
    EXPECT_LT(two[2], 1e-12);
}

TEST(Pedal, ResetClearsEveryStateButTheTremoloPhase) {
    for (int k = 0; k < static_cast<int>(pedal_kind_count); ++k) {
        SCOPED_TRACE(k);
        Pedal p;
        const PedalControls c{ static_cast<float>(k), 1, 6, 8, 7 };
        const std::size_t frames = 256;
        std::vector<float> second(frames);
        // Forty blocks of noise fill the filters, envelopes and delay lines, so that the reset has
        // something to clear.
        for (std::uint32_t b = 0; b < 40; ++b) {
            auto mono = noise(frames, 0.5, b);
            auto right = noise(frames, 0.5, b + 99);
            p.first_pass(c, mono, second, false, k48);
            p.second_pass(c, mono, right);
        }
        const float phase = p.tremolo_phase;
        {
            // `reset` is held to the real-time rule too: it has to clear its buffers in place.
            rt::NoAllocScope real_time;
            const auto before = rt::thread_allocation_violations();
            p.reset();
            EXPECT_EQ(rt::thread_allocation_violations(), before);
        }
        EXPECT_EQ(p.tremolo_phase, phase);
        // Silence in must give exact zeros out, for eight blocks. A remaining tail fails however
        // faint it is.
        for (int b = 0; b < 8; ++b) {
            std::vector<float> mono(frames, 0.0f), left(frames, 0.0f), right(frames, 0.0f);
            p.first_pass(c, mono, second, false, k48);
            p.second_pass(c, left, right);
            ASSERT_TRUE(std::all_of(mono.begin(), mono.end(), [](float v) { return v == 0.0f; })) << b;
            ASSERT_TRUE(std::all_of(left.begin(), left.end(), [](float v) { return v == 0.0f; })) << b;
            ASSERT_TRUE(std::all_of(right.begin(), right.end(), [](float v) { return v == 0.0f; })) << b;
        }
    }
    // The tremolo carries on from its phase after reset.
    Pedal a;
    Pedal b;
    std::vector<float> x(3000, 1.0f), y(3000, 1.0f), second(3000);
    a.first_pass({ 9, 1, 3, 10, 5 }, x, second, false, k48);
    b.first_pass({ 9, 1, 3, 10, 5 }, y, second, false, k48);
    a.reset();
    std::fill(x.begin(), x.end(), 1.0f);
    std::fill(y.begin(), y.end(), 1.0f);
    a.first_pass({ 9, 1, 3, 10, 5 }, x, second, false, k48);
    b.first_pass({ 9, 1, 3, 10, 5 }, y, second, false, k48);
    EXPECT_EQ(x, y);
}

// Blocks from a host can have any length, so state may advance only by samples and not by blocks.
// The same 6000 samples are run with two patterns of cuts and compared exactly, for every kind.
TEST(Pedal, OutputDoesNotDependOnHowTheBlockIsCut) {
    const std::uint32_t rate = 44100;
    const auto constants = PedalBlockConstants::for_rate(rate);
    const std::size_t frames = 6000;
    const auto in = noise(frames, 0.6, 31);
    const auto in_right = noise(frames, 0.6, 32);
    auto run = [&](int kind, const std::vector<std::size_t>& cuts) {
        Pedal p;
        // 1024 is the largest cut in use and so the size for both `prepare` and `second`.
        p.prepare(rate, 1024);
        std::vector<float> mono = in, left(frames), right = in_right, second(1024);
        std::size_t at = 0;
        // Goes through the cuts in a circle until the input is used up, shortening the last one:
        // with 1024 alone, five full blocks and one of 880.
        for (std::size_t c = 0; at < frames; c = (c + 1) % cuts.size()) {
            const std::size_t n = std::min(cuts[c], frames - at);
            const PedalControls controls{ static_cast<float>(kind), 1, 7, 4, 8 };
            const auto m = std::span(mono).subspan(at, n);
            p.first_pass(controls, m, second, false, constants);
            std::copy(m.begin(), m.end(), left.begin() + static_cast<std::ptrdiff_t>(at));
            p.second_pass(controls, std::span(left).subspan(at, n), std::span(right).subspan(at, n));
            at += n;
        }
        return std::array<std::vector<float>, 3>{ mono, left, right };
    };
    for (int k = 0; k < static_cast<int>(pedal_kind_count); ++k) {
        SCOPED_TRACE(k);
        const auto whole = run(k, { 1024 });
        // Includes a single sample and odd lengths, which expose work done once per block or in
        // fixed groups of samples.
        const auto ragged = run(k, { 1, 63, 512, 7, 1000, 64 });
        EXPECT_EQ(whole[0], ragged[0]);
        EXPECT_EQ(whole[1], ragged[1]);
        EXPECT_EQ(whole[2], ragged[2]);
    }
}

// Goes through every kind with ordinary and extreme knobs while the allocation watch is on. The
// capture set is loaded and prepared beforehand, as that may allocate.
TEST(Pedal, ConfigureAndProcessNeverAllocate) {
    Pedal p;
    p.capture_set = CaptureSet::from_records({ capture(0.5f), capture(-0.3f) });
    p.prepare(48000, 512);
    std::vector<float> second(512);
    const float knobs[][3] = { { 0, 0, 0 }, { 5, 5, 5 }, { 10, 10, 10 }, { nan, -4, 30 } };
    const auto before = rt::thread_allocation_violations();
    // The second round meets each kind again after all others have had their turn, and asks for
    // normalizing this time.
    for (std::uint32_t round = 0; round < 2; ++round) {
        for (int k = 0; k < static_cast<int>(pedal_kind_count); ++k) {
            for (const auto& kn : knobs) {
                auto mono = noise(512, 0.5, static_cast<std::uint32_t>(k) + round);
                auto right = noise(512, 0.5, 77);
                // Declared after the buffers for two reasons: their creation is not watched, and
                // since locals are destroyed in reverse order, the scope ends before they are
                // freed.
                rt::NoAllocScope real_time;
                const PedalControls c{ static_cast<float>(k), 1, kn[0], kn[1], kn[2] };
                p.first_pass(c, mono, second, round == 1, k48);
                p.second_pass(c, mono, right);
                // The added 1 moves knob 1 off the cached value, so this call really configures.
                // NaN stays NaN, which never matches the cache either.
                p.configure(static_cast<PedalKind>(k), kn[0] + 1, kn[1], kn[2], k48);
                // Also calls the two stages directly, first with a block shorter than the prepared
                // size, so that they are covered apart from the choice the passes make by kind.
                p.process_before_amp(std::span(mono).first(100), second, false, k48);
                p.process_after_cabinet(mono, right);
            }
        }
    }
    EXPECT_EQ(rt::thread_allocation_violations(), before);
}

} // namespace
} // namespace orvella::dsp
