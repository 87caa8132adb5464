#pragma once
// A timeline menu's popup (see popup_rig.hpp) over a windowless document of
// the test's project and a timeline view of it, with what the menu tests
// read back: the undo steps and whether a text is painted once the popup
// has settled.

#include "support/document_fixture.hpp"
#include "support/popup_rig.hpp"

#include "orvella/ui/document/document.hpp"
#include "orvella/ui/timeline/timeline_view.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace orvella::ui::test {

struct TimelinePopupRig : PopupRig {
    Rig rig;
    std::shared_ptr<Document> doc;
    TimelineView view;

    explicit TimelinePopupRig(Project p)
        : doc(std::make_shared<Document>(
              Document::create(std::move(p), std::nullopt, AppFolders{}, false, rig.env()))),
          view(TimelineView::create(doc)) {}

    std::size_t steps() const { return doc->history.undo_stack.size(); }
    std::string last_label() const { return doc->history.undo_stack.back().label; }
    bool shows(std::string_view text) {
        settle();
        const editors::PaintRecording rec = h.record(body());
        return painted_text(rec, text) != nullptr;
    }
};

} // namespace orvella::ui::test
