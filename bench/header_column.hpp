#pragma once
// The track header column of one project, 300 × 1080 points on the dark
// theme, over an engine that stays quiet, laid out once, for the benchmarks
// that time its frames. Everything here runs on the benchmark's own thread.

#include "quiet_engine.hpp"

#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/style.hpp>
#include <orvella/editors_testing/harness.hpp>
#include <orvella/ui/document/document.hpp>
#include <orvella/ui/timeline/headers/track_headers.hpp>
#include <orvella/ui/timeline/timeline_view.hpp>

#include <memory>
#include <utility>

namespace orvella::bench {

inline constexpr float k_header_width = 300.0f;
inline constexpr float k_header_height = 1080.0f;
inline constexpr editors::Rect k_header_column{ { 0, 0 }, { k_header_width, k_header_height } };

struct HeaderColumn {
    editors::testing::Harness harness{ { k_header_width, k_header_height } };
    std::shared_ptr<ui::Document> document;
    ui::TimelineView view;
    /** What each frame draws from, as the window hands it over. */
    Project frame_project;

    explicit HeaderColumn(Project project) {
        harness.ui().set_visuals(editors::apply_visuals(editors::dark_palette()));
        document = std::make_shared<ui::Document>(quiet_document(std::move(project)));
        view = ui::TimelineView::create(document);
        frame_project = document->project();
        ui::lay_out_rows(view, frame_project);
    }

    /** One frame of the column.  [ui] */
    void draw(editors::Ui& ui) { ui::track_headers_ui(view, ui, k_header_column, *document, frame_project); }
};

} // namespace orvella::bench
