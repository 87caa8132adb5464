/*
 * Helpers shared by the transport's parts: window flags, the reference switch, tooltips, text
 * colours and chips. The flags live in the toolkit's memory under a hashed name, so a button in
 * the row can set one that transport_windows reads later in the same frame. The reference switch
 * keeps no copy of its state here; it reads and writes the engine's cell directly.
 */
#include "transport/transport_context.hpp"

#include "keys/shortcut_text.hpp"

#include "orvella/ui/document/document.hpp"

#include <orvella/editors/controls/widgets.hpp>
#include <orvella/editors/text/translation.hpp>
#include <orvella/editors/theme/palette.hpp>
#include <orvella/editors/toolkit/fonts.hpp>
#include <orvella/engine/engine.hpp>

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace orvella::ui {

// Hashing from seed 0 leaves ImGui's id stack out, which is what makes a flag set inside the row
// readable from elsewhere.
ImGuiID window_flag_key(std::string_view key) { return ImHashStr(key.data(), key.size(), 0); }

bool window_flag(const editors::Ui& ui, std::string_view key) {
    const bool* open = ui.find_memory<bool>(window_flag_key(key));
    return open != nullptr && *open;
}

void set_window_flag(editors::Ui& ui, std::string_view key, bool open) { ui.store_memory(window_flag_key(key), open); }

namespace {

// Gives null when the document has no engine, the engine has no handle or the reference has no
// cell, so its two callers need only one test.
const engine::F32Cell* listening_cell(const Document& document) {
    engine::Engine* engine = document.engine ? document.engine->handle() : nullptr;
    return engine != nullptr && engine->reference.on ? &engine->reference.on : nullptr;
}

} // namespace

bool reference_listening(const Document& document) {
    const engine::F32Cell* cell = listening_cell(document);
    return cell != nullptr && engine::is_on(*cell);
}

void set_reference_listening(Document& document, bool on) {
    if (const engine::F32Cell* cell = listening_cell(document))
        engine::store(*cell, on ? 1.0f : 0.0f);
}

std::string action_tooltip(const std::vector<Binding>& bindings, bool symbols, Action action) {
    std::string label(editors::tr(action_label(action)));
    // With several bindings for one action the earliest in the list is shown; if its text is
    // empty, later ones are not tried.
    const auto first = std::find_if(bindings.begin(), bindings.end(),
                                    [action](const Binding& binding) { return binding.action == action; });
    if (first != bindings.end()) {
        const std::string keys = shortcut_text(*first, symbols);
        if (!keys.empty()) {
            label += " (" + keys + ")";
        }
    }
    return label;
}

editors::Rgba transport_text_colour(const editors::Ui& ui, bool secondary) {
    const bool dark = ui.dark_mode();
    if (const auto palette = editors::matching_theme_palette(dark)) {
        return secondary ? palette->text_weak : palette->text;
    }
    if (dark) {
        return secondary ? editors::Rgba::rgb(134, 142, 156) : editors::Rgba::rgb(222, 226, 233);
    }
    return secondary ? editors::Rgba::rgb(52, 56, 64) : editors::Rgba::rgb(8, 10, 14);
}

editors::Rgba status_chip_fill(editors::Rgba colour) noexcept { return editors::at_opacity(colour, 0.14f); }

void status_chip(editors::Ui& ui, const std::string& text, editors::Rgba colour, std::string_view tooltip) {
    const editors::FontId font{ editors::proportional_family, 11.5f };
    const ImVec2 margin{ 8.0f, 3.0f };
    const ImVec2 text_size = ui.fonts().text_size(text, font);
    // The chip is its text plus 8 points at each side and 3 above and below, unscaled. status_part
    // counts the same 3 points and the same font when it centres chips, so change both together.
    editors::Response chip = ui.allocate({ text_size.x + 2 * margin.x, text_size.y + 2 * margin.y },
                                         editors::Sense::Hover);
    editors::Painter painter = ui.painter();
    painter.rect_filled(chip.rect, 9.0f, status_chip_fill(colour));
    painter.text({ chip.rect.min.x + margin.x, chip.rect.min.y + margin.y }, editors::left_top, text, font, colour);
    editors::attach_tooltip(chip, tooltip);
}

} // namespace orvella::ui
