#pragma once
// A frame body that opens a popup in its first frame and keeps it open, the
// peer rows of a menu, and the busy timeline the timeline's menus are
// measured over; the timing loop is in rendered_frame.hpp.

#include "rendered_frame.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <benchmark/benchmark.h>

#include <imgui.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace orvella::bench {

/** `body` in a popup at (100, 100), opened in the first frame.  [ui] */
template <class Body>
editors::testing::Harness::Body in_popup(bool& opened, Body body) {
    return [&opened, body](editors::Ui& ui) {
        if (!opened) {
            ImGui::OpenPopup("menu");
            opened = true;
        }
        ImGui::SetNextWindowPos({ 100, 100 });
        if (ImGui::BeginPopup("menu")) {
            body(ui);
            ImGui::EndPopup();
        }
    };
}

/** The peer of a menu: the toolkit's plain rows of `texts` (made once), a
    separator after each row whose index is in `separators`.  [ui] */
inline void plain_rows(const std::vector<std::string>& texts, std::initializer_list<std::size_t> separators) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::Selectable(texts[i].c_str());
        ImGui::PopID();
        for (const std::size_t after : separators)
            if (after == i)
                ImGui::Separator();
    }
}

/** `tracks` tracks (ids 1 up) of `clips` clips each, half a second long and
    a second apart, all of one source; clip ids from 1000.  [any] */
inline Project clip_grid(std::string name, std::uint64_t tracks, std::uint64_t clips) {
    Project p = Project::create(std::move(name), 48000);
    p.sources[1] = Source{ FilePath("/nowhere/take.wav"), 1, 48000, 480000 };
    std::uint64_t id = 1000;
    for (std::uint64_t t = 1; t <= tracks; ++t) {
        Track track;
        track.id = t;
        track.name = "Track " + std::to_string(t);
        for (std::uint64_t c = 0; c < clips; ++c)
            track.clips.push_back(
                Clip{ .id = id++, .source = 1, .name = "Take", .start = c * 48000, .length = 24000 });
        p.tracks.emplace_back(std::move(track));
    }
    p.next_id = id;
    return p;
}

/** The test renderer, a 1200 × 900 frame in the dark look, and a document
    of `project` with a timeline view of it.  [ui] */
struct TimelineMenuFrame {
    std::unique_ptr<editors::testing::PixelRenderer> renderer = std::make_unique<editors::testing::PixelRenderer>();
    editors::testing::Harness harness{ { 1200, 900 } };
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;

    explicit TimelineMenuFrame(Project project) {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(
            ui::Document::create(std::move(project), std::nullopt, ui::AppFolders{}, false, ui::DocumentEnv::system()));
        view = ui::TimelineView::create(document);
    }
    void run(benchmark::State& state, const editors::testing::Harness::Body& body) {
        time_frames(state, *renderer, harness, body);
    }
};

} // namespace orvella::bench
