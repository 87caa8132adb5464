#pragma once
// The timeline's track header column drawn alone in a real window on the
// suite's private X server, 300 by 500 points at the window's top left, over
// a document of the test's project; clicks reach it as the window layer
// delivers them, each event in frames of its own.

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/headers/track_headers.hpp"

#include "support/body_window.hpp"
#include "support/document_fixture.hpp"
#include "support/painted_text.hpp"
#include "support/session_input.hpp"
#include "support/test_window.hpp"

#include <orvella/editors/window/window_loop.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace orvella::ui::test {

class HeaderColumnWindow : public PrivateServerTest {
protected:
    /** Opens the window over `project`; `after` draws after the column. */
    void open_column(Project project, std::function<void(editors::Ui&)> after = {}) {
        app_.at = { 0, 0 };
        app_.size = editors::Vec2{ 700, 500 };
        session_ = open_test_window({ 700, 500 });
        ASSERT_NE(session_, nullptr);
        doc_ = std::make_shared<Document>(Document::create(std::move(project), std::nullopt, AppFolders{}, false, rig_.env()));
        view_.emplace(TimelineView::create(doc_));
        app_.body = [this, after = std::move(after)](editors::Ui& ui) {
            lay_out_rows(*view_, doc_->project());
            const Project copy = doc_->project();
            track_headers_ui(*view_, ui, editors::Rect{ { 0, 0 }, { 300, 500 } }, *doc_, copy);
            if (after)
                after(ui);
        };
    }
    void frames(int count = 2) {
        for (int i = 0; i < count; ++i)
            session_->frame(app_);
    }
    editors::PaintRecording record() { return record_frame(*session_, app_); }
    void push(editors::InputEvent e) {
        session_->ui().push_event(e);
        frames();
    }
    void click(editors::Vec2 at, editors::PointerButton button = editors::PointerButton::Primary) {
        editors::InputEvent e;
        e.kind = editors::InputEvent::Kind::PointerMoved;
        e.pos = at;
        push(e);
        e.kind = editors::InputEvent::Kind::Button;
        e.button = button;
        for (const bool down : { true, false }) {
            e.pressed = down;
            push(e);
        }
    }
    bool painted(std::string_view text) {
        const editors::PaintRecording rec = record();
        return painted_text(rec, text) != nullptr;
    }
    const Track& track(std::uint64_t id) const { return *doc_->project().track(id); }

    std::unique_ptr<editors::WindowSession> session_;
    BodyWindow app_;
    Rig rig_;
    std::shared_ptr<Document> doc_;
    std::optional<TimelineView> view_;
};

} // namespace orvella::ui::test
