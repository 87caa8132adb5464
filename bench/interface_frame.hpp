#pragma once
// What the interface painting benchmarks share: a themed Ui with the pointer
// resting on one control, and one frame drawn in a bare window.

#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors/toolkit/ui.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

namespace orvella::bench {

/** A Ui with fonts and the dark palette whose pointer rests at `pointer`. */
inline editors::Ui* dark_ui_pointing_at(editors::Vec2 pointer) {
    auto* made = new editors::Ui();
    editors::install_fonts(*made);
    made->set_visuals(editors::apply_visuals(editors::dark_palette()));
    editors::InputEvent move;
    move.kind = editors::InputEvent::Kind::PointerMoved;
    move.pos = pointer;
    made->push_event(move);
    return made;
}

/** One frame of width x height pixels whose only window, borderless, is drawn by `body`. */
template <typename Body>
void run_frame(editors::Ui& ui, float width, float height, Body&& body) {
    ui.begin_frame({ width, height }, 1.0f / 60.0f);
    ImGui::SetNextWindowPos({ 0, 0 });
    ImGui::SetNextWindowSize({ width, height });
    ImGui::Begin("##bench", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground);
    body();
    ImGui::End();
    benchmark::DoNotOptimize(ui.end_frame());
}

} // namespace orvella::bench
