/*
 * Draws release notes as wrapped labels in a scroll area that fits its content up to a limit. Each
 * section's text is split into blocks of items on every draw, and the items are drawn one under
 * the other. The height comes from the previous frame: the body reads the stored value, draws,
 * measures and stores the new one, so a change of content shows one frame later.
 */
#include "windows/whats_new/whats_new_window.hpp"

#include "dialogs/dialog_controls.hpp"
#include "orvella/ui/menus/menu_bar.hpp"

#include <orvella/core/text.hpp>
#include <orvella/editors/text/translation.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

namespace {

constexpr std::string_view k_bullet = "\u2022  ";

/** The notes drawn last frame were this tall, so the scroll area fits them
    up to its limit; kept in the toolkit's memory of the window. */
ImGuiID content_height_key() {
    // The hash is worked out on the first call only. It does not depend on ImGui's ID stack, so
    // reading and writing meet at the same entry.
    static const ImGuiID key = ImHashStr("whats-new-content-height");
    return key;
}

void section(editors::Ui& ui, const WhatsNewSection& s) {
    const std::string label =
        editors::fill_placeholders(editors::tr("Version {version}"), { { "version", std::string(s.version) } });
    ImGui::Dummy(ImVec2(0.0f, 4.0f));
    dialog_painted_text(ui, label, editors::FontId{ editors::semibold_family, 10.5f },
                        editors::ui_palette(ui).text_weak);
    ImGui::Dummy(ImVec2(0.0f, 2.0f));
    for (const WhatsNewBlock& block : whats_new_blocks(s.notes)) {
        for (const std::string& item : block.items)
            dialog_text(ui, item);
        // Only a paragraph gets the extra space; bullet blocks follow each other without it.
        if (!block.bullets)
            ImGui::Dummy(ImVec2(0.0f, 2.0f));
    }
    dialog_section_end();
}

} // namespace

std::vector<WhatsNewBlock> whats_new_blocks(std::string_view notes) {
    // Starting with one empty block keeps `back()` valid throughout the loop.
    std::vector<WhatsNewBlock> blocks(1);
    std::size_t at = 0;
    // `at` may equal the size, so text after the last line feed, even empty, is still looked at;
    // the step to size + 1 then ends the loop.
    while (at <= notes.size()) {
        const std::size_t feed = notes.find('\n', at);
        std::string_view line = notes.substr(at, (feed == std::string_view::npos ? notes.size() : feed) - at);
        at = feed == std::string_view::npos ? notes.size() + 1 : feed + 1;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        // Tested before trimming: a line of blanks alone does not end the block, it is skipped
        // further down. Several empty lines in a row open just one new block.
        if (line.empty()) {
            if (!blocks.back().items.empty())
                blocks.emplace_back();
            continue;
        }
        line = trim_white_space(line);
        if (line.empty())
            continue;
        WhatsNewBlock& block = blocks.back();
        // "- one", "  two", "- three" become two items, "•  one two" and "•  three".
        if (line.starts_with("- ")) {
            block.items.push_back(std::string(k_bullet).append(line.substr(2)));
            block.bullets = true;
        } else if (block.items.empty()) {
            block.items.emplace_back(line);
        } else {
            block.items.back().append(" ").append(line);
        }
    }
    // Drops the block left open by empty notes or by a final line feed, so no returned block is
    // without items.
    if (blocks.back().items.empty())
        blocks.pop_back();
    return blocks;
}

DialogSpec whats_new_spec() {
    DialogSpec spec;
    spec.id = "whats-new";
    spec.title = std::string(editors::tr("What's new"));
    spec.subtitle =
        editors::fill_placeholders(editors::tr("Orvella {version}"), { { "version", std::string(k_program_version) } });
    spec.width = 520.0f;
    spec.modal = false;
    return spec;
}

void whats_new_body(editors::Ui& ui, DialogPart part, const std::vector<WhatsNewSection>& sections, bool& close) {
    if (part == DialogPart::Footer) {
        move_to_footer_right(ui, { editors::tr("Close") });
        dialog_close_button(close, ui);
        return;
    }
    // Taken before the child begins, so the height is kept with the card and not with the scroll
    // area.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    const float last = storage->GetFloat(content_height_key(), k_whats_new_max_height);
    // The first frame has no stored height and uses the limit. The lower bound matters too: ImGui
    // takes a child height of 0 or less as "fill what is left", and with no sections the measured
    // height can be that small.
    const float height = std::clamp(last, 1.0f, k_whats_new_max_height);
    // The width is the content's: a child of an auto-sized card asked to
    // fill what is left would grow the card frame after frame.
    if (ImGui::BeginChild("##whats-new-notes", ImVec2(ImGui::CalcItemWidth(), height))) {
        for (const WhatsNewSection& s : sections)
            section(ui, s);
        // Measured inside the child, where the cursor position counts from the top of the content
        // even when scrolled. The spacing after the last item is taken off.
        const float content = ImGui::GetCursorPosY() - ImGui::GetStyle().ItemSpacing.y;
        ImGui::EndChild();
        storage->SetFloat(content_height_key(), content);
        return;
    }
    // ImGui wants `EndChild` even when `BeginChild` returns false; the stored height then stays as
    // it was.
    ImGui::EndChild();
}

} // namespace orvella::ui
