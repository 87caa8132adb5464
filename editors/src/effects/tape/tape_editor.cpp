/*
 * Animates and draws a tape machine with its controls below it. Each frame show_tape_editor reads
 * the machine and speed, advances the motion and travel held in TapeEditorState, and only then
 * paints, so the picture shows this frame's position. tape_picture picks the deck painter and
 * hands the meter places it returns to tape_meters. tape_sections then lays out the choices and
 * knobs, which work on the same ParamAccess.
 */
#include "effects/tape/tape_editor.hpp"

#include "orvella/editors/controls/param_sections.hpp"
#include "controls/vu_meter.hpp"
#include "effects/kit/section_kit.hpp"
#include "effects/tape/tape_decks.hpp"

#include <orvella/editors/controls/choices.hpp>
#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

namespace orvella::editors {
namespace {

struct MachineColors {
    Rgba body;
    Rgba accent;
};

// Indexed by the machine choice, so the order must match its choices and the cases in
// tape_picture. The array's size also sets how many machines show_tape_editor accepts.
constexpr std::array<MachineColors, 4> machine_colors{{
    {Rgba::rgb(176, 178, 182), Rgba::rgb(232, 190, 90)},
    {Rgba::rgb(150, 154, 160), Rgba::rgb(90, 170, 230)},
    {Rgba::rgb(120, 112, 98), Rgba::rgb(230, 170, 80)},
    {Rgba::rgb(58, 56, 60), Rgba::rgb(240, 110, 90)},
}};

constexpr std::array<float, 3> speed_factors{0.5f, 1.0f, 2.0f};
// Time constant of the run-up, not its full length: after 0.6 s of signal the motion has covered
// about 63 % of the way.
constexpr float run_up_seconds = 0.6f;
constexpr float pixels_per_second = 70.0f;  // 15 ips at full speed
constexpr float signal_floor_db = -40.0f;
constexpr float missing_db = -60.0f;

// Bounds-checked because there may be fewer readings than needles; a missing one reads -60 dB.
float reading(std::span<const float> readings, std::size_t i) {
    return i < readings.size() ? readings[i] : missing_db;
}

ParamSection section(std::string_view title, std::initializer_list<std::pair<std::string_view, std::string_view>> cells) {
    ParamSection s{std::string(tr(title)), {}};
    for (const auto& [id, label] : cells) {
        s.cells.push_back({std::string(id), std::string(tr(label))});
    }
    return s;
}

} // namespace

Rect tape_picture_area(Ui& ui) {
    // Read before Dummy, which moves the cursor below the picture.
    const Vec2 at = ImGui::GetCursorScreenPos();
    const Vec2 size{ui.available_width(), tape_picture_height};
    ImGui::Dummy(size);
    return Rect::from_min_size(at, size);
}

void tape_picture(Ui& ui, ParamAccess& params, std::size_t machine, Rgba body, std::span<const float> readings,
                  TapeEditorState& state) {
    // The cassette painter is given the readings and the state itself, so this branch returns
    // before the shared tape_meters step.
    if (machine >= 3) {
        paint_cassette(ui, params, state.tape_travel, body, readings, state);
        return;
    }
    const Rect area = tape_picture_area(ui);
    ui.painter().rect_filled(area.shrink(-1.0f), 4.0f, Rgba::black_alpha(120));
    DeckMeters meters;
    switch (machine) {
    case 0: meters = paint_multichannel_deck(ui, area, params, state.tape_travel); break;
    case 1: meters = paint_mastering_deck(ui, area, params, state.tape_travel); break;
    default: meters = paint_four_track_deck(ui, area, params, state.tape_travel); break;
    }
    tape_meters(ui, meters, readings, state);
}

void tape_meters(Ui& ui, const DeckMeters& meters, std::span<const float> readings, TapeEditorState& state) {
    const ImVec2 after = ImGui::GetCursorScreenPos();
    struct Meter {
        Rect rect;
        float* needle;
        std::string_view label;
        std::size_t reading;
    };
    for (const Meter& m : {Meter{meters.record_rect, &state.record_needle, "RECORD", 0},
                           Meter{meters.playback_rect, &state.playback_needle, "PLAYBACK", 1}}) {
        // A deck squeezed too narrow leaves a meter no width: it is left out.
        if (!(m.rect.width() > 0.0f) || !(m.rect.height() > 0.0f)) {
            continue;
        }
        ImGui::SetCursorScreenPos(m.rect.min);
        // The untranslated label serves as the ID, so it stays the same when the language changes.
        // The end pointer is passed because a string_view need not be null-terminated.
        ImGui::PushID(m.label.data(), m.label.data() + m.label.size());
        const VuStyle style{meters.meter_style, std::string(tr(m.label))};
        vu_meter(ui, *m.needle, style, reading(readings, m.reading), m.rect.width(), m.rect.height());
        ImGui::PopID();
    }
    // The meters were placed inside the picture; the cursor goes back so that the next content
    // follows the picture.
    ImGui::SetCursorScreenPos(after);
}

void show_tape_editor(Ui& ui, ParamAccess& params, std::span<const float> meters, TapeEditorState& state) {
    const std::size_t machine = choice_index(params.get("machine"), machine_colors.size());
    const MachineColors colors = machine_colors[machine];
    // Limits the jump after a stall: with wow at 100 and the fastest speed, 0.1 s moves the tape
    // about 15 pixels at most.
    const float dt = std::min(ui.input().dt, 0.1f);
    const bool signal = !meters.empty() && meters[0] > signal_floor_db;
    const float target = signal ? 1.0f : 0.0f;
    // Exponential approach that does not depend on the frame rate and cannot overshoot: a step of
    // 0.1 s closes 1 - exp(-0.1 / 0.6), about 15 % of the gap.
    state.transport_motion += (1.0f - std::exp(-dt / run_up_seconds)) * (target - state.transport_motion);
    const float speed = speed_factors[choice_index(params.get("speed"), speed_factors.size())];
    const float wow = params.get("wow") / 100.0f;
    const auto t = static_cast<float>(ImGui::GetTime());
    // A wow of 100 swings the speed by 8 % either way: between 64.4 and 75.6 pixels per second at
    // the middle speed and full motion.
    state.tape_travel +=
        dt * state.transport_motion * speed * pixels_per_second * (1.0f + 0.08f * wow * std::sin(3.3f * t));

    ImGui::PushID("tape-editor");
    tape_picture(ui, params, machine, colors.body, meters, state);
    add_space(10.0f);
    {
        EditorFrame frame(ui, 10.0f, 12.0f);
        tape_sections(ui, params, colors.accent);
    }
    ImGui::PopID();

    // Running reels and a live signal want every frame; an idle editor is
    // still brought up to date ten times a second.
    if (state.transport_motion > 0.002f || signal) {
        // Once the signal stops, a motion of 1 takes about 3.7 s to fall to 0.002; frames keep
        // coming until then so the slowing down is seen.
        ui.request_repaint();
    } else {
        ui.request_repaint_after(std::chrono::milliseconds(100));
    }
}

void tape_sections(Ui& ui, ParamAccess& params, Rgba accent) {
    DarkVisualsScope dark(ui);
    ImGui::BeginGroup();
    // An item of full width and no height makes the group span the panel even when its contents
    // are narrower.
    ImGui::Dummy({ui.available_width(), 0.0f});
    tape_choice_row(ui, params);
    add_space(12.0f);
    const std::vector<ParamSection> sections{
        section("Recording", {{"drive", "Input"}, {"bias", "Bias"}}),
        section("Tape", {{"bump", "Head bump"}, {"wow", "Wow & flutter"}, {"hiss", "Hiss"}}),
        section("Output", {{"output", "Output"}, {"mix", "Mix"}}),
    };
    param_sections(ui, params, sections, 48.0f, accent);
    ImGui::EndGroup();
}

void tape_choice_row(Ui& ui, ParamAccess& params) {
    auto translated = [](std::initializer_list<std::string_view> texts) {
        std::vector<std::string> out;
        for (const std::string_view text : texts) {
            out.emplace_back(tr(text));
        }
        return out;
    };
    // Descriptions are matched to choices by position, so they must keep the parameter's order.
    described_choice(ui, params, "Machine", "machine",
                     translated({"2-inch studio deck: punchy lows, firm mids, the sound of countless records",
                                 "Half-inch mastering deck: wide, clean and smooth, the lightest touch",
                                 "Vintage four-track: darker, rounder, saturates early, wobbles a little",
                                 "Cassette deck: soft top, warble and hiss, for lo-fi color"}));
    same_line(18.0f);
    described_choice(ui, params, "Speed", "speed", {});
    same_line(18.0f);
    described_choice(ui, params, "Tape", "tape",
                     translated({"Modern high-output tape: most headroom, cleanest",
                                 "The classic studio tape: compresses and warms when pushed",
                                 "Vintage tape: saturates early, softer and rounder"}));
}

void described_choice(Ui& ui, ParamAccess& params, std::string_view caption, std::string_view id,
                      const std::vector<std::string>& descriptions) {
    ImGui::PushID(id.data(), id.data() + id.size());
    // The group turns caption and buttons into one item, so same_line in tape_choice_row sets the
    // next choice beside the whole block.
    ImGui::BeginGroup();
    captioned_choice_row(ui, tr(caption), params, id, descriptions);
    ImGui::EndGroup();
    ImGui::PopID();
}

} // namespace orvella::editors
